// The lookup cursors built from the reference tables and the coded lists, and the reference rows
// added on the fly.

#include "core/lookups/lookup_cursors.h"

#include "core/upgrade/tst_table_upgrade_fixture.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Base tables on disk with the window session that reads them, built anew by each test that
// declares one. The rows give no key, and the tests count on a row's key being its record number:
// v08__02 2 names the second row of v07, v08__04 1 the first row of v04. Reordering rows here
// therefore changes the joins expected below.
struct Window : UpgradeBase {
    // The session finds its tables through dir, which comes from the base class and so is
    // constructed before this member. The files themselves are created in the body, before any
    // test opens one.
    Window() : session(SessionSettings::window(), tableOpener(Paths(dir.path()), expressionKeyBinder))
    {
        // Two kinds of deletion are set up. 220000 carries the soft flag v01__99 and still belongs
        // in the postal cursor, while 210000 gets the table's own deletion mark below and must not
        // appear there.
        create(QStringLiteral("v01"),
               {{{"v01__02", "230000"}, {"v01__03", 112}, {"v01__06", "Гродно"}},
                {{"v01__02", "220000"}, {"v01__03", 112}, {"v01__06", "Минск"}, {"v01__99", 1}},
                {{"v01__02", "210000"}, {"v01__03", 112}, {"v01__06", "Витебск"}}});
        open(QStringLiteral("v01"))->setDeleted(3, true);
        // The first BIC has 13 characters, more than the cursor columns hold, so that the cuts to
        // 11 (uo_kod) and 12 (bic) can be told apart. The rows stand in reverse BIC order to make
        // the sorting visible.
        create(QStringLiteral("v03"),
               {{{"v03__02", "100"}, {"v03__03", "Банк Б"}, {"v03__05", "BBBBBY2XXXXXX"}},
                {{"v03__02", "200"}, {"v03__03", "Банк А"}, {"v03__05", "AAAABY2X"}, {"v03__99", 1}}});
        create(QStringLiteral("v04"),
               {{{"v04__02", 933},
                 {"v04__03", "BYN"},
                 {"v04__04", "белорусский рубль"},
                 {"v04__05", 1},
                 {"v04__14", 1},
                 {"v04__15", 0.01}},
                {{"v04__02", 840}, {"v04__03", "USD"}, {"v04__04", "доллар США"}, {"v04__05", 2}}});
        // Row 1 is soft-deleted and row 2 is live, again against the order of their numbers.
        // AB1234567 is no number, so it shows as 0 in uo_kod, while the join to accounts still
        // gives its text.
        create(QStringLiteral("v07"),
               {{{"v07__02", "290000002"}, {"v07__03", "Вторая"}, {"v07__04", 2}, {"v07__99", 1}},
                {{"v07__02", "190000001"}, {"v07__03", "Первая"}, {"v07__04", 1}, {"v07__05", 4}},
                {{"v07__02", "AB1234567"}, {"v07__03", "ИП"}, {"v07__04", 1}}});
        // v08__02 is the owner, v08__04 the currency and v08__05 the bank, as keys of v07, v04 and
        // v03. Account 3013 names bank 9, which does not exist, and 3014 is soft-deleted, so
        // neither reaches the joined cursor. 3014 is also the row that add_sch brings back.
        create(QStringLiteral("v08"),
               {{{"v08__02", 2}, {"v08__03", "BY86AKBB30120000000000000000"}, {"v08__04", 1}, {"v08__05", 1}},
                {{"v08__02", 1}, {"v08__03", "3012"}, {"v08__04", 2}, {"v08__05", 1}},
                {{"v08__02", 2}, {"v08__03", "3013"}, {"v08__04", 1}, {"v08__05", 9}},
                {{"v08__02", 3}, {"v08__03", "3014"}, {"v08__04", 1}, {"v08__05", 2}, {"v08__99", 1}},
                {{"v08__02", 3}, {"v08__03", "3015"}, {"v08__04", 1}, {"v08__05", 2}}});
        create(QStringLiteral("v09"),
               {{{"v09__02", 7}, {"v09__05", "Иванова"}}, {{"v09__02", 8}, {"v09__05", "Петров"}, {"v09__99", 1}}});
        // v11__01 is the number of a list and v11__02 the code within it. List 0 names the lists
        // themselves: its code 53 stands for the countries that follow under v11__01 53.
        create(QStringLiteral("v11"),
               {{{"v11__01", 0}, {"v11__02", 53}, {"v11__03", "Страны"}},
                {{"v11__01", 53}, {"v11__02", 112}, {"v11__03", "Беларусь"}, {"v11__04", "BY"}},
                {{"v11__01", 53}, {"v11__02", 643}, {"v11__03", "Россия"}, {"v11__04", "RU"}},
                {{"v11__01", 59}, {"v11__02", 1}, {"v11__03", "улица"}, {"v11__04", "ул."}},
                {{"v11__01", 2259}, {"v11__02", 5}, {"v11__03", "Ленина"}},
                {{"v11__01", 52}, {"v11__02", 7}, {"v11__03", "пенсия"}},
                {{"v11__01", 52}, {"v11__02", 2}, {"v11__03", "перевод"}},
                {{"v11__01", 61}, {"v11__02", 1}, {"v11__03", "налог"}, {"v11__04", "01001"}},
                {{"v11__01", 3}, {"v11__02", 1}, {"v11__03", "мужской"}},
                {{"v11__01", 3}, {"v11__02", 2}, {"v11__03", "женский"}}});
        open(QStringLiteral("v11"))->setDeleted(3, true);
        create(QStringLiteral("v13"),
               {{{"v13__02", 1}, {"v13__03", "Плата за перевод"}}, {{"v13__02", 2}, {"v13__99", 1}}});
    }
    TableAccess access() { return TableAccess{session, QStringLiteral("BASE\\")}; }
    // A column of every row of a cursor, as text.
    QStringList column(const QString &cursor, const QString &field) const
    {
        // Rows are read from the source by record number and no deletion flag is looked at. Texts
        // lose their padding, and whole numbers print without a decimal part, so 840 compares
        // equal to "840".
        WorkArea &area = session.area(cursor);
        QStringList out;
        for (qint64 r = 1; r <= area.recordCount(); ++r) {
            const Value v = area.source().value(r, area.fieldIndex(field));
            out << (v.isText() ? v.text().trimmed() : QString::number(v.number(), 'g', 15));
        }
        return out;
    }
    int rows(const QString &cursor) const { return int(session.area(cursor).recordCount()); }

