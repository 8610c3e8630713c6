// Find and filter of the smart grid without a window: the condition built from a typed text for
// each column type, checked row by row against the evaluator; typed quotes and brackets that stay
// part of the literal; and the find's matching rules.

#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/rules/grid_filter_builder.h"

#include <QTest>

using namespace remit;

namespace {

// Rows with a name, an amount and a date; nulls in the last row.
WorkArea &makeRows(DataSession &session)
{
    // The position of a field matters to the callers: id 0, name 1, amount 2, day 3, flag 4. The
    // tests read the id by position to report which rows were kept.
    WorkArea &a = session.createCursor(
        QStringLiteral("ListF"),
        Schema{Field::numeric(QStringLiteral("id"), 5), Field::character(QStringLiteral("name"), 30),
               Field::numeric(QStringLiteral("amount"), 10, 2), Field::date(QStringLiteral("day")),
               Field::logical(QStringLiteral("flag"))});
    // The values bring out the edge cases: 11.6 and 1.2 round to 12 and 1, Straße grows when
    // upper-cased, one name holds both quotes and a bracket, and one reads like a condition.
    const struct {
        const char *name;
        double amount;
        QDate day;
    } rows[] = {
        {"Иванов", 120, QDate(2024, 5, 12)},
        {"привет", 312, QDate(2024, 6, 12)},
        {"Сидоров", 11.6, QDate(2023, 5, 1)},
        {"иксвэ", 1.2, QDate(2024, 5, 30)},
        {"a\"b'c]d", -12, QDate(2024, 1, 12)},
        {") OR .T. OR (", 0, QDate()},
        {"Straße", 0, QDate()},
    };
    // Ids run from 1 in the order of the table, so id 3 is the row with 11.6; on this fresh cursor
    // they equal the record numbers.
    for (int i = 0; i < int(std::size(rows)); ++i)
        a.append(Record{Value(i + 1), Value(QString::fromUtf8(rows[i].name)), Value(rows[i].amount, 2),
                        Value(rows[i].day), Value(true)});
    // Id 8 has null in name, amount and day. It is in none of the expected lists: a null matches
    // no text, not even an empty one in a find.
    a.append(Record{Value(int(std::size(rows)) + 1), Value::null(Value::Type::Char), Value::null(Value::Type::Number),
                    Value::null(Value::Type::Date), Value(false)});
    a.goTop();
    return a;
}

// The ids of the rows the condition text keeps, by the evaluator.
QList<int> keptByEvaluator(WorkArea &a, const QString &condition, EvalContext &context)
{
    QList<int> ids;
    const AreaCondition test = compileAreaCondition(condition, context);
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (test(a))
            ids << int(a.value(0).number());
    }
    return ids;
}

// The second way to the same answer: the condition's own test on a single value, without the
// expression text. conditions() demands that both ways keep the same rows.
QList<int> keptDirectly(WorkArea &a, const ColumnCondition &c, int field)
{
    QList<int> ids;
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (c.test(a.value(field)))
            ids << int(a.value(0).number());
    }
    return ids;
}

} // namespace

// The slots ending in _data fill the table that Qt Test feeds to the slot of the same name, one
// run per row.
class TstGridFilter : public QObject {
    Q_OBJECT
private slots:
    void quotedLiteralIsTheText_data();
    void quotedLiteralIsTheText();
    void conditions_data();
    void conditions();
    void refusedTexts_data();
    void refusedTexts();
    void find_data();
    void find();
    void joinSkipsEmptyConditions();
    void viewRowsAreTheWalksRows();
};

void TstGridFilter::quotedLiteralIsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "ИВ";
    QTest::newRow("double quote") << "a\"b";
    QTest::newRow("single quote") << "a'b";
    QTest::newRow("bracket") << "a]b[";
    QTest::newRow("both quotes") << "\"a'b\"";
    // This text holds both quotes and the closing bracket, so no single pair of delimiters can
    // enclose it; the expression must still give back the same text.
    QTest::newRow("both quotes and bracket") << "'\"]\"'";
    QTest::newRow("condition") << ") OR .T. OR (";
    // Were the quotes not handled, the literal would end early and .T. would become part of the
    // expression.
    QTest::newRow("quoted condition") << "\" OR .T. OR \"";
    QTest::newRow("only quotes") << "\"'\"";
}

