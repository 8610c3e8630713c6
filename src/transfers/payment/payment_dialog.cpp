/*
 * Keeps the rules of the payment dialog: which order rows show, when an order goes to the central
 * server for checking, and when OK may pass. The entries live in named variables:
 * declarePaymentVariables fills them, the model reads and edits them, and paymentVariables turns
 * them back into a BatchPaymentInput. They must be declared before the model is built, since its
 * constructor already refreshes. Leaving a sum or an account field leads to refresh(), which works
 * out the rows, the checking switch and the server's answers anew. okEnabled() and ok() then judge
 * the orders from the present variables and those remembered answers.
 */
#include "transfers/payment/payment_dialog.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "core/app/prompter.h"
#include "exchange/central/fim_link.h"
#include "platform/xbase/eval/vars.h"
#include "transfers/payment_orders.h"
#include "transfers/transfer_env.h"

namespace remit {

namespace {

// The picker and the check in lookupLeft() read the same cursor, so a chosen key is looked up
// where it was offered.
const QString kAccounts = QStringLiteral("ListSch");

// Each row follows the field order of OrderVariables. The fields are all strings, so two swapped
// names would still compile and would tie a control to the wrong variable.
const std::array<OrderVariables, 4> kOrders = {{
    {"pr05", "pr06", "pr07", "pr21", "prName21", "psch1_b", "punn1_b", "p_01", "p_key1", "p_key1r"},
    {"pr08", "pr09", "pr10", "pr22", "prName22", "psch2_b", "punn2_b", "p_02", "p_key2", "p_key2r"},
    {"pr11", "pr12", "pr13", "pr23", "prName23", "psch3_b", "punn3_b", "p_03", "p_key3", "p_key3r"},
    {"pr14", "pr15", "pr16", "pr24", "prName24", "psch4_b", "punn4_b", "p_04", "p_key4", "p_key4r"},
}};

// The largest sum the boxes take: eleven digits before the point.
constexpr double kLargestSum = 99999999999.99;

// An invalid date becomes an empty value that still has the Date type, which is the type the
// readers below test before they take a date.
Value dateValue(const QDate &date)
{
    return date.isValid() ? Value(date) : Value::empty(Value::Type::Date);
}

// Amounts are added and compared as whole currency units, since in doubles 0.1 + 0.2 comes out
// above 0.3. A plain number is converted to currency first, so both kinds compare alike; anything
// not numeric counts as 0.
qint64 unitsOf(const Value &v)
{
    if (!v.isNumeric())
        return 0;
    return v.type() == Value::Type::Currency ? v.currencyUnits()
                                             : Value::currencyFromDouble(v.number()).currencyUnits();
}

// Which order a control belongs to by its name ("TxtSum3" -> 3), 0 for none of these prefixes.
int orderOf(const QString &name, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        const QString p = QString::fromLatin1(prefix);
        // The name must be exactly one character longer than the prefix. That keeps "TxtSumNal1"
        // and "TxtSumAll1" from passing for "TxtSum" controls.
        if (name.size() == p.size() + 1 && name.startsWith(p, Qt::CaseInsensitive)) {
            // digitValue() gives -1 for a character that is no digit, so the range test turns down
            // letters as well as 0 and 5 to 9.
            const int n = name.at(name.size() - 1).digitValue();
            if (n >= 1 && n <= 4)
                return n;
        }
    }
    return 0;
}

} // namespace

const OrderVariables &orderVariables(int order)
{
    // A number out of range is drawn to the nearest order, 0 to the first and 7 to the fourth, so
    // the index stays within the table.
    return kOrders[size_t(qBound(1, order, 4) - 1)];
}

