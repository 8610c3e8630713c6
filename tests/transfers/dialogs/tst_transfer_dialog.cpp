// The transfer dialog's model: modes and their enabled sets, the lock, the live fee calculation,
// the checks of OK in their order, the registrations and the stored rules' commands.

#include "dialog_fixture.h"

#include "core/money/rounding.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expression.h"
#include "transfers/dialogs/transfer_dialog.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// "name=expr" settings evaluated in the fixture's context, as remitctl's --set evaluates them.
void apply(DialogFixture &f, const QStringList &settings)
{
    // Settings run in list order, so a later one sees what an earlier one assigned. The split is
    // at the first "=", which lets the expression hold more of them: "pr17=REPLICATE('а',120)"
    // gives the name pr17 and the rest is evaluated as a whole.
    for (const QString &s : settings) {
        const qsizetype eq = s.indexOf(u'=');
        EvalContext context = f.env.evalContext();
        assignToNamed(context, s.left(eq), evaluateExpression(s.mid(eq + 1), context));
    }
}

// Controls outside the two pages, under their full names. SelPlat, SelCountry and TxtObl are in
// neither list on purpose: the mode test takes a name missing from its set as one that must be
// disabled.
const QStringList kEditable = {"SelNapr",   "SelKat",  "SelUved",  "TxtSum",   "chkDost", "chkPen",   "chkAlim",
                               "chkPerson", "chkRash", "Txtbase1", "Txtbase4", "cmdOK",   "cmdCancel"};
// Short names that exist on both recipient pages; editableControls() puts each of them in twice,
// once per page prefix.
const QStringList kAddress = {"SelInd", "SelPunkt", "SelStreet", "SelStr", "TxtDom", "TxtKor", "TxtKv", "Txttel"};

// The full set that ADD, EDIT and COPY share for an unlocked transfer. It holds names of both
// pages, since a control of the page at the back still counts as enabled while it is hidden.
QStringList editableControls()
{
    QStringList names = kEditable;
    for (const char *n : {"TxtFam", "TxtName", "TxtName1", "SelPol"})
        names << QStringLiteral("page1.") + QString::fromLatin1(n);
    for (const char *n : {"Txtbase5", "SelUnn", "SelBank", "SelSch"})
        names << QStringLiteral("page2.") + QString::fromLatin1(n);
    for (const QString &n : kAddress)
        names << QStringLiteral("page1.") + n << QStringLiteral("page2.") + n;
    return names;
}

// Three extra services that follow a look-up each, and two that follow the street.
void addServicesByLookup(DialogFixture &f)
{
    // Each service has its own condition and its own minimum. The minimum is the sum the fee test
    // expects in pr07, so the figure alone tells which service applied: 3 can come only from
    // pr11=1 among single rows.
    const struct {
        int code;
        const char *condition;
        double minimum;
    } services[] = {{3, "pr10=7", 1}, {4, "pr09=2", 2}, {5, "pr11=1", 3}, {6, "pr27=2", 4}, {7, "pr28=3", 5}};
    for (const auto &s : services) {
        // The first value of the added row is kept as its key. The v14 row below stores it in
        // v14__02, which ties the tariff to this service, so the v13 row has to be added first.
        const double kind = f.add("v13",
                                  {{"v13__02", Value(s.code)},
                                   {"v13__03", Value(QStringLiteral("Услуга %1").arg(s.code))},
                                   {"v13__04", Value(QString::fromLatin1(s.condition))},
                                   {"v13__05", Value("pr05")},
                                   {"v13__06", Value("pr07")},
                                   {"v13__09", Value(2)}})
                                .at(0)
                                .number();
        f.add("v14",
              {{"v14__02", Value(kind)},
               {"v14__04", Value(1)},
               {"v14__05", Value::currencyFromDouble(0.01)},
               {"v14__06", Value::currencyFromDouble(999999999.99)},
               {"v14__09", Value::currencyFromDouble(s.minimum)},
               {"v14__12", Value::currencyFromDouble(0.01)}});
    }
}

} // namespace

