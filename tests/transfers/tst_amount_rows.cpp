#include "reference_rows.h"

#include "transfers/amount_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"

#include <QRandomGenerator>

#include <QTest>
#include <optional>

using namespace remit;
using namespace remit::test;

// A transfer's amount rows: storing them (write_v25), adding them up (inf_v25) and listing its
// extra services (read_v25).

namespace {

struct AmountRow {
    int transfer = 0, code = 0, cls = 0;
    double amount = 0;
    int state = 0;
};

Record toRecord(const AmountRow &r)
{
    return {Value(r.transfer),
            Value(r.code),
            Value(r.cls),
            Value::currencyFromDouble(r.amount),
            Value::currencyFromDouble(r.amount),
            Value(0.0, 6),
            Value(r.state)};
}

// The rows of an amount table as "transfer code class amount state", in record order.
QStringList describe(const RecordSource &t)
{
    QStringList rows;
    for (qint64 r = 1; r <= t.recordCount(); ++r) {
        const Record v = t.read(r);
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(v.at(0).number())
                    .arg(v.at(1).number())
                    .arg(v.at(2).number())
                    .arg(v.at(3).number(), 0, 'f', 2)
                    .arg(v.at(6).number());
    }
    return rows;
}

// The steps as they are written, one after the other, on a plain copy of the rows: free the
// transfer's class-0 rows, then take the first free row (lowest record) for each new row, or append.
QStringList stepByStep(QList<AmountRow> rows, int transfer, const QList<AmountRow> &added)
{
    for (AmountRow &r : rows) {
        if (r.transfer == transfer && r.cls == 0 && r.state == 0)
            r.state = 1;
    }
    for (AmountRow a : added) {
        a.transfer = transfer;
        a.state = 0;
        auto free = std::find_if(rows.begin(), rows.end(), [](const AmountRow &r) { return r.state == 1; });
        if (free != rows.end())
            *free = a;
        else
            rows << a;
    }
    QStringList out;
    for (const AmountRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.transfer)
                   .arg(r.code)
                   .arg(r.cls)
                   .arg(r.amount, 0, 'f', 2)
                   .arg(r.state);
    return out;
}

} // namespace

