/*
 * Drives CSFW::Sql_Connect from a written CONFIG.INI and compares the fields it fills. Each test
 * builds a Station, changes the file or the canned services, creates the application on them and
 * connects. The attempt checks the connection keys, runs the table upgrade and the index check,
 * and then loads the settings, where the client mode decides whether the central server's section
 * is read. The services write their calls into one list, which shows the order and also what was
 * never reached.
 */
#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "fake_desktop.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/vars.h"
#include "support/scripted_prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// Several values are written untidily on purpose: blanks around Os_id and Index, small letters,
// and closing backslashes. The tests can then see what the loading trims, raises to capitals or
// cuts. ClientMode is absent here and is added by withMode.
const QByteArray kBase =
    "[Connection]\r\nServerName=POST\r\nDataBase=REMIT\r\n"
    "[Options]\r\nBasePath=Shared\r\nShowDelay=2000\r\nRounding=1\r\nPrinterName=Laser\r\n"
    "[Station]\r\nOs_id= by123 \r\nNum_ob=ab7\r\nPathInOut=c:\\lavit\\\r\nPathKey=keys\\\r\n"
    "OrderNumberMin=0\r\nOrderNumberMax=500\r\n"
    "[Office]\r\nNomer_ob=34152\r\nKassa=7\r\nIndex= 220001 \r\n"
    "[ServerPS]\r\nIP=10.0.0.1\r\nServerIP=10.1.1.1\r\nServerPort=5000\r\nVersion=2\r\n"
    "Station=S1\r\nRUPS=R\r\nFilial=F\r\nSOATO=111\r\nSOATO2=222\r\nCheckPayment=n\r\nDateReg=05.01.2024\r\n";

// One workstation on paper: the configuration file, the adapters' addresses, the printers, and
// what ran in which order.
struct Station {
    // The members are handed to CSFW as pointers and through lambdas that hold this object, so a
    // Station must be declared before the application that uses it and outlive it.
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    FixedClock clock{QDate(2025, 6, 15)};
    Vars vars;
    QStringList addresses{QStringLiteral("192.168.1.5")};
    QStringList printers;
    QStringList steps;
    bool upgradeResult = true;

