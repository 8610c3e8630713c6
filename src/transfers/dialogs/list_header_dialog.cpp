/*
 * Runs the list header form over variables that the caller declared: the constructor binds
 * controls to them, lookupLeft reacts to the key a look-up ended with, and ok checks and
 * registers. Transfer and fee fields share their handlers, which take a `fee` flag and get the
 * variable names from group(). Leaving a look-up writes its own group, may seed empty fields of
 * the other, and ends in refresh, which copies transfer over fee while pr07_ is 1. A key of 0
 * beside a filled text means typed but not in the directory. ok checks texts and keys before
 * registerAccount, which relies on them.
 */
#include "transfers/dialogs/list_header_dialog.h"

#include "core/lookups/lookup_cursors.h"
#include "core/lookups/lookup_table.h"
#include "core/money/check_digits.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/fee_calculation.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");

DialogControl makeControl(const char *name, ControlKind kind, const char *variable, const QString &label)
{
    DialogControl c;
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.variable = QString::fromLatin1(variable);
    c.label = label;
    return c;
}

// A look-up is bound to two variables: `key` receives the number of the chosen row and `shown` the
// text in the field. Handlers must write both, or the field would show one row and store another.
DialogControl lookup(const char *name, const char *cursor, const char *key, const char *shown, const QString &label,
                     const QString &pickerCaption, LookupRule rule, const char *filter)
{
    DialogControl c = makeControl(name, ControlKind::Lookup, key, label);
    c.nameVariable = QString::fromLatin1(shown);
    c.lookup.cursor = QString::fromLatin1(cursor);
    c.lookup.rule = rule;
    c.lookup.filter = QString::fromLatin1(filter);
    c.lookup.pickerCaption = pickerCaption;
    return c;
}

// keepsTyped lets a number that is not in ListSch survive leaving the field, with its key at 0.
// registerAccount later reads that text to add the account, so without the flag there would be
// nothing to register.
DialogControl accountLookup(const char *name, const char *key, const char *shown)
{
    DialogControl c = lookup(name, "ListSch", key, shown, QStringLiteral("Счет"),
                             QStringLiteral("Выбор счета отправителя для перевода"), LookupRule::WholeKey, "v08__99=0");
    c.lookup.keepsTyped = true;
    c.maxLength = 28;
    return c;
}

// The variables of each group: transfer (false) or fee (true).
struct Group {
    QString account, accountName, currency, currencyName, bank, bankName, bankTitle;
};

// Both groups are static, so a caller may hold references to the two at once, as refresh does. For
// example, group(false).account is pr06 and group(true).account is pr10.
const Group &group(bool fee)
{
    static const Group transfer{"pr06", "prname06", "pr07", "prname07", "pr08", "prname08", "pr09"};
    static const Group fees{"pr10", "prname10", "pr11", "prname11", "pr12", "prname12", "pr13"};
    return fee ? fees : transfer;
}

// Compares whole names without regard to case: "SELVAL" matches selval, but selval1 does not. The
// two currency look-ups differ only by that last digit, so a prefix test would mix the groups.
bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

const QStringList &listHeaderVariables()
{
    // The underscore matters: pr07_ and pr_04 are variables of their own beside pr07 and pr04.
    static const QStringList names = {"pr01",     "pr02", "pr03",     "pr04",  "prname04", "pr_04",    "pr05", "pr06",
                                      "prname06", "pr07", "prname07", "pr07_", "pr08",     "prname08", "pr09", "pr10",
                                      "prname10", "pr11", "prname11", "pr12",  "prname12", "pr13"};
    return names;
}