    DataSession session;
};

} // namespace

// A test that touches tables declares its own Window, so nothing added or revived in one reaches
// the next. Accounts can be built only after the cursors of organisations, currencies and banks,
// which is why several tests start with the same reload calls.
class TestLookupCursors : public QObject {
    Q_OBJECT

private slots:
    void referenceCursors_data();
    void referenceCursors();
    void organisationsUpToALimit();
    void reloadEmptiesTheCursorItHas();
    void accountsJoinedToTheWindowsCursors();
    void accountsOfTheChosenCurrency();
    void codedListsByWholeNames_data();
    void codedListsByWholeNames();
    void addSchRevivesOrAdds();
    void addSchTakesOrAddsTheOwner();
    void addIndexTakesALiveCodeOnly();
    void questionsBeforeAdding();
};

void TestLookupCursors::referenceCursors_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values");

    // Record order is 230000, 220000, so Минск coming first shows the sort by code. It is
    // soft-deleted and stays; v01__99 is carried along as a column.
    QTest::newRow("postal codes, by code, deleted rows left out")
        << "v01" << QStringList{"uo_id I(4,0)",     "uo_kod C(9,0)",    "name C(100,0)", "v01__03 I(4,0)",
                                "v01__04 C(100,0)", "v01__05 C(100,0)", "v01__99 N(1,0)"}
        << "name" << QStringList{"Минск", "Гродно"};
    // AAAABY2X is the soft-deleted second row and still comes first. The 13 characters of the
    // other BIC are cut to the 11 of uo_kod.
    QTest::newRow("banks, by BIC") << "v03" << QStringList{"uo_id I(4,0)", "uo_kod C(11,0)", "name C(100,0)",
                                                           "mfo C(9,0)",   "bic C(12,0)",    "v03__99 N(1,0)"}
                                   << "uo_kod" << QStringList{"AAAABY2X", "BBBBBY2XXXX"};
    QTest::newRow("currencies, by numeric code")
        << "v04" << QStringList{"uo_id I(4,0)",  "uo_kod N(3,0)",   "v04__03 C(3,0)",  "v04__05 N(1,0)",
                                "name C(100,0)", "v04__14 N(10,2)", "v04__15 N(10,2)", "v04__99 N(1,0)"}
        << "v04__03" << QStringList{"USD", "BYN"};
    // Unlike postal codes and banks, a soft-deleted user is left out altogether, and the layout
    // has no flag column.
    QTest::newRow("users, live ones") << "v09" << QStringList{"uo_id I(4,0)", "uo_kod N(5,0)", "name C(40,0)"} << "name"
                                      << QStringList{"Иванова"};
    QTest::newRow("fee kinds, live ones") << "v13" << QStringList{"uo_id I(4,0)", "uo_kod N(5,0)", "name C(40,0)"}
                                          << "name" << QStringList{"Плата за перевод"};
}