void declarePaymentVariables(PrivateFrame &frame, const BatchPaymentInput &input)
{
    frame.set(QStringLiteral("pr_01"), Value(input.currency1));
    frame.set(QStringLiteral("pr_02"), Value(input.currency2));
    frame.set(QStringLiteral("pr01"), Value::currencyFromDouble(input.total1));
    frame.set(QStringLiteral("pr02"), Value::currencyFromDouble(input.total2));
    // Cash is not offered: its sums stay 0.
    frame.set(QStringLiteral("pr03"), Value::currency(0));
    frame.set(QStringLiteral("pr04"), Value::currency(0));
    for (int n = 1; n <= 4; ++n) {
        const OrderVariables &v = orderVariables(n);
        const OrderEntry &o = input.orders[size_t(n - 1)];
        frame.set(v.number, Value(o.number));
        frame.set(v.date, dateValue(o.date));
        frame.set(v.sum, Value::currencyFromDouble(o.sum));
        frame.set(v.account, Value(o.account, 0));
        frame.set(v.accountNumber, Value(o.accountNumber));
        frame.set(v.bic, Value(o.bic));
        frame.set(v.taxpayer, Value(o.taxpayer));
        frame.set(v.confirmed, Value(false));
        // A content key holds five "|" signs, so "-" can equal none of them: an order that is
        // complete when the dialog opens is still checked at the first refresh.
        frame.set(v.key, Value(QStringLiteral("-")));
        frame.set(v.result, Value(false));
    }
    frame.set(QStringLiteral("punn_id"), Value(input.sender, 0));
    frame.set(QStringLiteral("p_00"), Value(false));
}

// Save() calls this inside the block that holds its PrivateFrame. The cash sums, the
// confirmations, the content keys and the box are not carried back.
BatchPaymentInput paymentVariables(const Vars &vars)
{
    // A variable that is missing or holds an object reads as a default value, and the two helpers
    // below turn a value of the wrong type into empty text or 0, so reading does not stop on it.
    const auto value = [&](const QString &name) {
        const Variable *v = vars.find(name);
        return v && !v->object ? v->value : Value();
    };
    const auto text = [&](const QString &name) {
        const Value v = value(name);
        return v.isText() ? v.text() : QString();
    };
    const auto number = [&](const QString &name) {
        const Value v = value(name);
        return v.isNumeric() ? v.number() : 0.0;
    };
    BatchPaymentInput in;
    in.currency1 = text(QStringLiteral("pr_01"));
    in.currency2 = text(QStringLiteral("pr_02"));
    in.total1 = number(QStringLiteral("pr01"));
    in.total2 = number(QStringLiteral("pr02"));
    in.sender = number(QStringLiteral("punn_id"));
    for (int n = 1; n <= 4; ++n) {
        const OrderVariables &v = orderVariables(n);
        OrderEntry &o = in.orders[size_t(n - 1)];
        o.number = text(v.number);
        const Value date = value(v.date);
        o.date = date.type() == Value::Type::Date ? date.date() : QDate();
        o.sum = number(v.sum);
        o.account = number(v.account);
        o.accountNumber = text(v.accountNumber);
        o.bic = text(v.bic);
        o.taxpayer = text(v.taxpayer);
    }
    return in;
}

QString PaymentDialogModel::controlName(const char *prefix, int order)
{
    return QString::fromLatin1(prefix) + QString::number(order);
}