ListHeaderDialogModel::ListHeaderDialogModel(TransferEnv &env, const QString &mode) : DialogModel(env)
{
    // " edit " becomes EDIT and a blank mode becomes ADD. Later tests compare with EDIT alone, so
    // another word behaves like ADD.
    const QString m = mode.trimmed().toUpper();
    m_mode = m.isEmpty() ? QStringLiteral("ADD") : m;
    addControl(makeControl("txtKod", ControlKind::Display, "pr01", QStringLiteral("Номер списка")));
    addControl(makeControl("TxtKod1", ControlKind::Display, "pr03", QStringLiteral("Пачка")));
    addControl(makeControl("TxtDate", ControlKind::Date, "pr02", QStringLiteral("от")));
    DialogControl unn = lookup("SelUNN", "ListUNN", "pr04", "prname04", QStringLiteral("УНП"),
                               QStringLiteral("Выбор организации"), LookupRule::CodeOrName, "v07__99=0");
    // An organisation may be missing from ListUNN, so its typed number has to stay in prname04 for
    // ok to check and registerAccount to pass on.
    unn.lookup.keepsTyped = true;
    unn.digitsOnly = true;
    unn.maxLength = 9;
    addControl(unn);
    DialogControl name = makeControl("Txtbase2", ControlKind::Text, "pr05", QStringLiteral("Отправитель"));
    name.maxLength = 100;
    addControl(name);
    addControl(makeControl("chkDog", ControlKind::Check, "pr_04", QStringLiteral("по договорному тарифу")));
    addControl(lookup("selval", "ListVal", "pr07", "prname07", QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"),
                      LookupRule::CodeOrName, "v04__99=0"));
    addControl(accountLookup("SelSch", "pr06", "prname06"));
    addControl(lookup("SelBank", "ListBank", "pr08", "prname08", QStringLiteral("БИК"), QStringLiteral("Выбор банка"),
                      LookupRule::WholeKey, "v03__99=0"));
    addControl(makeControl("Txtbase1", ControlKind::Display, "pr09", QStringLiteral("Наименование банка")));
    addControl(lookup("selval1", "ListVal", "pr11", "prname11", QStringLiteral("Валюта"),
                      QStringLiteral("Выбор валюты"), LookupRule::CodeOrName, "v04__99=0"));
    addControl(accountLookup("SelSch1", "pr10", "prname10"));
    addControl(lookup("SelBank1", "ListBank", "pr12", "prname12", QStringLiteral("БИК"), QStringLiteral("Выбор банка"),
                      LookupRule::WholeKey, "v03__99=0"));
    addControl(makeControl("Txtbase3", ControlKind::Display, "pr13", QStringLiteral("Наименование банка")));
    addControl(makeControl("cmdOK", ControlKind::Button, "", QStringLiteral("OK")));
    addControl(makeControl("cmdCancel", ControlKind::Button, "", QStringLiteral("Отмена")));

    // A new list takes its contract flag from the organisation chosen; an edited one shows it only
    // for an organisation that has a contract.
    m_contractShown = m_mode == u"EDIT" && prov_dog(env, number(QStringLiteral("pr04")));
    // Comes last, when the controls and the mode are set, so the fee fields already equal the
    // transfer fields on first showing. Inside a constructor the call reaches this class's
    // refresh, not an override in a derived class.
    refresh();
}

QString ListHeaderDialogModel::caption() const
{
    return m_mode == u"EDIT" ? QStringLiteral("Редактирование списка переводов")
                             : QStringLiteral("Добавление нового списка переводов");
}

// No ListSpis, or one standing at its end, counts as a working list, so a header can be entered
// before there is a current list. Otherwise the state must be 0.
bool ListHeaderDialogModel::workingList() const
{
    const WorkArea *lists = env.session.find(kListSpis);
    return !lists || lists->eof() || lists->value(V20::State).number() == 0;
}

bool ListHeaderDialogModel::isVisible(const QString &name) const
{
    return !isOneOf(name, {"chkDog"}) || m_contractShown;
}

// The order of the tests carries the rules. Cancel is answered first so that a confirmed list can
// still be closed; the confirmed test comes before the rest, so it also disables cmdOK, which ok()
// checks.
bool ListHeaderDialogModel::isEnabled(const QString &name) const
{
    const DialogControl *c = control(name);
    if (!c)
        return false;
    if (isOneOf(c->name, {"cmdCancel"}))
        return true;
    // A confirmed list is only shown.
    if (m_mode == u"EDIT" && !workingList())
        return false;
    if (c->kind == ControlKind::Display)
        return false;
    if (isOneOf(c->name, {"TxtDate"}))
        return m_mode == u"EDIT";
    // The name of a listed organisation comes from the directory, so it can be typed only while
    // pr04 is 0.
    if (isOneOf(c->name, {"Txtbase2"}))
        return number(QStringLiteral("pr04")) == 0;
    if (isOneOf(c->name, {"chkDog"}))
        return m_contractShown && m_contractEnabled;
    // With a national transfer currency refresh overwrites the fee group after each look-up, so
    // anything entered in these fields would be lost.
    if (isOneOf(c->name, {"selval1", "SelSch1", "SelBank1"}))
        return number(QStringLiteral("pr07_")) != 1;
    return true;
}

