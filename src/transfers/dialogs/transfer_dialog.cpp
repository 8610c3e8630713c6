/*
 * Builds the transfer dialog's controls, decides by mode and page which of them show and take
 * input, and checks the entries on OK. Controls hold no data of their own here: entries live in
 * named variables read through number, text and flag, with the numeric key in pr.. and the shown
 * text in prname... Changes that bear on the charge pass through findsumtarif, which rounds the
 * amount and then has count_tarif refill the fee variables. ok() stops at the first refusal, and
 * its last steps may register an account or postal code, so their keys are in place when the
 * stored rules run.
 */
#include "transfers/dialogs/transfer_dialog.h"

#include "core/app/csfw.h"
#include "core/lookups/coded_list_checks.h"
#include "core/lookups/lookup_cursors.h"
#include "core/lookups/lookup_table.h"
#include "core/money/rounding.h"
#include "core/money/transfer_message.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/fee_calculation.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QHash>
#include <QSet>

#include <tuple>

namespace remit {

namespace {

// The current row of this work area supplies the sender and currency for the fees and the currency
// for the list and account checks, so moving it changes all of those results.
const QString kListSpis = QStringLiteral("ListSpis");

DialogControl box(const char *name, ControlKind kind, const char *variable, const QString &label, int maxLength = 0)
{
    DialogControl c;
    // Names and variables are plain ASCII literals, which Latin-1 converts exactly. The label
    // arrives as a QString because its Cyrillic text would be garbled by the same conversion.
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.variable = QString::fromLatin1(variable);
    c.label = label;
    c.maxLength = maxLength;
    return c;
}

// A coded look-up fills two variables: the key, such as pr09, and the text shown for it, such as
// prname09. Key 0 stands for nothing chosen, which is what ok() tests for.
DialogControl codedLookup(const char *name, const char *cursor, const char *key, const char *shown,
                          const QString &label, const QString &pickerCaption = {})
{
    DialogControl c = box(name, ControlKind::Lookup, key, label);
    c.nameVariable = QString::fromLatin1(shown);
    c.lookup.cursor = QString::fromLatin1(cursor);
    c.lookup.pickerCaption = pickerCaption;
    return c;
}

// Shown only, in every mode.
const QSet<QString> &neverEditable()
{
    // Entries must be upper case and without a page prefix, because isEnabled compares them with
    // the upper-cased short name; "TxtDate" in this set would never match.
    static const QSet<QString> names = {
        QStringLiteral("TXTDATE"), QStringLiteral("TXTBASE3"), QStringLiteral("TXTTARIF"), QStringLiteral("TXTDOPUSL"),
        QStringLiteral("TXTNDS"),  QStringLiteral("TXTBASE2"), QStringLiteral("CHKDOG")};
    return names;
}

} // namespace

TransferDialogModel::TransferDialogModel(TransferEnv &env, const QString &mode) : DialogModel(env)
{
    // " edit " becomes "EDIT". An unrecognised mode is kept as it is: editing() is then false, and
    // isEnabled leaves only the cancel button open.
    const QString m = mode.trimmed().toUpper();
    m_mode = m.isEmpty() ? QStringLiteral("ADD") : m;
    addCommonControls();
    // Both pages are built whatever the recipient kind, since chkRash can bring the other one to
    // the front later.
    addPageControls(1);
    addPageControls(2);
    m_page = flag(QStringLiteral("pr16")) ? 2 : 1;
    m_budget = editing() && isBudgetAccount();
    {
        // The recipient accounts offered are those in the list's transfer currency, the current row
        // of ListVal; the cursor stays for the caller.
        SelectGuard keepSelection(env.session);
        reload_v08_(env.access(), QStringLiteral("ListSchV"));
    }
    // Runs last because it depends on m_mode, set above. A virtual call from a constructor runs
    // this class's own version, so an override in a derived class would not be reached here.
    refresh();
}

void TransferDialogModel::addCommonControls()
{
    addControl(box("txtKod", ControlKind::Number, "pr02", QStringLiteral("№"), 10));
    addControl(box("TxtDate", ControlKind::Display, "pr03", QStringLiteral("от")));
    addControl(box("Txtbase3", ControlKind::Display, "pr01", QStringLiteral("Отправитель")));
    addControl(box("TxtKod1", ControlKind::Number, "pr04", QStringLiteral("№"), 10));
    DialogControl amount = box("TxtSum", ControlKind::Money, "pr05", QStringLiteral("Сумма"));
    amount.money = true;
    addControl(amount);
    // Only the first entry spells out std::tuple: it fixes the element type of the list, and the
    // other braces convert to it. The variables pr06 to pr08 are the ones count_tarif sets to zero
    // at the start of each calculation.
    for (const auto &[name, variable, label] : {std::tuple{"TxtTarif", "pr06", "Сумма  платы"},
                                                {"TxtDopUsl", "pr07", "Сумма  доп. услуг"},
                                                {"TxtNDS", "pr08", "Сумма НДС"}}) {
        DialogControl fee = box(name, ControlKind::Display, variable, QString::fromUtf8(label));
        fee.money = true;
        addControl(fee);
    }
    addControl(codedLookup("SelNapr", "ListNapr", "pr09", "prname09", QStringLiteral("Направление")));
    addControl(codedLookup("SelKat", "ListKateg", "pr10", "prname10", QStringLiteral("Категория")));
    addControl(codedLookup("SelUved", "ListUved", "pr11", "prname11", QStringLiteral("Уведомление")));
    addControl(box("chkDog", ControlKind::Check, "pr12", QStringLiteral("Договорной тариф")));
    addControl(box("chkDost", ControlKind::Check, "pr13", QStringLiteral("Доставка на дом")));
    addControl(box("chkPen", ControlKind::Check, "pr14", QStringLiteral("Пенсия")));
    addControl(box("chkAlim", ControlKind::Check, "pr15", QStringLiteral("Алименты")));
    addControl(box("chkPerson", ControlKind::Check, "pr50", QStringLiteral("За счет физлица")));
    addControl(box("chkRash", ControlKind::Check, "pr16", QStringLiteral("На расчетный счет")));
    // The limit of 250 is wider than the 140 characters stored, so it does not replace the check
    // in ok(), which measures the message, note and payment code together.
    addControl(box("Txtbase1", ControlKind::Text, "pr17", QStringLiteral("Письменное сообщение"), 250));
    addControl(box("Txtbase4", ControlKind::Text, "pr17_", QStringLiteral("Назначение платежа"), 250));
    addControl(box("Txtbase2", ControlKind::Display, "pr18", QStringLiteral("К-во слов")));
    addControl(box("cmdOK", ControlKind::Button, "", QStringLiteral("OK")));
    addControl(box("cmdCancel", ControlKind::Button, "", QStringLiteral("Отмена")));
}

QString TransferDialogModel::caption() const
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("ADD"), QStringLiteral("Добавление нового перевода")},
        {QStringLiteral("EDIT"), QStringLiteral("Редактирование перевода")},
        {QStringLiteral("COPY"), QStringLiteral("Скопировать перевод")},
        {QStringLiteral("VIEW"), QStringLiteral("Просмотр перевода")},
        {QStringLiteral("MESS"), QStringLiteral("Редактирование письменного сообщения для всего списка")},
        {QStringLiteral("KATEG"), QStringLiteral("Редактирование категории перевода для всего списка")},
    };
    // The inner look-up supplies the default, so an unrecognised mode gets the ADD title although
    // it is not an editing mode.
    return captions.value(m_mode, captions.value(QStringLiteral("ADD")));
}

