// The sort of the smart grid without a window: the keys it writes for each type, the direct key
// computation against the evaluator, and the sort state machine (states by actions) against a
// recording target.

#include "core/money/helper_procedures.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/rules/grid_header_look.h"
#include "ui/grid/rules/grid_sort_state.h"

#include <QTest>

using namespace remit;

namespace {

// Records what the sort asks of the record source; refuses keys when told.
class RecordingTarget : public SortTarget {
public:
    // Tags are kept under upper-case names, so a name is found whatever its letter case.
    bool hasTag(const QString &name) override { return tags.contains(name.toUpper()); }
    bool buildTag(const QString &name, const SortKey &key) override
    {
        // Logged before the refusal is considered, so a refused build appears in the calls too,
        // although no tag is stored for it.
        calls << QStringLiteral("build %1").arg(name);
        if (refuse)
            return false;
        // Building under a name already present replaces its key, as a rebuild of the tag does.
        tags[name.toUpper()] = key.text();
        return true;
    }
    void useTag(const QString &name, bool descending) override
    {
        // Records the direction as a suffix, which lets a test tell a tag read backwards from one
        // whose key is itself reversed.
        calls << QStringLiteral("use %1%2").arg(name, descending ? QStringLiteral(" desc") : QString());
        inForce = name;
    }
    void useNatural() override
    {
        calls << QStringLiteral("natural");
        // An empty name stands for natural order, the value the state tests expect once no column
        // is sorted.
        inForce.clear();
    }

    // Key text by upper-case tag name.
    QMap<QString, QString> tags;
    QStringList calls;
    QString inForce;
    bool refuse = false;
};

// sort is declared last because its initialiser takes columns and target. The column list is still
// empty at that point and is filled in the constructor's body, so the sort has to work on this
// very list and not on a copy of it. The callback gives it the type of a column, judged by the
// control source.
struct Fixture {
    GridColumns columns;
    RecordingTarget target;
    GridSort sort;

    explicit Fixture(int n = 3)
        : sort(columns, target,
               [](const SColumn &c) { return c.ControlSource.endsWith(u"amount") ? KeyKind::Number : KeyKind::Other; })
    {
        for (int i = 1; i <= n; ++i) {
            auto c = std::make_unique<SColumn>();
            c->Name = QStringLiteral("SColumn%1").arg(i);
            // Only column 2 ends in "amount" and so counts as a number; the others fall under
            // KeyKind::Other. A script that sorts columns 1 and 2 therefore mixes both kinds of
            // key.
            c->ControlSource = i == 2 ? QStringLiteral("ListT.amount") : QStringLiteral("ListT.f%1").arg(i);
            columns.push_back(std::move(c));
        }
    }

    // "p2" plain click on column 2, "s2" Shift-click, "c2" the column menu's removal, "C" all
    // removed, "r" the sort rebuilt from the places.
    void run(const QString &script)
    {
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            const QChar op = step[0];
            // "C" and "r" carry no column number. They must be dealt with before the number is
            // read below, where a missing one would become index -1.
            if (op == u'C') {
                sort.clearOrder();
                continue;
            }
            if (op == u'r') {
                sort.refreshOrder();
                continue;
            }
            // "s3" gives 3 - 1 = 2, the third column. The number must lie within the columns of
            // the fixture, as it is not checked.
            SColumn &c = *columns[size_t(step.mid(1).toInt() - 1)];
            if (op == u'p')
                sort.setOrder(c, false);
            else if (op == u's')
                sort.setOrder(c, true);
            else if (op == u'c')
                sort.clearOrder(c);
        }
    }

    // Each column as its direction and place ("A1", "D2") or "-".
    QString state() const
    {
        QStringList parts;
        // The place alone decides whether a column counts as sorted. A direction left behind on a
        // column with place 0 is not shown.
        for (const auto &c : columns)
            parts << (c->Order_Number > 0 ? c->Order_Direct + QString::number(c->Order_Number) : QStringLiteral("-"));
        return parts.join(u' ');
    }
};

} // namespace