void TestLookupCursors::referenceCursors()
{
    QFETCH(QString, builder);
    QFETCH(QStringList, layout);
    QFETCH(QString, field);
    QFETCH(QStringList, values);

    Window w;
    const QString cursor = QStringLiteral("List") + builder;
    // A data row with a name not listed here falls through to reload_v13, so a new builder needs
    // its own branch.
    if (builder == u"v01")
        reload_v01(w.access(), cursor);
    else if (builder == u"v03")
        reload_v03(w.access(), cursor);
    else if (builder == u"v04")
        reload_v04(w.access(), cursor);
    else if (builder == u"v09")
        reload_v09(w.access(), cursor);
    else
        reload_v13(w.access(), cursor);
    // The null marks are stripped, which leaves name, type and width to be compared; whether a
    // column accepts null is not checked here.
    QStringList shown = describe(w.session.area(cursor).schema());
    for (QString &s : shown)
        s.remove(QStringLiteral(" null"));
    QCOMPARE(shown, layout);
    QCOMPARE(w.column(cursor, field), values);
    QCOMPARE(w.session.selected()->alias(), cursor);
    // Tables are opened for the read and closed again.
    QCOMPARE(w.session.aliases(), QStringList{cursor});
}

void TestLookupCursors::organisationsUpToALimit()
{
    Window w;
    reload_v07(w.access(), QStringLiteral("ListUNN"));
    // With no limit the soft-deleted Вторая is included. The order is that of the numbers as text:
    // AB1234567 comes last, although its uo_kod of 0 would put it first in a numeric sort.
    QCOMPARE(w.column(QStringLiteral("ListUNN"), QStringLiteral("name")), (QStringList{"Первая", "Вторая", "ИП"}));
    QCOMPARE(w.column(QStringLiteral("ListUNN"), QStringLiteral("uo_kod")),
             (QStringList{"190000001", "290000002", "0"}));
    QCOMPARE(w.column(QStringLiteral("ListUNN"), QStringLiteral("v07__05")), (QStringList{"4", "0", "0"}));
    // Limit 0 drops Вторая, the one row whose v07__99 is 1.
    reload_v07(w.access(), QStringLiteral("ListUrf"), 0);
    QCOMPARE(w.column(QStringLiteral("ListUrf"), QStringLiteral("name")), (QStringList{"Первая", "ИП"}));
}

void TestLookupCursors::reloadEmptiesTheCursorItHas()
{
    Window w;
    // The window's own cursor of that name, with a layout of its own.
    w.session.createCursor(QStringLiteral("ListBank"),
                           {Field::integer(QStringLiteral("uo_id")), Field::character(QStringLiteral("name"), 20),
                            Field::character(QStringLiteral("note"), 5)});
    // A leftover row that has to be gone after the reload; otherwise key 99 would stay in the list
    // beside the real banks.
    w.session.area(QStringLiteral("ListBank"))
        .append({Value(99), Value(QStringLiteral("старый")), Value(QStringLiteral("x"))});
    w.session.createCursor(QStringLiteral("other"), {Field::integer(QStringLiteral("n"))});
    // Both spellings differ in case from the existing alias and must still find it. Reloading
    // twice also shows that the rows are replaced and do not pile up.
    reload_v03(w.access(), QStringLiteral("LISTBANK"));
    reload_v03(w.access(), QStringLiteral("listbank"));
    QCOMPARE(w.session.aliases(), (QStringList{"ListBank", "other"}));
    // The cursor keeps its own three columns instead of taking the builder's layout. Columns known
    // to both are filled by name, and note, which the builder has nothing for, stays blank.
    QCOMPARE(w.session.area(QStringLiteral("ListBank")).schema().count(), 3);
    QCOMPARE(w.column(QStringLiteral("ListBank"), QStringLiteral("name")), (QStringList{"Банк А", "Банк Б"}));
    QCOMPARE(w.column(QStringLiteral("ListBank"), QStringLiteral("note")), (QStringList{"", ""}));
    QCOMPARE(w.session.selected()->alias(), QStringLiteral("ListBank"));
}

