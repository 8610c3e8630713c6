/*
 * Builds a dialog's boxes on demand from the model's control descriptions and carries events
 * between the two. An operator's action takes one path: a rule of the model runs inside an error
 * boundary, then refresh paints the model's answer onto the widgets and labels made so far.
 * Widgets are kept under the control's upper-case name, while OK and Cancel belong to the form and
 * are looked up apart. The maps hold bare pointers, so detach has to come before the form destroys
 * its boxes.
 */
#include "transfers/forms/dialog_view.h"

#include "core/errors/error_handler_boundary.h"
#include "core/lookups/lookup_search.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/dialogs/dialog_model.h"
#include "transfers/forms/number_boxes.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/plain_controls.h"
#include "ui/controls/txtbase.h"
#include "ui/lookup/in_uo.h"
#include "ui/lookup/in_uo_key.h"
#include "ui/lookup/in_uo_txt.h"
#include "ui/window/formdialiog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace remit {

namespace {

// Typed letters become capitals as they are typed, and digits-only boxes take nothing else.
class TypedText : public QValidator {
public:
    TypedText(bool upper, bool digitsOnly, QObject *parent) : QValidator(parent), m_upper(upper), m_digits(digitsOnly)
    {}
    // Invalid makes the line edit refuse the whole change: "12a" pasted into a digits-only box
    // leaves the box as it was. An empty text passes, since the loop has nothing to look at, so
    // the operator can clear the box.
    State validate(QString &input, int &) const override
    {
        if (m_upper)
            input = input.toUpper();
        if (m_digits) {
            for (const QChar c : input) {
                if (!c.isDigit())
                    return Invalid;
            }
        }
        return Acceptable;
    }

private:
    bool m_upper, m_digits;
};

// A box that shows a value and never takes the focus: it looks as the boxes the operator cannot
// change look, and its text stays as readable as an editable one's.
void showOnly(QLineEdit *box)
{
    // refresh knows a shown-only box by this flag and leaves its enabled state alone.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    box->setPalette(pal);
}

// Focus that goes with the window (another window, a box over this one) or a menu is no leaving.
bool leaves(const QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

QString variableSource(const QString &variable)
{
    return QStringLiteral("m.") + variable;
}

} // namespace

// The form is the QObject parent and so owns the view; the model is held by reference and must
// outlive it.
DialogView::DialogView(formdialiog &form, DialogModel &model) : QObject(&form), m_form(form), m_model(model) {}

QWidget *DialogView::widgetOf(const QString &name) const
{
    const DialogControl *c = m_model.control(name);
    if (!c)
        return nullptr;
    // The form made these two buttons itself, so they are never in m_widgets and make is not
    // called for them.
    if (c->name.compare(QStringLiteral("cmdOK"), Qt::CaseInsensitive) == 0)
        return m_form.cmdOK;
    if (c->name.compare(QStringLiteral("cmdCancel"), Qt::CaseInsensitive) == 0)
        return m_form.cmdCancel;
    return m_widgets.value(c->name.toUpper());
}

// Asking widgetOf first keeps one widget to a control, however often the form asks while laying
// out.
QWidget *DialogView::widget(const QString &name)
{
    const DialogControl *c = m_model.control(name);
    if (!c)
        return nullptr;
    if (QWidget *w = widgetOf(c->name))
        return w;
    QWidget *w = make(*c);
    m_widgets.insert(c->name.toUpper(), w);
    return w;
}

in_uo *DialogView::lookup(const QString &name)
{
    return qobject_cast<in_uo *>(widget(name));
}

QLabel *DialogView::label(const QString &name, const QString &text)
{
    auto *l = new labelbase;
    // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name; "page2.Labelbase11"
    // becomes "Labelbase11".
    l->setObjectName(name.mid(name.lastIndexOf(u'.') + 1));
    l->setText(text);
    // The full name is the key, since refresh passes it to labelText. A nameless label is not
    // registered, so refresh never changes its text.
    if (!name.isEmpty())
        m_labels.insert(name, l);
    return l;
}

// Check boxes and lookups are finished inside the switch; the other kinds leave it and share the
// text box code below. The widget comes back without a parent, for the form to place.
QWidget *DialogView::make(const DialogControl &c)
{
    const QString shortName = c.name.mid(c.name.lastIndexOf(u'.') + 1);
    switch (c.kind) {
    case ControlKind::Check: {
        auto *box = new basecheckbox;
        box->setObjectName(shortName);
        box->setText(c.label);
        box->setControlSource(variableSource(c.variable));
        const QString name = c.name;
        // clicked comes from the operator only; a state set by code does not raise it, so showing
        // the variable again cannot run the rule.
        connect(box, &QCheckBox::clicked, this, [this, name] {
            run(name + QStringLiteral(".Click"), [&] { m_model.clicked(name); });
            refresh();
        });
        return box;
    }
    case ControlKind::Lookup: {
        in_uo *field = c.lookup.rule == LookupRule::WholeKey ? new in_uo_key
            : c.lookup.rule == LookupRule::TextCode          ? new in_uo_txt
                                                             : new in_uo;
        field->setObjectName(shortName);
        field->CursorUO = c.lookup.cursor;
        field->Tabl_Name = c.lookup.cursor;
        field->UO_ID_FIELD = variableSource(c.variable);
        field->FIELD_DIGITAL = c.lookup.fields.code;
        field->FIELD_STRING = c.lookup.fields.name;
        field->FIELD_KEY = c.lookup.fields.key;
        field->IsClearValue = !c.lookup.keepsTyped;
        field->IsNeedCloseCursor = false;
        // The starting filter is kept in the field because refresh compares with it and filters
        // the rows again only on a difference.
        field->Filter_Str = m_model.filterOf(c.name);
        if (!c.lookup.pickerCaption.isEmpty())
            field->CaptionSel = c.lookup.pickerCaption;
        field->setCaption(c.label);
        field->lblName->setVisible(!c.label.isEmpty());
        field->cmdSelUO->setVisible(c.lookup.picker);
        // A lookup has two variables: the key goes by c.variable, the text in its box by
        // c.nameVariable.
        field->txtUO->setControlSource(variableSource(c.nameVariable));
        if (c.maxLength > 0)
            field->txtUO->setMaxLength(c.maxLength);
        if (c.upper || c.digitsOnly)
            field->txtUO->setValidator(new TypedText(c.upper, c.digitsOnly, field->txtUO));
        const QString name = c.name;
        field->UpdateData = [this, name](in_uo &f) {
            // One leaving is one rule: the field would call again when the key changed.
            const int onEntry = f.OldValue;
            // onEntry was read before this line overwrites it, and the model needs both keys:
            // entered with 5 and left with 8, the call is lookupLeft(name, 8, 5).
            f.OldValue = f.UO_ID;
            run(name + QStringLiteral(".UpdateData"), [&] { m_model.lookupLeft(name, f.UO_ID, onEntry); });
            refresh();
        };
        return field;
    }
    case ControlKind::Money:
    case ControlKind::Display:
    case ControlKind::Text:
    case ControlKind::Number:
    case ControlKind::Date:
    case ControlKind::Button: break;
    }
    txtbase *box = nullptr;
    // The money flag is tested before the kind, so a shown-only amount also gets the amount box
    // and its format.
    if (c.kind == ControlKind::Money || c.money) {
        auto *amount = new money_box;
        amount->bindTo(variableSource(c.variable));
        box = amount;
    } else if (c.kind == ControlKind::Number && c.digitsOnly) {
        auto *number = new number_box;
        number->bindTo(variableSource(c.variable));
        box = number;
    } else {
        box = new txtbase;
        box->setControlSource(variableSource(c.variable));
        if (c.upper || c.digitsOnly)
            box->setValidator(new TypedText(c.upper, c.digitsOnly, box));
    }
    box->setObjectName(shortName);
    if (c.maxLength > 0)
        box->setMaxLength(c.maxLength);
    // Returning here keeps the box out of m_names and without the event filter, so the model is
    // never told that it was left.
    if (c.kind == ControlKind::Display) {
        showOnly(box);
        return box;
    }
    box->installEventFilter(this);
    m_names.insert(box, c.name);
    return box;
}

bool DialogView::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is sound only after the type test, which therefore stands first. The event is
    // passed on below in either case, so the box still does its own focus handling.
    if (event->type() == QEvent::FocusOut && leaves(static_cast<QFocusEvent *>(event))) {
        const auto it = m_names.constFind(watched);
        if (it != m_names.cend()) {
            // The box stores what was typed before the model hears that it was left.
            if (auto *bound = dynamic_cast<BoundControl *>(watched))
                bound->storeToSource();
            left(*it);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DialogView::left(const QString &name)
{
    run(name + QStringLiteral(".LostFocus"), [&] { m_model.left(name); });
    refresh();
}

void DialogView::run(const QString &event, const std::function<void()> &work)
{
    // The name has the form "form.control.LostFocus", which tells an error's place by form,
    // control and event.
    ErrorBoundary::run(m_form.objectName() + u'.' + event, work);
}

void DialogView::refresh()
{
    // Showing the widgets can lead back here through the form's own refresh; the flag ends such an
    // inner call at once.
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_form.setCaption(m_model.caption());
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        const QString &name = it.key();
        QWidget *w = it.value();
        const bool enabled = m_model.isEnabled(name);
        // A page's controls come and go with their page.
        if (!name.contains(u'.'))
            w->setVisible(m_model.isVisible(name));
        if (auto *field = qobject_cast<in_uo *>(w)) {
            // A lookup is made of several widgets and takes its enabled state through its own
            // method, not through setEnabled.
            field->Enabled_Assign(enabled);
            const QString filter = m_model.filterOf(name);
            if (filter != field->Filter_Str) {
                field->Filter_Str = filter;
                // A field that took its copy of the rows filters it anew.
                if (!field->CursorOrg.isEmpty() && field->rows()) {
                    if (filter.trimmed().isEmpty())
                        field->rows()->clearFilter();
                    else
                        field->rows()->setFilter(lookupFilter(filter, field->session(), m_form.context().vars));
                }
            }
        } else if (auto *box = qobject_cast<QLineEdit *>(w); box && box->isReadOnly()) {
            // Shown only: it stays readable.
        } else {
            w->setEnabled(enabled);
        }
    }
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const QString text = m_model.labelText(it.key());
        // An empty answer means that the model sets no text, so the label keeps the one it was
        // made with.
        if (!text.isEmpty())
            it.value()->setText(text);
    }
    // The loop above does not reach OK, which is not in m_widgets.
    m_form.cmdOK->setEnabled(m_model.isEnabled(QStringLiteral("cmdOK")));
    m_form.RefreshForm();
    // A text longer than its box shows its beginning, not where a cursor would stand at its end.
    for (QLineEdit *box : m_form.findChildren<QLineEdit *>()) {
        // The box being typed in keeps its cursor where the operator has it.
        if (!box->hasFocus())
            box->setCursorPosition(0);
    }
    m_refreshing = false;
    // Sent with the flag already down, so a slot that calls refresh starts a full new pass, and
    // that pass sends the signal again.
    emit refreshed();
}

void DialogView::detach()
{
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        it.key()->removeEventFilter(this);
    m_names.clear();
    m_widgets.clear();
    m_labels.clear();
}

bool DialogView::confirm()
{
    // The verdict is filled inside the boundary; if the checks break off, ran is false and the
    // dialog stays open whatever the verdict holds.
    DialogVerdict verdict;
    const bool ran =
        ErrorBoundary::run(m_form.objectName() + QStringLiteral(".cmdOK.Click"), [&] { verdict = m_model.ok(); });
    // The states are shown before the focus moves, because a widget still disabled would not take
    // it.
    refresh();
    if (ran && verdict.accepted)
        return true;
    if (QWidget *w = widgetOf(verdict.focus)) {
        // The typing goes into the lookup's inner text box, so that box gets the focus instead of
        // the field around it.
        if (auto *field = qobject_cast<in_uo *>(w))
            w = field->txtUO;
        // The focus moves as a typed Tab would not: the box is entered afresh.
        w->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

} // namespace remit
