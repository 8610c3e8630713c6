#include "transfer_fixture.h"

#include "transfers/create_dbf.h"
#include "transfers/free_row_claim.h"
#include "transfers/positional_copy.h"
#include "transfers/transfer_fields.h"

#include "platform/xbase/session/cursor.h"
#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <cstdio>

using namespace remit;
using namespace remit::test;

// Free rows of the working tables, the staging-layout copier and the positional copies.

namespace {

// A working transfer row that frees as "deleted", claimed the way new transfers claim one.
FreeRowSearch freeTransfers()
{
    FreeRowSearch search;
    search.isFree = [](const Record &r) { return r.at(13).number() > 1; };
    return search;
}

FreeRowSearch freeAmountRows()
{
    FreeRowSearch search;
    search.tag = V25::State;
    search.key = Value(1);
    search.isFree = [](const Record &r) { return r.at(6).number() == 1; };
    return search;
}

// The worker of the several-workstation test: claims `count` rows of `table` in the base directory
// under `programDir`, writing its own number into each, and prints the record numbers it got.
int claimWorker(const QString &programDir, const QString &table, int worker, int count)
{
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    shared.keyBinder = expressionKeyBinder;
    auto t = Table::open(programDir + QStringLiteral("/BASE/") + table + QStringLiteral(".dbf"), shared);
    const bool amounts = table == TransferTable::WorkingAmounts;
    for (int i = 0; i < count; ++i) {
        const int mark = worker * 1000 + i;
        Record values;
        if (amounts) {
            values = newRow(t->schema(), {{V25::Transfer, Value(mark)}, {V25::State, Value(0)}});
        } else {
            values = newRow(t->schema(), {{V21::Number, Value(mark)}, {V21::State, Value(1)}});
        }
        const qint64 recno = claimFreeRow(*t, amounts ? freeAmountRows() : freeTransfers(), values);
        std::printf("%lld %d\n", static_cast<long long>(recno), mark);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestTransferTables : public QObject {
    Q_OBJECT

    // Runs the workers and gathers "recno mark" pairs from all of them.
    QList<std::pair<qint64, int>> runWorkers(TransferFixture &f, const QString &table, int workers, int each)
    {
        QList<QProcess *> processes;
        for (int w = 1; w <= workers; ++w) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {"--claim", f.dir.path(), table, QString::number(w), QString::number(each)});
            processes << p;
        }
        QList<std::pair<qint64, int>> claims;
        for (QProcess *p : processes) {
            if (!p->waitForFinished(120000) || p->exitCode() != 0)
                qWarning() << "worker failed" << p->readAllStandardError();
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2)
                    claims.append({parts[0].toLongLong(), parts[1].toInt()});
            }
            delete p;
        }
        return claims;
    }

