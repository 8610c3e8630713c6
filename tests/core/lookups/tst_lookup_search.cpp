/*
 * Checks the lookup search at three levels: the test for a plain integer, the search that moves a
 * work area to the matching row, and the search by cursor name that reports a hit without moving
 * the cursor. Most checks are table-driven, with a _data method supplying rows to the test slot of
 * the same name. Each test opens its own session and builds small cursors from the fixture. Where
 * several rows match, the expected answer is the one with the lowest key, so the rows are put in
 * key order before a work area is searched directly.
 */
#include "core/lookups/lookup_search.h"
#include "lookup_fixture.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// Lets a LookupRule travel through QVariant, which the test data table uses for its columns. The
// macro has to stand outside any namespace and come before the first addColumn or QFETCH of the
// type.
Q_DECLARE_METATYPE(remit::LookupRule)

namespace {

// The rows a field searches: in ascending key order, as its own copy keeps them.
WorkArea &keyOrdered(WorkArea &area)
{
    // Column 0 is the numeric key. The order makes "first match from the top" mean "lowest key",
    // which the expected values below rely on.
    area.source().addTag(QStringLiteral("IX_ID"), [](const Record &r) { return encodeKey(r.at(0)); });
    area.setOrder(QStringLiteral("IX_ID"));
    area.goTop();
    return area;
}

} // namespace