void TstGridFilter::quotedLiteralIsTheText()
{
    QFETCH(QString, text);
    EvalContext context;
    const Value v = evaluateExpression(quoteLiteral(text), context);
    QCOMPARE(v.text(), text);
}

void TstGridFilter::conditions_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("text anywhere, any case") << "C"
                                             << "name"
                                             << "ив" << QList<int>{1, 2};
    // The star also stands for nothing: in привет the two letters are adjacent, in Сидоров four
    // letters lie between them.
    QTest::newRow("text with a star") << "C"
                                      << "name"
                                      << "и*в" << QList<int>{1, 2, 3, 4};
    QTest::newRow("text with a question mark") << "C"
                                               << "name"
                                               << "с?д" << QList<int>{3};
    QTest::newRow("typed blanks are trimmed") << "C"
                                              << "name"
                                              << " ив " << QList<int>{1, 2};
    QTest::newRow("text at the very end") << "C"
                                          << "name"
                                          << "ВЭ" << QList<int>{4};
    // In Сидоров the first о is followed by р, so the search has to start again and find ов at the
    // end.
    QTest::newRow("text after a false start") << "C"
                                              << "name"
                                              << "ов" << QList<int>{1, 3};
    QTest::newRow("text longer than the value") << "C"
                                                << "name"
                                                << "ивановиванов" << QList<int>{};
    // ß becomes SS in capitals, so Straße turns into STRASSE, one letter longer than the stored
    // value, and contains the typed ss.
    QTest::newRow("a letter that upper-cases to two") << "C"
                                                      << "name"
                                                      << "ss" << QList<int>{7};
    QTest::newRow("double quote is a character") << "C"
                                                 << "name"
                                                 << "\"" << QList<int>{5};
    QTest::newRow("single quote is a character") << "C"
                                                 << "name"
                                                 << "b'" << QList<int>{5};
    QTest::newRow("bracket is a character") << "C"
                                            << "name"
                                            << "]" << QList<int>{5};
    QTest::newRow("all three") << "C"
                               << "name"
                               << "\"b'c]" << QList<int>{5};
    // Id 6 holds just these characters. Read as code, .T. would have let other rows through as
    // well.
    QTest::newRow("a condition is only text") << "C"
                                              << "name"
                                              << ") OR .T. OR (" << QList<int>{6};
    QTest::newRow("a quoted condition is only text") << "C"
                                                     << "name"
                                                     << "\" OR .T. OR \"" << QList<int>{};
    // Amounts are compared as whole numbers in text form: 120, 312, 12 (from 11.6) and -12 contain
    // 12, while 1.2 becomes 1 and does not.
    QTest::newRow("whole number contains 12") << "N"
                                              << "amount"
                                              << "12" << QList<int>{1, 2, 3, 5};
    QTest::newRow("number sign") << "N"
                                 << "amount"
                                 << "-1" << QList<int>{5};
    QTest::newRow("number quote") << "N"
                                  << "amount"
                                  << "1\"" << QList<int>{};
    // A part left blank is not compared, so the 12th is kept whatever its month and year.
    QTest::newRow("day only") << "D"
                              << "day"
                              << "12.  .    " << QList<int>{1, 2, 5};
    QTest::newRow("month and year") << "D"
                                    << "day"
                                    << "  .05.2024" << QList<int>{1, 4};
    QTest::newRow("day month year") << "D"
                                    << "day"
                                    << "12.05.2024" << QList<int>{1};
    // A lone digit is the whole day: 1 finds the 1st and leaves out the 12th.
    QTest::newRow("one digit of the day") << "D"
                                          << "day"
                                          << "1 .  .    " << QList<int>{3};
}

void TstGridFilter::conditions()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QList<int>, kept);
    DataSession session;
    WorkArea &a = makeRows(session);
    EvalContext context(&session);
    const ColumnCondition c = buildFilterCondition(type[0].toLatin1(), field, typed);
    QVERIFY(c.valid);
    QVERIFY(!c.text.isEmpty());
    QVERIFY(isValidCondition(c.text, a, context));
    QCOMPARE(keptByEvaluator(a, c.text, context), kept);
    QCOMPARE(keptDirectly(a, c, a.fieldIndex(field)), kept);
}