    // Opening for writing empties the file, so each call replaces the whole configuration.
    void write(const QByteArray &ini)
    {
        QFile f(dir.filePath("CONFIG.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QString configText() const
    {
        QFile f(dir.filePath("CONFIG.INI"));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
    // The lambdas read the members when they are called, so addresses, printers and upgradeResult
    // can be set up to the moment of connecting. Only three of the services leave a step; asking
    // for printers leaves none.
    CsfwServices services()
    {
        CsfwServices s;
        s.prompter = &prompter;
        s.clock = &clock;
        s.vars = &vars;
        s.localAddresses = [this] {
            steps << "addresses";
            return addresses;
        };
        s.installedPrinters = [this] { return printers; };
        s.tableUpgrade = [this] {
            steps << "upgrade";
            return upgradeResult;
        };
        s.indexCheck = [this] {
            steps << "index";
            return true;
        };
        return s;
    }
};

// Adds the mode in a second [Options] section at the end, which relies on the reader joining
// sections of the same name.
QByteArray withMode(int mode, const QByteArray &ip = "10.0.0.1")
{
    QByteArray ini = kBase;
    // The old value is part of the search text, so ServerIP, which holds another value, is left
    // alone.
    ini.replace("IP=10.0.0.1", "IP=" + ip);
    return ini + "[Options]\r\nClientMode=" + QByteArray::number(mode) + "\r\n";
}

} // namespace

class TestSqlConnect : public QObject {
    Q_OBJECT

private slots:
    void missingConnectionKeysRefuse_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        // An empty array stands for no file at all. Both keys are missing then, but only the first
        // one, ServerName, is reported.
        QTest::newRow("no file") << QByteArray()
                                 << "Отсутствует запись ServerName в разделе Connection файла конфигурации: CONFIG.INI";
        QTest::newRow("no database")
            << QByteArray("[Connection]\r\nServerName=POST\r\n")
            << "Отсутствует запись DataBase в разделе Connection файла конфигурации: CONFIG.INI";
    }
    void missingConnectionKeysRefuse()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        Station st;
        if (!ini.isEmpty())
            st.write(ini);
        CSFW app(st.dir.path(), st.services());
        QVERIFY(!app.Sql_Connect());
        QCOMPARE(st.prompter.messages(), QStringList{message});
        QCOMPARE(st.prompter.shown().first().caption, QStringLiteral("ОШИБКА!!!"));
        QCOMPARE(st.prompter.shown().first().type, 48); // exclamation, OK
        QVERIFY(st.steps.isEmpty());                    // nothing ran before the refusal
    }

    void stepsRunInOrderAndLoadStation()
    {
        Station st;
        st.write(withMode(-1));
        // Laser is looked for inside each printer name. The first entry differs in case and fails,
        // the second fits, and Laser 6 is never considered.
        st.printers = {QStringLiteral("laser 5"), QStringLiteral("Laser 5"), QStringLiteral("Laser 6")};
        CSFW app(st.dir.path(), st.services());
        QVERIFY(app.Sql_Connect());
        QVERIFY(st.prompter.messages().isEmpty());
        // The adapters are asked for their addresses only after the upgrade and the index check
        // have succeeded.
        QCOMPARE(st.steps, (QStringList{"upgrade", "index", "addresses"}));
        QCOMPARE(app.SQLServer, QStringLiteral("POST"));
        QCOMPARE(app.SQLDatabase, QStringLiteral("REMIT"));
        QCOMPARE(app.PrintName, QStringLiteral("Laser 5")); // case-sensitive "contains", first match
        // BasePath is stored without a closing backslash and gets one, so that file names can be
        // joined to it.
        QCOMPARE(st.vars.value("mbasepath").text(), QStringLiteral("Shared\\"));
        QCOMPARE(app.ClientMode, -1);
        // Blanks are trimmed and letters raised to capitals.
        QCOMPARE(app.cr_Os_id, QStringLiteral("BY123"));
        QCOMPARE(app.cr_Num_ob, QStringLiteral("AB7"));
        QCOMPARE(app.cr_dir, QStringLiteral("C:\\LAVIT\\"));
        // Both folders have a closing backslash in the file. PathInOut keeps it above, while
        // PathKey loses it here.
        QCOMPARE(app.cr_key, QStringLiteral("KEYS"));
        QCOMPARE(app.cr_Nomer_ob, QStringLiteral("34152"));
        // The file holds 0, and the lowest order number is raised to 1; the upper end stays as
        // written.
        QCOMPARE(app.OrderNumberMin, 1);
        QCOMPARE(app.OrderNumberMax, 500);
        QCOMPARE(app.cr_rounding, 0); // off after login although the file holds 1
        QVERIFY(st.configText().contains("Rounding=1"));
        // ShowDelay is divided by a thousand: 2000 becomes 2.0.
        QCOMPARE(app.TimeLevel, 2.0);
        // -1 works without the central server when this workstation does not own its address.
        QVERIFY(app.SPS_Server_IP.isEmpty());
        QVERIFY(!app.SPS_Check_Payment);
    }

    // A second attempt on the same object must not use values remembered from the first one, and
    // it repeats the upgrade and the index check.
    void everyAttemptReadsAgain()
    {
        Station st;
        st.write(withMode(-1));
        CSFW app(st.dir.path(), st.services());
        QVERIFY(app.Sql_Connect());
        st.write(withMode(-1).replace("OrderNumberMax=500", "OrderNumberMax=700"));
        QVERIFY(app.Sql_Connect());
        QCOMPARE(app.OrderNumberMax, 700);
        // The list of steps is not emptied between the attempts, so two calls in total mean one
        // for each.
        QCOMPARE(st.steps.count("upgrade"), 2);
        QCOMPARE(st.steps.count("index"), 2);
    }

    void numberRangeIsReadAfterTheUpgrade()
    {
        Station st;
        // With the key gone, 1234 can only come from the replaced upgrade step below.
        st.write(withMode(-1).replace("OrderNumberMax=500\r\n", ""));
        CsfwServices s = st.services();
        const QString dir = st.dir.path();
        // Only this service is replaced in the copy; the others still report to the Station. The
        // folder is captured by value as a plain string.
        s.tableUpgrade = [&st, dir] {
            // the upgrade writes the range when the highest number is missing
            QFile f(dir + "/CONFIG.INI");
            f.open(QIODevice::Append);
            f.write("[Station]\r\nOrderNumberMax=1234\r\n");
            st.steps << "upgrade";
            return true;
        };
        CSFW app(dir, s);
        QVERIFY(app.Sql_Connect());
        // Reading the range before the upgrade would miss the number that the upgrade has just
        // added.
        QCOMPARE(app.OrderNumberMax, 1234);
    }

    void failedUpgradeFailsTheAttempt()
    {
        Station st;
        st.write(withMode(1));
        st.upgradeResult = false;
        CSFW app(st.dir.path(), st.services());
        QVERIFY(!app.Sql_Connect());
        // The index check and all later steps are skipped once the upgrade returns false.
        QCOMPARE(st.steps, QStringList{"upgrade"});
        QVERIFY(st.prompter.messages().isEmpty()); // the upgrade showed its own message
    }

    void printerNotInstalledIsForgotten_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("printName");
        QTest::addColumn<bool>("kept");
        // The search goes past HP and takes the full installed name, while the file keeps the
        // shorter Laser.
        QTest::newRow("matches") << QStringList{"HP", "Laser 5"} << "Laser 5" << true;
        QTest::newRow("case differs") << QStringList{"laser 5"} << "" << false;
        QTest::newRow("no printers") << QStringList{} << "" << false;
    }
    void printerNotInstalledIsForgotten()
    {
        QFETCH(QStringList, printers);
        QFETCH(QString, printName);
        QFETCH(bool, kept);
        Station st;
        st.write(withMode(1));
        st.printers = printers;
        CSFW app(st.dir.path(), st.services());
        QVERIFY(app.Sql_Connect());
        QCOMPARE(app.PrintName, printName);
        // A printer without a match is forgotten by emptying its value; the key itself stays. The
        // line end in the search text tells the empty value from Laser, so exactly one of the two
        // forms is expected.
        QCOMPARE(st.configText().contains("PrinterName=Laser\r\n"), kept);
        QCOMPARE(st.configText().contains("PrinterName=\r\n"), !kept);
    }

