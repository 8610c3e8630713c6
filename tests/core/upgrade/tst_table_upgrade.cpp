// The login's table upgrade: a table set of the older layout brought to the current one with every
// value kept, a second run that changes nothing, the organisations' addresses, the currencies by
// date and the order-number range.

#include "core/upgrade/table_upgrade.h"

#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "core/lookups/lookup_table.h"
#include "core/upgrade/table_upgrade_hook.h"
#include "platform/os/paths.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table_test_support.h"
#include "tst_table_upgrade_fixture.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

Field text(const char *name, int width)
{
    return Field::character(QString::fromLatin1(name), width);
}
Field number(const char *name, int width)
{
    return Field::numeric(QString::fromLatin1(name), width);
}

// Organisations as older installations keep them: the address in the row itself, the country code
// in v07__05.
Schema olderOrganisations()
{
    // v07__05 exists in both layouts with different contents: here it is a country code such as
    // 112, after the upgrade the number of the organisation's row in v24. The columns v07__06 to
    // v07__16 are the ones that disappear from v07.
    return {Field::autoincInteger(QStringLiteral("v07__01")),
            text("v07__02", 9),
            text("v07__03", 100),
            number("v07__04", 1),
            number("v07__05", 3),
            number("v07__06", 3),
            text("v07__07", 30),
            text("v07__08", 30),
            number("v07__09", 3),
            number("v07__10", 3),
            text("v07__11", 30),
            text("v07__12", 10),
            text("v07__13", 5),
            text("v07__14", 5),
            text("v07__15", 20),
            Field::integer(QStringLiteral("v07__16")),
            number("v07__99", 1)};
}

// 74 characters: it fits the 100 of v07__03, but needs three of the 30-character name columns of
// v24, filled with 30, 30 and 14.
const QString kLongName =
    QStringLiteral("общество с ограниченной ответственностью \"ромашка и партнеры\" ") + QStringLiteral("торговый дом");

// Every table the upgrade looks at, in the current layout and small.
void currentTables(UpgradeBase &b)
{
    // The values are chosen so that no step finds work: v21__07 has its five characters, v04 holds
    // both 974 and 933, and v07__05 already refers to row 1 of v24.
    b.create(QStringLiteral("v01"));
    b.create(QStringLiteral("v03"), {{{"v03__02", "100"}, {"v03__03", "Банк"}, {"v03__05", "BANKBY2X"}}});
    b.create(QStringLiteral("v04"),
             {{{"v04__02", 974}, {"v04__03", "BYR"}, {"v04__05", 2}, {"v04__14", 100}},
              {{"v04__02", 933}, {"v04__03", "BYN"}, {"v04__05", 1}, {"v04__14", 0.01}}});
    b.create(QStringLiteral("v07"), {{{"v07__02", "190000001"}, {"v07__03", "Ромашка"}, {"v07__05", 1}}});
    b.create(QStringLiteral("v08"), {{{"v08__02", 1}, {"v08__03", "BY20AKBB36029110100040000000"}}});
    b.create(QStringLiteral("v13"));
    b.create(QStringLiteral("v14"));
    b.create(QStringLiteral("v20"), {{{"v20__04", 17}}});
    b.create(QStringLiteral("v20_"));
    b.create(QStringLiteral("v21"), {{{"v21__07", "12340"}}});
    b.create(QStringLiteral("v21_"));
    b.create(QStringLiteral("v23"), {{{"v23__03", "15"}}});
    // This row also stays in the older set, so moved addresses start at row 2 of v24.
    b.create(QStringLiteral("v24"), {{{"v24__02", "РОМАШКА"}}});
    b.create(QStringLiteral("v26"));
    b.create(QStringLiteral("v31"));
}