// The two key tests call the key functions directly and need no columns. From stateMachine on,
// every test builds its own Fixture and reads the outcome from the columns, the sort and the
// recording target.
class TstGridSort : public QObject {
    Q_OBJECT
private slots:
    void generatedKeys_data();
    void generatedKeys();
    void directKeysGiveTheEvaluatorsBytes_data();
    void directKeysGiveTheEvaluatorsBytes();
    void stateMachine_data();
    void stateMachine();
    void reusesTheColumnTagReadBackwards();
    void explicitKeysThatDifferRebuildTheTag();
    void compositeKeyLimitRefusesWithoutChange();
    void engineRefusalKeepsTheOrderInForce();
    void refreshOrderCutsEachKey();
    void headersShowPlaceAndPicture();
};

void TstGridSort::generatedKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("composite");
    QTest::addColumn<QString>("key");
    const int n = int(KeyKind::Number), d = int(KeyKind::Date), o = int(KeyKind::Other);
    // Every kind of value becomes text, so keys of different kinds can be joined with "+" into
    // one. Numbers are written with a width of 18 and 2 decimals.
    QTest::newRow("number asc") << n << false << false << "NumToStr(L.s, 18, 2)";
    QTest::newRow("number desc") << n << true << false << "Revers(L.s, 18, 2)";
    // Numbers have the same key in both styles. Only dates and texts differ between a plain and a
    // composite key.
    QTest::newRow("number desc composite") << n << true << true << "Revers(L.s, 18, 2)";
    QTest::newRow("date asc") << d << false << false << "DTOS(NVL(L.s, {}))";
    QTest::newRow("date asc composite") << d << false << true << "DTOS(NVL(L.s, {}))";
    // Alone, a descending date has its null replaced before reversing; in a composite key the bare
    // field is reversed. The two texts are not interchangeable, so both are pinned down.
    QTest::newRow("date desc") << d << true << false << "Revers(NVL(L.s, {}))";
    QTest::newRow("date desc composite") << d << true << true << "Revers(L.s)";
    QTest::newRow("text asc") << o << false << false << "CAST(NVL(L.s, '') AS C(30))";
    // The composite style casts first and replaces the null afterwards, the other way round from
    // the plain style above. Both limit the text to 30 characters.
    QTest::newRow("text asc composite") << o << false << true << "NVL(CAST(L.s AS C(30)), '')";
    QTest::newRow("text desc") << o << true << false << "Revers(CAST(NVL(L.s, '') AS C(30)))";
    QTest::newRow("text desc composite") << o << true << true << "Revers(CAST(L.s AS C(30)))";
}

void TstGridSort::generatedKeys()
{
    QFETCH(int, kind);
    QFETCH(bool, descending);
    QFETCH(bool, composite);
    QFETCH(QString, key);
    QCOMPARE(generatedSortKey(KeyKind(kind), QStringLiteral("L.s"), descending,
                              composite ? KeyStyle::Composite : KeyStyle::Plain)
                 .text,
             key);
}

void TstGridSort::directKeysGiveTheEvaluatorsBytes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    // Five fields cover the three kinds: two numeric types, a date with and without time, and a
    // text. Each runs through the whole table of values.
    QTest::newRow("number") << "amount" << int(KeyKind::Number);
    QTest::newRow("integer") << "qty" << int(KeyKind::Number);
    QTest::newRow("date") << "day" << int(KeyKind::Date);
    QTest::newRow("date-time") << "stamp" << int(KeyKind::Date);
    QTest::newRow("text") << "name" << int(KeyKind::Other);
}

