/*
 * Checks the small lookup functions that other code calls for a single answer: whether a code
 * exists, whether a text fits a mask, and which key, nominal, bank or owner belongs to a value.
 * Each case gets a fresh set of tables from init, and the functions reach them through the access
 * object of HelperTables. Many cases use a value that is just the beginning of a stored one, since
 * codes must match as a whole. Two tests look at the session instead: what is opened, and what
 * stays selected.
 */
#include "core/helper_tables.h"
#include "core/lookups/account_lookup.h"
#include "core/lookups/coded_list_checks.h"
#include "core/lookups/currency_lookup.h"

#include "platform/xbase/session/work_area.h"

#include <QTest>

using namespace remit;
using remit::test::HelperTables;

class TestLookupHelpers : public QObject {
    Q_OBJECT

    std::unique_ptr<HelperTables> t;

    // Adds one element to the coded lists. Which column matters depends on the list: payment codes
    // and postal masks are read from v11__04, account masks from v11__03.
    void codedList(int list, int code, const QString &value, const QString &charCode)
    {
        t->add("v11",
               {{"v11__01", Value(list)},
                {"v11__02", Value(code)},
                {"v11__03", Value(value)},
                {"v11__04", Value(charCode)}});
    }

private slots:
    // Qt Test calls init before each test function and again for each of its data rows, so no case
    // sees changes made by another.
    void init()
    {
        t = std::make_unique<HelperTables>();
        codedList(0, 61, "Платежи", "");
        codedList(61, 1, "Подоходный налог", "01001");
        // Seven characters long, so that 02002 is a true beginning of it and must still not be
        // found.
        codedList(61, 2, "Налог на недвижимость", "0200201");
        codedList(60, 112, "Беларусь", "######");
        codedList(60, 440, "Литва", "LT-#####");
        codedList(60, 643, "Россия", "");
        // The mask has 28 places and fits BY20AKBB36029110100040000000: BY, two digits, four
        // places for AKBB, the literal 3602 and sixteen more digits.
        codedList(62, 1, "BY##$$$$3602################", "");
        // An empty account mask must match nothing. If it fitted any text, as an empty postal mask
        // does, 3012000012345 and even an empty account would count as budget ones.
        codedList(62, 2, "", "");
        codedList(62, 3, "3604#########", "");
        codedList(52, 3, "Пособие", "");
        // A deleted element is no element.
        const qint64 deleted =
            t->add("v11", {{"v11__01", Value(61)}, {"v11__02", Value(9)}, {"v11__04", Value("09009")}});
        // The element keeps its list number and code, and the deletion mark alone hides it from
        // find_kp.
        t->table("v11")->setDeleted(deleted, true);

        t->add("v04",
               {{"v04__01", Value(1)},
                {"v04__02", Value(933)},
                {"v04__03", Value("BYN")},
                {"v04__07", Value("рубль")},
                {"v04__08", Value("рубля")},
                {"v04__09", Value("рублей")},
                {"v04__14", Value(0.01)}});
        // A nominal of 100 differs from the 0.01 that v04_n gives for an unknown currency, so this
        // row proves that the value is read from the table.
        t->add("v04",
               {{"v04__01", Value(2)},
                {"v04__02", Value(974)},
                {"v04__03", Value("BYR")},
                {"v04__07", Value("рубль")},
                {"v04__08", Value("рубля")},
                {"v04__09", Value("рублей")},
                {"v04__14", Value(100.0)}});

        // The bank code expected from the lookups is the last three digits of v03__02: 153001795
        // gives 795, and 153001042 below gives 042 with its leading zero.
        t->add("v03", {{"v03__01", Value(10)}, {"v03__02", Value("153001795")}, {"v03__05", Value("AKBBBY2X")}});
        t->add("v03", {{"v03__01", Value(11)}, {"v03__02", Value("153001042")}, {"v03__05", Value("AKBBBY2XXXX")}});
        t->add("v03", {{"v03__01", Value(12)}, {"v03__02", Value("153001000")}, {"v03__05", Value("")}});
        t->add("v07", {{"v07__01", Value(5)}, {"v07__02", Value("100000011")}, {"v07__03", Value("ООО Ромашка")}});
        t->add("v08",
               {{"v08__01", Value(1)},
                {"v08__02", Value(5)},
                {"v08__03", Value("3012000012345")},
                {"v08__05", Value(10)}});
        t->add("v08",
               {{"v08__01", Value(2)},
                {"v08__02", Value(5)},
                {"v08__03", Value("BY20AKBB36029110100040000000")},
                {"v08__05", Value(11)}});
        // Neither owner 77 nor bank 99 exists, which makes this the case of an account whose
        // references lead nowhere.
        t->add(
            "v08",
            {{"v08__01", Value(3)}, {"v08__02", Value(77)}, {"v08__03", Value("301200009")}, {"v08__05", Value(99)}});
    }

