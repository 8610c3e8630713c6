// The totals row's rules without a window: what a change of the list of totals does, which
// totals a column may carry, and the totals themselves over a cursor.

#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/rules/grid_totals.h"

#include <QTest>

using namespace remit;

// Lets a QVariant hold an AggregateList. The decision table stores its columns through Qt's
// meta-type system, so addColumn and QFETCH depend on this, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(remit::AggregateList)

namespace {

// The names come from the size before the push, so SColumn1 is bound to the numeric field amount
// and SColumn2 to the text field name. The tests below refer to columns by these names.
GridColumns twoColumns()
{
    GridColumns columns;
    for (const char *source : {"ListS.amount", "ListS.name"}) {
        auto c = std::make_unique<SColumn>();
        c->Name = QStringLiteral("SColumn%1").arg(columns.size() + 1);
        c->ControlSource = QLatin1String(source);
        columns.push_back(std::move(c));
    }
    return columns;
}

} // namespace

class TstGridTotals : public QObject {
    Q_OBJECT
private slots:
    void decisionTable_data();
    void decisionTable();
    void totalsOnlyOnNumbers();
    void toggling();
    void totalsOverTheRowsThatPass();
    void totalsOverNoRows();
};

// The action is stored as an int, and decisionTable casts the result of totalsAction the same way
// before comparing.
void TstGridTotals::decisionTable_data()
{
    QTest::addColumn<AggregateList>("previous");
    QTest::addColumn<AggregateList>("next");
    QTest::addColumn<int>("action");
    const AggregateList none;
    const AggregateList sum{{"SUM", "SColumn1"}};
    const AggregateList avg{{"AVG", "SColumn1"}};
    const AggregateList two{{"SUM", "SColumn1"}, {"MAX", "SColumn3"}};
    QTest::newRow("empty to empty") << none << none << int(TotalsAction::Nothing);
    // Equality alone does not settle the action: two equal lists with totals in them give Refresh,
    // while two empty ones give Nothing.
    QTest::newRow("same list") << two << two << int(TotalsAction::Refresh);
    QTest::newRow("last total gone") << sum << none << int(TotalsAction::Empty);
    // Both lists have one entry for the same column, so a comparison by length or by column name
    // would take them for equal.
    QTest::newRow("other function") << sum << avg << int(TotalsAction::Rebuild);
    QTest::newRow("one of two gone") << two << sum << int(TotalsAction::Rebuild);
    QTest::newRow("first total") << none << sum << int(TotalsAction::Display);
}

void TstGridTotals::decisionTable()
{
    QFETCH(AggregateList, previous);
    QFETCH(AggregateList, next);
    QFETCH(int, action);
    QCOMPARE(int(totalsAction(previous, next)), action);
}

void TstGridTotals::totalsOnlyOnNumbers()
{
    GridColumns columns = twoColumns();
    columns[0]->Aggregate = QStringLiteral("avg");
    columns[1]->Aggregate = QStringLiteral("COUNT");
    // The predicate stands in for the check of the field type, so no cursor is needed. It accepts
    // only SColumn1. The lower-case avg must come back as AVG, and the refused column has its own
    // Aggregate cleared, which is why the columns cannot be const.
    const AggregateList list = collectAggregates(columns, [](const SColumn &c) { return c.Name == u"SColumn1"; });
    QCOMPARE(list, (AggregateList{{"AVG", "SColumn1"}}));
    // A total on a text column is dropped without a word, COUNT included.
    QVERIFY(columns[1]->Aggregate.isEmpty());
}

// The toggle is an on/off switch, not a cycle through the functions: AVG goes to empty, not to
// SUM. Text made of spaces counts as no total.
void TstGridTotals::toggling()
{
    QCOMPARE(toggledAggregate(QString()), QStringLiteral("SUM"));
    QCOMPARE(toggledAggregate(QStringLiteral("   ")), QStringLiteral("SUM"));
    QCOMPARE(toggledAggregate(QStringLiteral("SUM")), QString());
    QCOMPARE(toggledAggregate(QStringLiteral("AVG")), QString());
}

