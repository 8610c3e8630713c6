/*
 * Runs a dialog's logic on named variables instead of widgets. type() takes text along the
 * operator's path: it finds the control, converts the text, stores it in the bound variable and
 * then calls left, lookupLeft or clicked, which do nothing here unless a dialog overrides them. A
 * dialog registers its controls through addControl, since lookup, typing and the stored rules all
 * work from that list, and builds the verdict of ok() with refuse, stopped or accepted.
 */
#include "transfers/dialogs/dialog_model.h"

#include "core/app/prompter.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include "transfers/transfer_env.h"
#include "transfers/validation_rules.h"
#include <QRegularExpression>

namespace remit {

namespace {

// The boxes the rule shows pass through; the text of the last one is kept for the verdict.
class KeepingPrompter final : public Prompter {
public:
    explicit KeepingPrompter(Prompter &inner) : m_inner(inner) {}

    MsgResult message(const MessageSpec &request) override
    {
        // Only a box with a lone OK button counts as a rule's message; a question with other
        // buttons leaves the kept text as it was.
        if (request.buttons == MsgButtons::Ok)
            shown = request.text;
        return m_inner.message(request);
    }
    void waitNotice(const QString &text) override { m_inner.waitNotice(text); }
    void showNotice(const QString &text) override { m_inner.showNotice(text); }
    void clearNotice() override { m_inner.clearNotice(); }
    std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) override
    {
        return m_inner.progress(caption, maximum, cancellable);
    }
    using Prompter::message;