QString ListHeaderDialogModel::filterOf(const QString &name) const
{
    // For organisation 57 the filter becomes "v08__99=0 AND v08__02=57". The integer cast matters
    // because a double of seven digits would be formatted with an exponent. While m_accountsOf is
    // 0 the control's own filter applies.
    if (isOneOf(name, {"SelSch", "SelSch1"}) && m_accountsOf != 0)
        return QStringLiteral("v08__99=0 AND v08__02=%1").arg(qint64(m_accountsOf));
    return DialogModel::filterOf(name);
}

void ListHeaderDialogModel::refresh()
{
    // A confirmed list keeps the fee group it was stored with. When the currency stops being
    // national nothing is cleared: the fee fields keep the last copied values and become editable.
    if (!workingList() || number(QStringLiteral("pr07_")) != 1)
        return;
    // Fees of a list in the national currency are paid from the transfer account.
    const Group &from = group(false), &to = group(true);
    // Keys and texts are copied together, so each fee key still belongs to the text beside it.
    for (const auto &[source, target] : {std::pair{from.account, to.account},
                                         {from.accountName, to.accountName},
                                         {from.currency, to.currency},
                                         {from.currencyName, to.currencyName},
                                         {from.bank, to.bank},
                                         {from.bankName, to.bankName},
                                         {from.bankTitle, to.bankTitle}})
        set(target, value(source));
}

void ListHeaderDialogModel::lookupLeft(const QString &name, int key, int keyOnEntry)
{
    const DialogControl *c = control(name);
    if (!c)
        return;
    if (isOneOf(c->name, {"SelUNN"}))
        organisationLeft(key, text(QStringLiteral("prname04")));
    else if (isOneOf(c->name, {"selval"}))
        currencyLeft(false, key);
    else if (isOneOf(c->name, {"selval1"}))
        currencyLeft(true, key);
    else if (isOneOf(c->name, {"SelBank"}))
        bankLeft(false, key);
    else if (isOneOf(c->name, {"SelBank1"}))
        bankLeft(true, key);
    else if (isOneOf(c->name, {"SelSch"}))
        accountLeft(false, key, keyOnEntry);
    else if (isOneOf(c->name, {"SelSch1"}))
        accountLeft(true, key, keyOnEntry);
    // Has to follow the handler, which may just have changed pr07_. With a national currency it
    // also carries a changed transfer bank to the fee group, where bankLeft alone fills only an
    // empty one.
    refresh();
}

// A key without a row clears number, text and name together, so the three cannot describe
// different organisations. The contract variables are left to organisationLeft.
void ListHeaderDialogModel::setOrganisation(double key)
{
    const auto row = rowOf(QStringLiteral("ListUNN"), key);
    setNumber(QStringLiteral("pr04"), row ? key : 0);
    setText(QStringLiteral("prname04"), row ? (*row)[QStringLiteral("v07__02")].text().trimmed() : QString());
    setText(QStringLiteral("pr05"), row ? (*row)[QStringLiteral("name")].text().trimmed() : QString());
}

void ListHeaderDialogModel::organisationLeft(int key, const QString &typed)
{
    if (rowOf(QStringLiteral("ListUNN"), key)) {
        setOrganisation(key);
        if (prov_dog(env, key)) {
            set(QStringLiteral("pr_04"), Value(true));
            m_contractShown = m_contractEnabled = true;
        }
        m_accountsOf = key;
        return;
    }
    // Only the key is cleared. prname04 and pr05 stay as typed, since registration needs them, and
    // the zero key opens the sender's name for typing.
    setNumber(QStringLiteral("pr04"), 0);
    m_contractShown = m_contractEnabled = false;
    set(QStringLiteral("pr_04"), Value(false));
    // An unlisted organisation has no accounts to narrow the look-ups to, so they go back to
    // listing all owners.
    m_accountsOf = 0;
    // Only a warning: the operator may go on with the number as typed.
    if (!typed.trimmed().isEmpty() && !check_unn(typed.trimmed()))
        env.errMessage(QStringLiteral("Контрольный разряд УНП не верен!"));
}

void ListHeaderDialogModel::setCurrency(bool fee, double key, bool withType)
{
    const Group &g = group(fee);
    const auto row = rowOf(QStringLiteral("ListVal"), key);
    setNumber(g.currency, row ? key : 0);
    // The numeric code is padded to three digits: 36 is shown as "036".
    setText(g.currencyName,
            row ? QStringLiteral("%1").arg(qint64((*row)[QStringLiteral("uo_kod")].number()), 3, 10, QChar(u'0'))
                : QString());
    // A missing row sets the type to 1, the value refresh tests for. Clearing the transfer
    // currency thus gives pr07 0 and pr07_ 1, and refresh then empties the fee currency as well.
    if (withType)
        setNumber(QStringLiteral("pr07_"), row ? (*row)[QStringLiteral("v04__05")].number() : 1);
}