class TestLookupSearch : public QObject {
    Q_OBJECT
private slots:
    // The accepted form is an optional minus and at most ten digits without a leading zero, with a
    // trailing blank allowed. The result matters because under CodeOrName anything else is looked
    // for in the names instead of the codes.
    void plainInteger_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("plain");
        QTest::newRow("digits") << "12" << true;
        QTest::newRow("trailing blank") << "12 " << true;
        QTest::newRow("leading blank") << " 12" << false;
        QTest::newRow("leading zero") << "012" << false;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("plus sign") << "+5" << false;
        QTest::newRow("decimal") << "1.5" << false;
        QTest::newRow("letters after") << "12a" << false;
        QTest::newRow("ten digits") << "1234567890" << true;
        QTest::newRow("eleven digits") << "12345678901" << false;
        QTest::newRow("wildcard") << "1*" << false;
        QTest::newRow("empty") << "" << false;
    }
    void plainInteger()
    {
        QFETCH(QString, typed);
        QFETCH(bool, plain);
        QCOMPARE(isPlainInteger(typed), plain);
    }

    void rules_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<LookupRule>("rule");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key"); // 0: nothing found

        const LookupRule number = LookupRule::CodeOrName;
        // Digits match anywhere inside a code, not just at its start, and the lowest key among the
        // matches is taken.
        QTest::newRow("number: digit inside codes, lowest key") << "val" << number << "3" << 1;
        QTest::newRow("number: 12 finds 112 before 812") << "val" << number << "12" << 4;
        // "003" is not a plain integer because of its leading zeros, so codes containing a 3 are
        // not considered and no name matches.
        QTest::newRow("number: leading zero searches names") << "val" << number << "003" << 0;
        QTest::newRow("number: letters of a name, any case") << "val" << number << "рубль" << 1;
        QTest::newRow("number: 12a is a name") << "val" << number << "12a" << 6;
        QTest::newRow("number: leading blank is a name") << "val" << number << " 12" << 6;
        QTest::newRow("number: 1.5 is a name") << "val" << number << "1.5" << 0;
        QTest::newRow("number: too long for a number") << "val" << number << "12345678901" << 0;
        QTest::newRow("number: star alone, first key") << "val" << number << "*" << 1;
        // The wildcard turns the text into a name search, so a code of the form 9?8 would not be
        // reported here.
        QTest::newRow("number: a wildcard makes it a name") << "val" << number << "9?8" << 0;
        QTest::newRow("number: * in a name") << "val" << number << "ев*о" << 3;
        QTest::newRow("number: blanks only") << "val" << number << "   " << 0;
        QTest::newRow("number rule over text codes") << "ind" << number << "2300" << 4;

        const LookupRule text = LookupRule::TextCode;
        // "22003" gives key 2 although key 1 comes first in key order: an exact code is preferred
        // to a code that merely begins with the typed text. With "2200" there is no exact code, so
        // the lowest key wins.
        QTest::newRow("text: exact code before a longer one") << "ind" << text << "22003" << 2;
        QTest::newRow("text: beginning of a code") << "ind" << text << "2200" << 1;
        QTest::newRow("text: a code before a name") << "ind" << text << "22" << 1;
        QTest::newRow("text: name only when no code begins") << "ind" << text << "гродно" << 4;
        QTest::newRow("text: small-letter code never found") << "ind" << text << "abc" << 0;
        QTest::newRow("text: beginning of a name") << "ind" << text << "town" << 3;
        QTest::newRow("text: wildcard over the whole code") << "ind" << text << "2?0*5" << 4;
        // A pattern has to cover the code to its end. Key 1 begins with 2200 too, but its code
        // does not have exactly one more character, so key 2 is the answer.
        QTest::newRow("text: ? for one character of a code") << "ind" << text << "2200?" << 2;
        QTest::newRow("text: star alone, first key") << "ind" << text << "*" << 1;

        const LookupRule whole = LookupRule::WholeKey;
        QTest::newRow("key: whole code") << "bank" << whole << "153001108" << 8;
        // WholeKey does not accept a beginning: "1530011" finds nothing although "153001108" is a
        // stored code. A wildcard is needed to leave part of it open.
        QTest::newRow("key: part of a code finds nothing") << "bank" << whole << "1530011" << 0;
        QTest::newRow("key: whole name, small letters") << "bank" << whole << "беларусбанк" << 7;
        QTest::newRow("key: part of a name finds nothing") << "bank" << whole << "белинвест" << 0;
        QTest::newRow("key: wildcard completes a code") << "bank" << whole << "1530013*" << 9;
        // The typed characters would be a valid string concatenation if evaluated. Finding nothing
        // shows that they are compared as they stand.
        QTest::newRow("key: typed text is data, not an expression") << "bank" << whole << "\"1\"+\"5\"" << 0;
    }
    void rules()
    {
        QFETCH(QString, cursor);
        QFETCH(LookupRule, rule);
        QFETCH(QString, typed);
        QFETCH(int, key);
        DataSession session;
        // Any cursor name other than "val" and "ind" selects the banks, so a new cursor needs its
        // own branch here.
        WorkArea &rows = keyOrdered(cursor == u"val"       ? makeCurrencies(session)
                                        : cursor == u"ind" ? makePostalCodes(session)
                                                           : makeBanks(session));
        // The columns are located by name, so this test does not depend on where a fixture puts
        // them.
        const LookupColumns columns{rows.fieldIndex(QStringLiteral("uo_kod")), rows.fieldIndex(QStringLiteral("name"))};
        const bool found = searchLookup(rows, rule, typed, columns);
        // QCOMPARE leaves the function on a mismatch, so the branch below runs only when the
        // result agrees with the expected key.
        QCOMPARE(found, key != 0);
        if (found)
            QCOMPARE(int(rows.value(0).number()), key);
        else
            QVERIFY(rows.eof()); // no current row
    }

    void searchHonoursTheFilterAndStartsAtTheTop()
    {
        DataSession session;
        WorkArea &rows = keyOrdered(makeCurrencies(session));
        const LookupColumns columns{1, 2};
        // Of the keys 1, 4 and 5 that contain "рубль", only 5 has a code above 900, so the filter
        // changes the answer from 1 to 5.
        rows.setFilter([](const WorkArea &a) { return a.value(1).number() > 900; });
        QVERIFY(searchLookup(rows, LookupRule::CodeOrName, QStringLiteral("рубль"), columns));
        QCOMPARE(int(rows.value(0).number()), 5);
        // A second search starts from the first row again, not from where the last one stopped.
        QVERIFY(searchLookup(rows, LookupRule::CodeOrName, QStringLiteral("*"), columns));
        // Key 3 comes before key 5 in this order. A search continuing from the previous hit could
        // not have reached it.
        QCOMPARE(int(rows.value(0).number()), 3);
        // The filter requires a code above 900, so 840 is hidden from the search.
        QVERIFY(!searchLookup(rows, LookupRule::CodeOrName, QStringLiteral("840"), columns));
    }

    // A cursor searched in place finds what a field's key-ordered, filtered copy of it finds, and
    // the cursor stays where it stood.
    void findingInTheCursorItself()
    {
        DataSession session;
        Vars vars;
        WorkArea &val = makeCurrencies(session);
        // Standing on the last row gives the position check below something to detect: a search
        // that moved the cursor and did not restore it would change recno.
        val.goBottom();
        const qint64 stood = val.recno();
        // "рубль" is in keys 1, 4 and 5: the lowest key wins, not the first record.
        LookupHit hit =
            findLookupRow(session, &vars, QStringLiteral("listval"), LookupRule::CodeOrName, QStringLiteral("рубль"));
        QVERIFY(hit.found);
        QCOMPARE(hit.key, 1);
        // The hit carries the row's values, so a caller can read the name while the cursor stands
        // on another record.
        QCOMPARE(hit.row.at(2).text().trimmed(), QStringLiteral("Российский рубль"));
        QCOMPARE(val.recno(), stood);
        QVERIFY(!val.hasFilter());
        // The filter names a variable and follows it.
        vars.assign(QStringLiteral("pr07"), Value(900));
        // The expression is evaluated against the variables at each search. With pr07 at 900 key 5
        // passes; at 950 the same text lets no matching row through.
        const QString filter = QStringLiteral("uo_kod > pr07");
        hit = findLookupRow(session, &vars, QStringLiteral("ListVal"), LookupRule::CodeOrName, QStringLiteral("рубль"),
                            filter);
        QCOMPARE(hit.key, 5);
        vars.assign(QStringLiteral("pr07"), Value(950));
        hit = findLookupRow(session, &vars, QStringLiteral("ListVal"), LookupRule::CodeOrName, QStringLiteral("рубль"),
                            filter);
        QVERIFY(!hit.found);
        QCOMPARE(hit.key, 0);
        // Another column as the name searched: the code compared whole.
        LookupFieldNames byCode;
        byCode.name = QStringLiteral("uo_kod");
        // ListInd has not been opened in this session yet, so the search throws instead of
        // reporting "not found". This check must stay ahead of makePostalCodes.
        QVERIFY_THROWS_EXCEPTION(
            XbaseError,
            findLookupRow(session, &vars, QStringLiteral("ListInd"), LookupRule::WholeKey, QStringLiteral("22003")));
        makePostalCodes(session);
        // The empty braces pass no filter, and byCode makes the code column serve as the name
        // column.
        hit = findLookupRow(session, &vars, QStringLiteral("ListInd"), LookupRule::WholeKey, QStringLiteral("22003"),
                            {}, byCode);
        QCOMPARE(hit.key, 2);
    }

    // The 2.5 row separates rounding half away from zero, which gives 3, from rounding half to
    // even, which would give 2.
    void codeText_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 933.0 << "933";
        QTest::newRow("rounded half away") << 2.5 << "3";
        QTest::newRow("negative") << -12.0 << "-12";
    }
    void codeText()
    {
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(lookupCodeText(Value(number, 0)), text);
        // A text code is only trimmed, not converted to a number. This check does not use the
        // fetched columns and repeats for every data row.
        QCOMPARE(lookupCodeText(Value(QStringLiteral("  153001749  "))), QStringLiteral("153001749"));
    }
};

// Runs with a core application and no GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestLookupSearch)
#include "tst_lookup_search.moc"
