// remitctl's transfers commands on a seeded installation: what the fee calculation, the lists,
// the recount and the import check print, and how they end.

#include "core/schema/schema_catalog.h"
#include "installation.h"
#include "platform/xbase/table/table.h"

#include <QTest>

using namespace remit;

// Runs the command line program against one seeded installation and compares its exit codes, JSON
// output lines and error text. The installation is made once and shared by every test, so what one
// test stores the later ones see, and Qt Test runs the slots in the order they are declared. Two
// places depend on that order: the recount expects the delivery charge still as it was seeded, and
// the check for missing staging tables has to come before the test that creates them.
class TestTransfersCommands : public QObject {
    Q_OBJECT

    test::Installation inst;
    QString base;
    QDate today;
    // Keys of the seeded lists and transfers, zero until initTestCase fills them. Qt Test calls
    // initTestCase before the _data functions, so those can build their arguments from these keys.
    double list = 0, toPerson = 0, withDelivery = 0, other = 0;

    // withUser decides whether the run is given a user. The fee and import-check tests pass false;
    // lists and recount end with code 1 without one.
    test::Run remitctl(const QStringList &args, bool withUser = true) { return inst.remitctl(args, withUser); }

private slots:
    // A failed check here makes Qt Test skip all the other tests, so none of them runs on a
    // half-made installation.
    void initTestCase()
    {
        QString error;
        QVERIFY2(inst.make(&error), qPrintable(error));
        base = inst.base;
        today = inst.today;
        const double person = inst.addPerson();
        // The first list holds 100 + 250 = 350 and has number 4; the second holds 1500 and has
        // number 9. The different numbers are what make the output order testable.
        list = inst.addList(4);
        toPerson = inst.addTransfer(list, 1, "00000", 100, 2, 0, 0.4, person);
        // Home delivery, stored before its charge was raised.
        withDelivery = inst.addTransfer(list, 2, "01000", 250, 3.75, 1, 0.5, person);
        other = inst.addList(9);
        inst.addTransfer(other, 1, "00000", 1500, 15, 0, 3, person);
    }