    void modeRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("serverLoaded");
        QTest::addColumn<bool>("addressesAsked");
        const QString fim = "Неопределены параметры работы ФИМ. Дальнейшая работа невозможна!";
        // One matching adapter is enough, wherever it stands in the list.
        QTest::newRow("0 owns the address") << 0 << QStringList{"172.16.0.2", "10.0.0.1"} << true << true << true;
        QTest::newRow("0 foreign address") << 0 << QStringList{"172.16.0.2"} << false << false << true;
        // The adapter's address merely continues the configured one by a digit; addresses are
        // compared as a whole.
        QTest::newRow("0 prefix is no match") << 0 << QStringList{"10.0.0.12"} << false << false << true;
        // Mode -1 tolerates what stops mode 0: it connects, but leaves the server's settings
        // empty.
        QTest::newRow("-1 foreign address") << -1 << QStringList{"10.0.0.12"} << true << false << true;
        QTest::newRow("-1 owns the address") << -1 << QStringList{"10.0.0.1"} << true << true << true;
        // The address would match here, and still neither the adapters nor the section are
        // consulted.
        QTest::newRow("1 never reads ServerPS") << 1 << QStringList{"10.0.0.1"} << true << false << false;
    }
    void modeRules()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, addresses);
        QFETCH(bool, ok);
        QFETCH(bool, serverLoaded);
        QFETCH(bool, addressesAsked);
        Station st;
        st.write(withMode(mode));
        st.addresses = addresses;
        CSFW app(st.dir.path(), st.services());
        QCOMPARE(app.Sql_Connect(), ok);
        QCOMPARE(st.steps.contains("addresses"), addressesAsked);
        // SPS_Server_IP stands for the whole section: it is empty unless ServerPS was loaded.
        QCOMPARE(!app.SPS_Server_IP.isEmpty(), serverLoaded);
        if (!ok) {
            QCOMPARE(st.prompter.messages(),
                     QStringList{"Неопределены параметры работы ФИМ. Дальнейшая работа невозможна!"});
            QCOMPARE(st.prompter.shown().first().caption, QStringLiteral("ОШИБКА!!!"));
        } else {
            QVERIFY(st.prompter.messages().isEmpty());
        }
    }

    void centralServerSettings()
    {
        Station st;
        st.write(withMode(0));
        // Mode 0 needs the configured address among the adapters, otherwise the attempt is refused
        // before these settings are loaded.
        st.addresses = {QStringLiteral("10.0.0.1")};
        CSFW app(st.dir.path(), st.services());
        QVERIFY(app.Sql_Connect());
        QCOMPARE(app.SPS_IP, QStringLiteral("10.0.0.1"));
        QCOMPARE(app.SPS_Server_IP, QStringLiteral("10.1.1.1"));
        QCOMPARE(app.SPS_Server_Port, QStringLiteral("5000"));
        QCOMPARE(app.SPS_Version, QStringLiteral("2"));
        QCOMPARE(app.SPS_Station, QStringLiteral("S1"));
        QCOMPARE(app.SPS_RUPS, QStringLiteral("R"));
        QCOMPARE(app.SPS_Filial, QStringLiteral("F"));
        QCOMPARE(app.SPS_SOATO, QStringLiteral("111"));
        QCOMPARE(app.SPS_SOATO2, QStringLiteral("222"));
        QCOMPARE(app.SPS_ARM, QStringLiteral("6Y123")); // the last four characters of BY123
        // The same leading 6, followed by Kassa padded to four digits: 7 gives 0007 and so 60007.
        QCOMPARE(app.SPS_ARM_KT, QStringLiteral("60007"));
        QCOMPARE(app.SPS_Index, QStringLiteral("220001"));
        // DateReg is written day first with dots and comes out as eight digits, year first.
        QCOMPARE(app.SPS_Date, QStringLiteral("20240105"));
        QVERIFY(!app.SPS_Check_Payment); // "n" switches checking off
        // Connecting leaves the operator empty; the number is set separately by setOperator.
        QVERIFY(app.SPS_Operator.isEmpty());
        app.setOperator(7);
        // The operator always takes four characters: 7 is padded to 0007, and of 123456 only the
        // last four digits remain.
        QCOMPARE(app.SPS_Operator, QStringLiteral("0007"));
        app.setOperator(123456);
        QCOMPARE(app.SPS_Operator, QStringLiteral("3456"));
    }

    void helpFileFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("client") << 1 << "client.chm"
                                << "client.chm";
        QTest::newRow("post office") << -1 << "server.chm"
                                     << "server.chm";
        // A client does not fall back to the server's help; without client.chm the name stays
        // empty.
        QTest::newRow("client, only server file") << 1 << "server.chm"
                                                  << "";
    }
    void helpFileFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, present);
        QFETCH(QString, chosen);
        Station st;
        // The address given here is not the Station's own, so mode -1 connects without the central
        // server and must still choose server.chm.
        st.write(withMode(mode, "1.2.3.4"));
        QFile f(st.dir.filePath(present));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        CSFW app(st.dir.path(), st.services());
        QVERIFY(app.Sql_Connect());
        // The folder is a temporary one, so only the file name is compared; an empty path gives an
        // empty name.
        QCOMPARE(QFileInfo(app.helpFile).fileName(), chosen);
    }
};

QTEST_GUILESS_MAIN(TestSqlConnect)
#include "tst_sql_connect.moc"