// Each control is tied to its variable by name, so the names built here must agree with the
// prefixes that orderOf() is given in the other methods.
PaymentDialogModel::PaymentDialogModel(TransferEnv &env, FimLink &link) : DialogModel(env), m_link(link)
{
    for (int total = 1; total <= 2; ++total) {
        DialogControl c;
        c.name = controlName("TxtSumAll", total);
        c.kind = ControlKind::Display;
        c.variable = total == 1 ? QStringLiteral("pr01") : QStringLiteral("pr02");
        c.money = true;
        addControl(c);
    }
    for (int n = 1; n <= 4; ++n) {
        const OrderVariables &v = orderVariables(n);
        DialogControl number;
        number.name = controlName("txtNum", n);
        number.variable = v.number;
        number.label = QStringLiteral("№");
        number.maxLength = 15;
        addControl(number);
        DialogControl date;
        date.name = controlName("TxtDate", n);
        date.kind = ControlKind::Date;
        date.variable = v.date;
        date.label = QStringLiteral("от");
        addControl(date);
        DialogControl sum;
        sum.name = controlName("TxtSum", n);
        sum.kind = ControlKind::Money;
        sum.variable = v.sum;
        sum.label = QStringLiteral("на сумму");
        addControl(sum);
        DialogControl account;
        account.name = controlName("SelSch", n);
        account.kind = ControlKind::Lookup;
        account.variable = v.account;
        // The field stores two things: the account's key in one variable and the number shown to
        // the operator in the other. lookupLeft() sets both.
        account.nameVariable = v.accountNumber;
        account.maxLength = 28;
        account.lookup.cursor = kAccounts;
        account.lookup.rule = LookupRule::WholeKey;
        account.lookup.pickerCaption = QStringLiteral("Выбор счета отправителя для перевода");
        addControl(account);
    }
    // The cash fields exist as controls, but isVisible() hides them and isEnabled() disables them.
    for (int cash = 1; cash <= 2; ++cash) {
        DialogControl c;
        c.name = controlName("TxtSumNal", cash);
        c.kind = ControlKind::Money;
        c.variable = cash == 1 ? QStringLiteral("pr03") : QStringLiteral("pr04");
        addControl(c);
    }
    DialogControl box;
    box.name = QStringLiteral("chkDost");
    box.kind = ControlKind::Check;
    box.variable = QStringLiteral("p_00");
    box.label = QStringLiteral("не требуется подтверждение банковской выпиской");
    addControl(box);
    for (const char *button : {"cmdOK", "cmdCancel"}) {
        DialogControl b;
        b.name = QString::fromLatin1(button);
        b.kind = ControlKind::Button;
        addControl(b);
    }
    // Called from the constructor, this runs the refresh() of this class, never an override in a
    // derived one. Orders already complete go to the server here, before the operator has touched
    // anything.
    refresh();
}

QString PaymentDialogModel::caption() const
{
    return Caption;
}

bool PaymentDialogModel::twoCurrencies() const
{
    // Codes are compared without outer blanks, so "USD" and "USD " are one currency. Two empty
    // codes count as one currency too.
    return text(QStringLiteral("pr_01")).trimmed() != text(QStringLiteral("pr_02")).trimmed();
}

bool PaymentDialogModel::isVisible(const QString &name) const
{
    if (name.compare(QStringLiteral("TxtSumAll2"), Qt::CaseInsensitive) == 0)
        return twoCurrencies();
    if (orderOf(name, {"TxtSumNal"}))
        return false;
    if (name.compare(QStringLiteral("chkDost"), Qt::CaseInsensitive) == 0)
        return m_boxShown;
    // The labels of a row are asked about by the same number as its fields, so a whole row appears
    // and disappears together.
    if (const int n = orderOf(name, {"txtNum", "TxtDate", "TxtSum", "SelSch", "lblNum", "lblDate", "lblSum", "lblVal"}))
        return rowShown(n);
    return true;
}

bool PaymentDialogModel::isEnabled(const QString &name) const
{
    if (!control(name))
        return false;
    if (orderOf(name, {"TxtSumNal"}))
        return false;
    if (name.compare(QStringLiteral("chkDost"), Qt::CaseInsensitive) == 0)
        return m_boxShown;
    if (name.compare(QStringLiteral("cmdOK"), Qt::CaseInsensitive) == 0)
        return okEnabled();
    return true;
}

QString PaymentDialogModel::labelText(const QString &name) const
{
    const QString first = text(QStringLiteral("pr_01")).trimmed(), second = text(QStringLiteral("pr_02")).trimmed();
    if (name.compare(QStringLiteral("lblValAll1"), Qt::CaseInsensitive) == 0)
        return first;
    if (name.compare(QStringLiteral("lblValAll2"), Qt::CaseInsensitive) == 0)
        return twoCurrencies() ? second : QString();
    if (const int n = orderOf(name, {"lblVal"}))
        return currencyOf(n) == 2 ? second : first;
    return {};
}

QString PaymentDialogModel::filterOf(const QString &name) const
{
    // lookupLeft() tests this same condition on the chosen row, so the two must be changed
    // together. The cast drops the decimals of the sender's number before it goes into the text.
    if (orderOf(name, {"SelSch"}))
        return QStringLiteral("v08__99=0 AND (v08__02=%1 OR v08__17=2)").arg(qint64(number(QStringLiteral("punn_id"))));
    return DialogModel::filterOf(name);
}