// The set of an installation of the older layout: addresses in v07, four-character transfer states,
// no list or payment-order columns of the later program, narrow account numbers.
void olderTables(UpgradeBase &b)
{
    // Starts from the current set and then replaces the tables whose layout differs. The others,
    // v24 with its one row among them, stay as they are.
    currentTables(b);
    // Three kinds of organisation: one with a full address and a long name, one with neither
    // country nor address, and one with v07__99 set, which has to reach its address row too.
    b.createWith(
        QStringLiteral("v07"), olderOrganisations(),
        {{{"v07__02", "190000001"},
          {"v07__03", kLongName},
          {"v07__04", 1},
          {"v07__05", 112},
          {"v07__07", "Минск"},
          {"v07__08", "Минская обл."},
          {"v07__10", 3},
          {"v07__11", "ленина"},
          {"v07__12", "5а"},
          {"v07__15", "2223344"},
          {"v07__16", 7},
          {"v07__99", 0}},
         {{"v07__02", "290000002"}, {"v07__03", "Без адреса"}, {"v07__04", 2}},
         {{"v07__02", "390000003"}, {"v07__03", "Закрытая"}, {"v07__05", 112}, {"v07__07", "Брест"}, {"v07__99", 1}}});
    // Shared by v21 and v21_, whose state column grows from four characters to five.
    const Field flag4 = Field::character(QStringLiteral("v21__07"), 4);
    b.createWith(
        QStringLiteral("v21"),
        olderLayout(QStringLiteral("v21"), {"v21__14", "v21__15", "v21__16", "v21__17", "v21__18"}, {flag4}),
        {{{"v21__02", 5}, {"v21__07", "1234"}, {"v21__11", "перевод"}}, {{"v21__02", 6}, {"v21__07", "0010"}}});
    {
        std::unique_ptr<Table> v21 = b.open(QStringLiteral("v21"), OpenMode::Exclusive);
        // The tag lies on the very column that is widened and refilled, so the upgrade has to
        // bring the index along with the values.
        v21->addTag(QStringLiteral("v21__07"), QStringLiteral("v21__07"),
                    expressionKeyBinder(QStringLiteral("v21__07"), v21->schema(), "windows-1251"));
    }
    b.createWith(QStringLiteral("v21_"), olderLayout(QStringLiteral("v21_"), {}, {flag4}), {{{"v21__07", "4321"}}});
    // v20, v20_ and v23 lack only some columns; the values given here must survive when those are
    // added.
    b.createWith(QStringLiteral("v20"), olderLayout(QStringLiteral("v20"), {"v20__17", "v20__18"}),
                 {{{"v20__04", 17}, {"v20__99", 1}}});
    b.createWith(QStringLiteral("v20_"), olderLayout(QStringLiteral("v20_"), {"v20__17", "v20__18"}),
                 {{{"v20__04", 18}}});
    b.createWith(QStringLiteral("v23"), olderLayout(QStringLiteral("v23"), {"v23__08", "v23__09"}),
                 {{{"v23__01", 3}, {"v23__03", "15"}, {"v23__06", 12.5}}});
    // Here a column is too narrow: v08__03 has 20 characters, and the old account must come
    // through the widening unchanged.
    b.createWith(QStringLiteral("v08"),
                 olderLayout(QStringLiteral("v08"), {}, {Field::character(QStringLiteral("v08__03"), 20)}),
                 {{{"v08__02", 1}, {"v08__03", "3012000000001"}}});
}

QString textOf(const UpgradeBase &b, const QString &table, qint64 recno, const QString &field)
{
    return b.value(table, recno, field).text();
}

} // namespace

// The cases build a base in the older or current layout, run the upgrade and judge it by the files
// left behind. Most go through dbf_upg; the currency case calls upg_v02 alone, and the last one
// comes in through the application's login. Several run the upgrade twice, because it runs at each
// login and must be repeatable.
class TestTableUpgrade : public QObject {
    Q_OBJECT

private slots:
    void olderLayoutBecomesCurrentWithValuesKept();
    void upToDateRunChangesNoFile();
    void addressMoveWaitsForExclusiveUse();
    void ownOpenCopyIsLetGoAndReopened();
    void interruptedAddressMoveGoesOn();
    void currencyByDate_data();
    void currencyByDate();
    void orderNumberDefaults_data();
    void orderNumberDefaults();
    void everyLoginAttemptUpgradesAndTestsIndexes();
};

