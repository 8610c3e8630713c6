/*
 * Runs find_fizl, find_org and inf_v24 on real table files in a temporary directory and checks
 * what they return and what they leave in the tables. A fresh fixture with three seeded address
 * rows is built before each test and data row, so key 4 means that a row was appended. Tables are
 * reopened by name for the checks, so the results are read from the stored rows. The organisation
 * cases also follow the new key into v07 and the ListUNN cursor, and the last case checks the
 * variables that inf_v24 fills.
 */
#include "reference_rows.h"

#include "transfers/addresses.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// Recipient rows: finding a person's row, keeping an organisation's, filling the context from one.

namespace {

// With ИВАНОВА МАРИЯ ПЕТРОВНА and sex 2 these values match seeded row 3. A test that changes one
// of them expects a new row, so they have to stay in step with the seeded data.
AddressValues molodechno()
{
    AddressValues a;
    a.country = 112;
    a.postalCode = 2;
    a.locality = QStringLiteral("МОЛОДЕЧНО");
    a.region = QStringLiteral("МИНСКАЯ МОЛОДЕЧНЕНСКИЙ");
    a.streetType = 1;
    a.street = QStringLiteral("ГАГАРИНА");
    a.house = QStringLiteral("40");
    a.flat = QStringLiteral("7");
    a.phone = QStringLiteral("80291234567");
    return a;
}

// The address that seeded row 2 already holds: passed unchanged for organisation 2 it gives key 2
// and no new row. Region, flat and phone keep their defaults.
AddressValues minskOffice()
{
    AddressValues a;
    a.country = 112;
    a.postalCode = 1;
    a.locality = QStringLiteral("МИНСК");
    a.streetType = 1;
    a.street = QStringLiteral("ЛЕНИНА");
    a.house = QStringLiteral("5");
    return a;
}

} // namespace

class TestAddresses : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // Opens the table anew for each count, so a row appended by the call under test is included.
    qint64 addressRows() { return f->openShared(TransferTable::Addresses)->recordCount(); }
    double currentAddressOf(double organisation)
    {
        // The organisation's key serves as its record number, which holds while the seeded v07
        // rows lie in key order. Positions count from zero, so 4 is the fifth field, the key of
        // the current address.
        auto v07 = f->openShared("v07");
        return v07->read(qint64(organisation)).at(4).number();
    }