// Runs the same cursor twice, first without a predicate and then with one. The rows include a
// negative amount, a null amount and a deleted row, so that wrongly including or skipping one of
// them changes a result.
void TstGridTotals::totalsOverTheRowsThatPass()
{
    DataSession session;
    WorkArea &a = session.createCursor(
        QStringLiteral("ListS"),
        Schema{Field::numeric(QStringLiteral("amount"), 10, 2, true), Field::character(QStringLiteral("name"), 10)});
    for (double v : {10.5, 20.0, -4.25, 100.0})
        a.append(Record{Value(v, 2), Value("x")});
    // The amount is null but the name is not, so this row adds nothing to the sum yet still counts
    // in the COUNT over the name column.
    a.append(Record{Value::null(Value::Type::Number), Value("x")});
    a.append(Record{Value(1000.0, 2), Value("gone")});
    // Deletes the row just appended, so it has to follow that append directly. If the row were
    // still counted, the maximum would be 1000 and the sum 1126.25.
    a.deleteRecord();
    // Parks the pointer on a row that is neither the first nor the last, so a scan that failed to
    // restore it would be noticed.
    a.go(2);
    GridColumns columns = twoColumns();
    // Further columns over the same field amount: a total is tied to a column by its name, so one
    // field can carry SUM, MIN and MAX side by side.
    auto &third = columns.emplace_back(std::make_unique<SColumn>());
    third->Name = QStringLiteral("SColumn3");
    third->ControlSource = QStringLiteral("ListS.amount");
    auto &fourth = columns.emplace_back(std::make_unique<SColumn>());
    fourth->Name = QStringLiteral("SColumn4");
    fourth->ControlSource = QStringLiteral("ListS.amount");
    // The fields of the result follow the order of this list: SUM is field 0 and MAX field 3. Rows
    // are counted from 1, fields from 0.
    const AggregateList list{{"SUM", "SColumn1"}, {"COUNT", "SColumn2"}, {"MIN", "SColumn3"}, {"MAX", "SColumn4"}};
    std::shared_ptr<Cursor> all = computeTotals(a, columns, list, {}, QStringLiteral("t1"));
    QCOMPARE(all->recordCount(), qint64(1));
    // 10.5 + 20 - 4.25 + 100 = 126.25.
    QCOMPARE(all->value(1, 0).number(), 126.25);
    QCOMPARE(all->value(1, 1).number(), 6.0 - 1.0); // the deleted row is not counted; COUNT of a text
    QCOMPARE(all->value(1, 2).number(), -4.25);
    QCOMPARE(all->value(1, 3).number(), 100.0);
    QCOMPARE(a.recno(), qint64(2)); // the record pointer stays

    const AggregateList avg{{"AVG", "SColumn1"}, {"COUNT", "SColumn3"}};
    // The predicate turns away -4.25, and the null amount adds to neither result. That leaves
    // 10.5, 20 and 100, so the average is 130.5 / 3 = 43.5 and the count is 3.
    std::shared_ptr<Cursor> some = computeTotals(
        a, columns, avg, [](const WorkArea &w) { return w.value(0).number() > 0; }, QStringLiteral("t2"));
    QCOMPARE(some->value(1, 0).number(), (10.5 + 20 + 100) / 3);
    QCOMPARE(some->value(1, 1).number(), 3.0);
}

void TstGridTotals::totalsOverNoRows()
{
    DataSession session;
    WorkArea &a = session.createCursor(
        QStringLiteral("ListS"),
        Schema{Field::numeric(QStringLiteral("amount"), 10, 2, true), Field::character(QStringLiteral("name"), 10)});
    // There is a live row with a value, so the empty result below comes from the predicate and not
    // from an empty cursor.
    a.append(Record{Value(5.0, 2), Value("x")});
    GridColumns columns = twoColumns();
    auto &third = columns.emplace_back(std::make_unique<SColumn>());
    third->Name = QStringLiteral("SColumn3");
    third->ControlSource = QStringLiteral("ListS.amount");
    std::shared_ptr<Cursor> none = computeTotals(
        a, columns, {{"SUM", "SColumn1"}, {"COUNT", "SColumn3"}}, [](const WorkArea &) { return false; },
        QStringLiteral("t3"));
    // One row: the sum has no value (shown blank), the count is 0.
    QCOMPARE(none->recordCount(), qint64(1));
    QVERIFY(none->value(1, 0).isNull());
    QCOMPARE(none->value(1, 1).number(), 0.0);
}

QTEST_APPLESS_MAIN(TstGridTotals)
#include "tst_grid_totals.moc"