void TestTableUpgrade::olderLayoutBecomesCurrentWithValuesKept()
{
    UpgradeBase b;
    olderTables(b);
    QVERIFY(dbf_upg(b.context()));
    QVERIFY2(b.warnings.isEmpty(), qPrintable(b.warnings.join(u'\n')));
    QStringList notices;
    for (const ScriptedPrompter::Shown &shown : b.prompter.shown()) {
        // Other kinds of prompt are left out here. Notices are expected for the three tables with
        // a widened column; added columns and the address move show none.
        if (shown.kind == u"notice")
            notices << shown.text;
    }
    QCOMPARE(notices, (QStringList{"Обновление v21...", "Обновление v21_...", "Обновление v08..."}));
    // The last notice must be taken down again when the upgrade ends.
    QVERIFY(b.prompter.currentNotice().isEmpty());

    // Compares whole layouts with the catalogue, so a leftover old or working column would be
    // found as well as a missing one.
    for (const char *name : {"v07", "v08", "v20", "v20_", "v21", "v21_", "v23"})
        QCOMPARE(describe(b.layout(QString::fromLatin1(name))),
                 describe(SchemaCatalog::schema(QString::fromLatin1(name))));

    // Transfers: the fifth character of the state, the other values as they were.
    QCOMPARE(textOf(b, "v21", 1, "v21__07"), QStringLiteral("12340"));
    // A zero is appended as the fifth character: "1234" becomes "12340" and "0010" becomes
    // "00100".
    QCOMPARE(textOf(b, "v21", 2, "v21__07"), QStringLiteral("00100"));
    {
        // The index holds the new values.
        std::unique_ptr<Table> v21 = b.open(QStringLiteral("v21"));
        QVERIFY(v21->checkIndex().isEmpty());
        bool found = false;
        // The key is sought at its new length of five characters; an index still holding the old
        // "0010" would not lead to record 2 as an exact match.
        QCOMPARE(v21->tag(QStringLiteral("v21__07"))->seek(encodeKey(Value(QStringLiteral("00100"))), &found).recno, 2);
        QVERIFY(found);
    }
    QCOMPARE(textOf(b, "v21", 1, "v21__11").trimmed(), QStringLiteral("перевод"));
    QCOMPARE(b.value("v21", 2, "v21__02").number(), 6.0);
    QCOMPARE(textOf(b, "v21_", 1, "v21__07"), QStringLiteral("43210"));
    QCOMPARE(b.value("v20", 1, "v20__04").number(), 17.0);
    QCOMPARE(b.value("v20", 1, "v20__99").number(), 1.0);
    QCOMPARE(b.value("v20_", 1, "v20__04").number(), 18.0);
    QCOMPARE(b.value("v23", 1, "v23__06").number(), 12.5);
    QCOMPARE(textOf(b, "v08", 1, "v08__03").trimmed(), QStringLiteral("3012000000001"));

    // Organisations: the address moved into new rows of v24 (row 1 was there before).
    std::unique_ptr<Table> v24 = b.open(QStringLiteral("v24"));
    // One row from before and two moved addresses. The second organisation has no address and gets
    // no row.
    QCOMPARE(v24->recordCount(), 3);
    // The column now holds row numbers of v24: 2 for the first organisation, 0 for the one without
    // an address, 3 for the third.
    QCOMPARE(b.value("v07", 1, "v07__05").number(), 2.0);
    QCOMPARE(b.value("v07", 2, "v07__05").number(), 0.0);
    QCOMPARE(b.value("v07", 3, "v07__05").number(), 3.0);
    // Only the copy in v24 is put in capitals and split; the name in v07 keeps its case and full
    // length.
    QCOMPARE(textOf(b, "v07", 1, "v07__03").trimmed(), kLongName);
    // Reads row 2 of v24, the address of the first organisation.
    const auto address = [&](const char *field) {
        return v24->value(2, v24->schema().indexOf(QString::fromLatin1(field)));
    };
    // The first 30 characters, in capitals. The next two checks take the characters from 30 to 59
    // and the 14 that remain from 60 on.
    QCOMPARE(address("v24__02").text(), kLongName.left(30).toUpper());
    QCOMPARE(address("v24__03").text(), kLongName.mid(30, 30).toUpper());
    QCOMPARE(address("v24__04").text().trimmed(), kLongName.mid(60, 30).toUpper().trimmed());
    // The country code that stood in v07__05 before that column was given the row number.
    QCOMPARE(address("v24__05").number(), 112.0);
    QCOMPARE(address("v24__07").text().trimmed(), QStringLiteral("МИНСК"));
    QCOMPARE(address("v24__08").text().trimmed(), QStringLiteral("МИНСКАЯ ОБЛ."));
    QCOMPARE(address("v24__10").number(), 3.0);
    QCOMPARE(address("v24__11").text().trimmed(), QStringLiteral("ЛЕНИНА"));
    QCOMPARE(address("v24__12").text().trimmed(), QStringLiteral("5А"));
    QCOMPARE(address("v24__15").text().trimmed(), QStringLiteral("2223344"));
    // The column numbers do not match to the end: the 7 of v07__16 arrives in v24__17, and v24__16
    // stays 0.
    QCOMPARE(address("v24__16").number(), 0.0);
    QCOMPARE(address("v24__17").number(), 7.0);
    // The 1 in v07__99 of the third organisation goes along to its address in row 3.
    QCOMPARE(v24->value(3, v24->schema().indexOf(QStringLiteral("v24__99"))).number(), 1.0);
    // Closes the test's own handle before the files are read from outside and upgraded a second
    // time.
    v24.reset();

    // What another reader makes of the converted files.
    const QByteArray read = python(QStringLiteral("import dbfread,sys\n"
                                                  "t=dbfread.DBF(sys.argv[1],encoding='cp1251',lowernames=True)\n"
                                                  "print(','.join(t.field_names))\n"
                                                  "print([(r['v07__02'],r['v07__05']) for r in t])\n"
                                                  "u=dbfread.DBF(sys.argv[2],encoding='cp1251',lowernames=True)\n"
                                                  "print([r['v21__07'] for r in u])\n"),
                                   {b.file(QStringLiteral("v07.dbf")), b.file(QStringLiteral("v21.dbf"))});
    QCOMPARE(read,
             QByteArray("v07__01,v07__02,v07__03,v07__04,v07__05,v07__99\n"
                        "[('190000001', 2), ('290000002', 0), ('390000003', 3)]\n"
                        "['12340', '00100']\n"));

    // Once current, the next login finds nothing to do.
    const auto before = b.snapshot();
    // Forgets the notices of the first run, so that the last check sees only what the second one
    // shows.
    b.prompter.clear();
    QVERIFY(dbf_upg(b.context()));
    QCOMPARE(b.snapshot(), before);
    QVERIFY(b.prompter.shown().isEmpty());
}