    QString shown;

private:
    // Held by reference, so the wrapped prompter has to outlive this object.
    Prompter &m_inner;
};

// What a stored rule's command reaches of the dialog: ThisForm, whose members are the dialog's
// controls, each with the one method SetFocus. Nothing can be assigned and nothing else called.
XObjectPtr formObject(const QStringList &controls, QString *focus)
{
    auto form = std::make_shared<PropertyObject>(QStringLiteral("Form"));
    for (const QString &name : controls) {
        auto control = std::make_shared<PropertyObject>(QStringLiteral("Control"));
        // The name is captured by value because the loop variable ends with each pass, while
        // `focus` is a plain pointer that must stay valid as long as the form can be called. If
        // several SetFocus calls run, the last one wins.
        control->addMethod(QStringLiteral("SetFocus"), [focus, name](EvalContext &, const QList<Value> &) {
            *focus = name;
            return Value(true);
        });
        form->addObject(name, control);
    }
    return form;
}

QString shortName(const QString &name)
{
    // "page2.SelInd" gives "SelInd"; a name without a dot comes back whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace

Value moneyFromText(const QString &text)
{
    QString plain = text;
    // Ordinary and no-break spaces go first and the comma becomes a point, so "1 234,50" is parsed
    // as 1234.50.
    plain.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
    return Value::currencyFromDouble(leadingNumber(plain));
}

DialogModel::DialogModel(TransferEnv &env) : env(env) {}

DialogModel::~DialogModel() = default;

Vars &DialogModel::vars() const
{
    return env.vars;
}

void DialogModel::addControl(const DialogControl &control)
{
    m_controls.append(control);
}

QString DialogModel::resolve(const QString &name) const
{
    return name;
}

const DialogControl *DialogModel::control(const QString &name) const
{
    // The name as given is tried on all controls before its resolved form, so an exact match beats
    // the page in front. With the default resolve both passes look for the same name.
    for (const QString &wanted : {name, resolve(name)}) {
        for (const DialogControl &c : m_controls) {
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
                return &c;
        }
    }
    // A control of a page behind the one in front.
    for (const DialogControl &c : m_controls) {
        // When several pages share a short name, the control added first is returned.
        if (shortName(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool DialogModel::isVisible(const QString &) const
{
    return true;
}

QString DialogModel::labelText(const QString &) const
{
    return {};
}

QString DialogModel::filterOf(const QString &name) const
{
    const DialogControl *c = control(name);
    return c ? c->lookup.filter : QString();
}

void DialogModel::left(const QString &) {}

void DialogModel::lookupLeft(const QString &, int, int) {}

void DialogModel::clicked(const QString &) {}

void DialogModel::refresh() {}

Value DialogModel::valueOfText(const DialogControl &control, const QString &typed, const Value &like)
{
    QString text = typed;
    // The order matters: characters are stripped before the length is cut, so separators do not
    // use up the allowed length. With digitsOnly and a limit of 4, "12-345" becomes "1234", not
    // "123".
    if (control.digitsOnly)
        text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (control.upper)
        text = text.toUpper();
    if (control.maxLength > 0)
        text = text.left(control.maxLength);
    switch (control.kind) {
    case ControlKind::Money: return moneyFromText(text);
    case ControlKind::Number: {
        const double n = leadingNumber(text.trimmed());
        // Keeps the decimals of the variable the number goes to, with none below zero; a currency
        // or non-numeric variable gets a whole-number format instead.
        return like.isNumeric() && like.type() != Value::Type::Currency ? Value(n, qMax(like.decimals(), 0))
                                                                        : Value(n, 0);
    }
    case ControlKind::Date: return Value(parseDate(text));
    case ControlKind::Check: {
        const QString t = text.trimmed();
        // "1" and ".T." in either case switch the box on and any other text switches it off. The
        // result is 1 or 0 when the bound variable is numeric, otherwise a logical.
        const bool on = t == u"1" || t.compare(QStringLiteral(".T."), Qt::CaseInsensitive) == 0;
        return like.isNumeric() ? Value(on ? 1 : 0) : Value(on);
    }
    default: break;
    }
    return Value(text);
}

DialogModel::Typed DialogModel::type(const QString &name, const QString &typed)
{
    const DialogControl *found = control(name);
    // A button or display control exists but takes no text, so it reports Disabled; only an
    // unknown name reports NoSuchControl.
    if (!found || found->kind == ControlKind::Button || found->kind == ControlKind::Display)
        return found ? Typed::Disabled : Typed::NoSuchControl;
    // A copy, so the steps below do not depend on a pointer into the control list while the
    // dialog's handlers run.
    const DialogControl c = *found;
    if (!isVisible(c.name) || !isEnabled(c.name))
        return Typed::Disabled;
    switch (c.kind) {
    case ControlKind::Check:
        set(c.variable, valueOfText(c, typed, value(c.variable)));
        clicked(c.name);
        break;
    case ControlKind::Lookup: {
        // Read before the search and the handler, because lookupLeft may store a new key and still
        // needs the old one to tell whether the choice changed.
        const int keyOnEntry = int(number(c.variable));
        const Value shown = valueOfText(c, typed, Value(QString()));
        // Only the name variable is stored here; the key found goes to lookupLeft, and the dialog
        // decides what to do with it.
        setText(c.nameVariable, shown.text());
        const LookupHit hit = findLookupRow(env.session, &env.vars, c.lookup.cursor, c.lookup.rule, shown.text(),
                                            filterOf(c.name), c.lookup.fields);
        lookupLeft(c.name, hit.key, keyOnEntry);
        break;
    }
    default:
        set(c.variable, valueOfText(c, typed, value(c.variable)));
        left(c.name);
        break;
    }
    return Typed::Done;
}

Value DialogModel::value(const QString &name) const
{
    const Variable *v = vars().find(name);
    // A variable holding an object has no plain value, so it reads as empty like a missing one.
    return v && !v->object ? v->value : Value();
}

double DialogModel::number(const QString &name) const
{
    const Value v = value(name);
    return v.isNumeric() ? v.number() : 0;
}

QString DialogModel::text(const QString &name) const
{
    const Value v = value(name);
    return v.isText() ? v.text() : QString();
}

bool DialogModel::flag(const QString &name) const
{
    const Value v = value(name);
    // A numeric variable counts as set when it is not zero; text, dates and missing variables read
    // as false.
    return v.type() == Value::Type::Logical ? v.logical() : v.isNumeric() && v.number() != 0;
}

void DialogModel::set(const QString &name, const Value &v)
{
    vars().assign(name, v);
}

void DialogModel::setNumber(const QString &name, double v)
{
    const Value old = value(name);
    // A variable keeps its type: a key stays an integer, an amount money.
    if (old.type() == Value::Type::Currency)
        set(name, Value::currencyFromDouble(v));
    else
        set(name, Value(v, old.isNumeric() ? qMax(old.decimals(), 0) : 0));
}

void DialogModel::setText(const QString &name, const QString &v)
{
    set(name, Value(v));
}

Value DialogModel::CursorRow::operator[](const QString &field) const
{
    const int i = schema ? schema->indexOf(field) : -1;
    return i >= 0 ? values.at(i) : Value();
}

std::optional<DialogModel::CursorRow> DialogModel::rowOf(const QString &cursor, double key,
                                                         const QString &keyField) const
{
    WorkArea *area = env.session.find(cursor);
    // Key 0 means no row is chosen, so it finds nothing even if a stored row has a zero key.
    if (!area || key == 0)
        return std::nullopt;
    RecordSource &rows = area->source();
    const int k = rows.schema().indexOf(keyField);
    if (k < 0)
        return std::nullopt;
    // Reads the record source by number instead of moving the work area, so the caller's current
    // row stays put. The first undeleted match is returned; its schema pointer belongs to the
    // source, so the row must not outlive the cursor.
    for (qint64 r = 1; r <= rows.recordCount(); ++r) {
        if (rows.isDeleted(r) || rows.value(r, k).number() != key)
            continue;
        return CursorRow{&rows.schema(), rows.read(r)};
    }
    return std::nullopt;
}

DialogVerdict DialogModel::refuse(const QString &message, const QString &focus) const
{
    env.errMessage(message);
    return {false, message, focus};
}

DialogVerdict DialogModel::stopped(const QString &focus)
{
    return {false, QString(), focus};
}

DialogVerdict DialogModel::accepted()
{
    return {true, QString(), QString()};
}

void DialogModel::registering() const
{
    // Calling an empty std::function would throw, so an unset callback is skipped.
    if (beforeRegistering)
        beforeRegistering();
}

bool DialogModel::checkStoredRules(QString *message, QString *focus)
{
    QStringList names;
    for (const DialogControl &c : m_controls) {
        const QString s = shortName(c.name);
        // Rules name controls without their page, so "page1.SelInd" and "page2.SelInd" give a
        // single member, and the focus reported is that short name.
        if (!names.contains(s, Qt::CaseInsensitive))
            names << s;
    }
    QString named;
    // ThisForm is made in a private frame before the object is assigned to it, so it lasts only
    // for this check. The object holds the address of `named`, which lives in the same function.
    PrivateFrame thisForm(vars());
    thisForm.set(QStringLiteral("ThisForm"), Value(false));
    vars().assignObject(QStringLiteral("ThisForm"), formObject(names, &named));
    KeepingPrompter keeping(env.prompter);
    // The same environment with only the prompter replaced; the values are matched by position, so
    // their order must follow the members of TransferEnv.
    TransferEnv checked{env.session, env.vars,  env.functions,     env.oapp, keeping,
                        env.clock,   env.paths, env.windowCaption, env.cache};
    const bool passed = check_v29(checked);
    // A rule that passes may still have shown boxes or moved the focus, so both results are
    // emptied on success. Either pointer may be null.
    if (message)
        *message = passed ? QString() : keeping.shown;
    if (focus)
        *focus = passed ? QString() : named;
    return passed;
}

} // namespace remit
