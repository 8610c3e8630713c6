#include "payment_fixture.h"

#include "platform/xbase/eval/vars.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/payment/batch_payment.h"
#include "transfers/payment/lists_payment.h"
#include "transfers/payment/payment_dialog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace remit;
using namespace remit::test;

// "Оплатить" of the working window: the recount, the dialog's presets, the batch row and its
// orders, the lists confirmed and reserved, and what each failure leaves; tables read back with
// python3-dbfread.

class TestListsPayment : public QObject {
    Q_OBJECT

    std::unique_ptr<PaymentFixture> f;
    // What the dialog opened with, each time it opened.
    QList<BatchPaymentInput> opened;

    // A working list of the sender in BYN with one transfer charged as the tariff charges it.
    double list(int number, double amount, int batch = 0, int account = 1)
    {
        ListRow row(number);
        row.account = account;
        const double key = addList(*f, row);
        if (batch > 0) {
            auto t = f->openShared("v20_");
            for (qint64 r = 1; r <= t->recordCount(); ++r) {
                if (t->read(r).at(0).number() == key)
                    t->setValue(r, t->schema().indexOf(V20::Batch), Value(batch));
            }
        }
        if (amount > 0) {
            const double fee = std::max(0.5, amount * 0.02);
            addTransfer(*f, key, TransferRow(1, amount, fee, 0, std::round(fee * 20) / 100));
        }
        return key;
    }
    double batch(double live = true)
    {
        return f
            ->add("v22",
                  {{"v22__02", Value(QDate(2024, 3, 1))}, {"v22__05", Value(1)}, {"v22__99", Value(live ? 0 : 1)}})
            .at(0)
            .number();
    }
    void order(double batch, const QString &number, double amount, double currency = 1, double account = 1,
               int kind = 1)
    {
        f->add("v23",
               {{"v23__01", Value(batch)},
                {"v23__02", Value(QDate(2024, 3, 10))},
                {"v23__03", Value(number)},
                {"v23__04", Value(kind)},
                {"v23__05", Value(currency)},
                {"v23__06", Value(amount, 2)},
                {"v23__08", Value(account)}});
    }
    void openAndMark(const QList<double> &marked)
    {
        f->open();
        WorkArea &lists = f->window.lists();
        for (const qint64 r : lists.visibleRecnos()) {
            if (marked.contains(lists.source().value(r, lists.fieldIndex(V20::Key)).number()))
                lists.source().setValue(r, lists.fieldIndex(V20::Marked), Value(1));
        }
        f->window.GetSelSpis();
    }
    QList<double> shown()
    {
        WorkArea &lists = f->window.lists();
        QList<double> keys;
        for (const qint64 r : lists.visibleRecnos())
            keys << lists.source().value(r, lists.fieldIndex(V20::Key)).number();
        return keys;
    }
    // The dialog as an operator fills it: what is typed, then OK (or Cancel when `ok` is false).
    PaymentOutcome pay(const QStringList &typed, bool ok = true, const std::function<void()> &afterOk = {})
    {
        ListServices services{f->reports, f->fim};
        ListsPayment payment(f->window, services);
        payment.dialog = [&](PaymentDialogModel &dialog) {
            opened << paymentVariables(f->vars);
            if (!PaymentFixture::type(dialog, typed) || !ok)
                return false;
            const bool accepted = dialog.ok().accepted;
            if (accepted && afterOk)
                afterOk();
            return accepted;
        };
        return payment.Save();
    }
    // Every byte of the named tables, their indexes and memos.
    QMap<QString, QByteArray> files(const QStringList &tables)
    {
        QMap<QString, QByteArray> out;
        const QDir base(f->path("BASE"));
        for (const QString &name : base.entryList(QDir::Files)) {
            if (!tables.contains(name.section(u'.', 0, 0), Qt::CaseInsensitive))
                continue;
            QFile file(base.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                out.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return out;
    }

    // The scene of a payment stopped midway: lists x and y imported with batches `first` and
    // `second`, each with one order; paying both takes `first` over, frees `second`, writes one
    // order anew and confirms both lists with their 402s.
    struct StopScene {
        double first = 0, second = 0, x = 0, y = 0;
        QStringList batches, orders; // as they were
    };
    StopScene stopScene()
    {
        f = std::make_unique<PaymentFixture>();
        f->serve(QStringLiteral("confirm\n"));
        StopScene s;
        s.first = batch();
        s.second = batch();
        order(s.first, "П-1", 100);
        order(s.second, "П-2", 50);
        s.x = list(22, 100, int(s.first));
        s.y = list(21, 50, int(s.second));
        openAndMark({s.x, s.y});
        s.batches = f->table("v22", {"v22__01", "v22__02", "v22__05", "v22__99"});
        s.orders = liveOrders();
        return s;
    }
    QStringList liveOrders()
    {
        QStringList live;
        for (const QString &row : f->table("v23", {"v23__01", "v23__03", "v23__06"})) {
            if (!row.startsWith(QStringLiteral("0 ")))
                live << row;
        }
        live.sort();
        return live;
    }
    PaymentOutcome payScene() { return pay({"SelSch1=" + kIban1, "TxtSum1=153.60"}); }
    // What a stopped payment must leave once recovered: no list confirmed and the batch rows and
    // orders as they were, or its batch with its new order and every confirmed list in it, each
    // list either confirmed or still a working list; no journal.
    QStringList stopProblems(const StopScene &s)
    {
        QStringList wrong;
        const QStringList confirmed = f->table("v20", {"v20__02"});
        const QStringList working = f->table("v20_", {"v20__01", "v20__99"});
        const qsizetype left = working.count(QString::number(s.x) + " 0") + working.count(QString::number(s.y) + " 0");
        if (confirmed.size() + left != 2)
            wrong << QStringLiteral("lists: %1 confirmed, working %2").arg(confirmed.size()).arg(working.join(u','));
        if (f->table("v21", {"v21__02"}).size() != confirmed.size())
            wrong << QStringLiteral("confirmed transfers: %1").arg(f->table("v21", {"v21__02"}).join(u','));
        if (confirmed.isEmpty()) {
            if (f->table("v22", {"v22__01", "v22__02", "v22__05", "v22__99"}) != s.batches)
                wrong << QStringLiteral("batches not put back: ") + f->table("v22", {"v22__01", "v22__99"}).join(u',');
            if (liveOrders() != s.orders)
                wrong << QStringLiteral("orders not put back: ") + liveOrders().join(u',');
        } else {
            for (const QString &b : confirmed) {
                if (b != QString::number(s.first))
                    wrong << QStringLiteral("a list confirmed in batch ") + b;
            }
            if (f->table("v22", {"v22__01", "v22__99"})
                != QStringList{QString::number(s.first) + " 0", QString::number(s.second) + " 1"})
                wrong << QStringLiteral("batches: ") + f->table("v22", {"v22__01", "v22__99"}).join(u',');
            if (liveOrders() != QStringList{QString::number(s.first) + " П-1 153.60"})
                wrong << QStringLiteral("orders: ") + liveOrders().join(u',');
        }
        if (!QDir(f->path("BASE/journal")).entryList({QStringLiteral("op-*")}, QDir::Files).isEmpty())
            wrong << QStringLiteral("a journal is left");
        return wrong;
    }
    int stepsOfScene()
    {
        stopScene();
        int count = 0;
        ListOperation::setStepHook([&count](int step) { count = step; });
        const PaymentOutcome outcome = payScene();
        ListOperation::setStepHook({});
        return outcome.end == PaymentOutcome::Paid ? count : 0;
    }

private slots:
    void init()
    {
        f = std::make_unique<PaymentFixture>();
        opened.clear();
    }
    void cleanup()
    {
        ListOperation::setStepHook({});
        f.reset();
    }

    // Two lists paid with one order confirmed by the server: the batch row, its order reserved by
    // the two lists' 402s, the lists confirmed and gone from the window, the receipt shown; a marked
    // list with nothing to pay stays, marked, and the window stands on the row after the one it
    // stood on.
    void paysTheMarkedListsAsOneBatch()
    {
        f->serve(QStringLiteral("confirm\n"));
        // A free batch row and free order rows are reused, keeping their keys.
        const double freeBatch = batch(false);
        const double otherBatch = batch();
        order(0, "FREE", 1);
        const double a = list(11, 100), b = list(12, 50), empty = list(13, 0);
        openAndMark({a, b, empty});
        QVERIFY(f->window.goToList(b));
        const PaymentOutcome outcome = pay(PaymentFixture::order(1, "0042", "153.60"));
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QCOMPARE(outcome.recount, 0.0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].currency1, QStringLiteral("BYN"));
        QCOMPARE(opened[0].currency2, QStringLiteral("BYN"));
        QCOMPARE(opened[0].total1, 153.6);
        QCOMPARE(opened[0].total2, 0.0);
        QCOMPARE(opened[0].sender, 1.0);
        QCOMPARE(opened[0].orders[0].bic.trimmed(), QStringLiteral("PRBKBY2X"));
        QCOMPARE(opened[0].orders[0].taxpayer.trimmed(), QStringLiteral("190000018"));
        QCOMPARE(opened[0].orders[0].date, QDate(2024, 3, 15));
        QVERIFY(!opened[0].orders[2].date.isValid());

        QCOMPARE(outcome.batch, freeBatch);
        QCOMPARE(f->table("v22", {"v22__01", "v22__02", "v22__03", "v22__04", "v22__05", "v22__07", "v22__99"}),
                 (QStringList{QString::number(freeBatch) + " 2024-03-15 0 1 1 0 0",
                              QString::number(otherBatch) + " 2024-03-01 0 0 1 0 0"}));
        QCOMPARE(f->table("v22", {"v22__06"}).first(), QStringLiteral("2024-03-15 10:30:00"));
        // Nothing was reserved on the order but what the 402s reserved.
        QCOMPARE(f->table("v23",
                          {"v23__01", "v23__02", "v23__03", "v23__04", "v23__05", "v23__06", "v23__07", "v23__08",
                           "v23__09"}),
                 QStringList{"1 2024-03-15 0042 1 1 153.60 0 1 153.60"});
        QCOMPARE(outcome.orders, std::vector<qint64>{1});
        QCOMPARE(f->framesOf("401").size(), 1);
        QCOMPARE(f->framesOf("402").size(), 2);
        QCOMPARE(f->table("v20", {"v20__02", "v20__04", "v20__17", "v20__99"}),
                 (QStringList{QString::number(freeBatch) + " 1 1 1", QString::number(freeBatch) + " 2 1 1"}));
        QCOMPARE(outcome.confirmation.lists.size(), size_t(2));
        QVERIFY(outcome.confirmation.receipt);
        QCOMPARE(f->reports.previews.size(), 1);

        QVERIFY(!shown().contains(a) && !shown().contains(b));
        QVERIFY(shown().contains(empty));
        QVERIFY(f->window.goToList(empty));
        QCOMPARE(f->window.lists().value(V20::Marked).number(), 1.0);
    }

    void theWindowGoesBackToItsRow()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double a = list(11, 100), b = list(12, 50), empty = list(13, 0);
        openAndMark({a, b, empty});
        // The lists by number, descending: 13, 12, 11, 7, 5.
        QVERIFY(f->window.goToList(b));
        QCOMPARE(pay(PaymentFixture::order(1, "0042", "153.60")).end, PaymentOutcome::Paid);
        // It stood on 12, followed by 11: both gone, the next one shown is 7.
        QCOMPARE(f->window.listKey(), f->dollarList);
        // Only a marked list with nothing to pay: the button is disabled.
        QCOMPARE(pay({}, false).end, PaymentOutcome::NotPayable);
        // A row still shown keeps the window on it.
        const double c = list(14, 10);
        openAndMark({c});
        QVERIFY(f->window.goToList(f->list));
        QCOMPARE(pay({}, false).end, PaymentOutcome::Cancelled);
        QCOMPARE(f->window.listKey(), f->list);
    }