// Unlike the second run in the case above, this one starts from tables that were never converted,
// so the current layout alone must be enough to keep the upgrade from writing.
void TestTableUpgrade::upToDateRunChangesNoFile()
{
    UpgradeBase b;
    currentTables(b);
    const auto before = b.snapshot();
    QVERIFY(dbf_upg(b.context()));
    QCOMPARE(b.snapshot(), before);
    QVERIFY(b.prompter.shown().isEmpty());
    QVERIFY(b.warnings.isEmpty());
}

void TestTableUpgrade::addressMoveWaitsForExclusiveUse()
{
    // The current layout: another workstation's open v07 is no obstacle to a login.
    {
        UpgradeBase b;
        currentTables(b);
        // The upgrade must see from the layout that there is nothing to move, without asking for
        // v07 exclusively.
        std::unique_ptr<Table> other = b.open(QStringLiteral("v07"));
        QVERIFY(dbf_upg(b.context()));
        QVERIFY(b.warnings.isEmpty());
    }
    // The older layout: the move needs v07 alone; the login fails after the other steps have run.
    UpgradeBase b;
    olderTables(b);
    // A second open handle is enough to deny the exclusive use that the move needs.
    std::unique_ptr<Table> other = b.open(QStringLiteral("v07"));
    QVERIFY(!dbf_upg(b.context()));
    QCOMPARE(b.warnings, QStringList{QStringLiteral("Невозможно открыть BASE\\v07.dbf для модификации!")});
    // v23 has its new columns although the run as a whole failed: one blocked table does not hold
    // up the other steps.
    QCOMPARE(describe(b.layout(QStringLiteral("v23"))), describe(SchemaCatalog::schema(QStringLiteral("v23"))));
    // v07 still has its old address columns, so no address is lost and a later run can do the
    // move.
    QVERIFY(b.layout(QStringLiteral("v07")).contains(QStringLiteral("v07__07")));
    other.reset();
    b.warnings.clear();
    // With v07 free, the same call finishes the work, over tables that the failed run has already
    // brought up to date.
    QVERIFY(dbf_upg(b.context()));
    QVERIFY(!b.layout(QStringLiteral("v07")).contains(QStringLiteral("v07__07")));
}

