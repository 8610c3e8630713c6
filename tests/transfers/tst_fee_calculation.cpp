/*
 * Checks what count_tarif charges for a transfer: small tariff tables are written, the calculation
 * runs, and the rows left in ListPerSum and the variables pr06 to pr08 are compared with expected
 * texts. Most cases are data rows of one table-driven test; separate tests cover a missing cursor,
 * the tariff cache, table snapshots, contract rows and ISO codes. The helpers share the fixture f,
 * which init replaces before every test and every data row. A calculating test writes its tariffs
 * first, constructs a TransferContext, calls setTransfer and only then count_tarif.
 */
#include "reference_rows.h"

#include "transfers/fee_calculation.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_context.h"
#include "transfers/working_lists.h"

#include "platform/xbase/xbase_error.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace remit;
using namespace remit::test;

// The fee calculation: levels, owner and currency per level, inclusive ranges, both roundings.

namespace {

// One row of v13. The defaults describe a fee that always applies: no condition, the transfer
// amount as its base and pr06 as its target. A unit of 0 leaves the total to be rounded to the
// nominal from setTransfer, and live must be 0 for the kind to be charged.
struct Kind {
    int code = 1;
    QString condition;
    QString base = QStringLiteral("pr05*_curs");
    QString target = QStringLiteral("pr06");
    QString suffix;
    double unit = 0;
    int order = 1;
    int live = 0;
};

// One row of v14. The kind field holds the key of a v13 row, which is its position in the list
// given to writeTariffs counted from 1, not the kind's code. Organisation 0 marks a general row,
// another value a contract row of that organisation. Currency 0 rows serve a level that has no
// rows in the transfer currency.
struct GridRow {
    double from = 0.01, to = 999999999.99, percent = 0, minimum = 0;
    int level = 1, currency = 0, organisation = 0, kind = 1;
    QString condition;
    double unit = 0.01;
    int live = 0;
};

// Builds a general, live row of kind 1 for currency 0. The minimum comes before the level, so
// row(0.01, 999999, 1, 0, 2) reads as 1 percent, no minimum, level 2.
GridRow row(double from, double to, double percent, double minimum = 0, int level = 1)
{
    GridRow r;
    r.from = from;
    r.to = to;
    r.percent = percent;
    r.minimum = minimum;
    r.level = level;
    return r;
}

// Works on a copy, so a row shared between cases, such as contractLow, keeps its values when
// another case is derived from it.
GridRow with(GridRow r, const std::function<void(GridRow &)> &change)
{
    change(r);
    return r;
}

} // namespace

// QTest::addColumn and QFETCH carry these lists through the meta-type system. The macro has to
// stand outside any namespace and after the full definition of the element type.
Q_DECLARE_METATYPE(QList<Kind>)
Q_DECLARE_METATYPE(QList<GridRow>)