// Read from the variables at each call and not kept, so that a check sees what the operator has
// just entered.
OrderEntry PaymentDialogModel::order(int n) const
{
    const OrderVariables &v = orderVariables(n);
    OrderEntry o;
    o.number = text(v.number);
    const Value date = value(v.date);
    o.date = date.type() == Value::Type::Date ? date.date() : QDate();
    o.sum = number(v.sum);
    o.account = number(v.account);
    o.accountNumber = text(v.accountNumber);
    o.bic = text(v.bic);
    o.taxpayer = text(v.taxpayer);
    return o;
}

qint64 PaymentDialogModel::centsOf(const QString &variable) const
{
    return unitsOf(value(variable));
}

// The account's key is not looked at here, only its number; ok() asks for both.
bool PaymentDialogModel::complete(int n) const
{
    const OrderEntry o = order(n);
    return !o.number.trimmed().isEmpty() && o.date.isValid() && centsOf(orderVariables(n).sum) > 0
        && !o.accountNumber.trimmed().isEmpty();
}

// Uses the same trimmed and formatted values that refresh() sends to find_opl, so equal keys mean
// an equal request. Number "12 " gives the key of "12" and costs no second check.
QString PaymentDialogModel::contentKey(int n) const
{
    const OrderEntry o = order(n);
    return QStringList{
        o.number.trimmed(),      o.date.isValid() ? o.date.toString(QStringLiteral("yyyyMMdd")) : QString(),
        fixedDecimals(o.sum, 2), o.accountNumber.trimmed(),
        o.bic.trimmed(),         o.taxpayer.trimmed()}
        .join(u'|');
}

// Changing number 12 to 13 takes the confirmation away at once. Typing 12 again brings it back
// without a new request, provided no refresh has checked 13 in between.
bool PaymentDialogModel::confirmed(int n) const
{
    // A confirmation belongs to the content the server confirmed: once the order is changed it
    // counts no more until its new content is confirmed in turn.
    return complete(n) && m_lastResult[size_t(n - 1)] && contentKey(n) == text(orderVariables(n).key);
}

bool PaymentDialogModel::okEnabled() const
{
    // The tick takes the place of the server's confirmations only; ok() still tests the fields,
    // duplicates and cover.
    if (flag(QStringLiteral("p_00")))
        return true;
    // The first order must be confirmed even when its sum is 0, whereas the others matter only
    // once they have a sum above 0.
    if (!confirmed(1))
        return false;
    for (int n = 2; n <= 4; ++n) {
        if (!confirmed(n) && centsOf(orderVariables(n).sum) > 0)
            return false;
    }
    return true;
}

// Copies the outcome of confirmed() into the order variables. It has to run after the stored key
// and answer are up to date, hence its place at the end of refresh().
void PaymentDialogModel::syncConfirmations()
{
    for (int n = 1; n <= 4; ++n)
        set(orderVariables(n).confirmed, Value(confirmed(n)));
}