void TestTableUpgrade::ownOpenCopyIsLetGoAndReopened()
{
    UpgradeBase b;
    olderTables(b);
    DataSession session(SessionSettings::mainSession(), tableOpener(Paths(b.dir.path())));
    // The program's own shared copy would block the exclusive opening just as another
    // workstation's does.
    session.use(QStringLiteral("BASE\\v07.dbf"), QStringLiteral("v07"), UseMode::Shared);
    UpgradeContext c = b.context();
    // Through the session the upgrade can close this copy and open it again; without it the
    // outcome would be that of a table held elsewhere.
    c.session = &session;
    QVERIFY(dbf_upg(c));
    QVERIFY(b.warnings.isEmpty());
    // Looked up after the upgrade, since the work area may have been made anew when the table was
    // reopened.
    WorkArea *v07 = session.find(QStringLiteral("v07"));
    QVERIFY(v07);
    // The reopened area must show the new layout and not the columns read at the first opening.
    QVERIFY(!v07->schema().contains(QStringLiteral("v07__07")));
    // The table comes back shared, as it was before. An exclusive copy left in the session would
    // shut out the other workstations.
    QVERIFY(!static_cast<Table &>(v07->source()).isExclusive());
}

void TestTableUpgrade::interruptedAddressMoveGoesOn()
{
    UpgradeBase b;
    olderTables(b);
    {
        // A move cut short: the first organisation's address was written (row 2 of v24) and noted
        // in the working column, the others wait.
        std::unique_ptr<Table> v07 = b.open(QStringLiteral("v07"), OpenMode::Exclusive);
        // The upgrade's working column records for each organisation which row of v24 took its
        // address, so that a later run knows what is done.
        v07->addField(Field::integer(QStringLiteral("upg_v24")));
        v07->setValue(1, v07->schema().indexOf(QStringLiteral("upg_v24")), Value(2));
        std::unique_ptr<Table> v24 = b.open(QStringLiteral("v24"));
        // Becomes row 2 of v24, the number noted above for the first organisation.
        UpgradeBase::add(*v24, {{"v24__02", "ОБЩЕСТВО"}});
    }
    QVERIFY(dbf_upg(b.context()));
    // The working column must be gone at the end, as the catalogue does not have it.
    QCOMPARE(describe(b.layout(QStringLiteral("v07"))), describe(SchemaCatalog::schema(QStringLiteral("v07"))));
    // Row 1 from before, row 2 from the interrupted move and row 3 for the third organisation.
    // Were the first address written again, there would be four.
    QCOMPARE(b.open(QStringLiteral("v24"))->recordCount(), 3);
    // Taken over from the working column, not from a newly written row.
    QCOMPARE(b.value("v07", 1, "v07__05").number(), 2.0);
    QCOMPARE(b.value("v07", 2, "v07__05").number(), 0.0);
    QCOMPARE(b.value("v07", 3, "v07__05").number(), 3.0);
}

