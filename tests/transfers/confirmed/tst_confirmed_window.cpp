// The confirmed transfers window's loads: which lists of a period it shows in which mode, their
// totals and the time they were sent, the caption over the period, the current list's transfers
// and totals, the marked totals per currency, and a reload over the period of the moment.

#include "confirmed_fixture.h"

using namespace remit;
using namespace remit::test;

namespace {

// The rows of a totals cursor as "code n n amounts...".
QStringList rowsOf(DataSession &session, const QString &alias)
{
    WorkArea &a = session.area(alias);
    QStringList rows;
    for (const qint64 r : a.visibleRecnos()) {
        QStringList row;
        for (int i = 0; i < a.schema().count(); ++i) {
            const Value v = a.source().value(r, i);
            row << (v.isText() ? v.text().trimmed()
                               : QString::number(v.number(), 'f', v.type() == Value::Type::Currency ? 2 : 0));
        }
        rows << row.join(u' ');
    }
    return rows;
}

} // namespace

class TestConfirmedWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ConfirmedFixture> f;
    double paid = 0, annulled = 0, sent = 0, dollars = 0;

    // Lists of the period 01.03 ... 15.03 and around it.
    void scene()
    {
        ConfirmedFixture::Confirmed a(1);
        paid = f->confirmed(a);
        f->confirmedTransfer(paid, TransferRow(1, 100, 2, 0, 0.4));
        f->confirmedTransfer(paid, TransferRow(2, 40, 1, 0, 0, 2));
        ConfirmedFixture::Confirmed b(2);
        b.state = 2;
        b.owner = 2; // another operator's
        annulled = f->confirmed(b);
        f->confirmedTransfer(annulled, TransferRow(1, 70, 1.4, 0, 0, 2));
        ConfirmedFixture::Confirmed c(3, 2);
        c.date = QDate(2024, 3, 1);
        c.stamp = int(f->journal(QDateTime(QDate(2024, 3, 12), QTime(16, 45, 5))));
        sent = f->confirmed(c);
        for (const QDate &outside : {QDate(2024, 3, 16), QDate(2024, 2, 29)}) {
            ConfirmedFixture::Confirmed d(4, 3);
            d.date = outside;
            f->confirmedTransfer(f->confirmed(d), TransferRow(1, 10));
        }
        // An account that was deleted since: its list is not shown.
        ConfirmedFixture::Confirmed e(6, 3);
        e.account = 4;
        f->confirmed(e);
        {
            auto v08 = f->openShared("v08");
            v08->setValue(4, v08->schema().indexOf("v08__99"), Value(1));
        }
        ConfirmedFixture::Confirmed g(7, 4);
        g.currency = 2;
        g.account = 2;
        dollars = f->confirmed(g);
        f->confirmedTransfer(dollars, TransferRow(1, 50, 1.5));
    }