void TstGridSort::directKeysGiveTheEvaluatorsBytes()
{
    QFETCH(QString, field);
    QFETCH(int, kind);
    // The grid computes its own keys without the evaluator; they must sort exactly as the key
    // texts do, nulls, negatives, Cyrillic and over-long texts included.
    const Schema schema{Field::numeric(QStringLiteral("amount"), 12, 2, true),
                        Field::integer(QStringLiteral("qty"), true), Field::date(QStringLiteral("day"), true),
                        Field::dateTime(QStringLiteral("stamp"), true),
                        Field::character(QStringLiteral("name"), 40, true)};
    // Each record follows the order of the schema: amount, qty, day, stamp, name. Some values sit
    // on a limit: 1e20 has 21 digits and cannot fit the 18 characters of a number key, and 29
    // letters plus a surrogate pair make 31 UTF-16 units, so a cut at 30 falls inside the pair.
    const QList<Record> rows = {
        {Value(1234.5, 2), Value(7), Value(QDate(2024, 5, 12)), Value(QDateTime(QDate(2024, 5, 12), QTime(10, 30))),
         Value("Иванов")},
        {Value(-0.01, 2), Value(-3), Value(QDate()), Value(QDateTime()), Value("")},
        {Value::null(Value::Type::Number), Value::null(Value::Type::Number), Value::null(Value::Type::Date),
         Value::null(Value::Type::DateTime), Value::null(Value::Type::Char)},
        {Value(-99999.99, 2), Value(0), Value(QDate(1999, 12, 31)),
         Value(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))),
         Value(QStringLiteral("ёлка и ЁЖ, очень длинное имя больше тридцати знаков"))},
        // Numbers that are not exact in binary, that round, that are too wide; years of other
        // lengths; characters the code page lacks, surrogate pairs and punctuation beyond Latin-1.
        {Value(0.1, 2), Value(1000000), Value(QDate(999, 3, 4)), Value(QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
         Value("Plain ASCII X with ~ and `")},
        {Value(2.675, 2), Value(-0.0, 0), Value(QDate(2020, 2, 29)), Value(QDateTime()),
         Value(QStringLiteral("日本語 имя"))},
        {Value(1e13, 2), Value(123456789), Value(QDate(10000, 1, 1)), Value(QDateTime()),
         Value(QStringLiteral("\U0001F600 улыбка"))},
        {Value(123456789.125, 3), Value(0), Value(QDate(1, 1, 1)), Value(QDateTime()),
         Value(QStringLiteral("№ – «ёлки» €"))},
        {Value(99999999999.99, 2), Value(0), Value(QDate(2000, 1, 1)), Value(QDateTime()),
         Value(QString(29, u'я') + QStringLiteral("\U0001F600"))},
        {Value(1e20, 2), Value(0), Value(QDate(2000, 1, 1)), Value(QDateTime()), Value(QStringLiteral("Ж"))},
    };
    // The key texts call functions such as NumToStr and Revers, which the evaluator has to find by
    // name. The context holds a pointer to the registry, so the registry is declared first and
    // outlives it.
    FunctionRegistry functions;
    registerHelperProcedures(functions);
    const EvalContext base(nullptr, nullptr, &functions);
    // The two code pages give the same Cyrillic letter different bytes, so keys must agree in
    // each. With two directions and two styles this makes 8 combinations, and over 10 rows with
    // two comparisons each, 160 checks per field.
    for (const char *codec : {"windows-1251", "IBM866"}) {
        for (bool descending : {false, true}) {
            for (KeyStyle style : {KeyStyle::Plain, KeyStyle::Composite}) {
                SortKey key;
                key.pieces << generatedSortKey(KeyKind(kind), QStringLiteral("ListT.") + field, descending, style);
                // The same key takes two routes: here from its pieces, and on the next line from
                // its text through the evaluator. The pieces and the text must therefore describe
                // the same value.
                KeyFunction direct = compileSortKey(key, schema, QStringLiteral("ListT"), base, codec);
                KeyFunction evaluated = compileKeyFunction(key.text(), schema, QStringLiteral("ListT"), base, codec);
                SortKey cut;
                // A second key in the form that refreshOrder builds, with its first piece cut to
                // 18 characters and another piece joined to it. This covers the cut and the
                // joining, which the single-piece key does not reach.
                cut.pieces << leftPiece(key.pieces.front(), 18)
                           << generatedSortKey(KeyKind::Other, QStringLiteral("name"), descending, style);
                KeyFunction directCut = compileSortKey(cut, schema, QStringLiteral("ListT"), base, codec);
                KeyFunction evaluatedCut = compileKeyFunction(cut.text(), schema, QStringLiteral("ListT"), base, codec);
                for (int i = 0; i < rows.size(); ++i) {
                    // The loops hide which case failed, so the message names the key, the row and
                    // the code page. It is kept in a variable because the macro receives only a
                    // pointer into it.
                    const QByteArray label =
                        QStringLiteral("%1 row %2 %3").arg(key.text()).arg(i).arg(QLatin1String(codec)).toUtf8();
                    // Compares the bytes themselves and not just the resulting order, so a
                    // difference shows up even where these rows would happen to sort alike.
                    QVERIFY2(direct(rows[i]) == evaluated(rows[i]), label.constData());
                    QVERIFY2(directCut(rows[i]) == evaluatedCut(rows[i]), label.constData());
                }
            }
        }
    }
}

