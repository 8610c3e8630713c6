// The configuration step that runs on every OK of the login dialog, before the user is checked.

#include "core/app/csfw.h"

#include "core/app/ini_access.h"
#include "platform/os/local_addresses.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/vars.h"

namespace remit {

namespace {

// Given explicitly as the caption, so that these messages do not take the active window's.
const QString kFatal = QStringLiteral("ОШИБКА!!!");

} // namespace

// Reads the configuration afresh on each attempt and copies it into the members in stages. A
// failure returns at once and undoes nothing, so the members set before it keep their new values:
// a missing DataBase entry, for example, leaves SQLServer already changed.
bool CSFW::Sql_Connect()
{
    Configuration config = Configuration::load(m_programDir);

    if (config.Connection.ServerName.isEmpty()) {
        ErrMessage(QStringLiteral("Отсутствует запись ServerName в разделе Connection файла конфигурации: ")
                       + SQLINIFILE,
                   kFatal);
        return false;
    }
    SQLServer = config.Connection.ServerName;
    if (config.Connection.DataBase.isEmpty()) {
        ErrMessage(QStringLiteral("Отсутствует запись DataBase в разделе Connection файла конфигурации: ") + SQLINIFILE,
                   kFatal);
        return false;
    }
    SQLDatabase = config.Connection.DataBase;
    PrintCodePage = config.printerCodePage();

    // The stored printer is a part of a name: the first installed printer whose name holds it.
    const QString storedPrinter = config.Options.PrinterName;
    // Cleared first, so that neither the initial "LPT1" nor the printer of an earlier attempt
    // survives; the test after the loop relies on an empty name meaning that nothing matched.
    PrintName.clear();
    if (!storedPrinter.isEmpty()) {
        const QStringList printers = m_services.installedPrinters ? m_services.installedPrinters() : QStringList();
        for (const QString &printer : printers) {
            // The match is case-sensitive and the system's order decides between several: a stored
            // "Laser" takes "Office Laser 2" before "Laser 5" if it is listed first, while "laser"
            // matches neither.
            if (printer.contains(storedPrinter, Qt::CaseSensitive)) {
                PrintName = printer;
                break;
            }
        }
        // A stored name that matches no printer is wiped from the file, so the next attempt does
        // not search for it again.
        if (PrintName.isEmpty())
            saveIniValue(m_programDir, ConfigKeys::PrinterName, ConfigKeys::Options, QString(), SQLINIFILE);
    }

    if (m_services.vars)
        m_services.vars->setPublic(QStringLiteral("mbasepath"), Value(config.basePath()));

    if (m_services.tableUpgrade && !m_services.tableUpgrade())
        return false;
    if (m_services.indexCheck)
        m_services.indexCheck();
    // The upgrade may have written the transfer-number range: read the file again.
    config = Configuration::load(m_programDir);
    // configuration() changes only here, so it keeps the previous settings when an attempt fails
    // earlier. It is set before the recovery step, which can therefore already read the new ones.
    m_config = config;
    if (m_services.pendingRecovery)
        m_services.pendingRecovery();

    ClientMode = config.clientMode();
    const Paths paths(m_programDir);
    helpFile = paths.findExisting(ClientMode == 1 ? QStringLiteral("client.chm") : QStringLiteral("server.chm"));

    cr_Os_id = config.Station.Os_id.toUpper();
    cr_Num_ob = config.Station.Num_ob.toUpper();
    cr_Nomer_ob = config.Office.Nomer_ob.toUpper();
    cr_dir = config.Station.PathInOut.toUpper();
    cr_key = config.Station.PathKey.toUpper();
    // One trailing backslash is dropped: "A:\KEYS\" becomes "A:\KEYS".
    if (cr_key.endsWith(u'\\'))
        cr_key.chop(1);
    OrderNumberMin = config.orderNumberMin();
    OrderNumberMax = config.orderNumberMax();
    // The rounding switch starts every session off, whatever the file holds; the menu switch
    // turns it on and writes it back.
    cr_rounding = 0;

    // Mode 1 skips the central server altogether. In the other modes its settings are loaded only
    // on the workstation that owns the configured address.
    if (ClientMode != 1) {
        if (!config.ServerPS.IP.isEmpty()) {
            const QStringList own = m_services.localAddresses ? m_services.localAddresses() : localIPv4Addresses();
            if (own.contains(config.ServerPS.IP))
                loadCentralServer(config);
        }
        // Mode -1 may go on without a central server. In the remaining modes the login fails while
        // SPS_Server_IP is empty, whether the address is not configured, belongs to another
        // machine or comes without a ServerIP.
        if (SPS_Server_IP.isEmpty() && ClientMode != -1) {
            ErrMessage(QStringLiteral("Неопределены параметры работы ФИМ. Дальнейшая работа невозможна!"), kFatal);
            return false;
        }
    }

    TimeLevel = config.timeLevel();
    LowSpeedConnection = config.lowSpeedConnection();
    return true;
}

// Called only once ServerPS.IP is known to be an address of this workstation. SPS_Operator is left
// alone here, because it depends on the user and is set by setOperator after the login.
void CSFW::loadCentralServer(const Configuration &config)
{
    SPS_IP = config.ServerPS.IP;
    SPS_Check_Payment = config.checkPayment();
    SPS_Server_IP = config.ServerPS.ServerIP;
    SPS_Server_Port = config.ServerPS.ServerPort;
    SPS_Version = config.ServerPS.Version;
    SPS_Station = config.ServerPS.Station;
    SPS_ARM = workstationCode(config.Station.Os_id.toUpper());
    SPS_ARM_KT = workstationCode(config.Office.Kassa);
    SPS_RUPS = config.ServerPS.RUPS;
    SPS_Index = config.Office.Index;
    SPS_Filial = config.ServerPS.Filial;
    SPS_SOATO = config.ServerPS.SOATO;
    SPS_SOATO2 = config.ServerPS.SOATO2;
    // today() follows the clock service, so a test with a fixed clock gets a fixed date.
    SPS_Date = config.spsDate(today());
}

} // namespace remit