    void paymentCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("a code") << "01001" << true;
        QTest::newRow("trimmed") << " 01001  " << true;
        QTest::newRow("only the beginning of a code") << "02002" << false;
        QTest::newRow("blanks") << "     " << false;
        QTest::newRow("deleted element") << "09009" << false;
        // This text is stored, but as a postal mask in list 60; payment codes are looked for in
        // list 61 alone.
        QTest::newRow("a code of another list") << "######" << false;
    }
    void paymentCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QCOMPARE(find_kp(t->access(), code), found);
    }

    void postalMasks_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fits");
        QTest::newRow("home country") << 112 << "220030" << true;
        // Five digits against the six places of the mask for 112: the length has to agree too.
        QTest::newRow("home country, short") << 112 << "22003" << false;
        QTest::newRow("literal letters") << 440 << "LT-12345" << true;
        QTest::newRow("literal letters in small case") << 440 << "lt-12345" << false;
        // A country whose mask is empty and a country with no entry at all are treated alike: any
        // code is accepted.
        QTest::newRow("empty mask") << 643 << "anything" << true;
        QTest::newRow("country without a mask") << 999 << "x" << true;
    }
    void postalMasks()
    {
        QFETCH(int, country);
        QFETCH(QString, code);
        QFETCH(bool, fits);
        QCOMPARE(check_maska(t->access(), country, code), fits);
    }

    void budgetAccounts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("budget");
        QTest::newRow("first mask") << "BY20AKBB36029110100040000000" << true;
        // Fits the mask stored third, 3604 and nine more digits, so the search has to go on past
        // the first mask and the empty one.
        QTest::newRow("second mask alone") << "3604123456789" << true;
        QTest::newRow("no mask") << "3012000012345" << false;
        QTest::newRow("empty") << "" << false;
    }
    void budgetAccounts()
    {
        QFETCH(QString, account);
        QFETCH(bool, budget);
        QCOMPARE(is_budget(t->access(), account), budget);
    }

    void categories()
    {
        QVERIFY(check_kateg(t->access(), 3));
        QVERIFY(!check_kateg(t->access(), 4));
        QVERIFY(!check_kateg(t->access(), 0));
        // The sign counts: -3 is not taken for the existing category 3.
        QVERIFY(!check_kateg(t->access(), -3));
    }

    // A table the caller has open is used as it stands; otherwise the file is opened shared and
    // closed again. The caller's selected area and record pointer stay.
    void opensOnlyWhatIsNotOpen()
    {
        t->session.use(t->table("v04"), "v04", true);
        WorkArea &v04 = t->session.area("v04");
        // The pointer is put on the second currency while the search below finds the first, so a
        // lookup that moved it would be noticed.
        v04.goBottom();
        const qint64 before = v04.recno();
        QCOMPARE(v04_id(t->access(), Value(933)), 1.0);
        QCOMPARE(v04.recno(), before);
        // opened lists the files opened through the session, and none was needed because v04 was
        // already in use.
        QVERIFY(t->opened.isEmpty());

        QVERIFY(find_kp(t->access(), "01001"));
        QCOMPARE(t->opened, QStringList{"BASE\\v11.dbf"});
        QCOMPARE(t->exclusiveOpens, QList<bool>{false});
        QVERIFY(!t->session.isUsed("v11"));
        // The areas are compared by address, so the caller's very own work area must be selected
        // again after v11 was opened and closed.
        QCOMPARE(t->session.selected(), &v04);
    }

    void missingTableFails()
    {
        t->remove("v11");
        // An area other than the default is selected, so the check below can tell a restored
        // selection from one that was reset when the open failed.
        t->session.select(3);
        QVERIFY_THROWS_EXCEPTION(XbaseError, find_kp(t->access(), "01001"));
        QCOMPARE(t->session.selectedNumber(), 3);
        QVERIFY(t->session.aliases().isEmpty());
    }

    void currencies_data()
    {
        QTest::addColumn<Value>("currency");
        QTest::addColumn<double>("id");
        QTest::addColumn<double>("nominal");
        // An unknown currency is expected to give key 0 and nominal 0.01. BYN has the same
        // nominal, so for it the key is what shows that the row was found.
        QTest::newRow("numeric code") << Value(974) << 2.0 << 100.0;
        QTest::newRow("letter code") << Value("BYN") << 1.0 << 0.01;
        QTest::newRow("letter code, blanks") << Value("BYN ") << 1.0 << 0.01;
        QTest::newRow("prefix is no code") << Value("BY") << 0.0 << 0.01;
        QTest::newRow("unknown number") << Value(840) << 0.0 << 0.01;
        QTest::newRow("a date is no code") << Value(QDate(2020, 1, 1)) << 0.0 << 0.01;
    }
    void currencies()
    {
        QFETCH(Value, currency);
        QFETCH(double, id);
        QFETCH(double, nominal);
        QCOMPARE(v04_id(t->access(), currency), id);
        QCOMPARE(v04_n(t->access(), currency), nominal);
    }

    void amountInWordsWithTheCurrency()
    {
        // The word form follows the number: 21 takes v04__07 and 3 takes v04__08. A whole amount
        // gets no "коп." part.
        QCOMPARE(p025(21.99, currencyWords(t->access(), Value(933))), QStringLiteral("Двадцать один рубль 99 коп."));
        QCOMPARE(p025(3, currencyWords(t->access(), Value("BYR"))), QStringLiteral("Три рубля"));
        // 1 is the key of the first currency but no currency's code. The lookup goes by code, so
        // the amount stays without a currency word.
        QCOMPARE(p025(3, currencyWords(t->access(), Value(1))), QStringLiteral("Три"));
    }

    void accounts_data()
    {
        QTest::addColumn<double>("id");
        QTest::addColumn<QStringList>("sch");
        QTest::addColumn<QStringList>("fnd");
        // 89 blanks bring the 11 characters of the name to 100, so fnd_sch returns it padded and
        // not trimmed.
        QTest::newRow("old account") << 1.0 << QStringList{"3012000012345", "795", "100000011"}
                                     << QStringList{"3012000012345", "795", "100000011",
                                                    "ООО Ромашка" + QString(89, u' ')};
        // The two functions differ for an IBAN: find_sch leaves the bank code empty, while fnd_sch
        // gives the bank's BIC. For an old account both give the three digits.
        QTest::newRow("IBAN") << 2.0 << QStringList{"BY20AKBB36029110100040000000", "", "100000011"}
                              << QStringList{"BY20AKBB36029110100040000000", "AKBBBY2XXXX", "100000011",
                                             "ООО Ромашка" + QString(89, u' ')};
        // A reference that leads nowhere comes back as "+", which keeps it apart from the empty
        // bank code of an IBAN. With no account at all, as in the next row, every part is "+".
        QTest::newRow("no bank, no owner")
            << 3.0 << QStringList{"301200009", "+", "+"} << QStringList{"301200009", "+", "+", "+"};
        QTest::newRow("no account") << 4.0 << QStringList{"+", "+", "+"} << QStringList{"+", "+", "+", "+"};
    }
    void accounts()
    {
        QFETCH(double, id);
        QFETCH(QStringList, sch);
        QFETCH(QStringList, fnd);
        const AccountParts a = find_sch(t->access(), id);
        QCOMPARE((QStringList{a.account, a.bankCode, a.taxpayer}), sch);
        const AccountParts b = fnd_sch(t->access(), id);
        QCOMPARE((QStringList{b.account, b.bankCode, b.taxpayer, b.name}), fnd);
    }

    void bankByBic_data()
    {
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QString>("mfo");
        QTest::newRow("eight characters") << "AKBBBY2X"
                                          << "795";
        // The eight-character BIC of the other bank is the beginning of this one, so the two must
        // be told apart by their whole length.
        QTest::newRow("eleven characters") << "AKBBBY2XXXX"
                                           << "042";
        QTest::newRow("unknown") << "NBRBBY2X"
                                 << "000";
        // The beginning of both stored BICs, yet it names neither; the answer is then 000, as for
        // an unknown one.
        QTest::newRow("prefix of a BIC") << "AKBBBY2"
                                         << "000";
        QTest::newRow("blank names no bank") << "  "
                                             << "000";
    }
    void bankByBic()
    {
        QFETCH(QString, bic);
        QFETCH(QString, mfo);
        QCOMPARE(find_mfo(t->access(), bic), mfo);
    }
};

QTEST_GUILESS_MAIN(TestLookupHelpers)
#include "tst_lookup_helpers.moc"