class TestFeeCalculation : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // Writes the kinds to v13 and the grid to v14 in list order. That order fixes the keys the
    // grid rows refer to, so moving a kind within its list means changing the kind field of its
    // grid rows too.
    void writeTariffs(const QList<Kind> &kinds, const QList<GridRow> &grid)
    {
        // Only numbers the names. It runs in step with the keys because init has just created the
        // tables.
        int key = 0;
        for (const Kind &k : kinds) {
            f->add("v13",
                   {{"v13__02", Value(k.code)},
                    {"v13__03", Value(QStringLiteral("вид %1").arg(++key))},
                    {"v13__04", Value(k.condition)},
                    {"v13__05", Value(k.base)},
                    {"v13__06", Value(k.target)},
                    {"v13__07", Value(k.suffix)},
                    {"v13__08", Value(k.unit, 4)},
                    {"v13__09", Value(k.order)},
                    {"v13__99", Value(k.live)}});
        }
        for (const GridRow &g : grid) {
            // Ranges, minimum and unit go in as currency values, the percent as a number with four
            // decimals. The cache test writes its changed percent with the same four decimals.
            f->add("v14",
                   {{"v14__02", Value(g.kind)},
                    {"v14__03", Value(g.currency)},
                    {"v14__04", Value(g.level)},
                    {"v14__05", Value::currencyFromDouble(g.from)},
                    {"v14__06", Value::currencyFromDouble(g.to)},
                    {"v14__07", Value(g.percent, 4)},
                    {"v14__09", Value::currencyFromDouble(g.minimum)},
                    {"v14__11", Value(g.organisation)},
                    {"v14__12", Value::currencyFromDouble(g.unit)},
                    {"v14__13", Value(g.condition)},
                    {"v14__99", Value(g.live)}});
        }
    }

    // The transfer being charged: 1 BYN list of organisation 1.
    void setTransfer(double amount, bool contract, double nominal = 0.01)
    {
        // With _curs at 1 the default base pr05*_curs equals the amount itself, so expected
        // charges can be read straight from the percents: 1.5 percent of 100 is 1.5.
        f->vars.assign("pr05", Value::currencyFromDouble(amount));
        f->vars.assign("pr12", Value(contract));
        // pr13 is true and pr14 false in every test, which gives the cases one condition that
        // holds and one that does not.
        f->vars.assign("pr13", Value(true));
        f->vars.assign("pr14", Value(false));
        f->vars.assign("_curs", Value(1.0));
        // mNomin2 is the nominal to which a total is rounded when its kind has no unit. mTochn2 is
        // the precision to which rows are rounded in the alternative mode.
        f->vars.assign("mNomin2", Value(nominal, 2));
        f->vars.assign("mTochn2", Value(0.01, 2));
    }

    // The rows of ListPerSum as "code amount before percent".
    QStringList amountRows()
    {
        // Record numbers start at 1 while the fields in a record are counted from 0. The third
        // number is the sum before the total is rounded, the second the sum after it: 1.2300
        // before and 1.2500 after for a unit of 0.05.
        QStringList rows;
        WorkArea &perSum = f->session.area("ListPerSum");
        for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
            const Record v = perSum.source().read(r);
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(v.at(1).number())
                        .arg(v.at(3).number(), 0, 'f', 4)
                        .arg(v.at(4).number(), 0, 'f', 4)
                        .arg(v.at(5).number(), 0, 'f', 6);
        }
        return rows;
    }

    // Formats the three result variables in a fixed order with four decimals, so a target no kind
    // has written shows as 0.0000.
    QString results()
    {
        QStringList r;
        for (const char *name : {"pr06", "pr07", "pr08"})
            r << QString::number(f->vars.value(QString::fromLatin1(name)).number(), 'f', 4);
        return r.join(u' ');
    }