void TstGridSort::stateMachine_data()
{
    // "script" is played by Fixture::run and "state" is the text of Fixture::state. "inForce" is
    // the tag in use at the end: a column's own name, TagTotal for a sort built by Shift-clicks,
    // or empty for natural order.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("inForce");
    QTest::newRow("plain click sorts ascending alone") << "p1"
                                                       << "A1 - -" << 1 << "SColumn1";
    QTest::newRow("second click descending") << "p1 p1"
                                             << "D1 - -" << 1 << "SColumn1";
    QTest::newRow("third click unsorted") << "p1 p1 p1"
                                          << "- - -" << 0 << "";
    QTest::newRow("plain click on another column") << "p1 p2"
                                                   << "- A1 -" << 1 << "SColumn2";
    // With nothing sorted yet there is nothing to add to, so the column's own tag is used and not
    // TagTotal.
    QTest::newRow("shift on an unsorted grid is plain") << "s2"
                                                        << "- A1 -" << 1 << "SColumn2";
    QTest::newRow("shift adds at the last place") << "p1 s3"
                                                  << "A1 - A2" << 2 << "TagTotal";
    QTest::newRow("shift again descending") << "p1 s3 s3"
                                            << "A1 - D2" << 2 << "TagTotal";
    // The column goes from ascending to descending to unsorted. One column is left, yet TagTotal
    // stays in force, because the sort was last rebuilt through the composite path.
    QTest::newRow("shift thrice leaves the sort") << "p1 s3 s3 s3"
                                                  << "A1 - -" << 1 << "TagTotal";
    QTest::newRow("shift on the only column") << "p1 s1"
                                              << "D1 - -" << 1 << "TagTotal";
    // The first column is already descending, so the next Shift-click takes it out. It was the
    // only one, and the grid returns to natural order.
    QTest::newRow("descending alone, shift") << "p1 p1 s1"
                                             << "- - -" << 0 << "";
    // Column 2 stood at D2. A plain click doesn't continue its cycle there but starts a new sort
    // with it alone, ascending.
    QTest::newRow("plain click ends a composite sort") << "p1 s2 s2 p2"
                                                       << "- A1 -" << 1 << "SColumn2";
    // Step by step: A1 - -, A1 A2 -, A1 D2 -, then - A1 - after the plain click, and A2 A1 - once
    // column 1 is added behind it.
    QTest::newRow("descending at place 2, plain") << "p1 s2 s2 p2 s1"
                                                  << "A2 A1 -" << 2 << "TagTotal";
    // Before the last step the state is A1 D2 A3. Taking out column 2 moves column 3 from place 3
    // to 2, so the places stay without a gap.
    QTest::newRow("middle column out, later places move up") << "p1 s2 s2 s3 c2"
                                                             << "A1 - A2" << 2 << "TagTotal";
    QTest::newRow("descending at place 2, shift leaves") << "p1 s2 s2 s3 s2"
                                                         << "A1 - A2" << 2 << "TagTotal";
    QTest::newRow("clear the only column") << "p1 c1"
                                           << "- - -" << 0 << "";
    QTest::newRow("clear all") << "p1 s2 s3 C"
                               << "- - -" << 0 << "";
    // Removing a column that isn't sorted must leave the sort and its tag as they are.
    QTest::newRow("clear an unsorted column") << "p1 c2"
                                              << "A1 - -" << 1 << "SColumn1";
}

