#pragma once

#include "core/app/config.h"
#include "core/errors/error_log_file.h"
#include "platform/os/single_instance.h"

#include <QDate>
#include <QList>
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
    // After the index check: operations that a crash cut short, finished or undone (the
    // transfers plug theirs in), and the operator told.
    std::function<void()> pendingRecovery;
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

// A window as the instance registry sees it: its name and where it stands (left, top).
struct InstanceWindow {
    QString name;
    int left = 0;
    int top = 0;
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
    // The instance registry: per window name the open instances, the last instance number given
    // and where the last instance was placed.
    struct Instance {
        QString name;
        int count = 0;
        int number = 0;
        int left = 0;
        int top = 0;
    };
    QList<Instance> aInstances;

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
    // Registers one more instance of a window by its name (ignoring case) and returns its running
    // number, from 1. A further instance is placed 5 pixels right of and 23 pixels below the last
    // instance registered under that name: `form` is moved there.
    int AddInstance(InstanceWindow &form);
    // One instance of that window is gone; the name goes when its last instance does.
    void RemoveInstance(const QString &formName);
    // The error log of the run, LOG\ + LOGFILE under the program directory, with the user logged in.
    ErrorLog errorLog() const;
    // Appends an error block to the error log: the number and the message, the module, the line,
    // the table, the window and the second message when one is given.
    void Save_Error(int number, int line, const QString &module, const QString &table, const QString &window,
                    const QString &message, const QString &message2 = QString());
    // The same for an error of a database-server driver; a command that names a password is not
    // written out.
    void SaveLogODBCError(int number, const QString &text, const QString &command);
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