void TestTableUpgrade::currencyByDate_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("has933");
    QTest::addColumn<double>("nominal974");
    QTest::addColumn<double>("type974");
    QTest::addColumn<int>("rows");
    // 0 here means that upg_v02 leaves its base argument alone; otherwise it is the value the
    // argument must receive.
    QTest::addColumn<int>("mbaseval");

    // 974 starts with the nominal 1 and type 1; without a row of 933 unless said.
    QTest::newRow("June 2015: nothing") << QDate(2015, 6, 30) << false << 1.0 << 1.0 << 1 << 0;
    // The rows stand on both sides of each change: the nominal is set from 1 July to 31 December
    // 2015, nothing happens from January to June 2016, and BYN comes in from 1 July 2016.
    QTest::newRow("July 2015: nominal 100") << QDate(2015, 7, 1) << false << 100.0 << 1.0 << 1 << 0;
    QTest::newRow("December 2015: nominal 100") << QDate(2015, 12, 31) << false << 100.0 << 1.0 << 1 << 0;
    QTest::newRow("January 2016: nothing") << QDate(2016, 1, 1) << false << 1.0 << 1.0 << 1 << 0;
    QTest::newRow("June 2016: nothing") << QDate(2016, 6, 30) << false << 1.0 << 1.0 << 1 << 0;
    // 974 drops to type 2, and the added row of 933 becomes the base with the number 2.
    QTest::newRow("July 2016: BYN added") << QDate(2016, 7, 1) << false << 1.0 << 2.0 << 2 << 2;
    // With 933 already there, no row is added and the type of 974 stays 1, but the base is still
    // reported.
    QTest::newRow("later, BYN there") << QDate(2024, 3, 15) << true << 1.0 << 1.0 << 2 << 2;
}

void TestTableUpgrade::currencyByDate()
{
    QFETCH(QDate, today);
    QFETCH(bool, has933);
    QFETCH(double, nominal974);
    QFETCH(double, type974);
    QFETCH(int, rows);
    QFETCH(int, mbaseval);

    UpgradeBase b;
    b.clock.set(today.startOfDay());
    // The row of 974 is filled in fully because the new row of 933 takes its names and several
    // other values from it.
    QList<Row> currencies{{{"v04__02", 974},
                           {"v04__03", "BYR"},
                           {"v04__04", "белорусский рубль"},
                           {"v04__05", 1},
                           {"v04__06", 3},
                           {"v04__07", "рубль"},
                           {"v04__13", "мм"},
                           {"v04__14", 1},
                           {"v04__16", 974}}};
    if (has933)
        currencies << Row{{"v04__02", 933}, {"v04__03", "BYN"}, {"v04__05", 1}};
    b.create(QStringLiteral("v04"), currencies);

    // The second round repeats the step on its own result: the nominal must stay 100 and no
    // further row of 933 may appear.
    for (int run = 0; run < 2; ++run) {
        // Set to -1 before each run, so that an untouched argument can be told from one that was
        // given a value.
        int base = -1;
        upg_v02(b.context(), base);
        QCOMPARE(base, mbaseval == 0 ? -1 : mbaseval);
        std::unique_ptr<Table> v04 = b.open(QStringLiteral("v04"));
        const auto at = [&](qint64 r, const char *f) {
            return v04->value(r, v04->schema().indexOf(QString::fromLatin1(f)));
        };
        QCOMPARE(v04->recordCount(), rows);
        QCOMPARE(at(1, "v04__14").number(), nominal974);
        QCOMPARE(at(1, "v04__05").number(), type974);
        // Holds only for the case in which the step itself adds 933; a row that was there before
        // is not expected to be filled in.
        if (rows == 2 && !has933) {
            QCOMPARE(at(2, "v04__01").number(), 2.0);
            QCOMPARE(at(2, "v04__02").number(), 933.0);
            QCOMPARE(at(2, "v04__03").text(), QStringLiteral("BYN"));
            // The name, v04__06, v04__07 and v04__13 are those of the 974 row, while the code, the
            // letters and the nominal are new.
            QCOMPARE(at(2, "v04__04").text().trimmed(), QStringLiteral("белорусский рубль"));
            QCOMPARE(at(2, "v04__05").number(), 1.0);
            QCOMPARE(at(2, "v04__06").number(), 3.0);
            QCOMPARE(at(2, "v04__07").text().trimmed(), QStringLiteral("рубль"));
            QCOMPARE(at(2, "v04__13").text(), QStringLiteral("мм"));
            QCOMPARE(at(2, "v04__14").number(), 0.01);
            QCOMPARE(at(2, "v04__15").number(), 0.01);
            QCOMPARE(at(2, "v04__16").number(), 974.0);
        }
    }
}

