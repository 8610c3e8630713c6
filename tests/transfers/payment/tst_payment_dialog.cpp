#include "payment_fixture.h"

#include "platform/xbase/eval/vars.h"
#include "transfers/payment/payment_dialog.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

// The payment dialog's model against the stand-in server: which rows it shows, which orders go to
// the server and when, what counts as confirmed, and the checks of OK.

class TestPaymentDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<PaymentFixture> f;
    // Sits between the fixture and the dialog so that implicit destruction runs dialog, frame,
    // fixture, the same order cleanup() uses.
    std::unique_ptr<PrivateFrame> frame;
    std::unique_ptr<PaymentDialogModel> dialog;

    // Opens a dialog on `input`, replacing the one a test may already have open; the fixture with
    // its server script and recorded checks carries on.
    void open(const BatchPaymentInput &input)
    {
        // Both old objects go before the new frame is made. Assigning make_unique directly would
        // build the second frame on f->vars while the first still existed.
        dialog.reset();
        frame.reset();
        frame = std::make_unique<PrivateFrame>(f->vars);
        // The model takes no batch argument: the input reaches it through these private variables,
        // so they must be declared before it is constructed.
        declarePaymentVariables(*frame, input);
        dialog = std::make_unique<PaymentDialogModel>(f->env, f->fim);
    }
    // Packs the visibility of rows 1 to 4 into one string, so "++--" means that rows 1 and 2 are
    // shown and 3 and 4 hidden. A failed comparison then shows the whole picture at once.
    QString shownRows() const
    {
        QString rows;
        for (int n = 1; n <= 4; ++n)
            rows += dialog->rowShown(n) ? u'+' : u'-';
        return rows;
    }
    QString lastCaption() const
    {
        // An empty list has no last element to read, so "no message yet" is reported as a null
        // string.
        return f->prompter.shown().isEmpty() ? QString() : f->prompter.shown().last().caption;
    }
    // A post office installation that does not talk to the server: the box is offered.
    void withoutLink() { f->fim.settings.clientMode = 1; }