void ListHeaderDialogModel::currencyLeft(bool fee, int key)
{
    const bool found = rowOf(QStringLiteral("ListVal"), key).has_value();
    // pr07_ describes the transfer currency only, so the type is taken when `fee` is false and
    // left alone otherwise.
    setCurrency(fee, key, !fee);
    const Group &other = group(!fee);
    // The other group's currency starts as this one; the transfer currency's type stays as it was.
    if (found && number(other.currency) == 0)
        setCurrency(!fee, key, false);
}

void ListHeaderDialogModel::setBank(bool fee, double key)
{
    const Group &g = group(fee);
    const auto row = rowOf(QStringLiteral("ListBank"), key);
    setNumber(g.bank, row ? key : 0);
    setText(g.bankName, row ? (*row)[QStringLiteral("uo_kod")].text().trimmed() : QString());
    setText(g.bankTitle, row ? (*row)[QStringLiteral("name")].text().trimmed() : QString());
}

// The bank chosen first seeds the other group. Once both are filled, a change here touches its own
// group only.
void ListHeaderDialogModel::bankLeft(bool fee, int key)
{
    const bool found = rowOf(QStringLiteral("ListBank"), key).has_value();
    setBank(fee, key);
    if (found && number(group(!fee).bank) == 0)
        setBank(!fee, key);
}

void ListHeaderDialogModel::accountLeft(bool fee, int key, int keyOnEntry)
{
    const Group &g = group(fee), &other = group(!fee);
    const auto row = rowOf(QStringLiteral("ListSch"), key);
    setNumber(g.account, row ? key : 0);
    if (!row)
        return; // the typed number stays, for OK to register
    setText(g.accountName, (*row)[QStringLiteral("uo_kod")].text().trimmed());
    // Passing through the field without choosing another account must not refill fields that were
    // emptied or changed on purpose.
    if (key == keyOnEntry)
        return;
    // Another account of the directory fills in whatever is still empty, in this order.
    if (number(g.currency) == 0)
        setCurrency(fee, (*row)[QStringLiteral("v08__04")].number(), !fee);
    // The group's own currency and bank are filled before the other group, because the last two
    // steps copy them from here.
    if (number(g.bank) == 0)
        setBank(fee, (*row)[QStringLiteral("v08__05")].number());
    // pr04 is 0 for a typed organisation too, so the account's owner then replaces the typed
    // number and name.
    if (number(QStringLiteral("pr04")) == 0)
        setOrganisation((*row)[QStringLiteral("v08__02")].number());
    // The account is shared only on a first choice. If this field held account 5 on entry and now
    // holds 8, an empty account in the other group stays empty.
    if (number(other.account) == 0 && keyOnEntry == 0) {
        setNumber(other.account, key);
        setText(other.accountName, text(g.accountName));
    }
    // Here the target is the other group, so the type flag is `fee` itself: leaving the fee
    // account may fill the transfer currency, and pr07_ must then follow.
    if (number(other.currency) == 0)
        setCurrency(!fee, number(g.currency), fee);
    if (number(other.bank) == 0)
        setBank(!fee, number(g.bank));
}