// Each test starts from a fresh DialogFixture, prepares the transfer's variables and the directory
// rows, and only then builds the model, because building it already runs the first display with
// its fee calculation. After that a test either goes through type(), which runs a control's
// look-ups and recalculation, or assigns variables directly to bring about a state that typing
// would not leave. ok() then gives the verdict, and the tests compare it with the variables, the
// prompts shown and the rows read back from the tables.
class TestTransferDialog : public QObject {
    Q_OBJECT

private slots:
    void modesAndWhatTheyEnable_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("enabled");
        // One set serves three modes; EDIT adds both txtKod and TxtKod1 to it, COPY only txtKod.
        const QStringList editable = editableControls();
        QTest::newRow("add") << "ADD"
                             << "Добавление нового перевода" << editable;
        QTest::newRow("no mode is add") << ""
                                        << "Добавление нового перевода" << editable;
        QTest::newRow("edit") << "EDIT"
                              << "Редактирование перевода" << editable + QStringList{"txtKod", "TxtKod1"};
        QTest::newRow("copy") << "COPY"
                              << "Скопировать перевод" << editable + QStringList{"txtKod"};
        QTest::newRow("view") << "VIEW"
                              << "Просмотр перевода" << QStringList{"cmdCancel"};
        QTest::newRow("message") << "MESS"
                                 << "Редактирование письменного сообщения для всего списка"
                                 << QStringList{"Txtbase1", "Txtbase4", "cmdOK", "cmdCancel"};
        QTest::newRow("category") << "KATEG"
                                  << "Редактирование категории перевода для всего списка"
                                  << QStringList{"SelKat", "cmdOK", "cmdCancel"};
    }
    void modesAndWhatTheyEnable()
    {
        QFETCH(QString, mode);
        QFETCH(QString, caption);
        QFETCH(QStringList, enabled);
        DialogFixture f;
        // The same stored transfer is loaded for every row, ADD included, so a difference in the
        // enabled set can come only from the mode.
        f.editing(f.transfer);
        TransferDialogModel m(f.env, mode);
        QCOMPARE(m.caption(), caption);
        QCOMPARE(m.page(), 1);
        // The comparison works both ways: a listed control that is disabled fails, and so does an
        // enabled one that is not listed. A new enabled control in the dialog therefore has to be
        // added to the sets above.
        for (const DialogControl &c : m.controls())
            QVERIFY2(m.isEnabled(c.name) == enabled.contains(c.name), qPrintable(c.name));
        // Shown only, in every mode; the back page is hidden.
        for (const char *name : {"TxtDate", "Txtbase3", "TxtTarif", "TxtDopUsl", "TxtNDS", "Txtbase2", "chkDog"})
            QCOMPARE(m.type(QString::fromLatin1(name), QStringLiteral("1")), DialogModel::Typed::Disabled);
        // page2.SelSch is enabled in the editable modes and yet not visible here, so the two
        // properties must be kept apart: enabling a control does not bring its page to the front.
        QVERIFY(m.isVisible("page1.TxtFam"));
        QVERIFY(!m.isVisible("page2.SelSch"));
        // A short name is the control of the page in front.
        QCOMPARE(m.control("SelInd")->name, QStringLiteral("page1.SelInd"));
    }

    // A transfer read from a text list keeps its amount and recipient at a post office.
    void theLock_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("clientMode");
        QTest::addColumn<bool>("locked");
        QTest::newRow("edit at a post office") << "EDIT" << 0 << true;
        QTest::newRow("copy at a post office") << "COPY" << 0 << true;
        QTest::newRow("edit in client mode") << "EDIT" << 1 << false;
    }
    void theLock()
    {
        QFETCH(QString, mode);
        QFETCH(int, clientMode);
        QFETCH(bool, locked);
        DialogFixture f;
        // The client mode and the second argument of editing() are both set before the model is
        // built. The rows show that the lock needs the post office mode as well: with the same
        // argument, ClientMode 1 leaves the controls open.
        f.oapp.ClientMode = clientMode;
        f.editing(f.transfer, 1);
        TransferDialogModel m(f.env, mode);
        // The lock covers both pages, whichever is in front. The street, house and telephone are
        // part of it, while the postal code and the locality below are not.
        for (const char *name :
             {"TxtSum", "page1.TxtFam", "page1.TxtName", "page1.TxtName1", "page2.Txtbase5", "page2.SelUnn",
              "page2.SelBank", "page2.SelSch", "page1.SelStreet", "page2.SelStr", "page1.TxtDom", "page2.Txttel"})
            QVERIFY2(m.isEnabled(QString::fromLatin1(name)) == !locked, name);
        // These stay open in all three rows, so the check does not depend on the locked column.
        for (const char *name : {"SelKat", "SelNapr", "chkPen", "chkRash", "Txtbase1", "page1.SelPol", "page1.SelInd",
                                 "page2.SelInd", "page1.SelPunkt"})
            QVERIFY2(m.isEnabled(QString::fromLatin1(name)), name);
    }

    void theAmountTakesTheNominal_data()
    {
        QTest::addColumn<double>("nominal");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        // 250.00 / 100 is 2.5 and the half goes up, giving 3 nominals or 300; one kopeck less
        // gives 2.4999 and so 200.
        QTest::newRow("up to 300") << 100.0 << "250.00" << 300.0;
        QTest::newRow("down to 200") << 100.0 << "249.99" << 200.0;
        QTest::newRow("a kopeck nominal keeps it") << 0.01 << "249.99" << 249.99;
        // The typed text may carry a space between thousands and a decimal comma, as the field
        // itself shows amounts: "1 249,50" is read as 1249.5.
        QTest::newRow("grouped as shown") << 0.01 << "1 249,50" << 1249.5;
    }
    void theAmountTakesTheNominal()
    {
        QFETCH(double, nominal);
        QFETCH(QString, typed);
        QFETCH(double, amount);
        DialogFixture f;
        f.addingTo(f.list);
        // The nominal is put in place before the model exists, so typing the amount already finds
        // it.
        f.vars.assign("mNomin1", Value(nominal, 2));
        TransferDialogModel m(f.env, "ADD");
        QCOMPARE(m.type("TxtSum", typed), DialogModel::Typed::Done);
        QCOMPARE(f.vars.value("pr05").number(), amount);
        // The rounded amount has to stay a Currency value; an equal number of another type would
        // pass the check above but not this one.
        QCOMPARE(f.vars.value("pr05").type(), Value::Type::Currency);
    }

    // Every change a tariff can depend on recomputes the fee, the extra services and the VAT.
    void theFeesFollowTheEntries_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("services");
        // The third column is the whole sum of extra services after the change. For the first five
        // rows it equals the minimum of the one service from addServicesByLookup() whose condition
        // becomes true.
        QTest::newRow("category") << "SelKat"
                                  << "7" << 1.0;
        // Typing the beginning of a name is enough for a look-up to find its row; the street type
        // and the street below rely on this too.
        QTest::newRow("direction") << "SelNapr"
                                   << "Междун" << 2.0;
        QTest::newRow("notification") << "SelUved"
                                      << "1" << 3.0;
        QTest::newRow("street type") << "SelStreet"
                                     << "просп" << 4.0;
        QTest::newRow("street") << "SelStr"
                                << "гагар" << 5.0;
        // 1.5 is the minimum of none of the five added services, so this row depends on the
        // fixture's own tariffs.
        QTest::newRow("home delivery") << "chkDost"
                                       << "1" << 1.5;
    }
    void theFeesFollowTheEntries()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(double, services);
        DialogFixture f;
        addServicesByLookup(f);
        f.addingTo(f.list);
        f.aPerson();
        // The amount is assigned after the fixture's values, so that they do not replace it, and
        // before the model is built, so that the first calculation uses 1500.
        f.vars.assign("pr05", Value::currencyFromDouble(1500));
        TransferDialogModel m(f.env, "ADD");
        // The first display has computed: 2 % of 1500 and its VAT.
        QCOMPARE(f.vars.value("pr06").number(), 30.0);
        QCOMPARE(f.vars.value("pr07").number(), 0.0);
        // The VAT is 20 % of the fee and the services together: (30 + 0) * 0.2 = 6.
        QCOMPARE(f.vars.value("pr08").number(), 6.0);
        QCOMPARE(m.type(control, typed), DialogModel::Typed::Done);
        QCOMPARE(f.vars.value("pr07").number(), services);
        // With the category service the base is 30 + 1, so the VAT is 6.20; with home delivery it
        // is 30 + 1.5, so 6.30. Rounding is to the kopeck.
        QCOMPARE(f.vars.value("pr08").number(), P031((30 + services) * 0.2, 0.01));
        // By now the fees have been computed at least twice. The count would grow if a
        // recalculation added its rows to those of the one before instead of replacing them.
        QCOMPARE(f.session.area("ListPerSum").recordCount(), 3);
    }

    // An edited transfer gets the fees of today's tariff as soon as it is shown.
    void editingRecomputesAtOnce()
    {
        DialogFixture f;
        f.editing(f.transfer);
        // 5 is the fee stored with the transfer. It is checked before the model is built to show
        // that the 2 below comes from the display and not from loading.
        QCOMPARE(f.vars.value("pr06").number(), 5.0);
        TransferDialogModel m(f.env, "EDIT");
        QCOMPARE(f.vars.value("pr06").number(), 2.0);
        QCOMPARE(f.vars.value("pr08").number(), 0.4);
        // Nothing is computed where nothing is entered.
        DialogFixture g;
        // A second fixture is needed because the EDIT model has already overwritten the fee in the
        // first one.
        g.editing(g.transfer);
        TransferDialogModel view(g.env, "VIEW");
        QCOMPARE(g.vars.value("pr06").number(), 5.0);
    }

    void theChecksOfOkInTheirOrder_data()
    {
        // Most rows spoil two fields, the one under test and one checked later. The expected
        // message names the earlier one, which fixes the order of the checks and not just their
        // presence.
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("a whole transfer") << QStringList{} << QString() << QString();
        QTest::newRow("the amount first") << QStringList{"pr05=0", "pr09=0"} << "Сумма перевода не может быть нулевой!"
                                          << "TxtSum";
        QTest::newRow("direction") << QStringList{"pr09=0", "pr10=0"} << "Укажите направление перевода!"
                                   << "SelNapr";
        QTest::newRow("category") << QStringList{"pr10=0", "pr20=0"} << "Укажите категорию перевода!"
                                  << "SelKat";
        QTest::newRow("country") << QStringList{"pr20=0", "prname21=''"} << "Укажите страну получателя перевода!"
                                 << "SelCountry";
        // Blanks count as empty: two spaces in prname21 give the message of a missing code, not
        // that of the mask.
        QTest::newRow("postal code") << QStringList{"prname21='  '", "prname25=''"} << "Укажите почтовый код перевода!"
                                     << "SelInd";
        // Four digits do not fit the mask of the country. The missing letter code is reported in
        // the next row, so the mask is checked first.
        QTest::newRow("mask of the country")
            << QStringList{"prname21='2200'", "pr_20=''"} << "Неверный почтовый код получателя по маске!"
            << "SelInd";
        QTest::newRow("letter code") << QStringList{"pr_20=''", "prname25=''"}
                                     << "Для страны получателя не заполнен символьный код!"
                                     << "SelCountry";
        QTest::newRow("locality") << QStringList{"prname25=''", "pr19=0"}
                                  << "Наименование пункта назначения не может быть пустым!"
                                  << "SelPunkt";
        // The two texts have 120 + 20 = 140 characters and are still refused, so joining them
        // takes one more, 141 in all. With 19 in the next row the joined text is exactly 140 and
        // passes.
        QTest::newRow("a message too long to store")
            << QStringList{"pr17=REPLICATE('а',120)", "pr17_=REPLICATE('б',20)", "pr19=0"}
            << "Письменное сообщение вместе с кодом платежа и служебной отметкой длиннее 140 символов!"
            << "Txtbase1";
        QTest::newRow("a message of 140")
            << QStringList{"pr17=REPLICATE('а',120)", "pr17_=REPLICATE('б',19)"} << QString() << QString();
        // 140 characters already fill the limit. That this is accepted with prname38 set shows
        // that the payment code is left out of the length for a person.
        QTest::newRow("a person's code does not count")
            << QStringList{"pr17=REPLICATE('а',140)", "prname38='01001'"} << QString() << QString();
        QTest::newRow("sex") << QStringList{"pr19=0", "pr22=''"} << "Укажите пол получателя перевода!"
                             << "SelPol";
        QTest::newRow("surname") << QStringList{"pr22='  '", "pr23=''"} << "Фамилия получателя не может быть пустой!"
                                 << "TxtFam";
        QTest::newRow("first name") << QStringList{"pr23=''"} << "Имя получателя не может быть пустым!"
                                    << "TxtName";
        // pr16=.T. moves the checks from the person's sex and names to the organisation's name,
        // bank and account. The missing name is reported before the missing bank.
        QTest::newRow("organisation's name")
            << QStringList{"pr16=.T.", "pr37=''", "pr34=0"} << "Наименование получателя не может быть пустым!"
            << "Txtbase5";
        // A bank and an account number require each other: this row has a number without a bank,
        // the next a bank without a number.
        QTest::newRow("account without a bank")
            << QStringList{"pr16=.T.", "pr37='Фонд'", "prname33='BY1'", "pr34=0"} << "БИК не ножет быть пустым!"
            << "SelBank";
        QTest::newRow("account without a number")
            << QStringList{"pr16=.T.", "pr37='Фонд'", "pr34=1"} << "Номер счета не ножет быть пустым!"
            << "SelSch";
        QTest::newRow("a stored rule names its control") << QStringList{"pr13=.T."} << "Доставка без уведомления!"
                                                         << "SelUved";
        // With no command in the rule there is no control to go to, and the focus falls back to
        // cmdOK.
        QTest::newRow("a stored rule without a command")
            << QStringList{"pr14=.T.", "pr05=60000"} << "Пенсия свыше 50000!"
            << "cmdOK";
    }
    void theChecksOfOkInTheirOrder()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        DialogFixture f;
        // v29__02 is the condition under which the transfer is refused and v29__03 an expression
        // for the message, hence the inner quotes. Both rules are present in every row, so the
        // accepted rows also show that a rule whose condition is false does not interfere.
        f.add("v29",
              {{"v29__02", Value("pr13 .AND. pr11=0")},
               {"v29__03", Value("'Доставка без уведомления!'")},
               {"v29__04", Value("ThisForm.SelUved.SetFocus()")}});
        f.add("v29", {{"v29__02", Value("pr14 .AND. pr05>50000")}, {"v29__03", Value("'Пенсия свыше 50000!'")}});
        f.addingTo(f.list);
        f.aPerson();
        TransferDialogModel m(f.env, "ADD");
        // The settings go straight into the variables once the model is built. Typed values would
        // run the look-ups, which could fill in again the very field a row means to leave empty.
        apply(f, settings);
        // The list of prompts is emptied so that the last check sees only what ok() shows.
        f.prompter.clear();
        const DialogVerdict v = m.ok();
        QCOMPARE(v.accepted, message.isEmpty());
        QCOMPARE(v.message, message);
        QCOMPARE(v.focus, focus);
        // A refusal shows exactly one message, so checking stops at the first failure. An accepted
        // transfer shows none, not even a question about registering.
        QCOMPARE(f.prompter.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A rule's command reaches the dialog only to put the focus somewhere.
    void aStoredRuleDoesNothingElse_data()
    {
        // Every command here must end alike: the rule still refuses with its own message, the
        // focus falls back to cmdOK and the amount does not change.
        QTest::addColumn<QString>("command");
        QTest::newRow("an assignment to a control") << "ThisForm.TxtSum.Value = 1";
        QTest::newRow("another method") << "ThisForm.Release()";
        QTest::newRow("no such control") << "ThisForm.TxtNothing.SetFocus()";
        // The text contains a SetFocus() call but is not one as a whole, so neither the call nor
        // the assignment before it may take effect.
        QTest::newRow("not a command") << "pr05 = 1 + ThisForm.TxtSum.SetFocus() ; DELETE ALL";
    }
    void aStoredRuleDoesNothingElse()
    {
        QFETCH(QString, command);
        DialogFixture f;
        f.add(
            "v29",
            {{"v29__02", Value("pr50")}, {"v29__03", Value("'За счет физлица нельзя!'")}, {"v29__04", Value(command)}});
        f.addingTo(f.list);
        f.aPerson();
        // The variable is the whole condition of the rule, so setting it to true makes the rule
        // apply at OK.
        f.vars.assign("pr50", Value(true));
        TransferDialogModel m(f.env, "ADD");
        const DialogVerdict v = m.ok();
        QVERIFY(!v.accepted);
        QCOMPARE(v.message, QStringLiteral("За счет физлица нельзя!"));
        QCOMPARE(v.focus, QStringLiteral("cmdOK"));
        // Two of the commands try to put another value in the amount; 100 is what the fixture gave
        // it.
        QCOMPARE(f.vars.value("pr05").number(), 100.0);
    }

    // The list number of EDIT and COPY names a working list; COPY takes the user's own first.
    void theListNumber_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        // The list is given by name because its key exists only after the test has built its
        // fixture; the last line of the test turns the name into the key.
        QTest::addColumn<QString>("receiver"); // the list pr00 names after OK
        QTest::newRow("copy into the user's own list") << "COPY" << 5 << QString() << "list";
        QTest::newRow("copy into another operator's") << "COPY" << 6 << QString() << "onlyTheirs";
        QTest::newRow("copy to no list") << "COPY" << 9 << "Список с таким номером не существует либо уже подтвержден!"
                                         << "list";
        QTest::newRow("copy into a list of dollars") << "COPY" << 7 << "Валюта списка не совпадает с валютой перевода!"
                                                     << "list";
        // EDIT accepts the number of another existing list but does not move the transfer there:
        // pr00 still names the old one. Only COPY switches pr00.
        QTest::newRow("edit keeps its list") << "EDIT" << 6 << QString() << "list";
        QTest::newRow("edit to no list") << "EDIT" << 9 << "Список с таким номером не существует либо уже подтвержден!"
                                         << "list";
    }
    void theListNumber()
    {
        QFETCH(QString, mode);
        QFETCH(int, number);
        QFETCH(QString, message);
        QFETCH(QString, receiver);
        DialogFixture f;
        f.editing(f.transfer);
        TransferDialogModel m(f.env, mode);
        // An unknown number is accepted while typing, even 9; it is looked up when OK is pressed.
        QCOMPARE(m.type("txtKod", QString::number(number)), DialogModel::Typed::Done);
        const DialogVerdict v = m.ok();
        QCOMPARE(v.message, message);
        QCOMPARE(v.accepted, message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(v.focus, QStringLiteral("txtKod"));
        // After a refusal pr00 has to be unchanged, so a failed copy does not leave the transfer
        // pointing at another list.
        QCOMPARE(f.vars.value("pr00").number(), receiver == u"onlyTheirs" ? f.onlyTheirs : f.list);
    }

    // MESS and KATEG check the transfer under the cursor with the new message or category.
    void theWholeListModesCheckTheTransfer()
    {
        DialogFixture f;
        f.editing(f.transfer);
        // The direction is cleared although MESS gives no way to enter it. OK must refuse all the
        // same, because this mode runs the checks on the fields it does not open.
        f.vars.assign("pr09", Value(0));
        TransferDialogModel m(f.env, "MESS");
        QCOMPARE(m.type("Txtbase1", "Новое сообщение"), DialogModel::Typed::Done);
        QCOMPARE(f.vars.value("pr18").number(), 2.0);
        QCOMPARE(m.type("TxtSum", "5"), DialogModel::Typed::Disabled);
        QCOMPARE(m.ok().message, QStringLiteral("Укажите направление перевода!"));
        f.vars.assign("pr09", Value(1));
        // Each transfer keeps its own payment code in front of the new message: 135 characters fit.
        m.type("Txtbase1", QString(135, u'а'));
        QVERIFY(m.ok().accepted);
        // One character more takes the text over the limit of 140, of which the code in front uses
        // the remaining 5.
        m.type("Txtbase1", QString(136, u'а'));
        QCOMPARE(m.ok().focus, QStringLiteral("Txtbase1"));

        // A separate fixture keeps the long message and the other changes of the MESS part out of
        // the category check.
        DialogFixture g;
        g.editing(g.transfer);
        TransferDialogModel k(g.env, "KATEG");
        QCOMPARE(k.type("SelKat", "7"), DialogModel::Typed::Done);
        QCOMPARE(g.vars.value("pr10").number(), 7.0);
        QCOMPARE(g.vars.value("prname10").text(), QStringLiteral("Пенсия"));
        QVERIFY(k.ok().accepted);
    }

    // A new postal code is registered only on Yes, and a No puts the focus on it.
    void aNewPostalCode()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        TransferDialogModel m(f.env, "ADD");
        QCOMPARE(m.type("SelInd", "220099"), DialogModel::Typed::Done);
        // Zero in pr21 marks a code that is not in the directory, and this is what makes OK ask
        // about registering it.
        QCOMPARE(f.vars.value("pr21").number(), 0.0);
        // The region is assigned directly; it matters only because it must reach the new row,
        // where it is compared below.
        f.vars.assign("pr26", Value("МИНСКАЯ"));
        f.prompter.answer(MsgResult::No);
        DialogVerdict v = m.ok();
        QVERIFY(!v.accepted);
        // A No is not an error, so the verdict carries no message; the caller learns of it from
        // accepted and the focus alone.
        QCOMPARE(v.message, QString());
        QCOMPARE(v.focus, QStringLiteral("SelInd"));
        QCOMPARE(f.prompter.messages(), QStringList{"Занести почтовый код в справочник?"});
        // The table is read back from disk: a No must leave its two rows as they were.
        QCOMPARE(f.readBack("BASE/v01.dbf").size(), 2);

        bool asked = false;
        // The hook is set after the No, so the test proves just that the registering OK calls it.
        // It captures a local variable by reference and must not be called once the test has
        // returned.
        m.beforeRegistering = [&] { asked = true; };
        f.prompter.answer(MsgResult::Yes);
        v = m.ok();
        QVERIFY(v.accepted);
        QVERIFY(asked);
        // The key of the new row goes back into pr21, so the transfer refers to the registered
        // code without another look-up.
        QCOMPARE(f.vars.value("pr21").number(), 3.0);
        const QJsonArray rows = f.readBack("BASE/v01.dbf");
        QCOMPARE(rows.size(), 3);
        // Character fields of a DBF table are padded with blanks to their width, hence trimmed()
        // before comparing.
        QCOMPARE(rows[2].toObject()["V01__02"].toString().trimmed(), QStringLiteral("220099"));
        QCOMPARE(rows[2].toObject()["V01__03"].toInt(), 112);
        QCOMPARE(rows[2].toObject()["V01__04"].toString().trimmed(), QStringLiteral("МИНСКАЯ"));
        QCOMPARE(rows[2].toObject()["V01__06"].toString().trimmed(), QStringLiteral("МИНСК"));
        // The lookup finds it from now on.
        QCOMPARE(m.type("SelInd", "220099"), DialogModel::Typed::Done);
        QCOMPARE(f.vars.value("pr21").number(), 3.0);
    }

    // A new recipient account and its new organisation, registered in one step on Yes.
    void aNewRecipientAccount()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        TransferDialogModel m(f.env, "ADD");
        // The recipient kind comes first: controls of the page at the back refuse typing, so the
        // organisation's fields can be filled only after page 2 is in front.
        m.type("chkRash", "1");
        QCOMPARE(m.page(), 2);
        m.type("Txtbase5", "ООО \"Новая\"");
        m.type("SelUnn", "191111111");
        m.type("SelBank", "PRBKBY2X");
        m.type("SelSch", "BY27PRBK30120000000000099933");
        QCOMPARE(m.type("SelPlat", "01001"), DialogModel::Typed::Disabled);
        // The control is disabled for this account, so the code is put in past it. This gives OK
        // something to remove, which is checked near the end.
        f.vars.assign("prname38", Value("01001"));
        QCOMPARE(f.vars.value("pr35").number(), 0.0);
        QCOMPARE(f.vars.value("pr34").number(), 1.0);
        QCOMPARE(f.vars.value("pr33").number(), 0.0);
        f.prompter.answer(MsgResult::No);
        // One question covers the account and the organisation together. Unlike the postal code, a
        // No here puts the focus on cmdOK and not on a field.
        QCOMPARE(m.ok().focus, QStringLiteral("cmdOK"));
        QCOMPARE(f.prompter.messages(), QStringList{"Занести счет получателя в справочник?"});
        QCOMPARE(f.readBack("BASE/v08.dbf").size(), 4);

        f.prompter.clear();
        f.prompter.answer(MsgResult::Yes);
        const DialogVerdict v = m.ok();
        QVERIFY2(v.accepted, qPrintable(v.message));
        const QJsonArray orgs = f.readBack("BASE/v07.dbf");
        QCOMPARE(orgs.size(), 3);
        QCOMPARE(orgs[2].toObject()["V07__02"].toString().trimmed(), QStringLiteral("191111111"));
        QCOMPARE(orgs[2].toObject()["V07__03"].toString().trimmed(), QStringLiteral("ООО \"Новая\""));
        const QJsonArray accounts = f.readBack("BASE/v08.dbf");
        QCOMPARE(accounts.size(), 5);
        // The account refers to the organisation by the key of the row just added, 3, so that row
        // has to be written before the account's. V08__04 holds the bank's key, the 1 found in
        // pr34.
        QCOMPARE(accounts[4].toObject()["V08__02"].toInt(), 3);
        QCOMPARE(accounts[4].toObject()["V08__03"].toString().trimmed(),
                 QStringLiteral("BY27PRBK30120000000000099933"));
        QCOMPARE(accounts[4].toObject()["V08__04"].toInt(), 1);
        QCOMPARE(accounts[4].toObject()["V08__05"].toInt(), 1);
        QCOMPARE(f.vars.value("pr33").number(), 5.0);
        QCOMPARE(f.vars.value("pr35").number(), 3.0);
        // Not a budget account: the code chosen goes.
        QCOMPARE(f.vars.value("prname38").text(), QString());
        // Registered once: a second OK finds it and asks nothing.
        f.prompter.clear();
        // pr33 and pr35 now hold keys instead of 0, so there is nothing left to register.
        QVERIFY(m.ok().accepted);
        QCOMPARE(f.prompter.messages(), QStringList());
        QCOMPARE(f.readBack("BASE/v08.dbf").size(), 5);
    }

    // A budget account keeps its payment code; a person never has one.
    void theBudgetPaymentCode()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        TransferDialogModel m(f.env, "ADD");
        // The code is assigned directly while the recipient is a person; OK accepts the transfer
        // and empties the field without a message.
        f.vars.assign("prname38", Value("01001"));
        QVERIFY(m.ok().accepted);
        QCOMPARE(f.vars.value("prname38").text(), QString());

        m.type("chkRash", "1");
        // An account of the directory brings its bank and owner with it, so this OK has nothing to
        // register and needs no prepared answer.
        m.type("SelSch", kIban3);
        QVERIFY(m.isEnabled("SelPlat"));
        // "010" is completed to the full code: prname38 gets 01001 and pr38 its key. The text is
        // what the next OK must leave alone.
        m.type("SelPlat", "010");
        QCOMPARE(f.vars.value("prname38").text(), QStringLiteral("01001"));
        QCOMPARE(f.vars.value("pr38").number(), 1.0);
        const DialogVerdict v = m.ok();
        QVERIFY2(v.accepted, qPrintable(v.message));
        QCOMPARE(f.vars.value("prname38").text(), QStringLiteral("01001"));
        QCOMPARE(f.vars.value("pr33").number(), 3.0);
        QCOMPARE(f.vars.value("pr35").number(), 2.0);
    }
};

// The guiless main creates no GUI application, so the dialog's rules have to run without widgets
// or a display. The moc output is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestTransferDialog)
#include "tst_transfer_dialog.moc"
