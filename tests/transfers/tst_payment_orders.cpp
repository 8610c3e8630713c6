#include "reference_rows.h"

#include "exchange/central/fim_link.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "transfers/payment_orders.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// Payment orders of a batch (write_v23) and their check with the central server (find_opl).

class TestPaymentOrders : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> f;

    // Gives one line per record of v23 in record order, free rows included. Positions count from 0
    // while field names count from 1, so at(7) is v23__08. at(6) is left out, and at(8) is checked
    // separately.
    QStringList orders()
    {
        QStringList rows;
        auto t = f->openShared(TransferTable::PaymentOrders);
        for (qint64 r = 1; r <= t->recordCount(); ++r) {
            const Record v = t->read(r);
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(v.at(0).number())
                        .arg(v.at(1).date().toString(Qt::ISODate), v.at(2).text().trimmed())
                        .arg(v.at(3).number())
                        .arg(v.at(4).number())
                        .arg(v.at(5).number(), 0, 'f', 2)
                        .arg(v.at(7).number());
        }
        return rows;
    }

private slots:
    void init()
    {
        f = std::make_unique<TransferFixture>();
        seedReference(*f);
        // Both tables start empty for each data row, so the first record a test adds is number 1.
        f->create(QStringList{"v23", "v31"});
        openWorkingCursors(f->env);
    }

    void ordersAreWrittenOrRefused_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("isOrder");
        QTest::addColumn<double>("account");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("rows");
        const QString previous = QStringLiteral("5 2024-01-01 OLD 1 1 9.00 1");
        // The free row takes batch 3, the order's date and number, and the amount as 250.50; the
        // two 2s come from USD and account 2.
        QTest::newRow("an order into the free row")
            << "USD" << 250.5 << true << 2.0 << true << QStringList{"3 2024-03-14 0042 1 2 250.50 2", previous};
        // Amount 0 succeeds without writing, whatever the currency and account: account 0 passes
        // here but is refused below, where there is an amount.
        QTest::newRow("nothing to pay, in a currency nobody knows")
            << "XXX" << 0.0 << true << 0.0 << true << QStringList{"0 2024-02-01 FREE 1 1 8.00 1", previous};
        QTest::newRow("cash is not taken")
            << "BYN" << 10.0 << false << 0.0 << false << QStringList{"0 2024-02-01 FREE 1 1 8.00 1", previous};
        QTest::newRow("an order without an account")
            << "BYN" << 10.0 << true << 0.0 << false << QStringList{"0 2024-02-01 FREE 1 1 8.00 1", previous};
    }
    void ordersAreWrittenOrRefused()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(bool, isOrder);
        QFETCH(double, account);
        QFETCH(bool, result);
        QFETCH(QStringList, rows);
        // Batch 0 marks the free row. It still holds old values, among them 1.0000 in v23__09
        // (currency counts ten-thousandths), so the test shows that reuse overwrites them.
        f->add("v23",
               {{"v23__01", Value(0)},
                {"v23__02", Value(QDate(2024, 2, 1))},
                {"v23__03", Value("FREE")},
                {"v23__04", Value(1)},
                {"v23__05", Value(1)},
                {"v23__06", Value(8.0, 2)},
                {"v23__08", Value(1)},
                {"v23__09", Value::currency(10000)}});
        // A used row after the free one: it must stay as it is, and no third record may appear.
        f->add("v23",
               {{"v23__01", Value(5)},
                {"v23__02", Value(QDate(2024, 1, 1))},
                {"v23__03", Value("OLD")},
                {"v23__04", Value(1)},
                {"v23__05", Value(1)},
                {"v23__06", Value(9.0, 2)},
                {"v23__08", Value(1)}});
        std::optional<PaymentOrder> order;
        if (isOrder)
            order = PaymentOrder{QStringLiteral("0042"), QDate(2024, 3, 14), account};
        // Starts at -1 so that the expected 0 proves write_v23 sets it even when it writes
        // nothing.
        qint64 written = -1;
        QCOMPARE(write_v23(f->env, 3, currency, amount, order, &written), result);
        QCOMPARE(orders(), rows);
        // The free row's record, or none.
        QCOMPARE(written, qint64(result && amount > 0 ? 1 : 0));
        // A written order has nothing reserved yet.
        if (result && amount > 0)
            QCOMPARE(f->openShared(TransferTable::PaymentOrders)->read(1).at(8).number(), 0.0);
    }

    // Whether an order counts as confirmed, over installation mode, the workstation's link,
    // payment checking and the server's reply.
    void ordersAreConfirmed_data()
    {
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("shown");
        // replies and shownFor are read with the same index r and must stay in step. The text
        // after the number in refuse is what the operator is expected to see.
        const char *replies[] = {"confirm", "refuse 17 Платежное поручение не найдено", "close"};
        const char *shownFor[] = {"", "Платежное поручение не найдено", "ФИМ : Нет соединения #3"};
        for (int mode : {0, 1}) {
            for (bool link : {true, false}) {
                for (bool checking : {true, false}) {
                    for (int r = 0; r < 3; ++r) {
                        const bool asks = mode != 1 && link;
                        // A server that is asked must confirm, unless checking is off; when it is
                        // not asked, only checking off lets the order count. So mode 1 with
                        // checking on gives false even for a confirm reply, and mode 0 linked with
                        // checking off gives true for a refusal.
                        const bool confirmed = asks ? (r == 0 || !checking) : !checking;
                        const QString shown = asks && checking && r != 0 ? QString::fromUtf8(shownFor[r]) : QString();
                        QTest::addRow("mode %d, %s, checking %s, %s", mode, link ? "linked" : "no link",
                                      checking ? "on" : "off", replies[r])
                            << mode << link << checking << QString::fromUtf8(replies[r]) << confirmed << shown;
                    }
                }
            }
        }
    }
    void ordersAreConfirmed()
    {
        QFETCH(int, clientMode);
        QFETCH(bool, link);
        QFETCH(bool, checking);
        QFETCH(QString, reply);
        QFETCH(bool, confirmed);
        QFETCH(QString, shown);
        StubProcess stub;
        QVERIFY(stub.start(reply + u'\n'));
        FimLink fim = fimLinkOf(f->env);
        // demoSettings replaces the settings as a whole, so mode, checking and address are changed
        // after it.
        fim.settings = demoSettings(stub.port());
        fim.settings.clientMode = clientMode;
        fim.settings.checkPayment = checking;
        // An empty ip is what stands for no link.
        if (!link)
            fim.settings.ip.clear();
        fim.timeouts = shortWaits();
        QCOMPARE(find_opl(f->env, fim, "0042", "20240314", "250.50", kIban1, "PRBKBY2X", "190000018"), confirmed);
        QCOMPARE(f->prompter.messages(), shown.isEmpty() ? QStringList() : QStringList{shown});
        if (!shown.isEmpty())
            QCOMPARE(f->prompter.shown().last().caption, QStringLiteral("Внимание ! "));
        // One frame goes out whenever the server can be asked, also with checking off, when its
        // reply does not affect the result.
        QCOMPARE(stub.frames().size(), clientMode != 1 && link ? 1 : 0);
    }

    // An IBAN goes without a bank code; an older account with its bank's three-digit code.
    void theBankCodeGoesOnlyWithShortAccounts()
    {
        StubProcess stub;
        QVERIFY(stub.start("confirm\n"));
        FimLink fim = fimLinkOf(f->env);
        fim.settings = demoSettings(stub.port());
        fim.timeouts = shortWaits();
        QVERIFY(find_opl(f->env, fim, "0042", "20240314", "250.50", kIban1, "PRBKBY2X", "190000018"));
        QVERIFY(find_opl(f->env, fim, "0043", "20240314", "10.00", kShortAccount, "PRBKBY2X", "190000018"));
        const QList<StubFrame> frames = stub.frames();
        QCOMPARE(frames.size(), 2);
        // Only the end of the frame is compared. The IBAN leaves the field after it empty (||),
        // while the short account, sent with the same bank, fills it with 001.
        QVERIFY2(frames[0].text.endsWith(QStringLiteral("|0042|20240314|250.50|") + kIban1
                                         + QStringLiteral("||190000018|$|")),
                 qPrintable(frames[0].text));
        QVERIFY2(frames[1].text.endsWith(QStringLiteral("|0043|20240314|10.00|") + kShortAccount
                                         + QStringLiteral("|001|190000018|$|")),
                 qPrintable(frames[1].text));
    }
};

QTEST_GUILESS_MAIN(TestPaymentOrders)
#include "tst_payment_orders.moc"