bool TransferDialogModel::editing() const
{
    return m_mode == u"ADD" || m_mode == u"EDIT" || m_mode == u"COPY";
}

QString TransferDialogModel::shortOf(const QString &name)
{
    // Cuts at the first dot: "page2.SelInd" gives "SelInd", and a name without a dot comes back
    // unchanged.
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// Returns 0 for a control outside both pages. isVisible shows such controls on either page, and
// isEnabled must rule them out before it indexes by page.
int TransferDialogModel::pageOf(const QString &name) const
{
    if (name.startsWith(QStringLiteral("page1."), Qt::CaseInsensitive))
        return 1;
    if (name.startsWith(QStringLiteral("page2."), Qt::CaseInsensitive))
        return 2;
    return 0;
}

QString TransferDialogModel::resolve(const QString &name) const
{
    // With page 2 in front, "SelInd" becomes "page2.SelInd", while "page1.SelInd" passes
    // unchanged. The same short name therefore reaches another control once m_page flips.
    return name.contains(u'.') ? name : QStringLiteral("page%1.").arg(m_page) + name;
}

bool TransferDialogModel::isVisible(const QString &name) const
{
    const DialogControl *c = control(name);
    if (!c)
        return false;
    // The page comes from the registered name, not from the argument, because a short name carries
    // no page.
    const int page = pageOf(c->name);
    return page == 0 || page == m_page;
}

// The order of the tests decides the answer: each return settles the case for those below it, so
// the mode limits win over the field rules, and the lock wins over the address and payment rules.
bool TransferDialogModel::isEnabled(const QString &name) const
{
    const DialogControl *c = control(name);
    if (!c)
        return false;
    const QString s = shortOf(c->name).toUpper();
    // Tested before the mode, so that a dialog in VIEW can still be closed.
    if (s == u"CMDCANCEL")
        return true;
    if (neverEditable().contains(s) || m_mode == u"VIEW")
        return false;
    if (m_mode == u"MESS")
        return s == u"TXTBASE1" || s == u"TXTBASE4" || s == u"CMDOK";
    if (m_mode == u"KATEG")
        return s == u"SELKAT" || s == u"CMDOK";
    if (!editing())
        return false;
    const bool mayUpdate = flag(QStringLiteral("pFlagUpdate"));
    // The list number opens in EDIT and COPY, the same modes in which ok() looks the number up.
    if (s == u"TXTKOD")
        return m_mode != u"ADD";
    if (s == u"TXTKOD1")
        return m_mode == u"EDIT";
    if (s == u"TXTSUM")
        return mayUpdate;
    // Controls outside the pages leave here, which keeps page at 1 or 2 below and page - 1 a valid
    // index into m_addressOpen.
    const int page = pageOf(c->name);
    if (page == 0)
        return true;
    if (locked(s))
        return mayUpdate;
    // Each page has its own state: on page 2 the country and region follow m_addressOpen[1],
    // whatever page 1 holds.
    if (s == u"SELCOUNTRY" || s == u"TXTOBL")
        return m_addressOpen[page - 1];
    if (s == u"SELPLAT")
        return m_budget;
    return true;
}

bool TransferDialogModel::locked(const QString &shortName) const
{
    // The recipient's name, account and street address: what a transfer read from a text list keeps.
    static const QSet<QString> names = {
        QStringLiteral("TXTFAM"), QStringLiteral("TXTNAME"), QStringLiteral("TXTNAME1"), QStringLiteral("TXTBASE5"),
        QStringLiteral("SELUNN"), QStringLiteral("SELBANK"), QStringLiteral("SELSCH"),   QStringLiteral("SELSTREET"),
        QStringLiteral("SELSTR"), QStringLiteral("TXTDOM"),  QStringLiteral("TXTKOR"),   QStringLiteral("TXTKV"),
        QStringLiteral("TXTTEL")};
    return names.contains(shortName.toUpper());
}

QString TransferDialogModel::labelText(const QString &name) const
{
    const QString s = shortOf(name).toUpper();
    if (s == u"LABELBASE11")
        return m_streetLabel;
    if (s == u"LABELBASE6")
        return text(QStringLiteral("pr_10"));
    if (s == u"LABELBASE10")
        return text(QStringLiteral("pr_12"));
    return {};
}

void TransferDialogModel::findsumtarif()
{
    // In VIEW, MESS and KATEG the amount and fees stay as the caller filled them; a recalculation
    // would overwrite them with figures from the present tariffs.
    if (!editing())
        return;
    set(QStringLiteral("pr05"),
        Value::currencyFromDouble(P031(number(QStringLiteral("pr05")), number(QStringLiteral("mNomin1")))));
    // count_tarif is given no amount, only the sender and currency, so the rounded sum has to be
    // in pr05 before this call.
    const WorkArea &lists = env.session.area(kListSpis);
    count_tarif(env, lists.value(V20::Sender).number(), lists.value(V20::Currency).number());
}

void TransferDialogModel::left(const QString &name)
{
    const DialogControl *c = control(name);
    if (!c)
        return;
    const QString s = shortOf(c->name).toUpper();
    if (s == u"TXTSUM") {
        findsumtarif();
    } else if (s == u"TXTBASE1") {
        // The count covers the text alone, without the payment code and the note.
        setNumber(QStringLiteral("pr18"), wordCount(text(QStringLiteral("pr17"))));
        // Refreshing reruns the fee calculation, so the count is stored first and any tariff text
        // that reads pr18 sees the new value.
        refresh();
    }
}

// Expects the box's variable to hold its new state already, since the branches read pr15 and pr16
// to learn whether it was ticked or cleared.
void TransferDialogModel::clicked(const QString &name)
{
    const DialogControl *c = control(name);
    if (!c)
        return;
    const QString s = shortOf(c->name).toUpper();
    if (s == u"CHKRASH") {
        findsumtarif();
        // The same rule as in the constructor; pr16 and m_page must agree, because ok() picks its
        // checks by pr16 while its focus names resolve by m_page.
        m_page = flag(QStringLiteral("pr16")) ? 2 : 1;
    } else if (s == u"CHKALIM") {
        // Ticking sets the sex; clearing leaves it.
        if (flag(QStringLiteral("pr15")))
            codedLeft(QStringLiteral("ListSex"), QStringLiteral("pr19"), QStringLiteral("prname19"), 2);
        // Comes after the sex is set, so that the calculation works with the final entries.
        findsumtarif();
    } else if (s == u"CHKPEN" || s == u"CHKDOST" || s == u"CHKPERSON") {
        findsumtarif();
    }
}

// ---- OK ---------------------------------------------------------------------------------------

DialogVerdict TransferDialogModel::ok()
{
    // A call in VIEW or an unrecognised mode ends here, before any check can ask a question or
    // register anything.
    if (!isEnabled(QStringLiteral("cmdOK")))
        return stopped(QString());
    if (m_mode == u"EDIT" || m_mode == u"COPY") {
        const DialogVerdict list = checkListNumber();
        if (!list.accepted)
            return list;
    }
    // The checks from here on apply in MESS and KATEG too, so the variables must describe a
    // complete transfer even when only a message or category can be changed.
    if (number(QStringLiteral("pr05")) == 0)
        return refuse(QStringLiteral("Сумма перевода не может быть нулевой!"), QStringLiteral("TxtSum"));
    if (number(QStringLiteral("pr09")) == 0)
        return refuse(QStringLiteral("Укажите направление перевода!"), QStringLiteral("SelNapr"));
    if (number(QStringLiteral("pr10")) == 0)
        return refuse(QStringLiteral("Укажите категорию перевода!"), QStringLiteral("SelKat"));
    if (number(QStringLiteral("pr20")) == 0)
        return refuse(QStringLiteral("Укажите страну получателя перевода!"), QStringLiteral("SelCountry"));
    // The text is tested rather than the key pr21: a code not yet in the directory has key 0 and
    // is dealt with later by checkPostalCode.
    const QString postalCode = text(QStringLiteral("prname21"));
    if (postalCode.trimmed().isEmpty())
        return refuse(QStringLiteral("Укажите почтовый код перевода!"), QStringLiteral("SelInd"));
    // The mask is chosen by country, so this has to follow the check that a country is set.
    if (!check_maska(env.access(), int(number(QStringLiteral("pr20"))), postalCode))
        return refuse(QStringLiteral("Неверный почтовый код получателя по маске!"), QStringLiteral("SelInd"));
    if (text(QStringLiteral("pr_20")).trimmed().isEmpty())
        return refuse(QStringLiteral("Для страны получателя не заполнен символьный код!"),
                      QStringLiteral("SelCountry"));
    if (text(QStringLiteral("prname25")).trimmed().isEmpty())
        return refuse(QStringLiteral("Наименование пункта назначения не может быть пустым!"),
                      QStringLiteral("SelPunkt"));
    // The stored message holds 140 characters: a longer one is refused rather than cut unseen.
    if (storedMessageLength() > StoredMessageLength)
        return refuse(QStringLiteral("Письменное сообщение вместе с кодом платежа и служебной отметкой длиннее "
                                     "140 символов!"),
                      QStringLiteral("Txtbase1"));
    if (!flag(QStringLiteral("pr16"))) {
        if (number(QStringLiteral("pr19")) == 0)
            return refuse(QStringLiteral("Укажите пол получателя перевода!"), QStringLiteral("SelPol"));
        if (text(QStringLiteral("pr22")).trimmed().isEmpty())
            return refuse(QStringLiteral("Фамилия получателя не может быть пустой!"), QStringLiteral("TxtFam"));
        if (text(QStringLiteral("pr23")).trimmed().isEmpty())
            return refuse(QStringLiteral("Имя получателя не может быть пустым!"), QStringLiteral("TxtName"));
        // A person's transfer carries no budget payment code.
        setNumber(QStringLiteral("pr38"), 0);
        setText(QStringLiteral("prname38"), QString());
    } else {
        const DialogVerdict account = checkRecipientAccount();
        if (!account.accepted)
            return account;
    }
    // Comes after the account check, so the operator is asked about a new postal code only once
    // the recipient's own entries have passed.
    const DialogVerdict postal = checkPostalCode();
    if (!postal.accepted)
        return postal;
    QString message, focus;
    // A rule that names no field sends the focus to the OK button.
    if (!checkStoredRules(&message, &focus))
        return {false, message, focus.isEmpty() ? QStringLiteral("cmdOK") : focus};
    return accepted();
}

// Finds the list by its typed number among rows with state 0. Record numbers start at 1, so a
// result of 0 means that nothing matched.
DialogVerdict TransferDialogModel::checkListNumber()
{
    const double wanted = number(QStringLiteral("pr02"));
    LookupTable lists(env.access(), TransferTable::WorkingLists);
    const int numberField = lists.field(V20::Number), state = lists.field(V20::State), owner = lists.field(V20::Owner),
              key = lists.field(V20::Key), currency = lists.field(V20::Currency);
    const auto working = [&](const Record &r) {
        return r.at(state).number() == 0 && r.at(numberField).number() == wanted;
    };
    // Working list numbers are counted per user: the number names the user's own list first, and
    // another operator's only when the user has none with it.
    qint64 recno = lists.find([&](const Record &r) { return working(r) && r.at(owner).number() == env.oapp.User_ID; });
    if (recno == 0)
        recno = lists.find(working);
    if (recno == 0)
        return refuse(QStringLiteral("Список с таким номером не существует либо уже подтвержден!"),
                      QStringLiteral("txtKod"));
    // EDIT ends with the proof that such a list exists; COPY goes on to compare currencies and to
    // put the key of the list found into pr00.
    if (m_mode != u"COPY")
        return accepted();
    const Record row = lists.read(recno);
    // The amount would silently change currency in a list of another one.
    const double source = env.session.area(kListSpis).value(V20::Currency).number();
    if (row.at(currency).number() != source)
        return refuse(QStringLiteral("Валюта списка не совпадает с валютой перевода!"), QStringLiteral("txtKod"));
    set(QStringLiteral("pr00"), Value(row.at(key).number(), 0));
    return accepted();
}

// Measures what mess_write returns rather than adding up the entries, so the result matches the
// joined text. In MESS a joined text of 135 characters counts as 140 and passes, while 136 counts
// as 141 and is refused.
int TransferDialogModel::storedMessageLength() const
{
    const QString text17 = text(QStringLiteral("pr17")), note = text(QStringLiteral("pr17_"));
    // A whole-list message keeps each transfer's own payment code in front of it.
    if (m_mode == u"MESS")
        return 5 + int(mess_write(text17, note).size());
    // Decided from the recipient kind and not from whether prname38 is filled: ok() measures the
    // length before it clears a code that does not belong to the transfer.
    const bool keepsCode = flag(QStringLiteral("pr16")) && isBudgetAccount();
    const QString code = keepsCode ? text(QStringLiteral("prname38")) : QString();
    return int(mess_write(code + text17, note).size());
}

DialogVerdict TransferDialogModel::checkRecipientAccount()
{
    if (text(QStringLiteral("pr37")).trimmed().isEmpty())
        return refuse(QStringLiteral("Наименование получателя не может быть пустым!"), QStringLiteral("Txtbase5"));
    // The look-ups join accounts to banks: an account without one would be registered and then never
    // be offered again. Nor is a blank number an account.
    if (number(QStringLiteral("pr34")) == 0)
        return refuse(QStringLiteral("БИК не ножет быть пустым!"), QStringLiteral("SelBank"));
    const QString account = text(QStringLiteral("prname33")).trimmed();
    if (account.isEmpty())
        return refuse(QStringLiteral("Номер счета не ножет быть пустым!"), QStringLiteral("SelSch"));
    // Read before the block below, where a local named number hides the method of that name.
    const double owner = number(QStringLiteral("pr35")), bank = number(QStringLiteral("pr34"));
    const double currency = env.session.area(kListSpis).value(V20::Currency).number();
    double found = 0;
    {
        const RecordSource &rows = env.session.area(QStringLiteral("ListSchV")).source();
        const Schema &s = rows.schema();
        const int id = s.indexOf(QStringLiteral("uo_id")), number = s.indexOf(QStringLiteral("uo_kod")),
                  ownerField = s.indexOf(QStringLiteral("v08__02")), cur = s.indexOf(QStringLiteral("v08__04")),
                  bankField = s.indexOf(QStringLiteral("v08__05"));
        // Stops at the first match, since found is then no longer 0. Deleted rows still count in
        // recordCount and have to be skipped.
        for (qint64 r = 1; r <= rows.recordCount() && found == 0; ++r) {
            if (rows.isDeleted(r))
                continue;
            const Record row = rows.read(r);
            // All four parts must agree: the same number at another bank, in another currency or
            // under another owner is a different account.
            if (row.at(ownerField).number() == owner && sameText(row.at(number), account)
                && row.at(cur).number() == currency && row.at(bankField).number() == bank)
                found = row.at(id).number();
        }
    }
    // Stored even when it is 0, so the key of an account picked earlier does not survive if the
    // operator declines to add this one.
    setNumber(QStringLiteral("pr33"), found);
    if (found == 0) {
        if (!askAddAccount(env.prompter, AccountQuestion::Recipient))
            return stopped(QStringLiteral("cmdOK"));
        registering();
        int organisation = int(owner);
        const int key = add_sch(env.access(), account, organisation, text(QStringLiteral("prname35")).trimmed(),
                                text(QStringLiteral("pr37")).trimmed(), int(currency), int(bank),
                                QStringLiteral("ListSch"), QStringLiteral("ListUNN"));
        // Both keys go back into the variables, so the stored rules that follow see the new
        // account as they would see one picked from the list.
        setNumber(QStringLiteral("pr33"), key);
        setNumber(QStringLiteral("pr35"), organisation);
        // The account is offered from now on, and a second OK finds it instead of asking again.
        SelectGuard keepSelection(env.session);
        reload_v08_(env.access(), QStringLiteral("ListSchV"));
    }
    // Settled only after the account is known. The clearing matches what ok() does for a person,
    // so a code left from an earlier choice is not kept.
    if (!isBudgetAccount()) {
        setNumber(QStringLiteral("pr38"), 0);
        setText(QStringLiteral("prname38"), QString());
    }
    return accepted();
}

DialogVerdict TransferDialogModel::checkPostalCode()
{
    // A key other than 0 means the code is already in the directory, and there is nothing to ask
    // or add.
    if (number(QStringLiteral("pr21")) != 0)
        return accepted();
    if (!askAddPostalCode(env.prompter))
        return stopped(QStringLiteral("SelInd"));
    registering();
    const int key = add_index(env.access(), text(QStringLiteral("prname21")), int(number(QStringLiteral("pr20"))),
                              text(QStringLiteral("pr26")), text(QStringLiteral("prname25")));
    setNumber(QStringLiteral("pr21"), key);
    SelectGuard keepSelection(env.session);
    // Puts the new code among those offered; with pr21 now set, a second OK returns at the top
    // instead of asking again.
    reload_v01(env.access(), QStringLiteral("ListInd"));
    return accepted();
}

} // namespace remit
