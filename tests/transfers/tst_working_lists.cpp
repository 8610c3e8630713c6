#include "reference_rows.h"

#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The working lists as the window loads them: whose lists, which of their transfers count.

class TestWorkingLists : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // The shown lists in the window's order: "number count amounts fees services VAT".
    QStringList shown()
    {
        sortListsByNumber(f->env);
        WorkArea &lists = f->session.area("ListSpis");
        QStringList rows;
        for (lists.goTop(); !lists.eof(); lists.skip()) {
            QStringList r{QString::number(lists.value(V20::Number).number()),
                          QString::number(lists.value(V20::Count).number())};
            for (const QString &name : {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
                r << QString::number(lists.value(name).number(), 'f', 2);
            rows << r.join(u' ');
        }
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        openWorkingCursors(f->env);
    }

    void theUsersWorkingListsWithTheirTotals()
    {
        const double mine = addList(*f, {3});
        addTransfer(*f, mine, {1, 100, 2, 1.5, 0.7});
        addTransfer(*f, mine, {2, 50, 1, 0, 0.2, 0});
        // Freed transfers still carry the list's key; they never count.
        addTransfer(*f, mine, {3, 70, 1, 0, 0.2, 2});
        addTransfer(*f, mine, {4, 80, 1, 0, 0.2, 3});
        // Freed amount rows and rows of another class stay out of the totals.
        const double withOld = addTransfer(*f, mine, {5, 10, 0.5});
        f->add("v25_",
               {{"v25__01", Value(withOld)},
                {"v25__02", Value(1)},
                {"v25__04", Value::currencyFromDouble(9)},
                {"v25__99", Value(1)}});
        f->add("v25_",
               {{"v25__01", Value(withOld)},
                {"v25__02", Value(1)},
                {"v25__03", Value(1)},
                {"v25__04", Value::currencyFromDouble(4)}});
        // A transfer without live amount rows is not counted.
        f->add("v21_", {{"v21__02", Value(mine)}, {"v21__04", Value(6)}, {"v21__99", Value(1)}});
        addList(*f, {8});

        ListRow otherUser(5);
        otherUser.owner = 2;
        addList(*f, otherUser);
        ListRow paid(6);
        paid.state = 1;
        addList(*f, paid);
        ListRow unknownAccount(7);
        unknownAccount.account = 99;
        addList(*f, unknownAccount);
        ListRow unknownFeeCurrency(9);
        unknownFeeCurrency.feeCurrency = 9;
        addList(*f, unknownFeeCurrency);

        QCOMPARE(GetListSpis(f->env), 9.0);
        QCOMPARE(shown(), (QStringList{"8 0 0.00 0.00 0.00 0.00", "3 3 160.00 3.50 1.50 0.90"}));
        WorkArea &lists = f->session.area("ListSpis");
        lists.goBottom();
        QCOMPARE(lists.value(V20::AccountNumber).text().trimmed(), kIban1);
        QCOMPARE(lists.value(V20::CurrencyCode).number(), 933.0);
        QCOMPARE(lists.value(V20::Taxpayer).text().trimmed(), QStringLiteral("190000018"));
        QCOMPARE(lists.value(V20::StateName).text().trimmed(), QStringLiteral("Рабочий"));
        QCOMPARE(lists.value(V20::FeeCurrencyCode).number(), 933.0);
        QCOMPARE(lists.value(V20::Marked).number(), 0.0);
    }

    // Few transfers in a large amount table are found through its tag instead of a walk of every
    // row; both ways give the same totals.
    void fewTransfersInALargeTableAddUpTheSame()
    {
        const double mine = addList(*f, {4});
        addTransfer(*f, mine, {1, 100, 2, 1.5, 0.7});
        addTransfer(*f, mine, {2, 50, 1, 0, 0.2, 0});
        const double withOld = addTransfer(*f, mine, {3, 10, 0.5});
        f->add("v25_",
               {{"v25__01", Value(withOld)},
                {"v25__02", Value(1)},
                {"v25__03", Value(1)},
                {"v25__04", Value::currencyFromDouble(4)}});
        QCOMPARE(GetListSpis(f->env), 5.0);
        const QStringList walked = shown();
        QCOMPARE(walked, (QStringList{"4 3 160.00 3.50 1.50 0.90"}));
        {
            auto amounts = f->openShared("v25_");
            Record freed = amounts->read(1);
            freed[0] = Value(0);
            freed[6] = Value(1);
            for (int i = 0; i < 400; ++i)
                amounts->append(freed);
        }
        GetListSpis(f->env);
        QCOMPARE(shown(), walked);
    }

    void noListsGiveTheFirstNumber()
    {
        QCOMPARE(GetListSpis(f->env), 1.0);
        QVERIFY(shown().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWorkingLists)
#include "tst_working_lists.moc"