private slots:
    // Qt Test calls this before each test function and again for each data row, so server script,
    // settings, tables and messages never leak from one row into the next.
    void init() { f = std::make_unique<PaymentFixture>(); }
    // Runs after a failed check too, since QVERIFY and QCOMPARE only return from the test
    // function. The dialog was built from f->env and f->fim, so the fixture goes last.
    void cleanup()
    {
        dialog.reset();
        frame.reset();
        f.reset();
    }

    // With one currency a further row opens only while part of the total is uncovered: 600 of 1000
    // leaves 400 and opens row 2, and another 400 leaves nothing, so row 3 stays hidden.
    void rowsFollowTheOrders()
    {
        f->serve(QStringLiteral("confirm\n"));
        open(PaymentFixture::byn(1000));
        QCOMPARE(shownRows(), QStringLiteral("+---"));
        QVERIFY(!dialog->isVisible(QStringLiteral("TxtSumAll2")));
        QCOMPARE(dialog->labelText(QStringLiteral("lblValAll1")), QStringLiteral("BYN"));
        QCOMPARE(dialog->labelText(QStringLiteral("lblValAll2")), QString());
        QCOMPARE(dialog->labelText(QStringLiteral("lblVal2")), QStringLiteral("BYN"));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "0042", "600")));
        QCOMPARE(shownRows(), QStringLiteral("++--"));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(2, "0043", "400")));
        QCOMPARE(shownRows(), QStringLiteral("++--"));
        // Both orders are confirmed although the script holds a single "confirm", so that line
        // answers more than one check.
        QVERIFY(dialog->okEnabled());
        // A row that holds a sum stays, and the orders left uncovered open the next.
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=0"}));
        QCOMPARE(shownRows(), QStringLiteral("+++-"));
        // Row 4 is still hidden, and typing into a hidden control has to be turned down rather
        // than change a variable unseen.
        QCOMPARE(dialog->type(QStringLiteral("txtNum4"), QStringLiteral("1")), DialogModel::Typed::Disabled);

        open(PaymentFixture::twoCurrencies(100, 50));
        QCOMPARE(shownRows(), QStringLiteral("++++"));
        QVERIFY(dialog->isVisible(QStringLiteral("TxtSumAll2")));
        QCOMPARE(dialog->labelText(QStringLiteral("lblValAll2")), QStringLiteral("USD"));
        // Row 2 changes its meaning with the batch: it was BYN with one currency and is USD with
        // two, while row 3 goes back to the first currency.
        QCOMPARE(dialog->labelText(QStringLiteral("lblVal2")), QStringLiteral("USD"));
        QCOMPARE(dialog->labelText(QStringLiteral("lblVal3")), QStringLiteral("BYN"));
        // Cash is never offered.
        QVERIFY(!dialog->isVisible(QStringLiteral("TxtSumNal1")));
        QVERIFY(!dialog->isEnabled(QStringLiteral("TxtSumNal2")));
    }

    // One check per distinct content of a complete order, however often the dialog refreshes.
    void eachContentIsSentOnce()
    {
        f->serve(QStringLiteral("confirm\n"));
        open(PaymentFixture::byn(1000));
        // The number is typed with blanks around it on purpose: the check below must carry "0042",
        // with the leading zeros kept and the blanks gone.
        QVERIFY(PaymentFixture::type(*dialog, {"txtNum1=  0042 ", "TxtDate1=15.03.2024", "TxtSum1=600"}));
        QVERIFY(f->checks().isEmpty()); // not complete without its account
        // The sum and the account are entered again with the same values, which refreshes the
        // dialog but must not add a second check.
        QVERIFY(PaymentFixture::type(*dialog, {"SelSch1=" + kIban1, "TxtSum1=600", "SelSch1=" + kIban1}));
        // The request joins number, date as yyyymmdd, sum with two decimals, account, bank code
        // and taxpayer number. The bank code is empty here because a full account is sent.
        const QString first = "0042|20240315|600.00|" + kIban1 + "||190000018";
        QCOMPARE(f->checks(), QStringList{first});
        QVERIFY(dialog->confirmed(1));
        // The key kept for the row is not the request text: it holds the bank's BIC where the
        // request leaves the bank code empty.
        QCOMPARE(f->vars.value("p_key1").text(), "0042|20240315|600.00|" + kIban1 + "|PRBKBY2X|190000018");
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=601"}));
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=600"}));
        // Only the latest content is remembered. After 600, 601 and 600 again the server has been
        // asked three times, the last time with the text of the first.
        QCOMPARE(f->checks(), (QStringList{first, "0042|20240315|601.00|" + kIban1 + "||190000018", first}));
        // A short account goes with its bank's three-digit code.
        QVERIFY(PaymentFixture::type(*dialog, {"SelSch1=" + kShortAccount}));
        QCOMPARE(f->checks().last(), "0042|20240315|600.00|" + kShortAccount + "|001|190000018");
    }

    // Shows that one refusal blocks the whole batch. The two orders, 600 and 400, cover the 1000
    // exactly, so the amount cannot be what keeps OK disabled at the end.
    void refusedOrderStaysRedAndOkDisabled()
    {
        f->serve(QStringLiteral("refuse 17 Платежное поручение не найдено\nconfirm\n"));
        open(PaymentFixture::byn(1000));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "0042", "600")));
        // The operator sees the server's text only; the code 17 from the script is not part of the
        // message.
        QCOMPARE(f->prompter.messages(), QStringList{"Платежное поручение не найдено"});
        QCOMPARE(lastCaption(), QStringLiteral("Внимание ! "));
        QVERIFY(!dialog->confirmed(1));
        QVERIFY(dialog->red(1));
        QVERIFY(!dialog->okEnabled());
        // While the server's check applies there is no box to tick, so a refusal cannot be
        // overridden from the dialog.
        QVERIFY(!dialog->isVisible(QStringLiteral("chkDost")));
        // The same content again is not asked again, and stays refused.
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=600", "SelSch1=" + kIban1}));
        // A repeated request would have used up the script's "confirm" and turned order 1 into a
        // confirmed one; the count shows that it was never sent.
        QCOMPARE(f->checks().size(), 1);
        QVERIFY(!dialog->confirmed(1));
        // Order 2 confirmed does not make up for order 1.
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(2, "0043", "400")));
        QVERIFY(dialog->confirmed(2));
        QVERIFY(!dialog->red(2));
        QVERIFY(!dialog->okEnabled());
        // p_01 and p_02 hold the confirmations per row, so order 2 sets its own flag and leaves
        // that of order 1 alone.
        QCOMPARE(f->vars.value("p_01").logical(), false);
        QCOMPARE(f->vars.value("p_02").logical(), true);
    }

    // A slow, silent, refusing or garbled server never confirms; the operator sees why.
    void serversThatDoNotConfirm_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << "refuse 3 Превышен лимит"
                                 << "Превышен лимит";
        // The connection ends before a request is recorded, which is why this row expects no check
        // at all while the others expect one.
        QTest::newRow("closed at once") << "close"
                                        << "ФИМ : Нет соединения #3";
        QTest::newRow("silent") << "silent"
                                << "ФИМ : Нет соединения #3";
        // The answer is a confirmation, but it arrives after the client has stopped waiting and
        // must not count.
        QTest::newRow("too late") << "late 2500 confirm"
                                  << "ФИМ : Нет соединения #3";
        // The first two characters of the garbled reply do not reach the operator: "непонятно" is
        // shown as "понятно".
        QTest::newRow("garbled") << "garbage непонятно"
                                 << "понятно";
        QTest::newRow("no return code") << "raw 00 07 7c 24 7c"
                                        << "";
    }
    void serversThatDoNotConfirm()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        f->serve(script + u'\n');
        open(PaymentFixture::byn(100));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "7", "100")));
        QCOMPARE(f->checks().size(), script.startsWith(u"close") ? 0 : 1);
        QVERIFY(!dialog->confirmed(1));
        QVERIFY(!dialog->okEnabled());
        // Comparing the whole list also proves that a failure is reported once, not again at each
        // refresh.
        QCOMPARE(f->prompter.messages(), QStringList{shown});
    }

    // A confirmation belongs to the content the server confirmed: an edit withdraws it, and the new
    // content counts only once the server confirms it in turn.
    void aConfirmationBelongsToItsContent()
    {
        // The answers are used in turn: 100 is confirmed, 120 is refused, and 100 is confirmed
        // when it is asked again.
        f->serve(QStringLiteral("confirm\nrefuse 8 Сумма не совпадает\nconfirm\n"));
        open(PaymentFixture::byn(100));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "7", "100")));
        QVERIFY(dialog->okEnabled());
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=120"}));
        QVERIFY(!dialog->confirmed(1));
        QVERIFY(dialog->red(1));
        QVERIFY(!dialog->okEnabled());
        // ok() is called although the button is disabled, so the model itself must refuse and not
        // rely on the button.
        QCOMPARE(dialog->ok().accepted, false);
        // Back to the content the server confirmed: asked again, since another was asked in between.
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=100"}));
        QCOMPARE(f->checks().size(), 3);
        QVERIFY(dialog->okEnabled());
        // A number changed is no refresh: nothing is sent, but the confirmation is gone at once,
        // and an OK pressed now pays nothing and says nothing.
        f->prompter.clear();
        // Typing a number differs from typing a sum: it only drops the confirmation, and the new
        // content is not sent yet.
        QVERIFY(PaymentFixture::type(*dialog, {"txtNum1=8"}));
        QCOMPARE(f->checks().size(), 3);
        QVERIFY(!dialog->isEnabled(QStringLiteral("cmdOK")));
        QCOMPARE(f->vars.value("p_01").logical(), false);
        const DialogVerdict verdict = dialog->ok();
        QVERIFY(!verdict.accepted);
        QVERIFY(f->prompter.messages().isEmpty());
    }

    // Where the server's check applies: the box is hidden, and only the server confirms.
    void whereTheServerCheckApplies_data()
    {
        // The loops give 3 modes x 2 link states x 4 settings = 24 rows. Each name spells out its
        // combination, so a failing row can be told from its name.
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("checkPayment");
        for (int mode : {0, -1, 1})
            for (bool link : {true, false})
                for (const char *check : {"Y", "N", "n", ""})
                    QTest::addRow("mode %d, %s, CheckPayment=%s", mode, link ? "linked" : "no link", check)
                        << mode << link << QString::fromLatin1(check);
    }
    void whereTheServerCheckApplies()
    {
        QFETCH(int, clientMode);
        QFETCH(bool, link);
        QFETCH(QString, checkPayment);
        f->serve(QStringLiteral("refuse 9 Отказ\n"));
        f->fim.settings.clientMode = clientMode;
        // An empty server address is how the settings say that there is no link, whatever the
        // client mode is.
        if (!link)
            f->fim.settings.ip.clear();
        f->setCheckPayment(checkPayment);
        // Starts the flag at a value that opening may have to correct: for an empty setting it is
        // false here, yet must be true once the dialog is open.
        f->oapp.SPS_Check_Payment = checkPayment == u"Y";
        // Only "N", in either case, turns checking off; an empty setting counts as on.
        const bool checking = checkPayment.toUpper() != u"N";
        // Talking to the server and checking are separate conditions: client mode 1 or a missing
        // address stops the talking, but leaves checking as it was set.
        const bool talks = clientMode != 1 && link;
        open(PaymentFixture::byn(100));
        QCOMPARE(f->oapp.SPS_Check_Payment, checking);
        QCOMPARE(f->fim.settings.checkPayment, checking);
        QCOMPARE(dialog->isVisible(QStringLiteral("chkDost")), !(talks && checking));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "7", "100")));
        // The check is sent even with checking off. The server's refusal then neither blocks the
        // order nor shows a message.
        QCOMPARE(f->checks().size(), talks ? 1 : 0);
        // Checking off lets every order through; on, only the server's "0" does.
        QCOMPARE(dialog->confirmed(1), !checking);
        QCOMPARE(dialog->okEnabled(), !checking);
        QCOMPARE(f->prompter.messages(), talks && checking ? QStringList{"Отказ"} : QStringList());
        // With checking on but no link, nothing can confirm the order, so OK is disabled until the
        // operator ticks the box. Where the server decides, the box is hidden and cannot be typed
        // into.
        if (dialog->isVisible(QStringLiteral("chkDost"))) {
            QVERIFY(PaymentFixture::type(*dialog, {"chkDost=1"}));
            QVERIFY(dialog->okEnabled());
        } else {
            QCOMPARE(dialog->type(QStringLiteral("chkDost"), QStringLiteral("1")), DialogModel::Typed::Disabled);
        }
    }

    // The switch is read at every refresh; a ticked box that a change hides is cleared with it.
    void theSwitchIsReadAtEveryRefresh()
    {
        f->serve(QStringLiteral("refuse 9 Отказ\n"));
        // With checking off the box is offered in spite of the working link, so that it can be
        // ticked before the switch turns.
        f->setCheckPayment(QStringLiteral("N"));
        open(PaymentFixture::byn(100));
        QVERIFY(!f->oapp.SPS_Check_Payment);
        QVERIFY(PaymentFixture::type(*dialog, {"chkDost=1"}));
        QVERIFY(dialog->okEnabled());
        // Changing the setting alone does not touch the open dialog; the order typed next causes
        // the refresh that reads it.
        f->setCheckPayment(QStringLiteral("Y"));
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(1, "7", "100")));
        QVERIFY(f->oapp.SPS_Check_Payment);
        QVERIFY(!dialog->isVisible(QStringLiteral("chkDost")));
        // p_00 is the box's variable. If it stayed true behind the hidden box, OK would remain
        // enabled for an order the server has just refused.
        QCOMPARE(f->vars.value("p_00").logical(), false);
        QVERIFY(!dialog->okEnabled());
    }

    // Each row lists what is typed, the message expected from ok() and the control that gets the
    // focus. An empty message means that the payment is accepted.
    void okChecks_data()
    {
        QTest::addColumn<bool>("two");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString notCovered = QStringLiteral("Оплата партии должна быть полностью!");
        const auto o = [](int n, const char *number, const char *sum, const QString &account = kIban1) {
            return PaymentFixture::order(n, QString::fromLatin1(number), QString::fromLatin1(sum), account);
        };
        QTest::newRow("nothing at all") << false << QStringList() << notCovered << "TxtSum1";
        // The sum covers the batch in full here and in the next two rows, so the missing field is
        // the only thing that can be reported.
        QTest::newRow("no number") << false << QStringList{"TxtDate1=15.03.2024", "SelSch1=" + kIban1, "TxtSum1=1000"}
                                   << "Номер платежного поручения не может быть пустым!"
                                   << "txtNum1";
        QTest::newRow("no date") << false << QStringList{"txtNum1=1", "TxtDate1=", "SelSch1=" + kIban1, "TxtSum1=1000"}
                                 << "Дата платежного поручения не может быть пустым!"
                                 << "TxtDate1";
        QTest::newRow("no account") << false << QStringList{"txtNum1=1", "TxtDate1=15.03.2024", "TxtSum1=1000"}
                                    << "Номер банковского счета отправителя не может быть пустым!"
                                    << "SelSch1";
        QTest::newRow("short") << false << o(1, "1", "600") << notCovered << "TxtSum1";
        QTest::newRow("covered by two") << false << o(1, "1", "600") + o(2, "2", "400") << ""
                                        << "";
        // Covering is a lower bound: 1200 against 1000 is accepted.
        QTest::newRow("overpaid") << false << o(1, "1", "1200") << ""
                                  << "";
        // The sums 600 and 400 differ, yet the orders count as the same one: number, date and
        // account decide, not the amount. The focus goes to the later order.
        QTest::newRow("a duplicate") << false << o(1, "12", "600") + o(2, "12", "400")
                                     << "Дубликат платежного поручения!"
                                     << "txtNum2";
        // Numbers must be compared whole. An xBase comparison that stops at the end of the shorter
        // string would take 12 and 123 for equal.
        QTest::newRow("12 and 123") << false << o(1, "12", "600") + o(2, "123", "400") << ""
                                    << "";
        QTest::newRow("same number, other account")
            << false << o(1, "12", "600") + o(2, "12", "400", kKindTwoAccount) << ""
            << "";
        // Order 2 lies between the two equal ones, so comparing neighbours only would miss the
        // duplicate.
        QTest::newRow("order 3 repeats order 1")
            << false << o(1, "12", "500") + o(2, "13", "200") + o(3, "12", "300") << "Дубликат платежного поручения!"
            << "txtNum3";
        QTest::newRow("order 2 without its number")
            << false << o(1, "1", "600") + QStringList{"TxtDate2=15.03.2024", "SelSch2=" + kIban1, "TxtSum2=400"}
            << "Номер платежного поручения не может быть пустым!"
            << "txtNum2";
        // Two currencies of 1000.00 and 500.00: each is covered by its own orders.
        QTest::newRow("two: both covered") << true << o(1, "1", "1000") + o(2, "2", "500", kIban2) << ""
                                           << "";
        // Rows 1 and 3 together pay the first currency, 600 + 400 = 1000, and row 2 pays the
        // second.
        QTest::newRow("two: first by orders 1 and 3")
            << true << o(1, "1", "600") + o(3, "3", "400") + o(2, "2", "500", kIban2) << ""
            << "";
        QTest::newRow("two: the second short")
            << true << o(1, "1", "1000") + o(2, "2", "400", kIban2) << notCovered << "TxtSum2";
        // 600 + 900 equals the grand total of 1500, so adding the currencies together would
        // wrongly pass. Taken apart, the first is 400 short.
        QTest::newRow("two: the second's sum counted for the first")
            << true << o(1, "1", "600") + o(2, "2", "900", kIban2) << notCovered << "TxtSum1";
        // With nothing entered for the second currency the focus goes to row 4, whereas a short
        // sum in row 2 sends it to row 2.
        QTest::newRow("two: the second not paid at all") << true << o(1, "1", "1000") << notCovered << "TxtSum4";
    }
    void okChecks()
    {
        QFETCH(bool, two);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Without the link the box is offered, and ticking it replaces the server's confirmation,
        // so these rows test the checks of ok() alone and need no script.
        withoutLink();
        open(two ? PaymentFixture::twoCurrencies(1000, 500) : PaymentFixture::byn(1000));
        QVERIFY(PaymentFixture::type(*dialog, QStringList{"chkDost=1"} + typed));
        // The button is enabled even when nothing has been typed: missing fields and uncovered
        // sums are found by ok(), not by the button's state.
        QVERIFY(dialog->isEnabled(QStringLiteral("cmdOK")));
        const DialogVerdict verdict = dialog->ok();
        QCOMPARE(verdict.accepted, message.isEmpty());
        QCOMPARE(verdict.message, message);
        QCOMPARE(verdict.focus, focus);
        if (!message.isEmpty()) {
            QCOMPARE(f->prompter.messages(), QStringList{message});
            QCOMPARE(lastCaption(), PaymentDialogModel::Caption);
            MessageSpec exclamation;
            exclamation.icon = MsgIcon::Exclamation;
            QCOMPARE(f->prompter.shown().last().type, exclamation.type());
        }
    }

    // The accounts offered: the sender's live ones and those of organisations of kind 2.
    void pickersOfferTheSendersAccounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("account");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QString>("taxpayer");
        // The account column is the key expected in pr21; 0 means that the typed text matched no
        // offered account.
        QTest::newRow("the sender's") << kIban1 << 1.0 << "PRBKBY2X"
                                      << "190000018";
        QTest::newRow("a bank's own") << kKindTwoAccount << 5.0 << "AKRBBY2X"
                                      << "100000001";
        // A number that is not offered clears the chosen account, but the BIC and taxpayer number
        // already in the order stay as they were.
        QTest::newRow("another organisation's") << kIban3 << 0.0 << "PRESET"
                                                << "PRESET";
        QTest::newRow("a closed one") << "BY98PRBK30120000000000077777" << 0.0 << "PRESET"
                                      << "PRESET";
        QTest::newRow("nothing typed") << "" << 0.0 << "PRESET"
                                       << "PRESET";
    }
    void pickersOfferTheSendersAccounts()
    {
        QFETCH(QString, typed);
        QFETCH(double, account);
        QFETCH(QString, bic);
        QFETCH(QString, taxpayer);
        withoutLink();
        // The order starts with account 4 and "PRESET" texts, so the test can tell a cleared or
        // replaced value from one left untouched.
        BatchPaymentInput in = PaymentFixture::byn(100);
        in.orders[0].bic = in.orders[0].taxpayer = QStringLiteral("PRESET");
        in.orders[0].account = 4;
        in.orders[0].accountNumber = kShortAccount;
        open(in);
        // The picker is limited by its filter to the sender, whose key is 1 in this batch, besides
        // the accounts of kind 2.
        QVERIFY(dialog->filterOf(QStringLiteral("SelSch1")).contains(QStringLiteral("v08__02=1")));
        QVERIFY(PaymentFixture::type(*dialog, {"SelSch1=" + typed}));
        QCOMPARE(f->vars.value("pr21").number(), account);
        QCOMPARE(f->vars.value("prName21").text(), account ? typed : QString());
        QCOMPARE(f->vars.value("psch1_b").text().trimmed(), bic);
        QCOMPARE(f->vars.value("punn1_b").text().trimmed(), taxpayer);
    }

    void sumsHoldTwoDecimals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("units");
        // Units are ten-thousandths: 10.005 is rounded to 10.01 and stored as 100100.
        QTest::newRow("half a kopeck up") << "10.005" << qint64(100100);
        QTest::newRow("grouped, comma") << "1 234,50" << qint64(12345000);
        QTest::newRow("eleven digits") << "99999999999.99" << qint64(999999999999900);
    }
    void sumsHoldTwoDecimals()
    {
        QFETCH(QString, typed);
        withoutLink();
        open(PaymentFixture::byn(100));
        QVERIFY(PaymentFixture::type(*dialog, {"TxtSum1=" + typed}));
        QTEST(f->vars.value("pr07").currencyUnits(), "units");
    }

    void variablesComeBackAsEntered()
    {
        withoutLink();
        BatchPaymentInput in = PaymentFixture::twoCurrencies(1000, 500);
        in.orders[1].number = QStringLiteral("9");
        in.orders[1].account = 2;
        open(in);
        // Row 3 is typed while row 2 comes from the input, so both ways into the variables are
        // read back below. The list counts from 0, so row 3 is orders[2].
        QVERIFY(PaymentFixture::type(*dialog, PaymentFixture::order(3, " 33 ", "250.5")));
        const BatchPaymentInput out = paymentVariables(f->vars);
        QCOMPARE(out.currency2, QStringLiteral("USD"));
        QCOMPARE(out.total2, 500.0);
        QCOMPARE(out.sender, 1.0);
        QCOMPARE(out.orders[1].number, QStringLiteral("9"));
        QCOMPARE(out.orders[1].account, 2.0);
        QCOMPARE(out.orders[2].number, QStringLiteral("33"));
        QCOMPARE(out.orders[2].date, QDate(2024, 3, 15));
        QCOMPARE(out.orders[2].sum, 250.5);
        QCOMPARE(out.orders[2].account, 1.0);
        QCOMPARE(out.orders[2].accountNumber, kIban1);
        // Row 4 was never filled in: its date must come back invalid, not as today's or some other
        // default.
        QVERIFY(!out.orders[3].date.isValid());
        QCOMPARE(f->vars.value("pr03").number(), 0.0);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display; a QWidget
// created in it would abort.
QTEST_GUILESS_MAIN(TestPaymentDialog)
#include "tst_payment_dialog.moc"
