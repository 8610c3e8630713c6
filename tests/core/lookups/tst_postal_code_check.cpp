/*
 * Runs check_np over a small set of postal codes and street rows and compares the v01 id it
 * returns: the id passed in when the code is kept, another id when the directory leads to a better
 * code, or 0 when the code is rejected. The tables are rebuilt before each data row, and the
 * street directory is open only in the rows that ask for it. A last test checks that the caller's
 * work areas are left as they were.
 */
#include "core/helper_tables.h"
#include "core/lookups/postal_code_check.h"

#include "platform/xbase/session/work_area.h"

#include <QTest>

using namespace remit;
using remit::test::HelperTables;

// The postal-code check of imported addresses against v01 and the street directory v32.
class TestPostalCodeCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<HelperTables> t;

    // The last argument goes into v01__99, where 1 marks a deleted code, as for id 7; the default
    // 0 is for codes in use.
    void code(int id, const QString &zip, int country, const QString &region, const QString &district,
              const QString &locality, int live = 0)
    {
        t->add("v01",
               {{"v01__01", Value(id)},
                {"v01__02", Value(zip)},
                {"v01__03", Value(country)},
                {"v01__04", Value(region)},
                {"v01__05", Value(district)},
                {"v01__06", Value(locality)},
                {"v01__99", Value(live)}});
    }
    // Region, district and street name are taken as Value, not QString, so that a row can hold a
    // null, which is different from an empty string.
    void street(const QString &zip, const Value &region, const Value &district, const QString &type,
                const QString &locality, const Value &streetName)
    {
        t->add("v32",
               {{"v32__01", Value(zip)},
                {"v32__02", region},
                {"v32__03", district},
                {"v32__04", Value(type)},
                {"v32__05", Value(locality)},
                {"v32__07", streetName}});
    }
    // Opens v32 in the caller's session under its own alias. Tests that skip this call exercise
    // the check without a street directory.
    void openDirectory() { t->session.use(t->table("v32"), "v32", false); }