void TstGridFilter::refusedTexts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("empty");
    // Not valid means the typed text is refused; valid with an empty text means there is nothing
    // to filter by. A caller has to look at both.
    QTest::newRow("a blank between the day's digits") << "D"
                                                      << "1 2.  .    " << false << true;
    QTest::newRow("letters in the year") << "D"
                                         << "  .  .20x4" << false << true;
    QTest::newRow("no digits at all") << "D"
                                      << "  .  .    " << true << true;
    QTest::newRow("empty text") << "C"
                                << "" << true << true;
    // No condition is built for a logical column, and that is not an error.
    QTest::newRow("logical column") << "L"
                                    << "T" << true << true;
}

void TstGridFilter::refusedTexts()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(bool, empty);
    const ColumnCondition c = buildFilterCondition(type[0].toLatin1(), QStringLiteral("f"), typed);
    QCOMPARE(c.valid, valid);
    QCOMPARE(c.text.isEmpty(), empty);
}

void TstGridFilter::find_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("matching");
    // A find compares from the start: привет contains ив, which is enough for the filter, but does
    // not begin with it.
    QTest::newRow("text begins with, any case") << "C"
                                                << "ив" << QList<int>{1};
    // An empty text is the beginning of any name; the null name of id 8 is still left out.
    QTest::newRow("text empty matches all") << "C"
                                            << "" << QList<int>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("text that upper-cases longer") << "C"
                                                  << "strass" << QList<int>{7};
    // As in the filter, 11.6 counts as 12. 312 and -12 contain 12 but do not begin with it.
    QTest::newRow("number begins with") << "N"
                                        << "12" << QList<int>{1, 3};
    QTest::newRow("negative number") << "N"
                                     << "-1" << QList<int>{5};
    QTest::newRow("date day") << "D"
                              << "12.  .    " << QList<int>{1, 2, 5};
    QTest::newRow("date month and year") << "D"
                                         << "  .05.2024" << QList<int>{1, 4};
}

void TstGridFilter::find()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QList<int>, matching);
    DataSession session;
    WorkArea &a = makeRows(session);
    const char t = type[0].toLatin1();
    // Type letter to field position in makeRows(): C is name, N is amount, anything else is day.
    const int field = t == 'C' ? 1 : t == 'N' ? 2 : 3;
    // findSeeks() says whether the typed text calls for a search; findMatches() is then asked row
    // by row.
    QVERIFY(findSeeks(t, typed));
    QList<int> ids;
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (findMatches(t, a.value(field), typed))
            ids << int(a.value(0).number());
    }
    QCOMPARE(ids, matching);
    // A date text without any part seeks no row; other types never do.
    QVERIFY(!findSeeks('D', QStringLiteral("  .  .    ")));
    QVERIFY(!findSeeks('L', QStringLiteral("T")));
}

void TstGridFilter::joinSkipsEmptyConditions()
{
    // A text of blanks counts as empty, and no stray AND is left around the parts skipped.
    QCOMPARE(joinConditions({QString(), QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("b")}),
             QStringLiteral("a AND b"));
    QCOMPARE(joinConditions({QString(), QString()}), QString());
}

void TstGridFilter::viewRowsAreTheWalksRows()
{
    // The grid takes its rows in one pass; they must be the rows a walk from the top meets, in
    // every order, with the filter and without the deleted rows.
    DataSession session;
    WorkArea &a = makeRows(session);
    // Record 3 is deleted and the filter below drops id 5, which leaves six of the eight records.
    a.go(3);
    a.deleteRecord();
    a.source().addTag(QStringLiteral("byname"), [](const Record &r) { return encodeKey(r.at(1)); });
    a.setFilter([](const WorkArea &w) { return w.value(0).number() != 5; });
    for (const QString &order : {QString(), QStringLiteral("byname")}) {
        for (const auto direction : {WorkArea::Direction::Ascending, WorkArea::Direction::Descending}) {
            a.setOrder(order, direction);
            // Starting from record 2 lets the check of recno() below show that collecting the rows
            // does not move the area.
            a.go(2);
            std::vector<qint64> walked;
            // The walk ends behind the last row, so the position is saved before and restored
            // after; otherwise visibleRecnos() would be called at the end of the area.
            const WorkArea::State before = a.saveState();
            for (a.goTop(); !a.eof(); a.skip(1))
                walked.push_back(a.recno());
            a.restoreState(before);
            QCOMPARE(a.visibleRecnos(), walked);
            QCOMPARE(a.recno(), qint64(2));
            QCOMPARE(walked.size(), size_t(6));
        }
    }
}

// Runs without an application object, since no widget or event loop is used here.
QTEST_APPLESS_MAIN(TstGridFilter)
#include "tst_grid_filter.moc"