DialogVerdict ListHeaderDialogModel::ok()
{
    if (!isEnabled(QStringLiteral("cmdOK")))
        return stopped(QString());
    // A new list may still have number 0, and then its date is not checked. An edited list needs
    // both a number and a valid date.
    const double listNumber = number(QStringLiteral("pr01"));
    if (m_mode == u"EDIT" && listNumber == 0)
        return refuse(QStringLiteral("Номер списка не ножет быть нулевым!"), QStringLiteral("txtKod"));
    const Value date = value(QStringLiteral("pr02"));
    if (listNumber != 0 && !(date.type() == Value::Type::Date && date.date().isValid()))
        return refuse(QStringLiteral("Укажите дату списка!"), QStringLiteral("TxtDate"));
    // The text is checked rather than pr04, because an organisation still to be registered has key
    // 0. Eight characters are refused, and the field takes nine at most.
    const QString taxpayer = text(QStringLiteral("prname04")).trimmed();
    if (taxpayer.isEmpty())
        return refuse(QStringLiteral("УНП не ножет быть пустым!"), QStringLiteral("SelUNN"));
    if (taxpayer.size() < 9)
        return refuse(QStringLiteral("УНП неправильно заполнен!"), QStringLiteral("SelUNN"));
    if (text(QStringLiteral("pr05")).trimmed().isEmpty())
        return refuse(QStringLiteral("Наименование оправителя не ножет быть пустым!"), QStringLiteral("Txtbase2"));
    // Currencies and banks are checked by key: they have to be directory rows, since this dialog
    // registers only organisations and accounts.
    if (number(QStringLiteral("pr07")) == 0)
        return refuse(QStringLiteral("Код валюты не ножет быть нулевым!"), QStringLiteral("selval"));
    if (number(QStringLiteral("pr11")) == 0)
        return refuse(QStringLiteral("Код валюты не ножет быть нулевым!"), QStringLiteral("selval1"));
    if (number(QStringLiteral("pr08")) == 0)
        return refuse(QStringLiteral("БИК не ножет быть пустым!"), QStringLiteral("SelBank"));
    if (number(QStringLiteral("pr12")) == 0)
        return refuse(QStringLiteral("БИК не ножет быть пустым!"), QStringLiteral("SelBank1"));
    // Accounts became IBANs of 28 characters in June 2017.
    const int shortest = env.today() < QDate(2017, 6, 1) ? 13 : 28;
    for (const auto &[variable, focus] : {std::pair{QStringLiteral("prname06"), QStringLiteral("SelSch")},
                                          std::pair{QStringLiteral("prname10"), QStringLiteral("SelSch1")}}) {
        const QString account = text(variable).trimmed();
        if (account.isEmpty())
            return refuse(QStringLiteral("Номер счета не ножет быть пустым!"), focus);
        // On 31 May 2017 an account of 13 characters passes; from 1 June, that day included, 27
        // characters are refused.
        if (account.size() < shortest)
            return refuse(QStringLiteral("Номер счета неправильно заполнен!"), focus);
    }
    // The transfer account goes first. If it brings a new organisation, registerAccount stores its
    // key in pr04, and the fee pass reads it as the owner.
    for (const bool fee : {false, true}) {
        const DialogVerdict registered = registerAccount(fee);
        if (!registered.accepted)
            return registered;
    }
    return accepted();
}

DialogVerdict ListHeaderDialogModel::registerAccount(bool fee)
{
    const Group &g = group(fee);
    const double owner = number(QStringLiteral("pr04")), currency = number(g.currency), bank = number(g.bank);
    const QString account = text(g.accountName).trimmed();
    double found = 0;
    {
        const RecordSource &rows = env.session.area(QStringLiteral("ListSch")).source();
        const Schema &s = rows.schema();
        const int id = s.indexOf(QStringLiteral("uo_id")), numberField = s.indexOf(QStringLiteral("uo_kod")),
                  ownerField = s.indexOf(QStringLiteral("v08__02")), cur = s.indexOf(QStringLiteral("v08__04")),
                  bankField = s.indexOf(QStringLiteral("v08__05"));
        // Owner, number, currency and bank must all match, so the same number at another bank
        // counts as a different account. Records are read by number with deleted ones skipped, and
        // the search ends at the first nonzero id.
        for (qint64 r = 1; r <= rows.recordCount() && found == 0; ++r) {
            if (rows.isDeleted(r))
                continue;
            const Record row = rows.read(r);
            if (row.at(ownerField).number() == owner && sameText(row.at(numberField), account)
                && row.at(cur).number() == currency && row.at(bankField).number() == bank)
                found = row.at(id).number();
        }
    }
    // Replaces whatever key the look-up left. If the bank was changed after the account was
    // chosen, no row matches, the key drops to 0 and the operator is asked.
    setNumber(g.account, found);
    if (found != 0)
        return accepted();
    if (!askAddAccount(env.prompter, fee ? AccountQuestion::SenderTariff : AccountQuestion::SenderTransfer))
        return stopped(QStringLiteral("cmdOK"));
    registering();
    int organisation = int(owner);
    const int key = add_sch(env.access(), account, organisation, text(QStringLiteral("prname04")).trimmed(),
                            text(QStringLiteral("pr05")).trimmed(), int(currency), int(bank), QStringLiteral("ListSch"),
                            QStringLiteral("ListUNN"));
    setNumber(g.account, key);
    // The owner goes in as 0 for an unlisted organisation; storing the variable back keeps pr04 in
    // step with the account just added.
    setNumber(QStringLiteral("pr04"), organisation);
    return accepted();
}

} // namespace remit