private slots:
    // Several workstations claiming free rows at once: each row goes to one claim only, every claim
    // lands (the free rows first, then appended rows), and a reused row keeps its key.
    void processesNeverShareAFreeRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("transfers, record order") << TransferTable::WorkingTransfers;
        QTest::newRow("amount rows, by tag") << TransferTable::WorkingAmounts;
    }
    void processesNeverShareAFreeRow()
    {
        QFETCH(QString, table);
        TransferFixture f;
        f.create(table);
        const bool amounts = table == TransferTable::WorkingAmounts;
        constexpr int Free = 60, Live = 20, Workers = 4, Each = 25;
        for (int i = 0; i < Free + Live; ++i) {
            const bool free = i % 4 != 3;
            if (amounts)
                f.add(table, {{V25::Transfer, Value(500 + i)}, {V25::State, Value(free ? 1 : 0)}});
            else
                f.add(table, {{V21::List, Value(7)}, {V21::State, Value(free ? 3 : 1)}});
        }
        const int freeRows = (Free + Live) * 3 / 4;

        const auto claims = runWorkers(f, table, Workers, Each);
        QCOMPARE(claims.size(), Workers * Each);
        QSet<qint64> rows;
        for (const auto &[recno, mark] : claims)
            rows.insert(recno);
        QCOMPARE(rows.size(), claims.size());

        auto t = f.openShared(table);
        QCOMPARE(t->recordCount(), qint64(Free + Live + Workers * Each - freeRows));
        for (const auto &[recno, mark] : claims) {
            const Record r = t->read(recno);
            if (amounts) {
                QCOMPARE(r.at(0).number(), double(mark));
                QCOMPARE(r.at(6).number(), 0.0);
            } else {
                QCOMPARE(r.at(3).number(), double(mark));
                // The key stays the row's own: the n-th row keeps key n, appended rows get the next ones.
                QCOMPARE(r.at(0).number(), double(recno));
                QCOMPARE(r.at(1).number(), 0.0);
            }
        }
        // The live rows were never touched.
        for (qint64 recno = 4; recno <= Free + Live; recno += 4) {
            const Record r = t->read(recno);
            QVERIFY(!rows.contains(recno));
            QCOMPARE(r.at(amounts ? 6 : 13).number(), amounts ? 0.0 : 1.0);
        }
    }

    // The row found free may be claimed by someone else before its lock is granted; under the lock
    // the claim sees it is taken and goes on to the next free row.
    void aRowTakenMeanwhileSendsTheClaimOn()
    {
        TransferFixture f;
        f.create(TransferTable::WorkingTransfers);
        for (int i = 0; i < 3; ++i)
            f.add(TransferTable::WorkingTransfers, {{V21::State, Value(i == 2 ? 1 : 3)}});
        auto mine = f.openShared(TransferTable::WorkingTransfers);
        auto other = f.openShared(TransferTable::WorkingTransfers);
        FreeRowSearch search = freeTransfers();
        bool once = true;
        const auto plainTest = search.isFree;
        // Between the look and the lock the other workstation takes row 1.
        search.isFree = [&](const Record &r) {
            if (once && r.at(0).number() == 1) {
                once = false;
                other->setValue(1, 13, Value(1));
                return true;
            }
            return plainTest(r);
        };
        const qint64 recno =
            claimFreeRow(*mine, search, newRow(mine->schema(), {{V21::Number, Value(42)}, {V21::State, Value(1)}}));
        QCOMPARE(recno, qint64(2));
        QCOMPARE(mine->read(2).at(3).number(), 42.0);
        QCOMPARE(mine->read(1).at(3).number(), 0.0);
        QVERIFY(!mine->isRecordLocked(2));
        // And a fourth claim finds no free row left: it appends with a key of its own.
        QCOMPARE(claimFreeRow(*mine, freeTransfers(), newRow(mine->schema(), {{V21::State, Value(1)}})), qint64(4));
        QCOMPARE(mine->read(4).at(0).number(), 4.0);
    }

    // A claimed row is written as a new row would be: fields the writer does not name are emptied,
    // nulls where the field takes them (a reused list carries no text-list name of its former life).
    void aClaimedRowKeepsOnlyItsKey()
    {
        TransferFixture f;
        f.create(TransferTable::WorkingLists);
        f.add(TransferTable::WorkingLists,
              {{V20::Number, Value(9)},
               {V20::State, Value(4)},
               {V20::Reservations, Value(2)},
               {V20::TextList, Value("ORG01.TXT")},
               {V20::Stamp, Value(17)}});
        auto t = f.openShared(TransferTable::WorkingLists);
        FreeRowSearch search;
        search.isFree = [](const Record &r) { return r.at(16).number() > 0; };
        QCOMPARE(claimFreeRow(*t, search, newRow(t->schema(), {{V20::Number, Value(3)}, {V20::State, Value(0)}})),
                 qint64(1));
        const QJsonArray rows = f.readBack(QStringLiteral("BASE/v20_.dbf"));
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        QCOMPARE(row["V20__01"].toInt(), 1);
        QCOMPARE(row["V20__04"].toInt(), 3);
        QCOMPARE(row["V20__15"].toInt(), 0);
        QVERIFY(row["V20__17"].isNull());
        QVERIFY(row["V20__18"].toString().trimmed().isEmpty());
        QVERIFY(t->read(1).at(18).isNull());
    }

    // create_dbf: an empty copy of the layout with automatic numbering off, as a cursor or a file,
    // the selected area kept.
    void createDbfCopiesTheLayoutWithoutNumbering()
    {
        TransferFixture f;
        f.create(TransferTable::Transfers);
        f.session.use(QStringLiteral("BASE\\v21.dbf"), {}, UseMode::Shared);
        f.session.createCursor(QStringLiteral("other"), Schema{Field::integer("x")});
        const int selected = f.session.selectedNumber();

        WorkArea &s21 = create_dbf(f.session, f.paths, QStringLiteral("v21"), QStringLiteral("s21"), 1);
        QCOMPARE(f.session.selectedNumber(), selected);
        QCOMPARE(s21.schema().count(), 19);
        for (const Field &field : s21.schema())
            QVERIFY(!field.isAutoinc());
        QVERIFY(dynamic_cast<Cursor *>(&s21.source()));
        // A key copied in stays as it is.
        s21.append(Record{Value(77)});
        QCOMPARE(s21.value(0).number(), 77.0);

        WorkArea &c21 = create_dbf(f.session, f.paths, QStringLiteral("v21"), QStringLiteral("TEMP\\c21"));
        QCOMPARE(c21.alias(), QStringLiteral("c21"));
        QCOMPARE(f.session.selectedNumber(), selected);
        c21.append(Record{Value(5)});
        f.session.close(QStringLiteral("c21"));
        const QJsonArray rows = f.readBack(QStringLiteral("TEMP/c21.dbf"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toObject()["V21__01"].toInt(), 5);
        QCOMPARE(rows[0].toObject().size(), 19);
    }

    // The copier reports what the original swallowed; its callers stop instead of finding no table.
    void createDbfReportsAFailure_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error");
        QTest::newRow("no such source") << "v99"
                                        << "TEMP\\c99" << int(XbaseError::AliasNotFound);
        QTest::newRow("folder missing") << "v21"
                                        << "NOWHERE\\c21" << int(XbaseError::AccessDenied);
        QTest::newRow("alias in use") << "v21"
                                      << "TEMP\\v21" << int(XbaseError::AliasInUse);
    }
    void createDbfReportsAFailure()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, error);
        TransferFixture f;
        f.create(TransferTable::Transfers);
        f.session.use(QStringLiteral("BASE\\v21.dbf"), {}, UseMode::Shared);
        try {
            create_dbf(f.session, f.paths, source, target);
            QFAIL("no error reported");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), error);
        }
    }

    // Each copy between the transfer tables carries these fields and no others.
    void positionalCopiesCarryTheirFields_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QStringList>("fields");
        const QStringList listTail = {"v20__09", "v20__10", "v20__11", "v20__12", "v20__13", "v20__14"};
        QTest::newRow("confirm list")
            << CopyPositions::confirmList() << "v20_"
            << "v20"
            << (QStringList{"v20__02", "v20__03", "v20__04", "v20__05", "v20__06", "v20__07", "v20__08"} << listTail
                                                                                                         << "v20__15"
                                                                                                         << "v20__16"
                                                                                                         << "v20__99"
                                                                                                         << "v20__18");
        QTest::newRow("confirm transfer")
            << CopyPositions::confirmTransfer() << "v21_"
            << "v21" << QStringList{"v21__03", "v21__04", "v21__05", "v21__06", "v21__07", "v21__08",
                                    "v21__09", "v21__10", "v21__11", "v21__12", "v21__13", "v21__99"};
        QTest::newRow("annul list") << CopyPositions::annulList() << "v20"
                                    << "v20_"
                                    << (QStringList{"v20__03", "v20__05", "v20__06", "v20__07", "v20__08"}
                                        << listTail << "v20__16"
                                        << "v20__18");
        QTest::newRow("annul transfer") << CopyPositions::annulTransfer() << "v21"
                                        << "v21_" << QStringList{"v21__03", "v21__05", "v21__06", "v21__07", "v21__08",
                                                                 "v21__09", "v21__10", "v21__11", "v21__12", "v21__13"};
        QTest::newRow("copy confirmed list") << CopyPositions::copyConfirmedList() << "v20"
                                             << "v20_" << (QStringList{"v20__07", "v20__08"} << listTail << "v20__16");
        QTest::newRow("copy confirmed transfer")
            << CopyPositions::copyConfirmedTransfer() << "v21"
            << "v21_"
            << QStringList{"v21__05", "v21__06", "v21__07", "v21__08", "v21__09", "v21__10", "v21__11", "v21__12"};
        QTest::newRow("import list") << CopyPositions::importList(true) << "c20"
                                     << "v20_"
                                     << (QStringList{"v20__03"} << listTail << "v20__16"
                                                                << "v20__18");
        QTest::newRow("import list of an older package") << CopyPositions::importList(false) << "c20"
                                                         << "v20_" << (QStringList{"v20__03"} << listTail << "v20__16");
        QTest::newRow("import transfer") << CopyPositions::importTransfer() << "c21"
                                         << "v21_" << QStringList{"v21__03", "v21__05", "v21__06", "v21__07",
                                                                  "v21__08", "v21__09", "v21__10", "v21__11",
                                                                  "v21__12", "v21__13", "v21__99"};
    }
    void positionalCopiesCarryTheirFields()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QString, from);
        QFETCH(QString, into);
        QFETCH(QStringList, fields);
        const Schema source = SchemaCatalog::schema(from), target = SchemaCatalog::schema(into);
        // Every field of the source holds a value of its own, told apart from a blank one.
        Record row;
        for (int i = 0; i < source.count(); ++i) {
            const Field &fld = source.at(i);
            switch (fld.type) {
            case 'C': row << Value(QStringLiteral("%1").arg(i % 10)); break;
            case 'D': row << Value(QDate(2024, 1, 1).addDays(i)); break;
            case 'T': row << Value(QDateTime(QDate(2024, 1, 1), QTime(i, 0))); break;
            default: row << Value(i % 9 + 1);
            }
        }
        const Record copied = copyByPosition(row, target, positions);
        QStringList carried;
        for (int i = 0; i < target.count(); ++i) {
            const Value blank =
                target.at(i).nullable ? Value::null(target.at(i).valueType()) : Value::empty(target.at(i).valueType());
            if (copied.at(i) != blank)
                carried << target.at(i).name;
        }
        QCOMPARE(carried, fields);
    }
};

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--claim") == 0)
        return claimWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                           atoi(argv[5]));
    QCoreApplication app(argc, argv);
    TestTransferTables test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfer_tables.moc"