void TestLookupCursors::accountsJoinedToTheWindowsCursors()
{
    Window w;
    reload_v07(w.access(), QStringLiteral("ListUnn"));
    reload_v04(w.access(), QStringLiteral("ListVal"));
    // ListBank is the one cursor still missing at this point. The error number is compared, so a
    // failure of another kind does not pass as the expected refusal.
    bool refused = false;
    try {
        reload_v08(w.access(), QStringLiteral("ListSch"));
    } catch (const XbaseError &e) {
        refused = e.number() == XbaseError::AliasNotFound;
    }
    QVERIFY(refused);

    reload_v03(w.access(), QStringLiteral("ListBank"));
    // The window has v08 open: the builder reads it and leaves it open.
    w.session.use(QStringLiteral("BASE\\v08.dbf"), QStringLiteral("v08"), UseMode::Shared, false);
    reload_v08(w.access(), QStringLiteral("ListSch"));
    QVERIFY(w.session.isUsed(QStringLiteral("v08")));
    // 3013 has a bank that ListBank lacks; 3014 is deleted.
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("uo_kod")),
             (QStringList{"3012", "3015", "BY86AKBB30120000000000000000"}));
    // Owners follow the accounts sorted by number. 3012 has owner 1 and gives 290000002, 3015 has
    // owner 3 and gives AB1234567, and the BY86 account has owner 2 and gives 190000001.
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("v08__11")),
             (QStringList{"290000002", "AB1234567", "190000001"}));
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("name")), (QStringList{"Вторая", "ИП", "Первая"}));
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("v08__13")), (QStringList{"840", "933", "933"}));
    // This is the bank's uo_kod, cut to 11 characters. v08__18 below comes from its bic column and
    // keeps 12, so a mix-up of the two would show.
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("v08__15")),
             (QStringList{"BBBBBY2XXXX", "AAAABY2X", "BBBBBY2XXXX"}));
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("v08__17")), (QStringList{"2", "1", "1"}));
    QCOMPARE(w.column(QStringLiteral("ListSch"), QStringLiteral("v08__18")),
             (QStringList{"BBBBBY2XXXXX", "AAAABY2X", "BBBBBY2XXXXX"}));
    QCOMPARE(w.session.area(QStringLiteral("ListSch")).schema().count(), 14);
}

void TestLookupCursors::accountsOfTheChosenCurrency()
{
    Window w;
    reload_v07(w.access(), QStringLiteral("ListUnn"));
    reload_v04(w.access(), QStringLiteral("ListVal"));
    reload_v03(w.access(), QStringLiteral("ListBank"));
    reload_v08(w.access(), QStringLiteral("ListSch"));
    WorkArea &currencies = w.session.area(QStringLiteral("ListVal"));
    currencies.goTop(); // 840, id 2
    // The filter is the row ListVal stands on. With 840, key 2, only 3012 qualifies, being the one
    // account whose v08__04 is 2.
    reload_v08_(w.access(), QStringLiteral("ListSchV"));
    QCOMPARE(w.column(QStringLiteral("ListSchV"), QStringLiteral("uo_kod")), QStringList{"3012"});
    QVERIFY(!w.session.area(QStringLiteral("ListSchV")).schema().contains(QStringLiteral("v08__17")));
    // The move starts from the row chosen above, so it reaches 933, key 1, provided the reload
    // left ListVal's position alone. The second reload must also drop 3012 from the cursor.
    currencies.skip();
    reload_v08_(w.access(), QStringLiteral("ListSchV"));
    QCOMPARE(w.column(QStringLiteral("ListSchV"), QStringLiteral("uo_kod")),
             (QStringList{"3015", "BY86AKBB30120000000000000000"}));
}