private slots:
    // Qt Test calls init before every test function and every data row, so each case starts with
    // fresh tables and a fresh session, with v32 closed.
    void init()
    {
        t = std::make_unique<HelperTables>();
        code(1, "220000", 112, "", "", "МИНСК");
        code(2, "220030", 112, "", "", "МИНСК");
        code(3, "222310", 112, "МИНСКАЯ", "МОЛОДЕЧНЕНСКИЙ", "МОЛОДЕЧНО");
        code(4, "231300", 112, "ГРОДНЕНСКАЯ", "ЛИДСКИЙ", "ЛИДА");
        // Ids 5 and 6 share a locality name in different regions and districts, so only the region
        // text can tell them apart.
        code(5, "222311", 112, "МИНСКАЯ", "МОЛОДЕЧНЕНСКИЙ", "ЛЕБЕДЕВО");
        code(6, "225001", 112, "БРЕСТСКАЯ", "БРЕСТСКИЙ", "ЛЕБЕДЕВО");
        code(7, "220099", 112, "", "", "МИНСК", 1); // deleted
        code(8, "LT-01001", 440, "", "", "VILNIUS");
        code(9, "220044", 112, "", "", "МИНСК");
        const Value none = Value::null(Value::Type::Char);
        street("220030", Value("МИНСКАЯ"), Value(""), "ГОРОД", "МИНСК", Value("НЕЗАВИСИМОСТИ"));
        street("222311", Value("МИНСКАЯ"), Value("МОЛОДЕЧНЕНСКИЙ"), "ДЕРЕВНЯ", "ЛЕБЕДЕВО", none);
        // No v01 row has the code 225002, so a directory match here cannot be turned into another
        // id.
        street("225002", Value("БРЕСТСКАЯ"), Value("БРЕСТСКИЙ"), "ДЕРЕВНЯ", "ЛЕБЕДЕВО", none);
        // Both this row and the one for 220044 fit Минск and ЛЕНИНА. The null region keeps this
        // one from matching, and its code 221000 is not in v01 either.
        street("221000", none, none, "ГОРОД", "МИНСК", Value("ЛЕНИНА"));
        street("220044", Value("МИНСКАЯ"), Value(""), "ГОРОД", "МИНСК", Value("ЛЕНИНА"));
    }

    void check_data()
    {
        QTest::addColumn<bool>("directoryOpen");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("locality");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("streetName");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("expected");
        // The city-wide code 220000 finds the street's own code, typed with Latin look-alikes.
        QTest::newRow("street of a city-wide code") << true << 112 << "Mинск"
                                                    << "г. Минск, Минская обл."
                                                    << "НEЗАВИСИМОСТИ" << 1 << 2;
        // Only the text after the last comma, "МИНСКАЯ", is compared. It fits the 220044 street
        // row, whose code is id 9, so the answer moves from 1 to 9.
        QTest::newRow("region cut after its last comma") << true << 112 << "МИНСК"
                                                         << "что-то, МИНСКАЯ"
                                                         << "ЛЕНИНА" << 1 << 9;
        // No directory row: the locality check still keeps a code whose own locality matches.
        QTest::newRow("null region never matches") << true << 112 << "МИНСК"
                                                   << "НЕТ"
                                                   << "ЛЕНИНА" << 1 << 1;
        // Pass 3: the district, for a locality that is not a town; its code has no row of its own.
        QTest::newRow("village by district") << true << 112 << "ЛЕБЕДЕВО"
                                             << "БРЕСТСКИЙ РАЙОН"
                                             << "" << 6 << 6;
        // The district picks the 222311 row among the two villages of that name. That code exists
        // in v01, so id 3 is replaced by id 5.
        QTest::newRow("village by district finds its row") << true << 112 << "ЛЕБЕДЕВО"
                                                           << "МОЛОДЕЧНЕНСКИЙ Р-Н"
                                                           << "" << 3 << 5;
        // The directory has no row for this town, and the code is kept because id 4 itself has the
        // locality ЛИДА.
        QTest::newRow("no pass, own locality") << true << 112 << "ЛИДА"
                                               << "ГРОДНЕНСКАЯ"
                                               << "МИЦКЕВИЧА" << 4 << 4;
        // The directory gives no match for the street, the code's own locality is ЛИДА, and МИНСК
        // is known under other codes, so the result is 0.
        QTest::newRow("no pass, locality elsewhere") << true << 112 << "МИНСК"
                                                     << ""
                                                     << "МИЦКЕВИЧА" << 4 << 0;
        QTest::newRow("poste restante keeps the code without the directory") << false << 112 << "ГОМЕЛЬ"
                                                                             << ""
                                                                             << "до востребования" << 4 << 4;
        // Apart from the street text this is the same input as "no pass, own locality", which
        // keeps id 4. With poste restante and an open directory that locality check does not
        // rescue the code.
        QTest::newRow("poste restante after no pass") << true << 112 << "ЛИДА"
                                                      << "ГРОДНЕНСКАЯ"
                                                      << "ДО ВОСТРЕБОВАНИЯ" << 4 << 0;
        QTest::newRow("foreign country skips the directory") << true << 440 << "VILNIUS"
                                                             << ""
                                                             << "GEDIMINO" << 8 << 8;
        // МИНСК is stored under ids 1, 2 and 9 but not under id 3, so the code contradicts the
        // address and is rejected.
        QTest::newRow("locality known only under another code") << false << 112 << "МИНСК"
                                                                << ""
                                                                << "" << 3 << 0;
        // No v01 row mentions ГОМЕЛЬ. With nothing to contradict the code, it is kept even though
        // its own locality differs.
        QTest::newRow("locality known nowhere") << false << 112 << "ГОМЕЛЬ"
                                                << ""
                                                << "" << 3 << 3;
        QTest::newRow("own locality") << false << 112 << "МОЛОДЕЧНО"
                                      << ""
                                      << "" << 3 << 3;
        // The locality exists under ids 5 and 6, but neither lies in the region given, so they do
        // not count against id 3.
        QTest::newRow("other rows count only in the region") << false << 112 << "ЛЕБЕДЕВО"
                                                             << "ВИТЕБСКАЯ"
                                                             << "" << 3 << 3;
        // Here id 6 does lie in the district given, so the locality belongs to another code and id
        // 3 is rejected.
        QTest::newRow("other row in the region") << false << 112 << "ЛЕБЕДЕВО"
                                                 << "БРЕСТСКИЙ"
                                                 << "" << 3 << 0;
        // The locality equals that of id 7, but the row is deleted and cannot confirm itself,
        // while live rows hold the same locality.
        QTest::newRow("deleted code is not the own row") << false << 112 << "МИНСК"
                                                         << ""
                                                         << "" << 7 << 0;
    }
    void check()
    {
        QFETCH(bool, directoryOpen);
        QFETCH(int, country);
        QFETCH(QString, locality);
        QFETCH(QString, region);
        QFETCH(QString, streetName);
        QFETCH(int, id);
        QFETCH(int, expected);
        if (directoryOpen)
            openDirectory();
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(check_np(t->access(), country, locality, region, streetName, id), qint64(expected));
    }

    void leavesTheCallersAreasAlone()
    {
        openDirectory();
        WorkArea &v32 = t->session.area("v32");
        // Puts v32 on its last record and selects a different area, so that a moved record pointer
        // or a changed selection would show afterwards.
        v32.goBottom();
        t->session.select(5);
        check_np(t->access(), 112, "МИНСК", "МИНСКАЯ", "ЛЕНИНА", 1);
        QCOMPARE(v32.recno(), t->table("v32")->recordCount());
        QCOMPARE(t->session.selectedNumber(), 5);
        // With v32 as the only alias left, no table opened during the check stays open in the
        // caller's session.
        QCOMPARE(t->session.aliases(), QStringList{"v32"});
    }
};

QTEST_GUILESS_MAIN(TestPostalCodeCheck)
#include "tst_postal_code_check.moc"