private slots:
    // QTest calls this before each test function and each data row, so keys start from 1 again and
    // no tariffs carry over. The new fixture is constructed before the assignment destroys the old
    // one, so for a moment both exist.
    void init()
    {
        f = std::make_unique<TransferFixture>();
        f->create(QStringList{"v13", "v14", "v04", "v03", "v07", "v08", "v11", "v01"});
        openWorkingCursors(f->env);
    }

    // Each case is a small tariff with the expected ListPerSum rows and results. Levels are tried
    // from the highest number down, and the first level that charges ends the search.
    void chargesFollowTheGrid_data()
    {
        // The values streamed into a data row must follow this column order, with nominal last.
        // QTest checks their types as well, which is why amounts are written 100.0 and not 100.
        QTest::addColumn<QList<Kind>>("kinds");
        QTest::addColumn<QList<GridRow>>("grid");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("contract");
        QTest::addColumn<int>("rounding");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("results");
        QTest::addColumn<double>("nominal");

        const QList<Kind> fee = {Kind()};
        // The two ranges meet without overlapping, so exactly one of them answers for 99.99 and
        // one for 100.
        const QList<GridRow> steps = {row(0.01, 99.99, 2, 0.5), row(100, 1000, 1.5)};
        QTest::newRow("amount on a lower bound")
            << fee << steps << 100.0 << false << 0 << QStringList{"1 1.5000 1.5000 1.500000"} << "1.5000 0.0000 0.0000"
            << 0.01;
        // 2 percent of 99.99 is 1.9998, which rounds to 2.00. Had the second range answered, the
        // charge would be 1.50.
        QTest::newRow("amount on an upper bound")
            << fee << steps << 99.99 << false << 0 << QStringList{"1 2.0000 2.0000 2.000000"} << "2.0000 0.0000 0.0000"
            << 0.01;
        // 2 percent of 10 is 0.20, below the minimum of 0.50, so the minimum is charged. The row
        // still reports the percent of the tariff, not the effective one.
        QTest::newRow("a minimum above the percent")
            << fee << steps << 10.0 << false << 0 << QStringList{"1 0.5000 0.5000 2.000000"} << "0.5000 0.0000 0.0000"
            << 0.01;

        // Level 2 has a row in the transfer currency (key 1) for larger amounts and a
        // currency-0 row that would cover 100: the transfer currency is chosen, nothing matches, and
        // the search goes on at level 1.
        const QList<GridRow> currencyFirst = {
            with(row(1000, 5000, 3, 0, 2), [](GridRow &r) { r.currency = 1; }),
            row(0.01, 999999, 1, 0, 2),
            row(0.01, 999999, 2, 0, 1),
        };
        QTest::newRow("the currency is chosen before the range")
            << fee << currencyFirst << 100.0 << false << 0 << QStringList{"1 2.0000 2.0000 2.000000"}
            << "2.0000 0.0000 0.0000" << 0.01;

        // The contract row sits at level 1 and the general row at level 2. The search stops at
        // level 2 with 1 percent, so a contract has precedence only within its own level.
        const GridRow contractLow = with(row(0.01, 999999, 0.5, 0, 1), [](GridRow &r) { r.organisation = 1; });
        QTest::newRow("contract rows only below a general level")
            << fee << QList<GridRow>{row(0.01, 999999, 1, 0, 2), contractLow} << 100.0 << true << 0
            << QStringList{"1 1.0000 1.0000 1.000000"} << "1.0000 0.0000 0.0000" << 0.01;
        const GridRow contractHigh = with(contractLow, [](GridRow &r) { r.level = 2; });
        QTest::newRow("a contract level")
            << fee << QList<GridRow>{row(0.01, 999999, 1, 0, 2), contractHigh} << 100.0 << true << 0
            << QStringList{"1 0.5000 0.5000 0.500000"} << "0.5000 0.0000 0.0000" << 0.01;
        // A contract row whose condition is false does not claim the level: the general row of
        // level 2 charges 1 percent. This differs from a contract row that merely misses the
        // amount, as in the case after next.
        QTest::newRow("a contract row whose condition fails")
            << fee
            << QList<GridRow>{row(0.01, 999999, 1, 0, 2), with(contractHigh, [](GridRow &r) { r.condition = ".F."; })}
            << 100.0 << true << 0 << QStringList{"1 1.0000 1.0000 1.000000"} << "1.0000 0.0000 0.0000" << 0.01;
        QTest::newRow("a list without the contract tariff")
            << fee << QList<GridRow>{row(0.01, 999999, 1, 0, 2), contractHigh} << 100.0 << false << 0
            << QStringList{"1 1.0000 1.0000 1.000000"} << "1.0000 0.0000 0.0000" << 0.01;
        // The contract's level counts, though the contract row is out of range: the general rows
        // of that level are not tried.
        QTest::newRow("a contract level whose rows miss the amount")
            << fee
            << QList<GridRow>{row(0.01, 999999, 1, 0, 2), with(contractHigh, [](GridRow &r) { r.from = 500; }),
                              row(0.01, 999999, 3, 0, 1)}
            << 100.0 << true << 0 << QStringList{"1 3.0000 3.0000 3.000000"} << "3.0000 0.0000 0.0000" << 0.01;

        // The charges of all matching rows of a level are added: 1 percent and 2 percent of 100
        // make 3.00. The percent column does not add up but shows that of the last matching row.
        QTest::newRow("overlapping ranges both charge")
            << fee << QList<GridRow>{row(0, 500, 1), row(50, 1000, 2)} << 100.0 << false << 0
            << QStringList{"1 3.0000 3.0000 2.000000"} << "3.0000 0.0000 0.0000" << 0.01;

        // The suffix is appended to the total when the result is computed, not to the ListPerSum
        // row. That makes it a probe: 5.0000 shows that a result was computed although nothing
        // matched, 0.0000 that the kind was left out altogether.
        Kind plusFive;
        plusFive.suffix = "+5";
        QTest::newRow("no matching row still makes a row and a result")
            << QList<Kind>{plusFive} << QList<GridRow>{row(1000, 2000, 1)} << 100.0 << false << 0
            << QStringList{"1 0.0000 0.0000 0.000000"} << "5.0000 0.0000 0.0000" << 0.01;
        // Without a grid row for this transfer there is neither a ListPerSum row nor a result, so
        // the suffix does not charge its 5 either.
        QTest::newRow("no grid at all") << QList<Kind>{plusFive} << QList<GridRow>{} << 100.0 << false << 0
                                        << QStringList{} << "0.0000 0.0000 0.0000" << 0.01;
        QTest::newRow("another organisation's contract is no grid")
            << QList<Kind>{plusFive} << QList<GridRow>{with(contractHigh, [](GridRow &r) { r.organisation = 9; })}
            << 100.0 << true << 0 << QStringList{} << "0.0000 0.0000 0.0000" << 0.01;
        // A row of another kind or a row no longer live still makes its level one to try.
        QTest::newRow("rows of other kinds and deleted rows make levels")
            << QList<Kind>{plusFive}
            << QList<GridRow>{with(row(0.01, 999999, 9, 0, 3), [](GridRow &r) { r.kind = 7; }),
                              with(row(0.01, 999999, 9, 0, 2), [](GridRow &r) { r.live = 1; }),
                              row(0.01, 999999, 2, 0, 1)}
            << 100.0 << false << 0 << QStringList{"1 2.0000 2.0000 2.000000"} << "7.0000 0.0000 0.0000" << 0.01;

        Kind deleted;
        deleted.live = 1;
        QTest::newRow("a deleted fee kind")
            << QList<Kind>{deleted} << steps << 100.0 << false << 0 << QStringList{} << "0.0000 0.0000 0.0000" << 0.01;

        // 1 % of 123.45 is 1.2345: the row rounds to its cent, the kind to its five cents.
        Kind fiveCents;
        // The total is rounded from the already rounded row: 1.2345 becomes 1.23, and 1.23 becomes
        // 1.25. The kind's own unit is used here instead of the nominal of 0.01.
        fiveCents.unit = 0.05;
        QTest::newRow("each to its unit")
            << QList<Kind>{fiveCents} << QList<GridRow>{row(0.01, 999999, 1)} << 123.45 << false << 0
            << QStringList{"1 1.2500 1.2300 1.000000"} << "1.2500 0.0000 0.0000" << 0.01;
        // 1 % of 125 is 1.25; rows round to 0.05 (standard) or to the precision 0.01 (alternative),
        // the total to the nominal 0.10: half up, or down in the alternative mode.
        const QList<GridRow> coarse = {with(row(0.01, 999999, 1), [](GridRow &r) { r.unit = 0.05; })};
        QTest::newRow("standard rounding") << fee << coarse << 125.0 << false << 0
                                           << QStringList{"1 1.3000 1.2500 1.000000"} << "1.3000 0.0000 0.0000" << 0.1;
        QTest::newRow("alternative rounding")
            << fee << coarse << 125.0 << false << 1 << QStringList{"1 1.2000 1.2500 1.000000"} << "1.2000 0.0000 0.0000"
            << 0.1;
        // 1.5 % of 0.3 is 0.0045: the alternative mode rounds the row to the precision, not its unit.
        const QList<GridRow> fine = {with(row(0.01, 999999, 1.5), [](GridRow &r) { r.unit = 0.001; })};
        // In the standard mode 0.0045 goes to the row unit 0.001 as 0.005, and the total then goes
        // to the nominal 0.01 as 0.01. In the alternative mode the row is already 0.00 at the
        // precision of 0.01, so nothing is left to round up.
        QTest::newRow("standard rounding of a row")
            << fee << fine << 0.3 << false << 0 << QStringList{"1 0.0100 0.0050 1.500000"} << "0.0100 0.0000 0.0000"
            << 0.01;
        QTest::newRow("alternative rounding of a row")
            << fee << fine << 0.3 << false << 1 << QStringList{"1 0.0000 0.0000 1.500000"} << "0.0000 0.0000 0.0000"
            << 0.01;

        // Kinds run in their order, each seeing the results of those before it.
        Kind vat;
        vat.code = 99999;
        vat.base = "pr06+pr07";
        vat.target = "pr08";
        // VAT comes first in the list but last in order. Its base is 2.00 + 1.50 = 3.50 only if
        // the fee and the delivery are charged before it, and 20 percent of that is 0.70.
        vat.order = 3;
        Kind delivery;
        delivery.code = 2;
        delivery.condition = "pr13";
        delivery.target = "pr07";
        delivery.order = 2;
        // Shares target and order with the delivery, but its condition pr14 is false. If it ran,
        // its minimum of 7 would show up in pr07 and there would be a row with code 3.
        Kind pension = delivery;
        pension.condition = "pr14";
        pension.code = 3;
        // Keys: VAT 1, delivery 2, pension 3, the fee 4.
        const QList<GridRow> three = {with(row(0.01, 999999, 2), [](GridRow &r) { r.kind = 4; }),
                                      with(row(0.01, 999999, 0, 1.5), [](GridRow &r) { r.kind = 2; }),
                                      with(row(0, 999999, 20), [](GridRow &r) { r.kind = 1; }),
                                      with(row(0.01, 999999, 0, 7), [](GridRow &r) { r.kind = 3; })};
        QTest::newRow("kinds in their order")
            << QList<Kind>{vat, delivery, pension, Kind()} << three << 100.0 << false << 0
            << QStringList{"1 2.0000 2.0000 2.000000", "2 1.5000 1.5000 0.000000", "99999 0.7000 0.7000 20.000000"}
            << "2.0000 1.5000 0.7000" << 0.01;

        // A later kind with the same target replaces the result, unless its suffix adds to it.
        Kind again = delivery;
        again.code = 5;
        again.order = 3;
        // When this kind runs, pr07 still holds the delivery's 1.50, so the result is 0.25 + 1.50
        // = 1.75, while its own row keeps 0.25. Its grid row refers to it by key 3, although its
        // code is 5.
        again.suffix = "+pr07";
        QTest::newRow("a suffix adding to an earlier result")
            << QList<Kind>{Kind(), delivery, again}
            << QList<GridRow>{row(0.01, 999999, 2), with(row(0.01, 999999, 0, 1.5), [](GridRow &r) { r.kind = 2; }),
                              with(row(0.01, 999999, 0, 0.25), [](GridRow &r) { r.kind = 3; })}
            << 100.0 << false << 0
            << QStringList{"1 2.0000 2.0000 2.000000", "2 1.5000 1.5000 0.000000", "5 0.2500 0.2500 0.000000"}
            << "2.0000 1.7500 0.0000" << 0.01;

        Kind doubled;
        // The row stays at 1.50 and only the result is doubled to 3.00.
        doubled.suffix = "*2";
        QTest::newRow("the suffix reads the running total")
            << QList<Kind>{doubled} << steps << 100.0 << false << 0 << QStringList{"1 1.5000 1.5000 1.500000"}
            << "3.0000 0.0000 0.0000" << 0.01;

        // Texts read the selected table's fields before the context.
        Kind ownCode;
        ownCode.condition = "v13__02 = 1 .AND. pr13";
        // The 1 percent row fails its own condition, since 1 is not greater than 1, so only the 3
        // percent row charges. If both counted, the sum would be 4.00.
        QTest::newRow("conditions read their rows")
            << QList<Kind>{ownCode}
            << QList<GridRow>{with(row(0.01, 999999, 1), [](GridRow &r) { r.condition = "v14__07 > 1"; }),
                              with(row(0.01, 999999, 3), [](GridRow &r) { r.condition = "v14__07 > 1 .AND. pr13"; })}
            << 100.0 << false << 0 << QStringList{"1 3.0000 3.0000 3.000000"} << "3.0000 0.0000 0.0000" << 0.01;

        // A condition that cannot be evaluated counts as false: the kind is skipped without a row
        // and the calculation does not throw.
        Kind broken;
        broken.condition = "nosuch > 1";
        QTest::newRow("a condition that fails")
            << QList<Kind>{broken} << steps << 100.0 << false << 0 << QStringList{} << "0.0000 0.0000 0.0000" << 0.01;
        Kind badBase;
        badBase.base = "nosuch * 2";
        // A base that cannot be evaluated counts as 0, and the kind is still charged. The range
        // starts at 0 so that it includes this amount: 2 percent of 0 is 0, and the minimum of
        // 0.75 applies.
        QTest::newRow("an amount that fails")
            << QList<Kind>{badBase} << QList<GridRow>{row(0, 100, 2, 0.75)} << 100.0 << false << 0
            << QStringList{"1 0.7500 0.7500 2.000000"} << "0.7500 0.0000 0.0000" << 0.01;
        Kind notAName;
        // The target is taken as a name and not executed, so pr06 becomes neither 99 nor the fee.
        // The ListPerSum row is still written, and the next kind runs as usual.
        notAName.target = "pr06 = 99";
        Kind after = delivery;
        QTest::newRow("a target that is no variable name")
            << QList<Kind>{notAName, after}
            << QList<GridRow>{row(0.01, 999999, 2), with(row(0.01, 999999, 0, 1.5), [](GridRow &r) { r.kind = 2; })}
            << 100.0 << false << 0 << QStringList{"1 2.0000 2.0000 2.000000", "2 1.5000 1.5000 0.000000"}
            << "0.0000 1.5000 0.0000" << 0.01;
        // Halves are halves where binary fractions are not: 1 % of 267.5 is 2.675, of 100.5 it is 1.005.
        QTest::newRow("2.675 in binary noise")
            << fee << QList<GridRow>{row(0.01, 999999, 1)} << 267.5 << false << 0
            << QStringList{"1 2.6800 2.6800 1.000000"} << "2.6800 0.0000 0.0000" << 0.01;
        // The nearest double to 1.005 lies slightly below it, so rounding the raw binary value to
        // cents would give 1.00 instead of 1.01.
        QTest::newRow("1.005 in binary noise")
            << fee << QList<GridRow>{row(0.01, 999999, 1)} << 100.5 << false << 0
            << QStringList{"1 1.0100 1.0100 1.000000"} << "1.0100 0.0000 0.0000" << 0.01;
        QTest::newRow("a half cent rounds away from zero")
            << fee << QList<GridRow>{row(0.01, 999999, 1.5)} << 1.0 << false << 0
            << QStringList{"1 0.0200 0.0200 1.500000"} << "0.0200 0.0000 0.0000" << 0.01;
    }
    // Runs one data row: rounding 0 is the standard mode, 1 the alternative one. The expected rows
    // are compared first, and since a failed QCOMPARE leaves the function, the results are then
    // not looked at.
    void chargesFollowTheGrid()
    {
        QFETCH(QList<Kind>, kinds);
        QFETCH(QList<GridRow>, grid);
        QFETCH(double, amount);
        QFETCH(bool, contract);
        QFETCH(int, rounding);
        QFETCH(QStringList, rows);
        QFETCH(QString, results);
        QFETCH(double, nominal);
        writeTariffs(kinds, grid);
        f->oapp.cr_rounding = rounding;
        TransferContext context(f->vars);
        setTransfer(amount, contract, nominal);
        count_tarif(f->env, 1, 1);
        QCOMPARE(amountRows(), rows);
        // QFETCH has declared a local variable named results that hides the method, hence the
        // explicit this.
        QCOMPARE(this->results(), results);
        // The calculation leaves nothing of its own behind.
        QVERIFY(!f->vars.exists("mTekRes"));
    }

    // Without ListPerSum a transfer would come out charged nothing: that is an error for the
    // global handler.
    void aMissingAmountCursorIsAnError()
    {
        writeTariffs({Kind()}, {row(0.01, 999999, 2)});
        // init has opened the cursor, so it must be closed here, before the calculation looks for
        // it.
        f->session.close("ListPerSum");
        TransferContext context(f->vars);
        setTransfer(100, false);
        try {
            count_tarif(f->env, 1, 1);
            QFAIL("no error");
        } catch (const XbaseError &e) {
            // Only an XbaseError is caught here, and its number has to name the missing alias. An
            // exception of another type leaves the test function and fails the test.
            QCOMPARE(e.number(), int(XbaseError::AliasNotFound));
        }
    }

    // The kept tariffs are checked against the files at every calculation: another workstation's
    // change counts from the next one, also when it keeps the file's size and lands in the same
    // clock tick as the reading.
    void theTariffCacheSeesAnotherWorkstationsChange_data()
    {
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("a file last changed long ago") << true;
        QTest::newRow("a file changed just now") << false;
    }
    void theTariffCacheSeesAnotherWorkstationsChange()
    {
        QFETCH(bool, oldFile);
        writeTariffs({Kind()}, {row(0.01, 999999, 2)});
        if (oldFile) {
            for (const char *name : {"v13", "v14"}) {
                // The entries are the access and modification times, in seconds since the epoch.
                // They are set after the tariffs are written and before the cache first reads
                // them; otherwise writing would renew the times.
                const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
                QCOMPARE(
                    utimensat(AT_FDCWD, QFile::encodeName(f->file(QString::fromLatin1(name))).constData(), times, 0),
                    0);
            }
        }
        ReferenceCache cache;
        // The environment only holds the address of this local, so the cache has to outlive every
        // count_tarif call made through it.
        f->env.cache = &cache;
        TransferContext context(f->vars);
        setTransfer(100, false);
        count_tarif(f->env, 1, 1);
        QCOMPARE(results(), QStringLiteral("2.0000 0.0000 0.0000"));

        // A second shared opening of v14 plays the other workstation. Overwriting one field of
        // record 1 adds no record, so the file keeps its size, and in the second data row its time
        // may not move either.
        auto other = f->openShared("v14");
        other->setValue(1, other->schema().indexOf("v14__07"), Value(3.0, 4));
        count_tarif(f->env, 1, 1);
        QCOMPARE(results(), QStringLiteral("3.0000 0.0000 0.0000"));
        other->setValue(1, other->schema().indexOf("v14__99"), Value(1));
        count_tarif(f->env, 1, 1);
        // With its only grid row marked deleted, the level is still tried, so a row of zeros
        // remains. There is one row after three calculations, so the list holds only the latest
        // one.
        QCOMPARE(amountRows(), QStringList{"1 0.0000 0.0000 0.000000"});
    }

    // Unchanged files are not read again.
    void anUnchangedFileIsNotReadAgain()
    {
        writeTariffs({Kind()}, {row(0.01, 999999, 2)});
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(f->file("v14")).constData(), times, 0), 0);
        // refresh returns true when it has read the table and false when the kept rows still hold.
        // The generation stays at 1 because the second call read nothing.
        TableSnapshot grid("v14");
        QVERIFY(grid.refresh(f->env));
        QCOMPARE(grid.rows().size(), size_t(1));
        QVERIFY(!grid.refresh(f->env));
        QCOMPARE(grid.generation(), quint64(1));
    }

    void contractRowsAndIsoCodes()
    {
        writeTariffs({Kind()},
                     {row(0.01, 999999, 2),
                      with(row(0.01, 999999, 1),
                           [](GridRow &r) {
                               r.organisation = 1;
                               r.live = 1;
                           }),
                      with(row(0.01, 999999, 1), [](GridRow &r) { r.organisation = 2; })});
        // Organisation 1 has only a row that is no longer live, and the general row does not count
        // for it. Organisation 2 has a live contract row.
        QVERIFY(!prov_dog(f->env, 1));
        QVERIFY(prov_dog(f->env, 2));
        f->add("v04", {{"v04__02", Value(36)}, {"v04__03", Value("AUD")}});
        // init opened the working cursors before this v04 row existed, so they are opened again
        // for the lookup.
        openWorkingCursors(f->env);
        // The numeric code 36 is padded with zeros to three digits. Key 2 has no row in v04 and
        // gives an empty string instead of an error.
        QCOMPARE(find_iso(f->env, 1), QStringLiteral("036"));
        QCOMPARE(find_iso(f->env, 2), QString());
    }
};

// Generates a main with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestFeeCalculation)
#include "tst_fee_calculation.moc"
