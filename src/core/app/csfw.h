#pragma once

#include "core/app/config.h"
#include "platform/os/single_instance.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace remit {

class Clock;
class DesktopView;
class Prompter;
class Vars;
class XObject;

// What the application object reaches outside itself. Everything has a harmless default so tests
// fill in only what they look at.
struct CsfwServices {
    Prompter *prompter = nullptr;
    const Clock *clock = nullptr;   // the system clock when null
    DesktopView *desktop = nullptr; // null until the main window exists
    Vars *vars = nullptr;           // the public variables: mbasepath, mes_text and the rest
    // Every address of every enabled network adapter of this workstation.
    std::function<QStringList()> localAddresses;
    // The names of the installed printers, in the order the system lists them.
    std::function<QStringList()> installedPrinters;
    // The table upgrade run at every login; false after its own message.
    std::function<bool()> tableUpgrade;
    // The index check after the upgrade; it always succeeds.
    std::function<bool()> indexCheck;
    // The login dialog: runs modally, calling Sql_Connect on each OK; true when a user logged in.
    std::function<bool()> loginDialog;
    // The system menu and the user menu, built after a good login.
    std::function<void()> buildMenus;
    // The run-time settings of the main data session and the binding of the main window's close
    // request to the exit routine (the environment holder).
    std::function<void()> applyEnvironment;
    // The grid-layout table at construction; false when it could neither be opened nor deleted.
    std::function<bool()> openAllTables;
    // The single-instance mark's folder when $XDG_RUNTIME_DIR is missing; for tests.
    QString instanceDir;
};

// The application object `oapp`: created once at start, filled by the login, released at quit.
// Properties keep the names other code and stored expressions use.
class CSFW {
public:
    CSFW(const QString &programDir, CsfwServices services);
    ~CSFW();
    CSFW(const CSFW &) = delete;
    CSFW &operator=(const CSFW &) = delete;

    // --- properties, with their values at construction
    QString cMainWindCaption;
    QString cOldWindCaption;
    QString LocalPath; // the program directory with a trailing separator
    QString SQLServer, SQLDatabase;
    int hServer = 0;
    QString sql_fullname;
    int LowSpeedConnection = 0;
    double TimeLevel = 3;
    int Session_ID = 0;
    QString User_Login;
    QString Login_Pass;
    QString User_Name;
    int User_ID = 0;
    int User_Kod = 0;
    QString User_Role;
    QString LastErr;
    int PrintCodePage = 1251;
    QString PrintName = QStringLiteral("LPT1");
    int ClientMode = 0;
    QString cr_Os_id, cr_Num_ob, cr_Nomer_ob, cr_dir, cr_key;
    int cr_rounding = 0;
    int OrderNumberMin = 0, OrderNumberMax = 0;
    QString cr_os_idr, cr_date, cr_sig_pin, cr_enc_pin, cr_code_ka, cr_znum_ka;
    QString SPS_IP, SPS_Server_IP, SPS_Server_Port, SPS_Version, SPS_Station, SPS_Operator, SPS_ARM, SPS_ARM_KT,
        SPS_RUPS, SPS_Index, SPS_Filial, SPS_SOATO, SPS_SOATO2, SPS_Date;
    bool SPS_Check_Payment = false;
    // The help file chosen at login (client.chm or server.chm); empty when that file is missing.
    QString helpFile;

    // --- construction and life
    // The construction steps: caption, program directory, single-instance test, grid-layout table.
    // False when another copy runs (after its message): the program must quit.
    bool Init();
    // The login step: true after a good login with the menus built.
    bool Do();
    // The end: saves the desktop state.
    void Destroy();
    bool AppAlreadyRunning();

    // --- services
    // The configuration step of every login attempt; false after its message.
    bool Sql_Connect();
    // The standard warning box: exclamation icon, OK; the caption is the given one, else the active
    // window's, else "ВНИМАНИЕ!".
    void ErrMessage(const QString &text);
    void ErrMessage(const QString &text, const QString &caption);
    // The main window's caption: the main caption, then the user's name once someone is logged in.
    QString caption() const;
    void ShowCaption();
    void SaveDeskTop();
    void RestoreDeskTop();
    // The five lines of the desktop's information box.
    QString infoText() const;
    void ShowInfo();
    bool SQL_Quit() { return true; }
    // Sets SPS_Operator from the logged-in user's code; the login calls it once the user is known.
    void setOperator(int userKod);

    const QString &programDir() const { return m_programDir; }
    CsfwServices &services() { return m_services; }
    Prompter &prompter() const;
    QDate today() const;
    // The configuration as the last Sql_Connect read it.
    const Configuration &configuration() const { return m_config; }
    // The object stored expressions see as `oapp`; reads and writes reach these members.
    std::shared_ptr<XObject> asObject();

private:
    void loadCentralServer(const Configuration &config);

    QString m_programDir;
    CsfwServices m_services;
    Configuration m_config;
    std::unique_ptr<SingleInstance> m_instance;
    std::shared_ptr<XObject> m_object;
};

} // namespace remit