private slots:
    void init()
    {
        // Qt Test calls init before each data row too, so no case sees a row that an earlier one
        // appended.
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        openWorkingCursors(f->env);
    }

    // Several transfers to one person at one address share the row; any difference makes a new one.
    void aPersonAtAnAddressHasOneRow_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<double>("sex");
        QTest::addColumn<double>("key");
        // Expects the seeded key 3. The other cases differ in one value each and expect 4, the
        // next record.
        QTest::newRow("the same, trailing blanks aside") << "ИВАНОВА  "
                                                         << "7 " << 2.0 << 3.0;
        QTest::newRow("another flat") << "ИВАНОВА"
                                      << "8" << 2.0 << 4.0;
        QTest::newRow("another sex") << "ИВАНОВА"
                                     << "7" << 1.0 << 4.0;
        QTest::newRow("another case") << "Иванова"
                                      << "7" << 2.0 << 4.0;
        QTest::newRow("leading blanks count") << " ИВАНОВА"
                                              << "7" << 2.0 << 4.0;
    }
    void aPersonAtAnAddressHasOneRow()
    {
        QFETCH(QString, surname);
        QFETCH(QString, flat);
        QFETCH(double, sex);
        QFETCH(double, key);
        AddressValues a = molodechno();
        a.flat = flat;
        QCOMPARE(find_fizl(f->env, surname, "МАРИЯ", "ПЕТРОВНА", sex, a), key);
        // Key 3 means the seeded row was found and the count stays 3; key 4 means one append and a
        // count of 4.
        QCOMPARE(addressRows(), qint64(key == 3 ? 3 : 4));
        // The new row is found again the next time.
        QCOMPARE(find_fizl(f->env, surname, "МАРИЯ", "ПЕТРОВНА", sex, a), key);
        QCOMPARE(addressRows(), qint64(key == 3 ? 3 : 4));
    }

    void anOrganisationsAddressRow_data()
    {
        // rows is the count after the call, and street2 is the street that row 2 holds then,
        // whichever key was returned.
        QTest::addColumn<bool>("moveStreet");
        QTest::addColumn<bool>("confirmedUse");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("result");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("street2");
        // Only the name changed: the row is kept as it is, name and all.
        QTest::newRow("same address, new name")
            << false << false << "Инспекция Советского района" << 2.0 << qint64(3) << "ЛЕНИНА";
        // With no confirmed transfer on row 2 the change is written into it: the key stays 2, the
        // count stays 3 and the street becomes СУРГАНОВА.
        QTest::newRow("new street, row free") << true << false << "Инспекция" << 2.0 << qint64(3) << "СУРГАНОВА";
        // A confirmed transfer keeps the address it went to; the organisation moves to a new row.
        QTest::newRow("new street, row of a confirmed transfer")
            << true << true << "Инспекция" << 4.0 << qint64(4) << "ЛЕНИНА";
    }
    void anOrganisationsAddressRow()
    {
        QFETCH(bool, moveStreet);
        QFETCH(bool, confirmedUse);
        QFETCH(QString, name);
        QFETCH(double, result);
        QFETCH(qint64, rows);
        QFETCH(QString, street2);
        // v21__06 = 2 points the transfer at address row 2, the organisation's current one, so
        // that row may no longer be rewritten.
        if (confirmedUse)
            f->add("v21", {{"v21__02", Value(1)}, {"v21__06", Value(2)}, {"v21__99", Value(1)}});
        AddressValues a = minskOffice();
        if (moveStreet)
            a.street = QStringLiteral("СУРГАНОВА");
        QCOMPARE(find_org(f->env, 2, 0, name, a), result);
        QCOMPARE(addressRows(), rows);
        auto v24 = f->openShared(TransferTable::Addresses);
        // Row 2 is read even when the result is 4, to show that the address of the confirmed
        // transfer was left alone.
        QCOMPARE(v24->read(2).at(10).text().trimmed(), street2);
        // The new name reaches row 2 only together with a new street written in place. In the
        // other two cases the row keeps its seeded name.
        QCOMPARE(v24->read(2).at(1).text().trimmed(),
                 moveStreet && !confirmedUse ? QStringLiteral("Инспекция")
                                             : QStringLiteral("Инспекция по налогам и сборам"));
        QCOMPARE(currentAddressOf(2), result);
        // ListUNN was opened before the call, so its row for the organisation has to be updated
        // along with v07, or later lookups in the session would give the old address.
        WorkArea &unn = f->session.area("ListUNN");
        unn.locate([](const WorkArea &w) { return w.value("uo_id").number() == 2; });
        QCOMPARE(unn.value("v07__05").number(), result);
    }

    // A name longer than a part is cut into the three parts of 30 characters.
    void aLongNameIsCutIntoItsParts()
    {
        // 77 characters, cut by position and not at words: the first part ends in the blank after
        // "общество", the second stops inside "приборов", and the third takes the remaining 17.
        const QString name = QStringLiteral("Открытое акционерное общество \"Минский завод бытовых приборов и ")
            + QStringLiteral("инструментов\"");
        const double key = find_org(f->env, 1, 9, name, minskOffice());
        QCOMPARE(key, 4.0);
        const Record r = f->openShared(TransferTable::Addresses)->read(4);
        QCOMPARE(r.at(1).text(), name.left(30));
        QCOMPARE(r.at(2).text(), name.mid(30, 30));
        // Only this part is shorter than its field, so the padding is trimmed before comparing.
        QCOMPARE(r.at(3).text().trimmed(), name.mid(60, 30).trimmed());
        QCOMPARE(r.at(15).number(), 0.0);
        // The organisation did not start from its current address: it stays there.
        QCOMPARE(currentAddressOf(1), 1.0);
    }

    void anUnknownOrganisationWritesNothing()
    {
        // No organisation has key 77, so the result is 0 and the count stays at the three seeded
        // rows.
        QCOMPARE(find_org(f->env, 77, 0, "Нет такой", minskOffice()), 0.0);
        QCOMPARE(addressRows(), qint64(3));
    }

    // inf_v24 of a row that is not there empties the recipient; key 0 leaves it as it was.
    void fillingFromAMissingRow()
    {
        TransferContext context(f->vars);
        LookupRows lookups(f->session);
        inf_v24(f->env, lookups, 3);
        QCOMPARE(f->vars.value("pr22").text(), QStringLiteral("ИВАНОВА"));
        // The address row holds a postal code as a key (2 in molodechno()), while prname21
        // receives the code's text.
        QCOMPARE(f->vars.value("prname21").text(), QStringLiteral("222310"));
        inf_v24(f->env, lookups, 0);
        QCOMPARE(f->vars.value("pr22").text(), QStringLiteral("ИВАНОВА"));
        // There is no row 99, so texts become empty and numbers 0, unlike key 0 just above, which
        // left ИВАНОВА in pr22.
        inf_v24(f->env, lookups, 99);
        QCOMPARE(f->vars.value("pr22").text(), QString());
        QCOMPARE(f->vars.value("pr19").number(), 0.0);
        QCOMPARE(f->vars.value("pr_20").text(), QString());
    }
};

QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