    // The charges of stored and new transfers, by the seeded tariff.
    void feesOfTheSeededTariff_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines");
        // The VAT row, with one amount put in both places because arg() replaces every %1. It fits
        // only where rounding changes nothing; the two cases with mNomin2=0.1 spell the row out,
        // since there v25__04 and v25__05 differ.
        const QString vat = QStringLiteral("{\"v25__02\":99999,\"v25__03\":0,\"v25__04\":\"%1\",\"v25__05\":\"%1\","
                                           "\"v25__06\":\"20.000000\"}");
        QTest::newRow("a stored transfer")
            << QStringList{"fee", "--transfer", QString::number(toPerson)}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"2.0000\",\"v25__05\":\"2.0000\",\"v25__06\":\"2."
                           "000000\"}",
                           vat.arg("0.4000"),
                           "{\"pr05\":\"100.0000\",\"pr06\":\"2.0000\",\"pr07\":\"0.0000\",\"pr08\":\"0.4000\"}"};
        // The charge comes out as 1.50 although 1 is stored with the transfer, so it is worked out
        // anew from the tariff. VAT covers both parts: 20 % of 3.75 + 1.50 is 1.05.
        QTest::newRow("with home delivery")
            << QStringList{"fee", "--transfer", QString::number(withDelivery)}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"3.7500\",\"v25__05\":\"3.7500\",\"v25__06\":\"1."
                           "500000\"}",
                           "{\"v25__02\":2,\"v25__03\":0,\"v25__04\":\"1.5000\",\"v25__05\":\"1.5000\",\"v25__06\":\"0."
                           "000000\"}",
                           vat.arg("1.0500"),
                           "{\"pr05\":\"250.0000\",\"pr06\":\"3.7500\",\"pr07\":\"1.5000\",\"pr08\":\"1.0500\"}"};
        // A new transfer starts at 0, then takes what --set gives it; a pension goes free.
        QTest::newRow("a new transfer")
            << QStringList{"fee", "--list", QString::number(list), "--set", "pr05=1500"}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"15.0000\",\"v25__05\":\"15.0000\",\"v25__06\":"
                           "\"1.000000\"}",
                           vat.arg("3.0000"),
                           "{\"pr05\":\"1500.0000\",\"pr06\":\"15.0000\",\"pr07\":\"0.0000\",\"pr08\":\"3.0000\"}"};
        QTest::newRow("a pension")
            << QStringList{"fee", "--list", QString::number(list), "--set", "pr05=1500", "--set", "pr14=.T."}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"0.0000\",\"v25__05\":\"0.0000\",\"v25__06\":\"0."
                           "000000\"}",
                           vat.arg("0.0000"),
                           "{\"pr05\":\"1500.0000\",\"pr06\":\"0.0000\",\"pr07\":\"0.0000\",\"pr08\":\"0.0000\"}"};
        // 1.5 % of 150 is 2.25: the alternative rounding takes a half of the nominal down.
        QTest::newRow("the alternative rounding")
            << QStringList{"fee",      "--list", QString::number(list), "--alt-rounding", "--set",
                           "pr05=150", "--set",  "mNomin2=0.1"}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"2.2000\",\"v25__05\":\"2.2500\",\"v25__06\":\"1."
                           "500000\"}",
                           "{\"v25__02\":99999,\"v25__03\":0,\"v25__04\":\"0.4000\",\"v25__05\":\"0.4400\","
                           "\"v25__06\":\"20.000000\"}",
                           "{\"pr05\":\"150.0000\",\"pr06\":\"2.2000\",\"pr07\":\"0.0000\",\"pr08\":\"0.4000\"}"};
        // Here the half goes up, 2.25 to 2.30. VAT is taken from the rounded fee: 20 % of 2.30 is
        // 0.46, rounded to 0.50, while the alternative gets 0.44 from 2.20 and ends at 0.40.
        QTest::newRow("the standard rounding of the same")
            << QStringList{"fee", "--list", QString::number(list), "--set", "pr05=150", "--set", "mNomin2=0.1"}
            << QStringList{"{\"v25__02\":1,\"v25__03\":0,\"v25__04\":\"2.3000\",\"v25__05\":\"2.2500\",\"v25__06\":\"1."
                           "500000\"}",
                           "{\"v25__02\":99999,\"v25__03\":0,\"v25__04\":\"0.5000\",\"v25__05\":\"0.4600\","
                           "\"v25__06\":\"20.000000\"}",
                           "{\"pr05\":\"150.0000\",\"pr06\":\"2.3000\",\"pr07\":\"0.0000\",\"pr08\":\"0.5000\"}"};
    }
    void feesOfTheSeededTariff()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, lines);
        const test::Run r = remitctl(args, false);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Compares the raw text, so the order of the keys and the number of decimals count as well
        // as the values.
        QCOMPARE(r.raw, lines);
    }

    // The last three cases differ in where --set breaks: no equals sign, a right side that cannot
    // be evaluated, and a left side that is an expression instead of a variable.
    void feeRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("neither") << QStringList{"fee"} << 1;
        QTest::newRow("both") << QStringList{"fee", "--list", "1", "--transfer", "1"} << 1;
        QTest::newRow("no such transfer") << QStringList{"fee", "--transfer", "999"} << 1;
        QTest::newRow("a bad --set") << QStringList{"fee", "--list", "1", "--set", "pr05"} << 1;
        QTest::newRow("a --set that fails") << QStringList{"fee", "--list", "1", "--set", "pr05=nosuch+1"} << 1;
        QTest::newRow("a --set of no variable") << QStringList{"fee", "--list", "1", "--set", "pr05+1=2"} << 1;
    }
    void feeRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const test::Run r = remitctl(args, false);
        QCOMPARE(r.code, code);
        // A refusal leaves standard output empty and explains itself only in the error text, so a
        // caller reading the output never gets a partial result.
        QVERIFY(r.lines.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }

    // The user's lists, number descending, with their totals.
    void theUsersLists()
    {
        const test::Run r = remitctl({"lists"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines.size(), 2);
        QCOMPARE(r.raw[0],
                 QStringLiteral(
                     "{\"v20__01\":%1,\"v20__04\":9,\"v20__24\":\"Рабочий\",\"v20__20\":"
                     "\"BY12PRBK30120000000000010933\",\"v20__21\":933,\"v20__22\":\"190000018\",\"v20__25\":1,"
                     "\"v20__26\":\"1500.0000\",\"v20__27\":\"15.0000\",\"v20__28\":\"0.0000\",\"v20__29\":\"3.0000\","
                     "\"v20__30\":933}")
                     .arg(other));
        QCOMPARE(r.lines[1]["v20__01"].toDouble(), list);
        QCOMPARE(r.lines[1]["v20__26"].toString(), QStringLiteral("350.0000"));
        QCOMPARE(remitctl({"lists"}, false).code, 1);
    }

    // The recount of named lists; a list the user does not have stops it before anything is done.
    void recountingTheLists()
    {
        // The valid list is named first on purpose. Had this run recounted it before meeting 77,
        // the next run would report 0.0000 instead of 1.0500.
        const test::Run refused = remitctl({"recount", QString::number(list), "77"});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.lines.isEmpty());

        const test::Run r = remitctl({"recount", QString::number(list)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines.size(), 2);
        // Delivery went up from 1.00 to 1.50, VAT from 0.50 to 1.05.
        QCOMPARE(r.raw[0],
                 QStringLiteral("{\"v20__01\":%1,\"v20__25\":2,\"v20__26\":\"350.0000\",\"v20__27\":"
                                "\"5.7500\",\"v20__28\":\"1.5000\",\"v20__29\":\"1.4500\"}")
                     .arg(list));
        // The result is the total change: 0.50 more delivery plus 0.55 more VAT.
        QCOMPARE(r.raw[1], QStringLiteral("{\"result\":\"1.0500\"}"));
        // Stored: the second recount finds nothing more, and all lists are recounted without names.
        const test::Run again = remitctl({"recount"});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        // One line for each of the two lists, number 9 before number 4, then the result line.
        QCOMPARE(again.lines.size(), 3);
        QCOMPARE(again.lines[0]["v20__01"].toDouble(), other);
        QCOMPARE(again.raw[2], QStringLiteral("{\"result\":\"0.0000\"}"));
        QCOMPARE(remitctl({"recount"}, false).code, 1);
    }

    // Must stay ahead of importCheckOfAPackage, which creates c20 in the shared TEMP folder; after
    // that the error about c20 would no longer arise.
    void importCheckNeedsItsStagingTables()
    {
        const test::Run r = remitctl({"import-check", "--package"}, false);
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("c20"));
        QCOMPARE(remitctl({"import-check"}, false).code, 1);
    }

    // A staged package list checked as the import checks it.
    void importCheckOfAPackage()
    {
        const QString temp = base + QStringLiteral("/TEMP/");
        for (const char *name : {"c20", "c21", "c25"})
            Table::create(temp + QString::fromLatin1(name) + ".dbf", SchemaCatalog::schema(QString::fromLatin1(name)));
        // Appends one row to a staging table. Every field starts as null where it may be,
        // otherwise as the empty value of its type, and the named values then replace their
        // fields, so a case lists only what matters to it.
        const auto stage = [&](const char *name, const QMap<QString, Value> &values) {
            auto t = Table::open(temp + QString::fromLatin1(name) + ".dbf");
            Record r;
            for (const Field &f : t->schema())
                r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
            for (auto it = values.begin(); it != values.end(); ++it)
                r[t->schema().indexOf(it.key())] = it.value();
            t->append(r);
        };
        stage("c20",
              {{"v20__01", Value(5)},
               {"v20__09", Value(1)},
               {"v20__10", Value(1)},
               {"v20__12", Value(1)},
               {"v20__16", Value("0")}});
        // v21__02 repeats the key 5 of the staged list, and the amount rows below repeat the key
        // 31 of this transfer in v25__01.
        stage("c21",
              {{"v21__01", Value(31)},
               {"v21__02", Value(5)},
               {"v21__04", Value(1)},
               {"v21__06", Value(5)},
               {"v21__07", Value("00000")},
               {"v21__99", Value(1)}});
        // The amount of 100, a fee of 1.00 and VAT of 0.20. The fee is deliberately half of what
        // the seeded tariff gives for 100, so that the check has something to object to.
        for (const auto &[code, value] : {std::pair{0, 100.0}, {1, 1.0}, {99999, 0.2}})
            stage("c25",
                  {{"v25__01", Value(31)},
                   {"v25__02", Value(code)},
                   {"v25__04", Value::currencyFromDouble(value)},
                   {"v25__05", Value::currencyFromDouble(value)}});
        const test::Run r = remitctl({"import-check", "--package"}, false);
        // A rejected transfer is reported as a message in the output; the command itself still
        // ends with 0.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines.size(), 2);
        // The tariff gives 2.00 + 0.40 = 2.40, the package holds 1.00 + 0.20 = 1.20. The
        // difference is 1.20 too, so the staged total and the shortfall are the same number here.
        QCOMPARE(r.lines[0]["message"].toString(),
                 QStringLiteral("Перевод 31 не принят!\rСумма 100.00 комиссия 2.40 (1.20)!!"));
        QCOMPARE(r.lines[0]["caption"].toString(), QStringLiteral("Информация"));
        QCOMPARE(r.raw[1], QStringLiteral("{\"result\":\"1.2000\"}"));
        QVERIFY(QFileInfo::exists(temp + "test25.dbf"));
    }
};

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestTransfersCommands)
#include "tst_transfers_commands.moc"
