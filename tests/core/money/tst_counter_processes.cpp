#include "core/money/params_counters.h"
#include "core/schema/schema_catalog.h"

#include "platform/os/paths.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

using namespace remit;

// Several workstations advancing one counter of the shared v12 at once, played by processes on one
// base directory: each number is handed out once, and none is skipped.

namespace {

constexpr int Workers = 6;
constexpr int StepsEach = 60;

TableOptions sharedOptions()
{
    TableOptions options;
    options.mode = OpenMode::Shared;
    return options;
}

ParamsAccess accessFor(DataSession &session)
{
    return ParamsAccess{TableAccess{session, QStringLiteral("BASE\\")}, nullptr, {}};
}

// The worker: advances `name` `steps` times and prints every number it was given; with `held` it
// keeps v12 open for the whole run and takes every other run of ten numbers under one hold of the
// row's lock, as a confirmation does.
int advance(const QString &programDir, const QString &name, int steps, bool held)
{
    DataSession session;
    session.setOpener(tableOpener(Paths(programDir)));
    std::optional<HeldParams> table;
    if (held)
        table.emplace(accessFor(session).tables);
    const ParamsAccess access = table ? table->access(accessFor(session)) : accessFor(session);
    for (int i = 0; i < steps;) {
        if (held && (i / 10) % 2 == 1) {
            CounterHold run(access, name);
            for (int k = 0; k < 10 && i < steps; ++k, ++i)
                std::printf("%.0f\n", run.next());
            continue;
        }
        std::printf("%.0f\n", SetVarInc(access, name, 1));
        ++i;
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestCounterProcesses : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString v12Path() const { return dir.filePath("BASE/v12.dbf"); }

    void createParams()
    {
        QVERIFY(QDir(dir.path()).mkpath("BASE"));
        auto table = Table::create(v12Path(), SchemaCatalog::schema("v12"));
        Record r;
        for (const Field &f : table->schema())
            r << Value::empty(f.valueType());
        r[1] = Value("newperev");
        r[3] = Value("0");
        r[5] = Value("N");
        r[8] = Value("9999999999");
        table->append(r);
    }

    // Every worker's numbers, all together.
    QList<qint64> runWorkers(const QString &name, bool someHeld = false)
    {
        QList<QProcess *> processes;
        for (int i = 0; i < Workers; ++i) {
            auto *p = new QProcess(this);
            p->start(
                QCoreApplication::applicationFilePath(),
                {someHeld && i % 2 ? "--advance-held" : "--advance", dir.path(), name, QString::number(StepsEach)});
            processes << p;
        }
        QList<qint64> numbers;
        for (QProcess *p : processes) {
            if (!p->waitForFinished(120000))
                qWarning() << "worker did not finish";
            if (p->exitCode() != 0)
                qWarning() << p->readAllStandardError();
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (!line.trimmed().isEmpty())
                    numbers << line.trimmed().toLongLong();
            }
            delete p;
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    static QList<qint64> oneTo(int n)
    {
        QList<qint64> all;
        for (int i = 1; i <= n; ++i)
            all << i;
        return all;
    }

    int rowsNamed(const QString &name)
    {
        auto table = Table::open(v12Path(), sharedOptions());
        int count = 0;
        for (qint64 r = 1; r <= table->recordCount(); ++r)
            count += table->read(r).at(1).text().trimmed() == name;
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        createParams();
    }

    void noNumberTwiceNoneSkipped()
    {
        QCOMPARE(runWorkers("newperev"), oneTo(Workers * StepsEach));
        DataSession session;
        session.setOpener(tableOpener(Paths(dir.path())));
        QCOMPARE(GetVar(accessFor(session), "newperev").number(), double(Workers * StepsEach));
    }

    // Workstations that keep v12 open for their run, and take runs of numbers under one hold of
    // the row's lock, share the counter with those that open it for each number.
    void heldTablesShareTheCounter()
    {
        DataSession session;
        session.setOpener(tableOpener(Paths(dir.path())));
        const qint64 before = qint64(GetVar(accessFor(session), "newperev").number());
        QList<qint64> expected;
        for (int i = 1; i <= Workers * StepsEach; ++i)
            expected << before + i;
        QCOMPARE(runWorkers("newperev", true), expected);
        QVERIFY(session.aliases().isEmpty());
    }

    // Workstations that all find the counter missing still make one row between them.
    void missingCounterMadeOnce()
    {
        QCOMPARE(runWorkers("newkvit"), oneTo(Workers * StepsEach));
        QCOMPARE(rowsNamed("newkvit"), 1);
    }

    // A row another workstation keeps locked past the retry time fails the call and stays as it was.
    void lockHeldElsewhere()
    {
        auto other = Table::open(v12Path(), sharedOptions());
        QVERIFY(other->lockRecord(1));
        DataSession session;
        session.settings().lockRetryMs = 300;
        session.setOpener(tableOpener(Paths(dir.path())));
        const QString before = other->read(1).at(3).text().trimmed();
        try {
            SetVarInc(accessFor(session), "newperev", 1);
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), int(XbaseError::RecordInUseByAnother));
        }
        QVERIFY_THROWS_EXCEPTION(XbaseError, SetVar(accessFor(session), "newperev", Value(5)));
        QCOMPARE(other->read(1).at(3).text().trimmed(), before);
        QVERIFY(session.aliases().isEmpty());
        other->unlock();
        QCOMPARE(SetVarInc(accessFor(session), "newperev", 1), before.toDouble() + 1);
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && (qstrcmp(argv[1], "--advance") == 0 || qstrcmp(argv[1], "--advance-held") == 0))
        return advance(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                       qstrcmp(argv[1], "--advance-held") == 0);
    QCoreApplication app(argc, argv);
    TestCounterProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_counter_processes.moc"