void PaymentDialogModel::refresh()
{
    // The rows the orders need: the next row as soon as the orders so far leave the first total
    // uncovered; every row with two currencies; a row with a sum always.
    const bool two = twoCurrencies();
    qint64 all = 0;
    // All four sums go into one total, whatever their currency. That does no harm with two
    // currencies, because every row is shown then and the total decides nothing.
    for (int n = 1; n <= 4; ++n)
        all += centsOf(orderVariables(n).sum);
    const qint64 due = centsOf(QStringLiteral("pr01"));
    m_shown[0] = true;
    for (int n = 2; n <= 4; ++n) {
        const qint64 previous = centsOf(orderVariables(n - 1).sum);
        // With one currency and 1000 due, a complete order 1 of 600 opens row 2. Once 400 is
        // entered there, row 2 stays for its own sum, while row 3 stays hidden because 1000 is no
        // longer above the total.
        m_shown[size_t(n - 1)] =
            two || centsOf(orderVariables(n).sum) > 0 || (complete(n - 1) && previous > 0 && due > all);
    }

    // The switch is read afresh, so that a change of CONFIG.INI counts for this payment and for
    // the reservations that follow it.
    const bool checking =
        readIniValue(env.oapp.programDir(), QStringLiteral("CheckPayment"), QStringLiteral("ServerPS"), SQLINIFILE)
            .toUpper()
        != u"N";
    // Checking is off for "N" or "n" and on for any other text. Both copies are set before the
    // loop below, which hands this link to find_opl.
    env.oapp.SPS_Check_Payment = checking;
    m_link.settings.checkPayment = checking;

    // The box is hidden only when there is a link and checking is on. okEnabled() looks at the
    // tick alone and not at this flag, which is why a hidden tick has to be cleared.
    m_boxShown = !(m_link.settings.hasLink() && checking);
    // A tick the operator can no longer see must not let unconfirmed orders through.
    if (!m_boxShown && flag(QStringLiteral("p_00")))
        set(QStringLiteral("p_00"), Value(false));

    for (int n = 1; n <= 4; ++n) {
        const OrderVariables &v = orderVariables(n);
        const QString key = contentKey(n);
        if (complete(n) && key != text(v.key)) {
            const OrderEntry o = order(n);
            const bool result =
                find_opl(env, m_link, o.number.trimmed(), o.date.toString(QStringLiteral("yyyyMMdd")),
                         fixedDecimals(o.sum, 2), o.accountNumber.trimmed(), o.bic.trimmed(), o.taxpayer.trimmed());
            set(v.result, Value(result));
            // Stored after a refusal as well, so refused content is not sent again at each
            // refresh. Only the latest content is remembered: going from one content to another
            // and back, with a refresh each time, asks again.
            setText(v.key, key);
            // Kept in the model because the result variable returns to false at the next refresh
            // that has nothing new to check, while confirmed() still needs the answer.
            m_lastResult[size_t(n - 1)] = result;
        } else {
            set(v.result, Value(false));
        }
    }
    syncConfirmations();
}

void PaymentDialogModel::left(const QString &name)
{
    if (const int n = orderOf(name, {"txtNum"})) {
        // Blanks at the ends of an order number are no part of it.
        const QString &variable = orderVariables(n).number;
        setText(variable, text(variable).trimmed());
    } else if (const int n = orderOf(name, {"TxtSum"})) {
        const QString &variable = orderVariables(n).sum;
        // Rounded to two decimals first and then held within the limit on both sides. A negative
        // sum stays negative, and complete() turns such an order down.
        const double sum = qBound(-kLargestSum, roundHalfAway(number(variable), 2), kLargestSum);
        set(variable, Value::currencyFromDouble(sum));
        // refresh() ends by setting the confirmations itself, so the call at the end of this
        // method is not needed on this path.
        return refresh();
    }
    // Leaving a number or a date sends nothing to the server: a changed order merely stops
    // counting as confirmed until a later refresh checks it.
    syncConfirmations();
}

void PaymentDialogModel::lookupLeft(const QString &name, int key, int)
{
    const int n = orderOf(name, {"SelSch"});
    if (n == 0)
        return;
    const OrderVariables &v = orderVariables(n);
    // Only a live account of the sender or of an organisation of kind 2 pays an order, whatever
    // key the field brought.
    const auto row = rowOf(kAccounts, key);
    // The row is tested first, since an unknown key yields none and the fields may not be read
    // then.
    const bool offered = row && (*row)[QStringLiteral("v08__99")].number() == 0
        && ((*row)[QStringLiteral("v08__02")].number() == number(QStringLiteral("punn_id"))
            || (*row)[QStringLiteral("v08__17")].number() == 2);
    if (offered) {
        // Key, number and the two details sent with the check are taken from one row, so the
        // server is asked about the very account that will be stored.
        setNumber(v.account, key);
        setText(v.accountNumber, (*row)[QStringLiteral("uo_kod")].text().trimmed());
        setText(v.bic, (*row)[QStringLiteral("v08__15")].text());
        setText(v.taxpayer, (*row)[QStringLiteral("v08__11")].text());
    } else {
        setNumber(v.account, 0);
        setText(v.accountNumber, QString());
    }
    refresh();
}