void TstGridSort::stateMachine()
{
    QFETCH(QString, script);
    QFETCH(QString, state);
    QFETCH(int, count);
    QFETCH(QString, inForce);
    Fixture f;
    f.run(script);
    QCOMPARE(f.state(), state);
    QCOMPARE(f.sort.Count_Column_Index, count);
    QCOMPARE(f.target.inForce, inForce);
    // The total key is empty exactly when no column is sorted, so either value can be used to tell
    // whether a sort exists.
    QCOMPARE(f.sort.Total_Key_Index.isEmpty(), count == 0);
}

void TstGridSort::reusesTheColumnTagReadBackwards()
{
    Fixture f;
    f.run(QStringLiteral("p1 p1"));
    // The column's tag is built once; descending reads it backwards.
    QCOMPARE(f.target.calls, (QStringList{"build SColumn1", "use SColumn1", "use SColumn1 desc"}));
    // The key text describes the descending order in full, although the tag in use holds the
    // ascending key and is merely read backwards.
    QCOMPARE(f.sort.Total_Key_Index, QStringLiteral("Revers(CAST(NVL(ListT.f1, '') AS C(30)))"));
    f.target.calls.clear();
    f.run(QStringLiteral("p1 p1"));
    // From descending, the first click removes the sort and the second sorts ascending again. No
    // build is logged, since the tag from the first round is still there.
    QCOMPARE(f.target.calls, (QStringList{"natural", "use SColumn1"}));
}

void TstGridSort::explicitKeysThatDifferRebuildTheTag()
{
    Fixture f;
    f.columns[0]->Key_Order_Asc = QStringLiteral("UPPER(f1)");
    f.columns[0]->Key_Order_Desc = QStringLiteral("Revers(UPPER(f1))");
    f.run(QStringLiteral("p1 p1"));
    // A descending key of the column's own can't be had by reading the ascending tag backwards.
    // The tag is built anew under the same name and then used without " desc", as the reversal is
    // already in the key.
    QCOMPARE(f.target.calls, (QStringList{"build SColumn1", "use SColumn1", "build SColumn1", "use SColumn1"}));
    QCOMPARE(f.target.tags.value(QStringLiteral("SCOLUMN1")), QStringLiteral("Revers(UPPER(f1))"));
    QCOMPARE(f.sort.Total_Key_Index, QStringLiteral("Revers(UPPER(f1))"));
}

void TstGridSort::compositeKeyLimitRefusesWithoutChange()
{
    Fixture f;
    // Explicit keys of known length make the limit exact. Joined to the 200 characters of column
    // 1, column 3 gives 200 + 1 + 39 = 240 and column 2 would give 200 + 1 + 40 = 241.
    f.columns[0]->Key_Order_Asc = QString(200, u'a');
    f.columns[2]->Key_Order_Asc = QString(39, u'b');
    f.columns[1]->Key_Order_Asc = QString(40, u'c');
    f.run(QStringLiteral("p1"));
    // 200 + 39 = 239 characters of keys: joined with "+", 240. One more is refused.
    QCOMPARE(f.sort.setOrder(*f.columns[2], true), GridSort::Outcome::Done);
    QCOMPARE(f.sort.Total_Key_Index.size(), 240);
    f.run(QStringLiteral("s3"));
    QCOMPARE(f.state(), QStringLiteral("A1 - D2"));
    // The third Shift-click takes column 3 out again, leaving column 1 alone, so the next attempt
    // measures column 2 against the 200 characters only.
    f.run(QStringLiteral("s3"));
    // Emptied here so that the check at the end sees only what the refused attempt asked of the
    // target, which must be nothing: the length is tested before any tag is touched.
    f.target.calls.clear();
    QCOMPARE(f.sort.setOrder(*f.columns[1], true), GridSort::Outcome::Refused);
    QCOMPARE(f.state(), QStringLiteral("A1 - -"));
    QVERIFY(f.target.calls.isEmpty());
}