private slots:
    void init()
    {
        f = std::make_unique<ConfirmedFixture>();
        scene();
    }

    // The lists of the period, both dates included, of every user, highest number first: in client
    // mode the paid ones alone. Each with its totals over its transfers in state 1 or 2, and the
    // time it was sent.
    void theListsOfThePeriod_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("post office") << 0 << QStringList{"7 Оплачен", "3 Оплачен", "2 Аннулирован", "1 Оплачен"};
        QTest::newRow("without the central server")
            << -1 << QStringList{"7 Оплачен", "3 Оплачен", "2 Аннулирован", "1 Оплачен"};
        QTest::newRow("client installation") << 1 << QStringList{"7 Оплачен", "3 Оплачен", "1 Оплачен"};
    }
    void theListsOfThePeriod()
    {
        QFETCH(int, clientMode);
        QFETCH(QStringList, shown);
        f->oapp.ClientMode = clientMode;
        f->openConfirmed();
        QCOMPARE(f->confirmedDialogs.opened, QStringList{"PERIOD"});
        QCOMPARE(f->shownLists(), shown);
        QCOMPARE(f->confirmedWindow.listKey(), dollars);

        QVERIFY(f->confirmedWindow.goToList(paid));
        WorkArea &lists = f->confirmedWindow.lists();
        QCOMPARE(lists.value(V20::Count).number(), 2.0);
        QCOMPARE(lists.value(V20::SumAmounts).number(), 140.0);
        QCOMPARE(lists.value(V20::SumFees).number(), 3.0);
        QCOMPARE(lists.value(V20::SumVat).number(), 0.4);
        // All 28 characters of the account.
        QCOMPARE(lists.value(V20::AccountNumber).text().trimmed(), kIban1);
        QVERIFY(lists.value(V20::Sent).dateTime().isNull() || !lists.value(V20::Sent).dateTime().isValid());

        // A list without transfers: 0 everywhere; and the time of the exchange file it went out in.
        QVERIFY(f->confirmedWindow.goToList(sent));
        QCOMPARE(lists.value(V20::Count).number(), 0.0);
        for (const QString &sum : {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
            QCOMPARE(lists.value(sum).number(), 0.0);
        QCOMPARE(lists.value(V20::Sent).dateTime(), QDateTime(QDate(2024, 3, 12), QTime(16, 45, 5)));
        f->confirmedWindow.GetPer();
        QCOMPARE(f->confirmedWindow.transfers().recordCount(), qint64(0));
        QCOMPARE(rowsOf(f->session, "ListSum1"), QStringList());
    }

    // The current list's transfers in stored order, paid and annulled, with their state names,
    // confirmed amounts and the list's totals; the list's currencies for the dialogs.
    void theTransfersOfTheCurrentList()
    {
        f->openConfirmed();
        f->showConfirmed(paid);
        QStringList transfers;
        WorkArea &per = f->confirmedWindow.transfers();
        for (per.goTop(); !per.eof(); per.skip())
            transfers << QStringLiteral("%1 %2 %3 %4")
                             .arg(per.value(V21::Number).number())
                             .arg(per.value(QStringLiteral("v21__42")).text().trimmed())
                             .arg(per.value(V21::Amount).number(), 0, 'f', 2)
                             .arg(per.value(V21::Fee).number(), 0, 'f', 2);
        QCOMPARE(transfers, (QStringList{"1 Принят 100.00 2.00", "2 Аннулирован 40.00 1.00"}));
        QCOMPARE(rowsOf(f->session, "ListSum1"), QStringList{"BYN 2 140.00 3.00 0.00 0.40 143.40"});
        QCOMPARE(f->confirmedWindow.currencies.pr_10, QStringLiteral("BYN"));

        // Transfer and fee currencies apart: the amounts, then the charges in the fee currency.
        f->showConfirmed(dollars);
        QCOMPARE(rowsOf(f->session, "ListSum1"),
                 (QStringList{"USD 1 50.00 0.00 0.00 0.00 50.00", "BYN 0 0.00 1.50 0.00 0.00 1.50"}));
        QCOMPARE(f->session.area("ListVal").value("v04__03").text().trimmed(), QStringLiteral("USD"));
    }

    // A foreign-currency list whose fees are national, marked: its currency with the list and its
    // transfers, the national currency with its fees alone, in the order of the codes.
    void theMarkedTotals()
    {
        f->openConfirmed();
        QVERIFY(f->confirmedWindow.goToList(dollars));
        WorkArea &lists = f->confirmedWindow.lists();
        lists.replace(V20::Marked, Value(1));
        f->confirmedWindow.GetSelSpis();
        QCOMPARE(rowsOf(f->session, "ListSum"), (QStringList{"BYN 0 0 1.50", "USD 1 1 50.00"}));
        QCOMPARE(f->confirmedWindow.listKey(), dollars);
    }

    void theCaption_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("lists");
        QTest::newRow("one day") << QDate(2024, 3, 5) << QDate(2024, 3, 5)
                                 << QStringLiteral("Подтвержденные переводы за 05.03.2024") << 0;
        QTest::newRow("a period") << QDate(2024, 3, 1) << QDate(2024, 3, 5)
                                  << QStringLiteral("Подтвержденные переводы за период с 01.03.2024 по 05.03.2024")
                                  << 1;
        QTest::newRow("from after to") << QDate(2024, 3, 15) << QDate(2024, 3, 1)
                                       << QStringLiteral("Подтвержденные переводы за период с 15.03.2024 по 01.03.2024")
                                       << 0;
    }
    void theCaption()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, caption);
        QFETCH(int, lists);
        f->setPeriod(from, to);
        f->openConfirmed();
        QCOMPARE(f->confirmedWindow.periodCaption(), caption);
        QCOMPARE(f->env.windowCaption, caption);
        QCOMPARE(f->shownLists().size(), lists);
    }

    // A cancelled period keeps the window closed: no cursor is made.
    void aCancelledPeriod()
    {
        f->confirmedDialogs.periodOk = false;
        QVERIFY(!f->confirmedWindow.Load(f->confirmedDialogs));
        QVERIFY(!f->session.find("ListSpis"));
    }

    // Reload reads the period of this moment, which another window may have changed; the caption
    // stays; the marks are gone.
    void reloadTakesThePeriodOfTheMoment()
    {
        f->openConfirmed();
        WorkArea &lists = f->confirmedWindow.lists();
        lists.replace(V20::Marked, Value(1));
        f->setPeriod(QDate(2024, 3, 16), QDate(2024, 3, 31));
        f->confirmedWindow.ReLoad();
        QCOMPARE(f->shownLists(), QStringList{"4 Оплачен"});
        QCOMPARE(lists.value(V20::Marked).number(), 0.0);
        QCOMPARE(f->confirmedWindow.periodCaption(),
                 QStringLiteral("Подтвержденные переводы за период с 01.03.2024 по 15.03.2024"));
    }
};

QTEST_MAIN(TestConfirmedWindow)
#include "tst_confirmed_window.moc"