void TestLookupCursors::codedListsByWholeNames_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("built");

    // The cursors are expected in an order that is not the order of the names in the text.
    QTest::newRow("ListStr last") << "ListCountry ListStr" << QStringList{"ListStr", "ListCountry"};
    // ListStreet begins with ListStr, so a plain substring search would wrongly build both.
    QTest::newRow("ListStreet alone") << "ListStreet" << QStringList{"ListStreet"};
    QTest::newRow("blanks around") << "  ListPrv   ListSex " << QStringList{"ListPrv", "ListSex"};
    // Names are matched with their case, unlike cursor aliases, and unmatched names are passed
    // over without an error.
    QTest::newRow("other case") << "listsex LISTPRV" << QStringList{};
}

void TestLookupCursors::codedListsByWholeNames()
{
    QFETCH(QString, names);
    QFETCH(QStringList, built);
    Window w;
    reload_v11(w.access(), names);
    // The whole alias list is compared, so a v11 left open or an extra cursor fails the row as
    // well.
    QCOMPARE(w.session.aliases(), built);
}

void TestLookupCursors::addSchRevivesOrAdds()
{
    Window w;
    reload_v07(w.access(), QStringLiteral("ListUnn"));
    reload_v04(w.access(), QStringLiteral("ListVal"));
    reload_v03(w.access(), QStringLiteral("ListBank"));
    // Some other cursor is selected first, so that the checks can tell whether add_sch gives the
    // selection back.
    w.session.select(QStringLiteral("ListVal"));

    // A soft-deleted identical account comes back under its old key.
    int org = 3;
    // Owner 3, currency 1 and bank 2 match row 4 once the blanks around the number are trimmed.
    // The result is that row's key; the owner is already known, so its number and name are left
    // empty.
    QCOMPARE(add_sch(w.access(), QStringLiteral(" 3014 "), org, QString(), QString(), 1, 2, QStringLiteral("ListSch")),
             4);
    QCOMPARE(w.value(QStringLiteral("v08"), 4, QStringLiteral("v08__99")).number(), 0.0);
    // ListSch did not exist before the call. Naming it makes add_sch build it, which is why the
    // three cursors it joins are loaded at the top.
    QVERIFY(w.column(QStringLiteral("ListSch"), QStringLiteral("uo_kod")).contains(QStringLiteral("3014")));
    QCOMPARE(w.session.selected()->alias(), QStringLiteral("ListVal"));
    QVERIFY(!w.session.isUsed(QStringLiteral("v08")));

    // The beginning of a stored number is another account.
    org = 1;
    // Owner 1, currency 2 and bank 1 are exactly those of account 3012, so the number alone
    // decides. Matching by its beginning would return key 2 instead of adding row 6.
    QCOMPARE(add_sch(w.access(), QStringLiteral("301"), org, QString(), QString(), 2, 1), 6);
    std::unique_ptr<Table> v08 = w.open(QStringLiteral("v08"));
    QCOMPARE(v08->recordCount(), 6);
    // Field indexes count from 0, with the key first: 2 is the account number v08__03 and 1 is the
    // owner v08__02.
    QCOMPARE(v08->value(6, 2).text().trimmed(), QStringLiteral("301"));
    QCOMPARE(v08->value(6, 1).number(), 1.0);
}