void PaymentDialogModel::clicked(const QString &name)
{
    // A refresh at the tick reads the switch again, and clears the tick at once if the server
    // check applies by now.
    if (name.compare(QStringLiteral("chkDost"), Qt::CaseInsensitive) == 0)
        refresh();
}

bool PaymentDialogModel::covered(int currency) const
{
    const bool two = twoCurrencies();
    const auto sum = [&](int n) { return centsOf(orderVariables(n).sum); };
    // Each currency is covered by its own orders: with two currencies the second is paid by order
    // 2 alone, the first by orders 1, 3 and 4.
    if (currency == 2)
        return !two || centsOf(QStringLiteral("pr02")) <= centsOf(QStringLiteral("pr04")) + sum(2);
    // Paying more than is due passes. With one currency all four orders count, so 600 and 400
    // cover 1000; with two, order 2 is left out here because its sum is in the other currency.
    return centsOf(QStringLiteral("pr01"))
        <= centsOf(QStringLiteral("pr03")) + sum(1) + (two ? 0 : sum(2)) + sum(3) + sum(4);
}

// Shows the message itself and also returns it, with the name of the control that should get the
// focus.
DialogVerdict PaymentDialogModel::refused(const QString &message, const QString &focus) const
{
    MessageSpec box;
    box.text = message;
    box.caption = Caption;
    box.icon = MsgIcon::Exclamation;
    env.prompter.message(box);
    return {false, message, focus};
}

// The first failed test ends the check. Pressing OK while it is not allowed is refused silently,
// with neither message nor focus.
DialogVerdict PaymentDialogModel::ok()
{
    // An OK pressed over an order changed since its check pays nothing.
    if (!okEnabled())
        return {false, QString(), QString()};
    const QString notCovered = QStringLiteral("Оплата партии должна быть полностью!");
    for (int n = 1; n <= 4; ++n) {
        // An order without a sum is not being paid, so its half-filled fields are not held against
        // the operator.
        if (centsOf(orderVariables(n).sum) <= 0)
            continue;
        const OrderEntry o = order(n);
        if (o.number.trimmed().isEmpty())
            return refused(QStringLiteral("Номер платежного поручения не может быть пустым!"),
                           controlName("txtNum", n));
        if (!o.date.isValid())
            return refused(QStringLiteral("Дата платежного поручения не может быть пустым!"),
                           controlName("TxtDate", n));
        if (o.accountNumber.trimmed().isEmpty() || o.account == 0)
            return refused(QStringLiteral("Номер банковского счета отправителя не может быть пустым!"),
                           controlName("SelSch", n));
        // The sum plays no part: the same number, date and account make a duplicate even with
        // different amounts. Earlier orders are compared even when they have no sum.
        for (int m = 1; m < n; ++m) {
            const OrderEntry earlier = order(m);
            if (earlier.number.trimmed() == o.number.trimmed() && earlier.date == o.date
                && earlier.accountNumber.trimmed() == o.accountNumber.trimmed())
                return refused(QStringLiteral("Дубликат платежного поручения!"), controlName("txtNum", n));
        }
        // covered() adds up all orders of the currency, so a shortfall stops at the first of them.
        // With one currency, 1000 due and 600 + 300 entered, the focus goes to "TxtSum1" before
        // the fields of order 2 are examined.
        if (!covered(currencyOf(n)))
            return refused(notCovered, controlName("TxtSum", n));
    }
    // The loop passes over orders without a sum, so a currency that no order pays is caught here,
    // such as a second total of 500 with order 2 left at 0.
    if (!covered(1) || !covered(2)) {
        // The sum of the last row shown: where the operator adds what is missing.
        int last = 4;
        // Stops at 1 at the latest, since rowShown(0) would index before the start of the array.
        while (last > 1 && !rowShown(last))
            --last;
        return refused(notCovered, controlName("TxtSum", last));
    }
    return accepted();
}

} // namespace remit
