// The list header dialog's model: its two modes, the fee group that follows a national currency,
// the look-ups that fill what is empty, the checks of OK in their order and the registrations.

#include "dialog_fixture.h"

#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expression.h"
#include "transfers/dialogs/list_header_dialog.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// The dialog as the working window opens it: its variables in a scope of their own, ListSpis on the
// list (none for a new list of an empty window).
struct Header {
    // With list 0 no source list exists, and the variables are set from a null pointer. The order
    // matters: the frame declares the variables, setListHeaderVariables() fills them, and the
    // model is made last, over filled variables.
    explicit Header(DialogFixture &f, const QString &mode, double list = 0, double state = 0)
        : f(f), frame(f.vars, listHeaderVariables())
    {
        std::optional<ContextList> from;
        if (list != 0) {
            Record row = f.listRow(list);
            const Schema schema = SchemaCatalog::schema(QStringLiteral("v20_"));
            // The state is written into the copy that listRow() returned, so a test can open a
            // list as confirmed while the stored row keeps its own state.
            row[schema.indexOf(QStringLiteral("v20__99"))] = Value(state, 0);
            showListToDialogs(f.env, row, schema);
            from = ContextList::fromRow(row, schema);
        }
        // Mode ADD may also come with a list: its values then serve as a starting point for the
        // new one, and the flag for editing stays false.
        setListHeaderVariables(f.env, from ? &*from : nullptr, mode == u"EDIT");
        model = std::make_unique<ListHeaderDialogModel>(f.env, mode);
    }
    // Sets variables directly, past the controls and their look-ups. Each setting is split at its
    // first '=' and the rest is evaluated as an expression, so text needs quotes of its own and
    // may refer to the old value: "prname06=LEFT(prname06,27)" shortens what is there.
    void apply(const QStringList &settings)
    {
        for (const QString &s : settings) {
            const qsizetype eq = s.indexOf(u'=');
            EvalContext context = f.env.evalContext();
            assignToNamed(context, s.left(eq), evaluateExpression(s.mid(eq + 1), context));
        }
    }
    double number(const char *name) const { return f.vars.value(QString::fromLatin1(name)).number(); }
    QString text(const char *name) const { return f.vars.value(QString::fromLatin1(name)).text(); }

    // Members are destroyed in reverse order, so the model goes before the frame that holds its
    // variables, and the fixture must outlive both.
    DialogFixture &f;
    PrivateFrame frame;
    std::unique_ptr<ListHeaderDialogModel> model;
};

// Organisation 1's contract tariff row.
void addContract(DialogFixture &f)
{
    f.add("v14",
          {{"v14__02", Value(1)},
           {"v14__04", Value(2)},
           {"v14__05", Value::currencyFromDouble(0.01)},
           {"v14__06", Value::currencyFromDouble(999999999.99)},
           {"v14__07", Value(1, 4)},
           {"v14__11", Value(1)},
           {"v14__12", Value::currencyFromDouble(0.01)}});
}

} // namespace

// Each test makes its own DialogFixture, then a Header on it, types into controls by name and
// reads the result back from the pr variables. Expected keys such as 3 for a new organisation or 5
// for a new account count on the reference rows alone, so a fixture shared between tests would
// break them.
class TestListHeaderDialog : public QObject {
    Q_OBJECT

private slots:
    void aNewListOfAnEmptyWindow()
    {
        // Without a list to start from, the currency is still preset to key 1, code 933, for the
        // transfer and the fee alike. That is why the fee controls selval1, SelSch1 and SelBank1
        // are closed while their transfer counterparts are open.
        DialogFixture f;
        Header h(f, "ADD");
        ListHeaderDialogModel &m = *h.model;
        QCOMPARE(m.caption(), QStringLiteral("Добавление нового списка переводов"));
        QCOMPARE(h.number("pr07"), 1.0);
        QCOMPARE(h.text("prname07"), QStringLiteral("933"));
        QCOMPARE(h.number("pr11"), 1.0);
        QCOMPARE(h.number("pr07_"), 1.0);
        for (const char *shown :
             {"txtKod", "TxtKod1", "TxtDate", "Txtbase1", "Txtbase3", "selval1", "SelSch1", "SelBank1"})
            QVERIFY2(!m.isEnabled(QString::fromLatin1(shown)), shown);
        for (const char *open : {"SelUNN", "Txtbase2", "selval", "SelSch", "SelBank", "cmdOK", "cmdCancel"})
            QVERIFY2(m.isEnabled(QString::fromLatin1(open)), open);
        QVERIFY(!m.isVisible("chkDog"));
        // Typing into a closed control is reported as Disabled, not silently dropped.
        QCOMPARE(m.type("TxtDate", "01.03.2024"), DialogModel::Typed::Disabled);
    }