void TestLookupCursors::addSchTakesOrAddsTheOwner()
{
    Window w;
    reload_v07(w.access(), QStringLiteral("ListUnn"), 0);
    // Found by its taxpayer number: the live organisation 2 (row 1 is soft-deleted and so not taken).
    int org = 0;
    // org is passed by reference: 0 means that no owner is chosen yet, and the call puts the key
    // of the found or added organisation into it. The trailing blank in the number must not
    // prevent the match.
    add_sch(w.access(), QStringLiteral("3099"), org, QStringLiteral("190000001 "), QStringLiteral("Первая"), 1, 1, {},
            QStringLiteral("ListUnn"));
    QCOMPARE(org, 2);
    // Still the two live rows, so an owner that was found is not added to the cursor a second
    // time.
    QCOMPARE(w.rows(QStringLiteral("ListUnn")), 2);

    // A number that is only the beginning of a stored one is a new organisation.
    org = 0;
    // Eight digits against the stored nine of 190000001. The match must be on the whole number,
    // otherwise org would come back as 2.
    add_sch(w.access(), QStringLiteral("3100"), org, QStringLiteral("19000000"), QStringLiteral("Новая"), 1, 1, {},
            QStringLiteral("ListUnn"));
    QCOMPARE(org, 4);
    std::unique_ptr<Table> v07 = w.open(QStringLiteral("v07"));
    QCOMPARE(v07->recordCount(), 4);
    QCOMPARE(v07->value(4, 1).text().trimmed(), QStringLiteral("19000000"));
    QCOMPARE(v07->value(4, 2).text().trimmed(), QStringLiteral("Новая"));
    QCOMPARE(v07->value(4, 3).number(), 1.0);
    // The new organisation stands at the end. A reload would have sorted 19000000 before
    // 190000001, so the row is appended to the cursor as it is.
    QCOMPARE(w.column(QStringLiteral("ListUnn"), QStringLiteral("uo_id")), (QStringList{"2", "3", "4"}));
    QCOMPARE(w.column(QStringLiteral("ListUnn"), QStringLiteral("uo_kod")).last(), QStringLiteral("19000000"));
    QCOMPARE(w.column(QStringLiteral("ListUnn"), QStringLiteral("v07__02")).last(), QStringLiteral("19000000"));
    std::unique_ptr<Table> v08 = w.open(QStringLiteral("v08"));
    // The account just written must refer to the new owner's key, so the organisation has to be
    // added before its account.
    QCOMPARE(v08->value(v08->recordCount(), 1).number(), 4.0);
}

void TestLookupCursors::addIndexTakesALiveCodeOnly()
{
    Window w;
    // The leading blank is trimmed and the live row 1 is taken as it is; the record count checked
    // below shows that nothing was added for it.
    QCOMPARE(
        add_index(w.access(), QStringLiteral(" 230000"), 112, QStringLiteral("Гродненская"), QStringLiteral("Гродно")),
        1);
    // 220000 exists only soft-deleted.
    QCOMPARE(add_index(w.access(), QStringLiteral("220000"), 112, QStringLiteral("Минская"), QStringLiteral("Минск")),
             4);
    std::unique_ptr<Table> v01 = w.open(QStringLiteral("v01"));
    // Three rows at the start and one added. In contrast to add_sch, a soft-deleted code is not
    // revived but gets a fresh row beside the old one.
    QCOMPARE(v01->recordCount(), 4);
    QCOMPARE(v01->value(4, 1).text().trimmed(), QStringLiteral("220000"));
    QCOMPARE(v01->value(4, 2).number(), 112.0);
    QCOMPARE(v01->value(4, 3).text().trimmed(), QStringLiteral("Минская"));
    // Index 4 is v01__05, for which add_index is given no value, so it stays blank between the
    // region in v01__04 and the town in v01__06.
    QCOMPARE(v01->value(4, 4).text().trimmed(), QString());
    QCOMPARE(v01->value(4, 5).text().trimmed(), QStringLiteral("Минск"));
    QCOMPARE(v01->value(4, 6).number(), 0.0);
}

void TestLookupCursors::questionsBeforeAdding()
{
    // The answers are used up in the order they were queued, one for each question below. Yes
    // comes first and No after it, so a function that ignored the reply would fail one of the
    // checks.
    ScriptedPrompter prompter;
    prompter.answer(MsgResult::Yes);
    prompter.answer(MsgResult::No);
    prompter.answer(MsgResult::No);
    QVERIFY(askAddAccount(prompter, AccountQuestion::SenderTransfer));
    QVERIFY(!askAddAccount(prompter, AccountQuestion::Recipient));
    QVERIFY(!askAddPostalCode(prompter));
    QCOMPARE(prompter.messages(),
             (QStringList{"Занести счет отправителя(перевод) в справочник?", "Занести счет получателя в справочник?",
                          "Занести почтовый код в справочник?"}));
    for (const ScriptedPrompter::Shown &s : prompter.shown()) {
        QCOMPARE(s.caption, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(s.type, 4 + 32);
    }
}

QTEST_GUILESS_MAIN(TestLookupCursors)
#include "tst_lookup_cursors.moc"