    // The recount's refusal stops before the dialog, having shown its own message only.
    void aRefusedRecountStopsBeforeTheDialog()
    {
        const double a = list(11, 100, 0, 4);
        openAndMark({a});
        f->prompter.clear();
        const PaymentOutcome outcome = pay(PaymentFixture::order(1, "0042", "102.40"));
        QCOMPARE(outcome.end, PaymentOutcome::RecountRefused);
        QCOMPARE(outcome.recount, -1.0);
        QCOMPARE(f->prompter.messages(), QStringList{"Счет отправителя не соответствует IBAN!"});
        QVERIFY(opened.isEmpty());
        QVERIFY(f->table("v22", {"v22__01"}).isEmpty());
        QVERIFY(f->table("v20", {"v20__01"}).isEmpty());
    }

    // Charges the tariff raises stop the first press with the difference; the second opens the
    // dialog with the recounted totals.
    void aDifferenceStopsOnceThenTheRecountedTotalsArePaid()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double a = addList(*f, ListRow(11));
        addTransfer(*f, a, TransferRow(1, 100, 1, 0, 0.2));
        openAndMark({a});
        f->prompter.clear();
        PaymentOutcome outcome = pay(PaymentFixture::order(1, "0042", "102.40"));
        QCOMPARE(outcome.end, PaymentOutcome::RecountDifference);
        QCOMPARE(outcome.recount, 1.2);
        QCOMPARE(f->prompter.messages(), QStringList{"Сумма расхождения 1.20"});
        QCOMPARE(f->prompter.shown().last().caption, WorkingWindow::Caption);
        QVERIFY(opened.isEmpty());
        // The window shows what the recount stored.
        QCOMPARE(f->picture(f->window, a).section(u'\n', 0, 0), QStringLiteral("list 1.00 100.00 2.00 0.00 0.40"));
        outcome = pay(PaymentFixture::order(1, "0042", "102.40"));
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].total1, 102.4);
    }

    // Cancel writes nothing: the lists, the batches and their orders stay byte for byte.
    void cancelLeavesEveryTableAsItWas()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double imported = batch();
        order(imported, "П-1", 102.4);
        const double other = batch();
        order(other, "П-2", 51.2);
        const double a = list(12, 100, int(imported)), b = list(11, 50, int(other));
        openAndMark({a, b});
        const QStringList tables = {"v20_", "v20", "v22", "v23"};
        const QMap<QString, QByteArray> before = files(tables);
        QVERIFY(!before.isEmpty());
        const PaymentOutcome outcome = pay(PaymentFixture::order(1, "0042", "153.60"), false);
        QCOMPARE(outcome.end, PaymentOutcome::Cancelled);
        QCOMPARE(files(tables), before);
        // Order 1 came with the batch's sum and was checked twice: as it came, and as typed.
        QCOMPARE(f->framesOf("401").size(), 2);
        QVERIFY(shown().contains(a) && shown().contains(b));
    }

    // A refused document stops before the confirmation: the batch row is live with the documents
    // written before the refused one, the batch's earlier orders are freed, no list is confirmed.
    void aRefusedOrderStopsBeforeTheConfirmation()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double imported = batch();
        order(imported, "П-1", 100);
        order(imported, "П-2", 53.6);
        const double a = list(12, 100, int(imported)), b = list(11, 50);
        openAndMark({a, b});
        // The account of order 2 lost after OK: write_v23 refuses an order without one.
        const PaymentOutcome outcome =
            pay(PaymentFixture::order(1, "0042", "100") + PaymentFixture::order(2, "0043", "53.60"), true,
                [this] { f->vars.assign("pr22", Value(0)); });
        QCOMPARE(outcome.end, PaymentOutcome::OrderRefused);
        QCOMPARE(outcome.batch, imported);
        QCOMPARE(f->table("v22", {"v22__01", "v22__99"}), QStringList{QString::number(imported) + " 0"});
        QCOMPARE(f->table("v23", {"v23__01", "v23__03", "v23__06"}), (QStringList{"1 0042 100", "0 П-2 53.60"}));
        QVERIFY(f->table("v20", {"v20__01"}).isEmpty());
        QVERIFY(shown().contains(a) && shown().contains(b));
        QVERIFY(f->framesOf("402").isEmpty());
    }

    // A foreign transfer currency with national fees offers two currencies, the first by its code;
    // a third is refused before the dialog.
    void theCurrenciesOffered()
    {
        f->add("v04",
               {{"v04__02", Value(978)},
                {"v04__03", Value("EUR")},
                {"v04__04", Value("Евро")},
                {"v04__05", Value(2)},
                {"v04__14", Value(0.01, 2)},
                {"v04__15", Value(0.01, 2)}});
        f->add("v05",
               {{"v05__02", Value(3)},
                {"v05__03", Value(f->clock.today())},
                {"v05__04", Value(1)},
                {"v05__05", Value(3.5, 4)}});
        f->add("v08",
               {{"v08__02", Value(1)},
                {"v08__03", Value("BY77PRBK30120000000000030978")},
                {"v08__04", Value(3)},
                {"v08__05", Value(1)}});
        reloadLookupCursors(f->env);
        ListRow dollars(21);
        dollars.currency = 2;
        dollars.account = 2;
        const double usd = addList(*f, dollars);
        addTransfer(*f, usd, TransferRow(1, 100, 6.55, 0, 1.31));
        ListRow euros(22);
        euros.currency = 3;
        euros.account = 7;
        const double eur = addList(*f, euros);
        addTransfer(*f, eur, TransferRow(1, 100, 7, 0, 1.4));

        openAndMark({usd});
        QCOMPARE(pay({}, false).end, PaymentOutcome::Cancelled);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].currency1, QStringLiteral("BYN"));
        QCOMPARE(opened[0].total1, 7.86);
        QCOMPARE(opened[0].currency2, QStringLiteral("USD"));
        QCOMPARE(opened[0].total2, 100.0);
        // The fee account's bank goes with order 2.
        QCOMPARE(opened[0].orders[1].bic.trimmed(), QStringLiteral("PRBKBY2X"));

        openAndMark({usd, eur});
        f->prompter.clear();
        const PaymentOutcome outcome = pay({}, false);
        QCOMPARE(outcome.end, PaymentOutcome::TooManyCurrencies);
        QCOMPARE(f->prompter.messages(), QStringList{"Оплата партии возможна не более чем в двух валютах!"});
        QCOMPARE(opened.size(), 1);
        QVERIFY(f->table("v22", {"v22__01"}).isEmpty());
    }

    // A list imported with its batch, paid alone, keeps the batch's key: the dialog opens with the
    // batch's orders and asks for their accounts; the batch's documents are written anew.
    void theBatchOfAnImportedListIsTakenOver()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double imported = batch();
        order(imported, "П-1", 60);
        order(imported, "П-2", 30);
        order(imported, "П-3", 12.4);
        order(imported, "", 5, 1, 0, 2); // cash presets nothing
        const double a = list(11, 100, int(imported));
        openAndMark({a});
        PaymentOutcome outcome = pay({"TxtSum1=60"}, false);
        QCOMPARE(outcome.end, PaymentOutcome::Cancelled);
        const OrderEntry &first = opened[0].orders[0], &second = opened[0].orders[1];
        QCOMPARE(first.number, QStringLiteral("П-1"));
        QCOMPARE(first.date, QDate(2024, 3, 10));
        QCOMPARE(first.sum, 60.0);
        QCOMPARE(first.account, 1.0);
        QCOMPARE(first.accountNumber, QString());
        // Every later order goes to order 2, the last one staying.
        QCOMPARE(second.number, QStringLiteral("П-3"));
        QCOMPARE(second.sum, 12.4);
        QCOMPARE(opened[0].orders[2].number, QString());

        outcome = pay({"SelSch1=" + kIban1, "TxtSum1=90", "SelSch2=" + kShortAccount, "TxtSum2=12.40"});
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QCOMPARE(outcome.batch, imported);
        QCOMPARE(f->table("v23", {"v23__01", "v23__02", "v23__03", "v23__04", "v23__06", "v23__08"}),
                 (QStringList{"1 2024-03-10 П-1 1 90 1", "1 2024-03-10 П-3 1 12.40 4", "0 2024-03-10 П-3 1 12.40 1",
                              "0 2024-03-10  2 5 0"}));
        QCOMPARE(f->table("v20", {"v20__02"}), QStringList{QString::number(imported)});
    }

    // Lists of two batches: the first in the window's order is taken over, the other freed, unless
    // something outside this payment still names it.
    void theBatchLeftBehind_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("freed");
        QTest::newRow("nothing else names it") << "" << true;
        QTest::newRow("a working list not marked") << "unmarked" << false;
        QTest::newRow("a marked list with nothing to pay") << "empty" << false;
        QTest::newRow("another operator's working list") << "others" << false;
        QTest::newRow("a confirmed list") << "confirmed" << false;
        QTest::newRow("a deleted working list") << "deleted" << true;
    }
    void theBatchLeftBehind()
    {
        QFETCH(QString, elsewhere);
        QFETCH(bool, freed);
        f->serve(QStringLiteral("confirm\n"));
        const double first = batch(), second = batch();
        order(first, "П-1", 100);
        order(second, "П-2", 50);
        const double x = list(22, 100, int(first)), y = list(21, 50, int(second));
        QList<double> marked{x, y};
        if (elsewhere == u"unmarked" || elsewhere == u"empty")
            marked << list(20, elsewhere == u"empty" ? 0 : 10, int(second));
        if (elsewhere == u"others" || elsewhere == u"deleted") {
            ListRow row(30);
            row.owner = elsewhere == u"others" ? 2 : 1;
            row.state = elsewhere == u"others" ? 0 : 4;
            const double z = addList(*f, row);
            auto t = f->openShared("v20_");
            for (qint64 r = 1; r <= t->recordCount(); ++r) {
                if (t->read(r).at(0).number() == z)
                    t->setValue(r, t->schema().indexOf(V20::Batch), Value(second));
            }
        }
        if (elsewhere == u"confirmed")
            f->add("v20", {{"v20__02", Value(second)}, {"v20__04", Value(1)}, {"v20__99", Value(1)}});
        if (elsewhere == u"unmarked")
            marked.removeLast();
        openAndMark(marked);
        const PaymentOutcome outcome = pay({"SelSch1=" + kIban1, "TxtSum1=153.60"});
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QCOMPARE(outcome.batch, first);
        QCOMPARE(outcome.freed, freed ? QList<double>{second} : QList<double>());
        QCOMPARE(f->table("v22", {"v22__01", "v22__99"}),
                 (QStringList{QString::number(first) + " 0", QString::number(second) + (freed ? " 1" : " 0")}));
        QCOMPARE(f->table("v23", {"v23__01", "v23__03"}),
                 (QStringList{QString::number(first) + " П-1", (freed ? "0" : QString::number(second)) + " П-2"}));
    }

    // A reservation the server refuses is shown; the list stays confirmed, nothing reserved.
    void aRefusedReservationLeavesTheListConfirmed()
    {
        f->serve(QStringLiteral("confirm\nrefuse 4 Недостаточно средств\n"));
        const double a = list(11, 100);
        openAndMark({a});
        f->prompter.clear();
        const PaymentOutcome outcome = pay(PaymentFixture::order(1, "0042", "102.40"));
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QCOMPARE(f->prompter.messages(),
                 (QStringList{"Недостаточно средств", "Список № 1 от 15.03.2024: сумма 102.40 не зарезервирована в ФИМ."}));
        QCOMPARE(f->table("v20", {"v20__04", "v20__17"}), QStringList{"1 null"});
        QCOMPARE(f->table("v23", {"v23__06", "v23__09"}), QStringList{"102.40 0"});
    }

    // Checking switched off in CONFIG.INI while the dialog is open: the box may be ticked, and the
    // confirmation then sends no 402.
    void theDialogsSwitchGovernsTheReservations()
    {
        f->serve(QStringLiteral("confirm\n"));
        const double a = list(11, 100);
        openAndMark({a});
        f->setCheckPayment(QStringLiteral("N"));
        const PaymentOutcome outcome = pay({"chkDost=1", "SelSch1=" + kIban1, "txtNum1=1", "TxtSum1=102.40"});
        QCOMPARE(outcome.end, PaymentOutcome::Paid);
        QVERIFY(!f->oapp.SPS_Check_Payment);
        QVERIFY(f->framesOf("402").isEmpty());
        QCOMPARE(f->table("v20", {"v20__17"}), QStringList{"null"});
    }

    // A failure at every step of the payment's writes and of its confirmation: the payment is
    // finished or undone at once, and a recovery afterwards finds nothing left.
    void aFailureAtEveryStepLeavesThePaymentWholeOrUndone()
    {
        const int steps = stepsOfScene();
        QVERIFY(steps > 10);
        for (int n = 1; n <= steps; ++n) {
            const StopScene s = stopScene();
            ListOperation::setStepHook([n](int step) {
                if (step == n)
                    throw XbaseError(XbaseError::FileInUseByAnother, QStringLiteral("injected at step %1").arg(step));
            });
            bool threw = false;
            try {
                payScene();
            } catch (const XbaseError &) {
                threw = true;
            }
            ListOperation::setStepHook({});
            QVERIFY2(threw, qPrintable(QStringLiteral("step %1 of %2").arg(n).arg(steps)));
            QVERIFY(recoverPending(f->env).isEmpty());
            const QStringList wrong = stopProblems(s);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(n).arg(wrong.join(u'\n'))));
        }
    }

    // The process killed at every step: the next recovery finishes the payment or undoes it.
    void aDeathAtEveryStepIsRecovered()
    {
        const int steps = stepsOfScene();
        for (int n = 1; n <= steps; ++n) {
            const StopScene s = stopScene();
            const pid_t pid = ::fork();
            if (pid == 0) {
                ListOperation::setStepHook([n](int step) {
                    if (step == n)
                        ::kill(::getpid(), SIGKILL);
                });
                try {
                    payScene();
                } catch (...) {}
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("step %1 of %2").arg(n).arg(steps)));
            const RecoveryReport report = recoverPending(f->env);
            QCOMPARE(report.pending, 0);
            QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(u'\n')));
            const QStringList wrong = stopProblems(s);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(n).arg(wrong.join(u'\n'))));
            QVERIFY(recoverPending(f->env).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestListsPayment)
#include "tst_lists_payment.moc"