void TstGridSort::engineRefusalKeepsTheOrderInForce()
{
    Fixture f;
    // Both tags are built while the target still accepts keys, which leaves a composite sort in
    // force to be preserved.
    f.run(QStringLiteral("p1 s2"));
    const QString before = f.sort.Total_Key_Index;
    f.target.refuse = true;
    // A plain click on another column would first take the others out of the sort: a refused key
    // must leave every column as it was, so the headers keep telling the order the rows follow.
    QCOMPARE(f.sort.setOrder(*f.columns[2], false), GridSort::Outcome::Done);
    // setOrder answered Done although the target turned the key down. Refused is the answer for a
    // key that is too long, so the unchanged state has to be checked separately.
    QCOMPARE(f.state(), QStringLiteral("A1 A2 -"));
    QCOMPARE(f.sort.Count_Column_Index, 2);
    QCOMPARE(f.sort.Total_Key_Index, before);
    QCOMPARE(f.target.inForce, QStringLiteral("TagTotal"));
    // Adding a third column and turning the second to descending both need a new composite key.
    // Each is turned down, and neither may leave a trace in the columns.
    f.run(QStringLiteral("s3 s2"));
    QCOMPARE(f.state(), QStringLiteral("A1 A2 -"));
}

void TstGridSort::refreshOrderCutsEachKey()
{
    Fixture f;
    // Places and directions are set straight on the columns with no click, so refreshOrder has
    // only these values to rebuild the sort from.
    f.columns[2]->Order_Number = 1;
    f.columns[2]->Order_Direct = QStringLiteral("D");
    f.columns[1]->Order_Number = 2;
    f.columns[1]->Order_Direct = QStringLiteral("A");
    f.run(QStringLiteral("r"));
    QCOMPARE(f.sort.Count_Column_Index, 2);
    // The keys follow the places and not the column order, so column 3 leads. Each is in the
    // composite style and cut to 18 characters by LEFT, then joined with "+".
    QCOMPARE(f.sort.Total_Key_Index,
             QStringLiteral("LEFT(Revers(CAST(ListT.f3 AS C(30))),18)+LEFT(NumToStr(ListT.amount, 18, 2),18)"));
    QCOMPARE(f.target.inForce, QStringLiteral("TagTotal"));
}

void TstGridSort::headersShowPlaceAndPicture()
{
    Fixture f;
    for (const auto &c : f.columns)
        c->setCaption(QStringLiteral("Кол ") + c->Name.right(1));
    f.columns[1]->Filtr_Column = QStringLiteral("12");
    f.columns[2]->Filtr_Column = QStringLiteral("x");
    // Leaves column 1 ascending at place 1, column 2 descending at place 2 and column 3 unsorted.
    // With the filters set above, the headers cover sort alone, sort with filter, and filter
    // alone.
    f.run(QStringLiteral("p1 s2 s2"));
    const QColor blue(0, 0, 255);
    for (const auto &c : f.columns)
        showPictureHeader(*c, blue);
    QCOMPARE(f.columns[0]->SHeader1.Caption, QStringLiteral("Кол 1 (1)"));
    QCOMPARE(f.columns[0]->SHeader1.ForeColor, blue);
    QCOMPARE(f.columns[0]->SHeader1.Picture, QStringLiteral("bitmaps\\sortup.bmp"));
    QCOMPARE(f.columns[1]->SHeader1.Caption, QStringLiteral("Кол 2 (2)"));
    // A column that is both sorted and filtered gets one picture for the two, as a header has a
    // single picture.
    QCOMPARE(f.columns[1]->SHeader1.Picture, QStringLiteral("bitmaps\\sortdownfiltr.bmp"));
    QCOMPARE(f.columns[2]->SHeader1.Caption, QStringLiteral("Кол 3"));
    // A filter alone changes the picture but neither the colour nor the caption. The given colour
    // and the number in brackets belong to sorted columns.
    QCOMPARE(f.columns[2]->SHeader1.ForeColor, QColor(Qt::black));
    QCOMPARE(f.columns[2]->SHeader1.Picture, QStringLiteral("bitmaps\\filtr.bmp"));
}

// The sort, its keys and the header values are plain data here, so the tests run without an
// application object.
QTEST_APPLESS_MAIN(TstGridSort)
#include "tst_grid_sort.moc"