class TestAmountRows : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    void fillTable(const QList<AmountRow> &rows)
    {
        auto t = f->openShared(TransferTable::WorkingAmounts);
        for (const AmountRow &r : rows)
            t->append(toRecord(r));
    }

    // Stores `added` (then the amount `pr05`) as the transfer's rows, as after its fee calculation;
    // through the rows of an index when one is given.
    void store(int transfer, const QList<AmountRow> &fees, double pr05, AmountRowIndex *index = nullptr)
    {
        WorkArea &perSum = f->session.area("ListPerSum");
        for (const AmountRow &a : fees)
            perSum.append(toRecord(a));
        TransferContext context(f->vars);
        f->vars.assign("pr05", Value::currencyFromDouble(pr05));
        if (index)
            write_v25(f->env, transfer, *index);
        else
            write_v25(f->env, transfer);
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        openWorkingCursors(f->env);
    }

    // Storing twice leaves one set of live class-0 rows, in the rows that were there; rows of
    // another class stay as they are; the cursor is emptied.
    void storingAgainReusesTheTransfersRows()
    {
        fillTable({{7, 0, 0, 100}, {7, 1, 0, 2}, {7, 1, 1, 4}, {8, 0, 0, 50}});
        store(7, {{0, 1, 0, 2.5}}, 100);
        store(7, {{0, 1, 0, 3}, {0, 99999, 0, 0.6}}, 100);
        QCOMPARE(describe(*f->openShared(TransferTable::WorkingAmounts)),
                 (QStringList{"7 1 0 3.00 0", "7 99999 0 0.60 0", "7 1 1 4.00 0", "8 0 0 50.00 0", "7 0 0 100.00 0"}));
        QCOMPARE(f->session.area("ListPerSum").recordCount(), qint64(0));
        // One row fewer: the one left over is free again, keeping its transfer key.
        store(7, {}, 100);
        QCOMPARE(
            describe(*f->openShared(TransferTable::WorkingAmounts)),
            (QStringList{"7 0 0 100.00 0", "7 99999 0 0.60 1", "7 1 1 4.00 0", "8 0 0 50.00 0", "7 0 0 100.00 1"}));
    }

    // Whatever the table holds, the rows come out as the steps taken one after the other leave
    // them: older free rows of lower records first, then the transfer's own, then new rows; also
    // for two transfers stored one after the other through the rows read once for both.
    void rowsEndAsTheStepsLeaveThem_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("through the tags") << false;
        QTest::newRow("through the rows read once") << true;
    }
    void rowsEndAsTheStepsLeaveThem()
    {
        QFETCH(bool, indexed);
        QRandomGenerator random(2024);
        for (int round = 0; round < 60; ++round) {
            // A table of its own for each round.
            f->session.close(TransferTable::WorkingAmounts);
            QFile::remove(f->file(TransferTable::WorkingAmounts));
            QFile::remove(f->path("BASE/v25_.cdx"));
            f->create(TransferTable::WorkingAmounts);
            QList<AmountRow> rows;
            const int count = random.bounded(0, 12);
            for (int i = 0; i < count; ++i) {
                AmountRow r;
                r.transfer = random.bounded(1, 4);
                r.code = QList<int>{0, 1, 2, 99999}.at(random.bounded(4));
                r.cls = random.bounded(5) == 0 ? 1 : 0;
                r.amount = random.bounded(1, 1000) / 100.0;
                r.state = random.bounded(3) == 0 ? 1 : 0;
                rows << r;
            }
            QList<AmountRow> fees;
            for (int i = random.bounded(0, 4); i > 0; --i)
                fees << AmountRow{0, QList<int>{1, 2, 3, 99999}.at(random.bounded(4)), 0,
                                  random.bounded(1, 500) / 100.0};
            fillTable(rows);
            const double amount = random.bounded(1, 100000) / 100.0;
            std::unique_ptr<Table> table;
            std::optional<AmountRowIndex> index;
            if (indexed) {
                table = f->openShared(TransferTable::WorkingAmounts);
                index.emplace(*table);
            }
            store(2, fees, amount, index ? &*index : nullptr);
            QList<AmountRow> second = {{0, 1, 0, 0.5}};
            store(3, second, 20, index ? &*index : nullptr);
            fees << AmountRow{0, 0, 0, amount};
            second << AmountRow{0, 0, 0, 20};
            QStringList expected = stepByStep(rows, 2, fees);
            // The first transfer's rows as the second one found them.
            QList<AmountRow> after;
            for (const QString &r : expected) {
                const QStringList p = r.split(u' ');
                after << AmountRow{p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toDouble(), p[4].toInt()};
            }
            QCOMPARE(describe(*f->openShared(TransferTable::WorkingAmounts)), stepByStep(after, 3, second));
        }
    }

    // A free row found may be taken by another workstation before the claim locks it.
    void anOlderFreeRowTakenMeanwhileIsPassedBy()
    {
        fillTable({{5, 0, 0, 10, 1}, {5, 0, 0, 20, 1}, {9, 0, 0, 30}});
        auto other = f->openShared(TransferTable::WorkingAmounts);
        QVERIFY(other->lockRecord(1));
        f->session.settings().lockRetryMs = 50;
        auto mine = f->openShared(TransferTable::WorkingAmounts);
        mine->setLockTimeout(50);
        f->session.use(std::shared_ptr<RecordSource>(std::move(mine)), TransferTable::WorkingAmounts, false);
        store(3, {}, 7);
        other->unlock();
        QCOMPARE(describe(*f->openShared(TransferTable::WorkingAmounts)),
                 (QStringList{"5 0 0 10.00 1", "3 0 0 7.00 0", "9 0 0 30.00 0"}));
    }

    // inf_v25: each row into the total of its code group, class 0 apart from the others.
    void totalsByCodeAndClass()
    {
        fillTable({{4, 0, 0, 100},
                   {4, 1, 0, 2},
                   {4, 99998, 0, 0.5},
                   {4, 2, 0, 1.25},
                   {4, 7, 0, 0.75},
                   {4, 99999, 0, 0.9},
                   {4, 0, 1, 10},
                   {4, 1, 2, 0.2},
                   {4, 3, 1, 0.3},
                   {4, 99999, 1, 0.04},
                   {4, 1, 0, 99, 1},
                   {5, 1, 0, 50}});
        WorkArea &s21 = f->session.createCursor("s21", SchemaCatalog::recountCursor());
        s21.appendBlank();
        for (const char *total :
             {"v21__50", "v21__51", "v21__52", "v21__53", "v21__54", "v21__55", "v21__56", "v21__57"})
            s21.replace(QString::fromLatin1(total), Value::currency(0));
        inf_v25(f->env, 4);
        QStringList totals;
        for (const char *total :
             {"v21__50", "v21__51", "v21__52", "v21__53", "v21__54", "v21__55", "v21__56", "v21__57"})
            totals << QString::number(s21.value(QString::fromLatin1(total)).number(), 'f', 2);
        QCOMPARE(totals, (QStringList{"100.00", "2.50", "2.00", "0.90", "10.00", "0.20", "0.30", "0.04"}));
    }

    // read_v25: the names of the extra services with their amounts, once each however often the
    // transfer was stored; a service of no live kind takes the name of a deleted one.
    void extraServicesAsThePrintoutShowsThem()
    {
        f->add("v13", {{"v13__02", Value(2)}, {"v13__03", Value("Доставка на дом ")}, {"v13__99", Value(1)}});
        f->add("v13", {{"v13__02", Value(2)}, {"v13__03", Value("Доставка перевода на дом")}});
        f->add("v13", {{"v13__02", Value(5)}, {"v13__03", Value("СМС-уведомление")}, {"v13__99", Value(1)}});
        f->add("v13", {{"v13__02", Value(1)}, {"v13__03", Value("Плата")}});
        store(6, {{0, 1, 0, 2}, {0, 2, 0, 1.5}, {0, 5, 0, 0}, {0, 99999, 0, 0.3}}, 100);
        store(6, {{0, 1, 0, 2}, {0, 2, 0, 1.5}, {0, 5, 0, 0}, {0, 9, 0, 0.25}, {0, 99999, 0, 0.3}}, 100);
        QCOMPARE(read_v25(f->env, 6), QStringLiteral("Доставка перевода на дом 1.50 СМС-уведомление 0.25 "));
        f->vars.setPublic("mtekreg", Value(1));
        QCOMPARE(read_v25(f->env, 6), QString());
    }
};

QTEST_GUILESS_MAIN(TestAmountRows)
#include "tst_amount_rows.moc"