    void editingAList_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::newRow("an organisation with a contract") << true;
        QTest::newRow("one without") << false;
    }
    void editingAList()
    {
        QFETCH(bool, contract);
        DialogFixture f;
        // The contract row has to exist before the dialog is opened, since chkDog is checked
        // without anything being typed first.
        if (contract)
            addContract(f);
        Header h(f, "EDIT", f.list);
        ListHeaderDialogModel &m = *h.model;
        QCOMPARE(m.caption(), QStringLiteral("Редактирование списка переводов"));
        QCOMPARE(h.number("pr01"), 5.0);
        QCOMPARE(f.vars.value("pr02").date(), QDate(2024, 3, 14));
        QCOMPARE(h.text("prname04"), QStringLiteral("190000018"));
        QCOMPARE(h.text("prname06"), kIban1);
        QCOMPARE(h.text("prname08"), QStringLiteral("PRBKBY2X"));
        QVERIFY(m.isEnabled("TxtDate"));
        // The name box is closed because the sender is a known organisation; it opens when the УНП
        // matches none, as theSenderOrganisation() shows.
        QVERIFY(!m.isEnabled("Txtbase2"));
        QCOMPARE(m.isVisible("chkDog"), contract);
        QCOMPARE(m.type("TxtDate", "01.03.2024"), DialogModel::Typed::Done);
        QCOMPARE(f.vars.value("pr02").date(), QDate(2024, 3, 1));
        QVERIFY(m.ok().accepted);
    }

    // A confirmed list opened from the confirmed transfers window is only shown.
    void aConfirmedListIsOnlyShown()
    {
        DialogFixture f;
        Header h(f, "EDIT", f.list, 1);
        // One comparison covers both directions: cmdCancel must be enabled and every other control
        // must not be.
        for (const DialogControl &c : h.model->controls())
            QVERIFY2(h.model->isEnabled(c.name) == (c.name == u"cmdCancel"), qPrintable(c.name));
        // Nor does the fee group follow the currency there.
        f.vars.assign("pr10", Value(0));
        // The transfer account of this list has key 1, so a copy into the fee group would turn the
        // 0 into 1.
        h.model->refresh();
        QCOMPARE(h.number("pr10"), 0.0);
    }

    // With a national transfer currency the fee group is the transfer group; a foreign one opens it.
    void theFeeGroupFollowsANationalCurrency()
    {
        DialogFixture f;
        Header h(f, "ADD", f.list);
        ListHeaderDialogModel &m = *h.model;
        QVERIFY(!m.isEnabled("SelSch1"));
        // Code 840 finds currency 2. This opens the fee group but does not clear it: pr11 and pr10
        // stay at 1, and choosing transfer account 2 below does not change pr10 either.
        QCOMPARE(m.type("selval", "840"), DialogModel::Typed::Done);
        QCOMPARE(h.number("pr07"), 2.0);
        QCOMPARE(h.number("pr07_"), 2.0);
        QVERIFY(m.isEnabled("SelSch1"));
        QVERIFY(m.isEnabled("selval1"));
        // The fee group keeps what it had.
        QCOMPARE(h.number("pr11"), 1.0);
        QCOMPARE(h.number("pr10"), 1.0);
        QCOMPARE(m.type("SelSch", kIban2), DialogModel::Typed::Done);
        QCOMPARE(h.number("pr06"), 2.0);
        QCOMPARE(h.number("pr10"), 1.0);
        // Going back to the national currency closes the fee group and overwrites it: pr10 goes
        // from 1 to 2, the transfer account chosen in between.
        QCOMPARE(m.type("selval", "933"), DialogModel::Typed::Done);
        QVERIFY(!m.isEnabled("SelSch1"));
        QCOMPARE(h.number("pr10"), 2.0);
        QCOMPARE(h.text("prname10"), kIban2);
        QCOMPARE(h.number("pr11"), 1.0);
        // No such currency: the transfer group counts as national.
        m.type("selval", "XYZ");
        // An unknown code gives pr07 the key 0 while pr07_ falls back to 1. The fee group
        // therefore follows again, and takes over the 0 as its own currency.
        QCOMPARE(h.number("pr07"), 0.0);
        QCOMPARE(h.number("pr07_"), 1.0);
        QCOMPARE(h.number("pr11"), 0.0);
    }

    // The sender by its УНП: the contract flag, the name box and the accounts offered follow it.
    void theSenderOrganisation()
    {
        DialogFixture f;
        addContract(f);
        Header h(f, "ADD");
        ListHeaderDialogModel &m = *h.model;
        // Without the letter the text is 190000018, the УНП of organisation 1.
        QCOMPARE(m.type("SelUNN", "1900a00018"), DialogModel::Typed::Done); // digits only
        QCOMPARE(h.number("pr04"), 1.0);
        QCOMPARE(h.text("pr05"), QStringLiteral("ООО \"Торговый дом Северный\""));
        QVERIFY(f.vars.value("pr_04").logical());
        QVERIFY(m.isVisible("chkDog"));
        QVERIFY(m.isEnabled("chkDog"));
        QVERIFY(!m.isEnabled("Txtbase2"));
        m.type("chkDog", "0");
        QVERIFY(!f.vars.value("pr_04").logical());
        // Only its accounts are offered now.
        m.type("SelSch", kIban3);
        // The account kIban3 belongs to organisation 2, so with organisation 1 as the sender it is
        // not matched and the key stays 0.
        QCOMPARE(h.number("pr06"), 0.0);
        m.type("SelSch", kIban1);
        QCOMPARE(h.number("pr06"), 1.0);

        f.prompter.clear();
        // A УНП that fails its check keeps the typed text but resets the key to 0, and what hung
        // on the organisation goes with it: the contract box is hidden, its flag cleared and the
        // name box opened.
        m.type("SelUNN", "12345678");
        QCOMPARE(f.prompter.messages(), QStringList{"Контрольный разряд УНП не верен!"});
        QCOMPARE(h.number("pr04"), 0.0);
        QCOMPARE(h.text("prname04"), QStringLiteral("12345678"));
        QVERIFY(!m.isVisible("chkDog"));
        QVERIFY(!f.vars.value("pr_04").logical());
        QVERIFY(m.isEnabled("Txtbase2"));
        QCOMPARE(m.ok().message, QStringLiteral("УНП неправильно заполнен!"));
        // All accounts are offered again, and one of them brings its owner into the empty sender.
        m.type("SelSch", kIban3);
        QCOMPARE(h.number("pr06"), 3.0);
        // The sender counts as empty by its key, not its text: pr04 was 0, so the owner's УНП
        // replaces the rejected "12345678".
        QCOMPARE(h.number("pr04"), 2.0);
        QCOMPARE(h.text("prname04"), QStringLiteral("010000035"));
    }

    // A chosen account fills in what is still empty: bank, organisation, the fee account.
    void anAccountFillsWhatIsEmpty()
    {
        DialogFixture f;
        Header h(f, "ADD");
        ListHeaderDialogModel &m = *h.model;
        QCOMPARE(h.number("pr08"), 0.0);
        m.type("SelSch", kIban3);
        QCOMPARE(h.number("pr06"), 3.0);
        QCOMPARE(h.number("pr08"), 2.0);
        QCOMPARE(h.text("prname08"), QStringLiteral("AKRBBY2X"));
        QCOMPARE(h.text("pr09"), QStringLiteral("ОАО \"Аграрный кредитный банк\""));
        QCOMPARE(h.number("pr04"), 2.0);
        QCOMPARE(h.text("pr05"), QStringLiteral("Инспекция по налогам и сборам"));
        // The currency starts as national, so the fee account and fee bank end up equal to the
        // transfer ones, 3 and 2.
        QCOMPARE(h.number("pr10"), 3.0);
        QCOMPARE(h.number("pr12"), 2.0);
        // A filled field stays: the bank chosen is not replaced by another account's.
        m.type("SelBank", "PRBKBY2X");
        m.type("SelSch", kShortAccount);
        QCOMPARE(h.number("pr08"), 1.0);
        QCOMPARE(h.number("pr04"), 2.0);
    }

    // Where a row spoils two fields, the message shows which check comes first: pr08=0 with an
    // empty prname06 reports the bank, so banks are checked before accounts. The transfer and fee
    // variants share their texts, and only the focus tells them apart, as selval and selval1 do.
    void theChecksOfOkInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("a whole header") << QStringList{} << QString() << QString();
        QTest::newRow("number") << QStringList{"pr01=0", "prname04=''"} << "Номер списка не ножет быть нулевым!"
                                << "txtKod";
        QTest::newRow("date") << QStringList{"pr02=CTOD('')", "prname04=''"} << "Укажите дату списка!"
                              << "TxtDate";
        // Two blanks count as an empty УНП, while the eight digits of the next row count as a
        // wrong one.
        QTest::newRow("УНП") << QStringList{"prname04='  '", "pr05=''"} << "УНП не ножет быть пустым!"
                             << "SelUNN";
        QTest::newRow("short УНП") << QStringList{"prname04='12345678'", "pr05=''"} << "УНП неправильно заполнен!"
                                   << "SelUNN";
        QTest::newRow("name") << QStringList{"pr05=''", "pr07=0"} << "Наименование оправителя не ножет быть пустым!"
                              << "Txtbase2";
        QTest::newRow("currency") << QStringList{"pr07=0", "pr11=0"} << "Код валюты не ножет быть нулевым!"
                                  << "selval";
        QTest::newRow("fee currency") << QStringList{"pr11=0", "pr08=0"} << "Код валюты не ножет быть нулевым!"
                                      << "selval1";
        QTest::newRow("bank before the account") << QStringList{"pr08=0", "prname06=''"} << "БИК не ножет быть пустым!"
                                                 << "SelBank";
        QTest::newRow("fee bank") << QStringList{"pr12=0", "prname06=''"} << "БИК не ножет быть пустым!"
                                  << "SelBank1";
        QTest::newRow("account") << QStringList{"prname06=''", "prname10=''"} << "Номер счета не ножет быть пустым!"
                                 << "SelSch";
        // A whole account has 28 characters, so this one is a single character short.
        QTest::newRow("27 characters") << QStringList{"prname06=LEFT(prname06,27)", "prname10=''"}
                                       << "Номер счета неправильно заполнен!"
                                       << "SelSch";
        QTest::newRow("fee account") << QStringList{"prname10=''"} << "Номер счета не ножет быть пустым!"
                                     << "SelSch1";
        QTest::newRow("short fee account")
            << QStringList{"prname10='" + kShortAccount + "'"} << "Номер счета неправильно заполнен!"
            << "SelSch1";
    }
    void theChecksOfOkInTheirOrder()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        DialogFixture f;
        Header h(f, "EDIT", f.list);
        // The settings go straight to the variables and ok() follows without type() or refresh(),
        // so a fee field emptied here is not filled again from the transfer group although the
        // currency is national.
        h.apply(settings);
        // Drops whatever was shown while the dialog was set up, so the last check sees the
        // messages of ok() alone: one for a refusal, none for an accepted header.
        f.prompter.clear();
        const DialogVerdict v = h.model->ok();
        QCOMPARE(v.message, message);
        QCOMPARE(v.focus, focus);
        QCOMPARE(v.accepted, message.isEmpty());
        QCOMPARE(f.prompter.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Accounts of 13 characters were whole before June 2017.
    void theLengthOfAnAccountByTheDay()
    {
        DialogFixture f;
        f.clock.set(QDateTime(QDate(2017, 5, 31), QTime(12, 0)));
        Header h(f, "EDIT", f.list);
        // The key is set along with the text, so the account is a registered one and OK has
        // nothing to ask.
        h.apply({"prname06='" + kShortAccount + "'", "pr06=4"});
        QVERIFY(h.model->ok().accepted);
        QCOMPARE(h.number("pr06"), 4.0);
        // The same model is asked again, so the day is read at each OK and not when the dialog
        // opens. The limit is exact: 31.05.2017 accepts 13 characters, midnight of 01.06.2017
        // refuses them.
        f.clock.set(QDateTime(QDate(2017, 6, 1), QTime(0, 0)));
        QCOMPARE(h.model->ok().focus, QStringLiteral("SelSch"));
    }

    // A new organisation with a new account: one question, both rows written; the same account for
    // the fees is found without a second question.
    void aNewSenderAndAccount()
    {
        DialogFixture f;
        Header h(f, "ADD");
        ListHeaderDialogModel &m = *h.model;
        m.type("SelUNN", "191111111");
        m.type("Txtbase2", "ООО \"Новая\"");
        m.type("SelBank", "PRBKBY2X");
        m.type("SelSch", "BY27PRBK30120000000000099933");
        // The currency is national, so the fee account has taken the typed text, though no row for
        // it exists yet.
        QCOMPARE(h.text("prname10"), QStringLiteral("BY27PRBK30120000000000099933"));
        f.prompter.clear();
        f.prompter.answer(MsgResult::Yes);
        const DialogVerdict v = m.ok();
        QVERIFY2(v.accepted, qPrintable(v.message));
        QCOMPARE(f.prompter.messages(), QStringList{"Занести счет отправителя(перевод) в справочник?"});
        // The reference rows hold two organisations and four accounts, so the new keys are 3 and
        // 5. The fee account gets the same 5, because its text is found once the transfer account
        // has been written.
        QCOMPARE(h.number("pr04"), 3.0);
        QCOMPARE(h.number("pr06"), 5.0);
        QCOMPARE(h.number("pr10"), 5.0);
        const QJsonArray orgs = f.readBack("BASE/v07.dbf");
        QCOMPARE(orgs.size(), 3);
        QCOMPARE(orgs[2].toObject()["V07__02"].toString().trimmed(), QStringLiteral("191111111"));
        QCOMPARE(orgs[2].toObject()["V07__03"].toString().trimmed(), QStringLiteral("ООО \"Новая\""));
        const QJsonArray accounts = f.readBack("BASE/v08.dbf");
        QCOMPARE(accounts.size(), 5);
        // The account row carries the new organisation's key, so the organisation has to be
        // written first. It is added without a question of its own.
        QCOMPARE(accounts[4].toObject()["V08__02"].toInt(), 3);
        QCOMPARE(accounts[4].toObject()["V08__05"].toInt(), 1);
    }

    // A No to the fee account keeps the transfer account registered; the next OK asks only for the
    // fee account.
    void registrationsStay()
    {
        DialogFixture f;
        Header h(f, "ADD", f.list);
        ListHeaderDialogModel &m = *h.model;
        // The foreign currency comes first because it opens SelSch1; under a national one the fee
        // account could not differ from the transfer account.
        m.type("selval", "840");
        m.type("SelSch", "BY80PRBK30120000000000077840");
        m.type("SelSch1", "BY27PRBK30120000000000099933");
        f.prompter.clear();
        f.prompter.answer(MsgResult::Yes);
        f.prompter.answer(MsgResult::No);
        DialogVerdict v = m.ok();
        QVERIFY(!v.accepted);
        // A declined question is not an error: the verdict has no message and the focus returns to
        // the OK button.
        QCOMPARE(v.message, QString());
        QCOMPARE(v.focus, QStringLiteral("cmdOK"));
        QCOMPARE(f.prompter.messages(),
                 (QStringList{"Занести счет отправителя(перевод) в справочник?",
                              "Занести счет отправителя(тариф) в справочник?"}));
        // Four reference accounts and the transfer account accepted with Yes; the No that followed
        // did not take it back.
        QCOMPARE(f.readBack("BASE/v08.dbf").size(), 5);
        f.prompter.clear();
        f.prompter.answer(MsgResult::Yes);
        v = m.ok();
        QVERIFY(v.accepted);
        QCOMPARE(f.prompter.messages(), QStringList{"Занести счет отправителя(тариф) в справочник?"});
        const QJsonArray accounts = f.readBack("BASE/v08.dbf");
        QCOMPARE(accounts.size(), 6);
        // Each account is stored with the currency of its own group: 2 for the transfer account, 1
        // for the fee account.
        QCOMPARE(accounts[4].toObject()["V08__04"].toInt(), 2);
        QCOMPARE(accounts[5].toObject()["V08__04"].toInt(), 1);
        QCOMPARE(h.number("pr06"), 5.0);
        QCOMPARE(h.number("pr10"), 6.0);
    }
};

// This main creates a QCoreApplication, so the models are tested without windows or a display.
QTEST_GUILESS_MAIN(TestListHeaderDialog)
#include "tst_list_header_dialog.moc"