void TestTableUpgrade::orderNumberDefaults_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");

    QTest::newRow("missing") << QString() << "1"
                             << "9999";
    // The maximum decides for both ends: with 0 there, the valid minimum of 5 is also replaced,
    // giving 1 and 9999.
    QTest::newRow("zero") << "OrderNumberMin=5\nOrderNumberMax=0\n"
                          << "1"
                          << "9999";
    QTest::newRow("negative") << "OrderNumberMax=-3\n"
                              << "1"
                              << "9999";
    // A positive maximum leaves the whole range as the user set it.
    QTest::newRow("set") << "OrderNumberMin=5\nOrderNumberMax=500\n"
                         << "5"
                         << "500";
}

void TestTableUpgrade::orderNumberDefaults()
{
    QFETCH(QString, station);
    QFETCH(QString, min);
    QFETCH(QString, max);

    UpgradeBase b;
    b.writeConfig(QStringLiteral("[Station]\n") + station);
    // This case makes no tables of its own; the upgrade must still succeed and reach the order
    // numbers.
    QVERIFY(dbf_upg(b.context()));
    // Read back from the settings file, since the defaults have to be written there and not merely
    // used during the run.
    QCOMPARE(readIniValue(b.dir.path(), QStringLiteral("OrderNumberMin"), QStringLiteral("Station"), SQLINIFILE), min);
    QCOMPARE(readIniValue(b.dir.path(), QStringLiteral("OrderNumberMax"), QStringLiteral("Station"), SQLINIFILE), max);
}

void TestTableUpgrade::everyLoginAttemptUpgradesAndTestsIndexes()
{
    UpgradeBase b;
    b.writeConfig(QStringLiteral("[Connection]\nServerName=local\nDataBase=remit\n[Options]\nClientMode=-1\n"
                                 "[Station]\nOrderNumberMin=1\nOrderNumberMax=9999\n"));
    olderTables(b);
    // Gives the index test one definition to work with. v03 was created without this tag, so the
    // login has to build it.
    b.create(QStringLiteral("v16"), {{{"v16__02", "v03"}, {"v16__03", "v03__02"}, {"v16__04", "v03__02"}}});
    DataSession session(SessionSettings::mainSession(), tableOpener(Paths(b.dir.path())));
    CsfwServices services;
    services.prompter = &b.prompter;
    services.clock = &b.clock;
    CSFW oapp(b.dir.path(), services);
    // Ties the upgrade and the index test to the login of this application object; from here on
    // the case calls neither of them directly.
    installLoginUpgrade(oapp, session);

    std::unique_ptr<Table> other = b.open(QStringLiteral("v07"));
    // A failed upgrade must make the login itself fail.
    QVERIFY(!oapp.Sql_Connect());
    // The base directory as the configuration names it (here the default).
    QCOMPARE(b.prompter.messages(), QStringList{QStringLiteral("Невозможно открыть Base\\v07.dbf для модификации!")});
    other.reset();
    b.prompter.clear();
    // The same object tries again. Had the upgrade run only at the first attempt, v07 would still
    // have its old layout below.
    QVERIFY(oapp.Sql_Connect());
    QVERIFY(b.prompter.messages().isEmpty());
    QCOMPARE(describe(b.layout(QStringLiteral("v07"))), describe(SchemaCatalog::schema(QStringLiteral("v07"))));
    // Nothing in this case adds the tag, so its presence shows that the login also ran the index
    // test and the rebuild after it.
    QCOMPARE(b.open(QStringLiteral("v03"))->tagNames(), QStringList{QStringLiteral("v03__02")});
}

QTEST_GUILESS_MAIN(TestTableUpgrade)
#include "tst_table_upgrade.moc"
