// A payment confirmed by remitctl with the central server stand-in, killed while its reservation
// was out: the next login and the next command that writes finish it and tell the operator, and
// `remitctl recover` prints a line per list finished and per reply not recorded, then the pending
// count; nothing is sent to the server again.

#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "exchange/central/fim_stub_process.h"
#include "installation.h"
#include "platform/os/clock.h"
#include "platform/os/ini_file.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "support/scripted_prompter.h"
#include "transfers/lists/list_recovery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>

using namespace remit;

namespace {

// An address of this workstation the settings can name as the one that talks to the server.
QString ownAddress()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp) || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
        }
    }
    return {};
}

} // namespace

class TestRecoverCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<test::Installation> inst;
    test::StubProcess stub;
    QString address;

    // A list of three transfers, a live batch with one payment order, the server's settings, and
    // a confirmation killed once its reservation reached the server.
    void killedPayment()
    {
        inst = std::make_unique<test::Installation>();
        QString error;
        QVERIFY2(inst->make(&error), qPrintable(error));
        const double person = inst->addPerson();
        const double list = inst->addList(3);
        for (int t = 1; t <= 3; ++t)
            inst->addTransfer(list, t, "00000", 100 * t, 2, 0, 0.4, person);
        inst->add(QStringLiteral("v22"),
                  {{"v22__02", Value(inst->today)}, {"v22__05", Value(1)}, {"v22__99", Value(0)}});
        inst->add(QStringLiteral("v23"),
                  {{"v23__01", Value(1)},
                   {"v23__02", Value(inst->today)},
                   {"v23__03", Value("0042")},
                   {"v23__04", Value(1)},
                   {"v23__05", Value(1)},
                   {"v23__06", Value(100000.0, 2)},
                   {"v23__08", Value(1)}});
        IniFile config(inst->base + QStringLiteral("/CONFIG.INI"));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("IP"), address);
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("ServerPort"), QString::number(stub.port()));
        config.setValue(QStringLiteral("ServerPS"), QStringLiteral("CheckPayment"), QStringLiteral("Y"));
        config.save();

        const int framesBefore = int(stub.frames().size());
        QProcess paying;
        paying.start(test::Installation::bin(QStringLiteral("remitctl")),
                     {QStringLiteral("--base"), inst->base, QStringLiteral("--user"), inst->user,
                      QStringLiteral("confirm"), QStringLiteral("--batch"), QStringLiteral("1")});
        QElapsedTimer clock;
        clock.start();
        while (int(stub.frames().size()) == framesBefore && clock.elapsed() < 60000
               && paying.state() != QProcess::NotRunning)
            QTest::qWait(20);
        QCOMPARE(int(stub.frames().size()), framesBefore + 1);
        paying.kill();
        QVERIFY(paying.waitForFinished(10000));
        QCOMPARE(paying.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(inst->base + QStringLiteral("/BASE/journal")).entryList({"op-*.jnl"}, QDir::Files).size(), 1);
    }

private slots:
    void initTestCase()
    {
        address = ownAddress();
        if (address.isEmpty())
            QSKIP("this machine has no network address but loopback for the server's settings");
        QVERIFY(stub.start("late 20000 confirm\n"));
    }

    // remitctl recover: the list finished, its reservation listed for the operator, nothing pending;
    // a second run finds nothing.
    void recoverPrintsWhatItDid()
    {
        killedPayment();
        const int frames = int(stub.frames().size());
        const test::Run run = inst->remitctl({QStringLiteral("recover")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.raw.size(), 3);
        QCOMPARE(run.raw[0],
                 QStringLiteral(
                     "{\"list\":1,\"operation\":\"confirm\",\"outcome\":\"finished\",\"v20__01\":1,\"v20__04\":1}"));
        QCOMPARE(run.raw[1],
                 QStringLiteral("{\"reply\":\"402\",\"list\":1,\"order\":\"0042\",\"amount\":\"607.2000\"}"));
        QCOMPARE(run.raw[2], QStringLiteral("{\"pending\":0}"));
        QCOMPARE(inst->remitctl({QStringLiteral("recover")}).raw, QStringList{QStringLiteral("{\"pending\":0}")});
        QCOMPARE(int(stub.frames().size()), frames);
        // The list's transfers are confirmed, the receipt stored, the log says the reply is missing.
        QCOMPARE(inst->open(QStringLiteral("v21"))->recordCount(), qint64(3));
        auto v26 = inst->open(QStringLiteral("v26"));
        int receipts = 0;
        for (qint64 r = 1; r <= v26->recordCount(); ++r)
            receipts += v26->read(r).at(3).number() == 3 ? 1 : 0;
        QCOMPARE(receipts, 1);
        auto v31 = inst->open(QStringLiteral("v31"));
        QVERIFY(v31->read(v31->recordCount()).at(2).text().startsWith(QStringLiteral("НЕТ ОТВЕТА")));
    }

    // A command that writes finishes it first, and its output begins with what the operator is told.
    void commandThatWritesRecoversFirst()
    {
        killedPayment();
        const test::Run run = inst->remitctl({QStringLiteral("control-digit")});
        QCOMPARE(run.code, 0);
        QVERIFY(!run.lines.isEmpty());
        const QString told = run.lines[0].value(QStringLiteral("message")).toString();
        QVERIFY2(told.contains(QStringLiteral("Подтверждение списка № 1 завершено после сбоя.")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("платежное поручение № 0042, сумма 607.20, не записан")),
                 qPrintable(told));
        QCOMPARE(run.lines[0].value(QStringLiteral("caption")).toString(), QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(inst->remitctl({QStringLiteral("recover")}).raw, QStringList{QStringLiteral("{\"pending\":0}")});
    }

    // The next login finishes it and tells the operator.
    void loginRecovers()
    {
        killedPayment();
        test::ScriptedPrompter prompter;
        SystemClock clock;
        Vars vars;
        ProgramGlobals::initial(inst->base, clock.today()).publish(vars);
        FunctionRegistry functions;
        CsfwServices services;
        services.prompter = &prompter;
        services.clock = &clock;
        services.vars = &vars;
        const QString own = address;
        services.localAddresses = [own] { return QStringList{own}; };
        CSFW oapp(inst->base, services);
        installLoginRecovery(oapp, vars, &functions);
        QVERIFY(oapp.Sql_Connect());
        const QString told = prompter.messages().join(u'\n');
        QVERIFY2(told.contains(QStringLiteral("Подтверждение списка № 1 завершено после сбоя.")), qPrintable(told));
        QVERIFY(told.contains(QStringLiteral("не записан. Сверьте с журналом ФИМ.")));
        QVERIFY(QDir(inst->base + QStringLiteral("/BASE/journal")).entryList({"op-*"}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecoverCommand)
#include "tst_recover_command.moc"
