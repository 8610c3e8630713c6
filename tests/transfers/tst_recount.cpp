/*
 * Checks recount_tarif by storing transfers whose charges match the tariff or miss it, and
 * comparing what it leaves behind. A test adds lists and transfers first, then loads ListSpis from
 * the tables, marks lists there and runs the recount. The result is the sum of the differences, or
 * -1 when something was refused. The rows in v25_, the states in v21_ and the totals in ListSpis
 * are checked separately, as the recount has to keep them in step.
 */
#include "reference_rows.h"

#include "transfers/recount.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The recount before payment: rules, charges anew, states, rows, the window's totals.

class TestRecount : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    void loadLists()
    {
        GetListSpis(f->env);
        sortListsByNumber(f->env);
    }
    WorkArea &lists() { return f->session.area("ListSpis"); }
    // locate moves the cursor, so its position is saved and put back: the current list is an input
    // of recount_tarif and must not change by marking. The key must already be loaded.
    void mark(double key)
    {
        WorkArea &l = lists();
        const WorkArea::State at = l.saveState();
        l.locate([key](const WorkArea &w) { return w.value(V20::Key).number() == key; });
        l.replace(V20::Marked, Value(1));
        l.restoreState(at);
    }
    // The totals of a list in ListSpis: "count amounts fees services VAT".
    QString totals(double key)
    {
        // Reads the sums held in ListSpis, not the tables, so a total the recount failed to update
        // shows. The cursor is put back as in mark.
        WorkArea &l = lists();
        const WorkArea::State at = l.saveState();
        l.locate([key](const WorkArea &w) { return w.value(V20::Key).number() == key; });
        QStringList t{QString::number(l.value(V20::Count).number())};
        for (const QString &name : {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
            t << QString::number(l.value(name).number(), 'f', 2);
        l.restoreState(at);
        return t.join(u' ');
    }
    // Uses the transfer's key as its record number, which holds while keys run from 1 in the order
    // of adding. State 1 is ready, 0 incomplete.
    int stateOf(double transfer) { return int(f->openShared("v21_")->read(qint64(transfer)).at(13).number()); }
    // The live rows of a transfer: "code amount", by code.
    QStringList rowsOf(double transfer)
    {
        // Code 0 is the amount, 1 the fee, 2 the services and 99999 the VAT. Sorting makes the
        // result independent of where rewritten rows land; it goes by text, which suits these
        // codes.
        QStringList rows;
        auto t = f->openShared("v25_");
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            const Record v = t->read(r);
            if (v.at(0).number() == transfer && v.at(6).number() == 0)
                rows << QStringLiteral("%1 %2").arg(v.at(1).number()).arg(v.at(3).number(), 0, 'f', 2);
        }
        rows.sort();
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        // The expected figures follow from this tariff: an amount of 10 costs 0.50, 50 costs 1.00,
        // 100 costs 2.00 and 200 costs 4.00. VAT is a fifth of fee and services together, as in
        // (1.00 + 1.50) * 0.2 = 0.50.
        addTariff(*f);
        openWorkingCursors(f->env);
    }

    // Charges as the tariff gives them: 0 back, the rows stored again, an incomplete transfer that
    // now passes is ready.
    void unchangedChargesGiveNothing()
    {
        const double list = addList(*f, {});
        const double t1 = addTransfer(*f, list, {1, 100, 2, 0, 0.4});
        const double t2 = addTransfer(*f, list, {2, 50, 1, 1.5, 0.5, 0, 3, 0, "01000"});
        loadLists();
        mark(list);
        QCOMPARE(totals(list), QStringLiteral("2 150.00 3.00 1.50 0.90"));
        QCOMPARE(recount_tarif(f->env), 0.0);
        QCOMPARE(stateOf(t1), 1);
        QCOMPARE(stateOf(t2), 1);
        QCOMPARE(rowsOf(t1), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
        QCOMPARE(rowsOf(t2), (QStringList{"0 50.00", "1 1.00", "2 1.50", "99999 0.50"}));
        QCOMPARE(totals(list), QStringLiteral("2 150.00 3.00 1.50 0.90"));
        QVERIFY(f->prompter.messages().isEmpty());
        QCOMPARE(f->prompter.shown().first().text, QStringLiteral("Идет пересчет тарифов..."));
        QCOMPARE(f->prompter.currentNotice(), QString());
    }

    // A changed tariff: the difference comes back, the rows and the window's totals follow it.
    void changedChargesGiveTheirDifference_data()
    {
        QTest::addColumn<double>("storedFee");
        QTest::addColumn<double>("storedVat");
        QTest::addColumn<double>("difference");
        // 2.00 + 0.40 due against 1.50 + 0.30 stored gives 0.60. The next row gives 2.40 - 3.60 =
        // -1.20, so a negative result can be a plain difference.
        QTest::newRow("charged too little") << 1.5 << 0.3 << 0.6;
        QTest::newRow("charged too much") << 3.0 << 0.6 << -1.2;
    }
    void changedChargesGiveTheirDifference()
    {
        QFETCH(double, storedFee);
        QFETCH(double, storedVat);
        QFETCH(double, difference);
        const double list = addList(*f, {});
        const double t1 = addTransfer(*f, list, {1, 100, storedFee, 0, storedVat});
        addTransfer(*f, list, {2, 10, 0.5, 0, 0.1});
        loadLists();
        mark(list);
        QCOMPARE(recount_tarif(f->env), difference);
        QCOMPARE(rowsOf(t1), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
        QCOMPARE(totals(list), QStringLiteral("2 110.00 2.50 0.00 0.50"));
        // What a reload computes from the tables.
        loadLists();
        QCOMPARE(totals(list), QStringLiteral("2 110.00 2.50 0.00 0.50"));
        // Paying again finds nothing more.
        mark(list);
        // The list was loaded again in between, so 0 shows that the first run corrected the tables
        // and not just the window.
        QCOMPARE(recount_tarif(f->env), 0.0);
    }

    // A refused transfer becomes incomplete and the result -1; the others are still charged anew.
    void aRefusedTransferMakesTheResultMinusOne()
    {
        const double list = addList(*f, {});
        const double t1 = addTransfer(*f, list, {1, 100, 1, 0, 0.2});
        // t2 and t3 have no recipient; t2 starts ready and t3 incomplete, and both must end at 0
        // with a message each.
        const double t2 = addTransfer(*f, list, {2, 100, 2, 0, 0.4, 1, 0});
        const double t3 = addTransfer(*f, list, {3, 100, 1, 0, 0.2, 0, 0});
        const double t4 = addTransfer(*f, list, {4, 200, 1, 0, 0.2});
        loadLists();
        mark(list);
        QCOMPARE(recount_tarif(f->env), -1.0);
        QCOMPARE(f->prompter.messages(),
                 (QStringList{"Не указана фамилия получателя!", "Не указана фамилия получателя!"}));
        QCOMPARE(stateOf(t1), 1);
        QCOMPARE(stateOf(t2), 0);
        QCOMPARE(stateOf(t3), 0);
        QCOMPARE(rowsOf(t2), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
        QCOMPARE(rowsOf(t4), (QStringList{"0 200.00", "1 4.00", "99999 0.80"}));
        // The refused t3 keeps its stored fee of 1.00 where the tariff would give 2.00, so the
        // fees are 2 + 2 + 1 + 4 = 9.
        QCOMPARE(totals(list), QStringLiteral("4 500.00 9.00 0.00 1.80"));
    }

    // The recount stops at the first list it cannot charge, after what it has rewritten.
    void aListThatCannotBePaidStopsTheRecount_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("currency");
        QTest::addColumn<QString>("message");
        QTest::newRow("no IBAN") << 4 << 1 << "Счет отправителя не соответствует IBAN!";
        QTest::newRow("no rate of today") << 2 << 2 << "Установите курсы валют!";
    }
    void aListThatCannotBePaidStopsTheRecount()
    {
        QFETCH(int, account);
        QFETCH(int, currency);
        QFETCH(QString, message);
        // The rate for currency 2 exists for the fixture's day alone, so a day later the second
        // case has none.
        f->clock.set(f->clock.now().addDays(1));
        // The numbers fall 7, 5, 3 and the lists are recounted in that order: the first is charged
        // anew, the second stops the run, and the third keeps its stored 1.00 and 0.20.
        const double first = addList(*f, {7});
        const double t1 = addTransfer(*f, first, {1, 100, 1, 0, 0.2});
        ListRow bad;
        bad.number = 5;
        bad.account = account;
        bad.currency = currency;
        const double second = addList(*f, bad);
        const double t2 = addTransfer(*f, second, {1, 100, 1, 0, 0.2});
        const double third = addList(*f, {3});
        const double t3 = addTransfer(*f, third, {1, 100, 1, 0, 0.2});
        loadLists();
        for (double l : {first, second, third})
            mark(l);
        QCOMPARE(recount_tarif(f->env), -1.0);
        QCOMPARE(f->prompter.messages(), QStringList{message});
        QCOMPARE(rowsOf(t1), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
        QCOMPARE(rowsOf(t2), (QStringList{"0 100.00", "1 1.00", "99999 0.20"}));
        QCOMPARE(rowsOf(t3), (QStringList{"0 100.00", "1 1.00", "99999 0.20"}));
        // The notice is taken down on the failing path too.
        QCOMPARE(f->prompter.currentNotice(), QString());
    }

    // Marked lists only, or the current one alone; the current list stays current.
    void whichListsAreRecounted()
    {
        const double a = addList(*f, {3});
        const double ta = addTransfer(*f, a, {1, 100, 1, 0, 0.2});
        const double b = addList(*f, {9});
        const double tb = addTransfer(*f, b, {1, 100, 1, 0, 0.2});
        loadLists();
        mark(a);
        // Marking a left b current, which separates the two calls below: without an argument the
        // marked a is recounted, with 1 the current b. Each gives 1.00 of fee and 0.20 of VAT.
        QCOMPARE(lists().value(V20::Key).number(), b);
        QCOMPARE(recount_tarif(f->env), 1.2);
        QCOMPARE(rowsOf(tb), (QStringList{"0 100.00", "1 1.00", "99999 0.20"}));
        QCOMPARE(lists().value(V20::Key).number(), b);
        QCOMPARE(recount_tarif(f->env, 1), 1.2);
        QCOMPARE(rowsOf(tb), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
        QCOMPARE(rowsOf(ta), (QStringList{"0 100.00", "1 2.00", "99999 0.40"}));
    }
};

QTEST_GUILESS_MAIN(TestRecount)
#include "tst_recount.moc"
