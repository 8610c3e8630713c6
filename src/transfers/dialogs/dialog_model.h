#pragma once

#include "core/lookups/lookup_search.h"
#include "platform/xbase/value.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace remit {

struct TransferEnv;
class Vars;

// What a dialog's control edits and how it takes typed text.
enum class ControlKind {
    Text,    // a text box
    Number,  // a box of a whole number
    Money,   // an amount box
    Date,    // a date box, dd.mm.yyyy
    Check,   // a check box: clicked, never typed
    Lookup,  // a lookup field: a key variable and the name variable its box shows
    Display, // shown only: never takes the focus
    Button,
};

// How a lookup field finds its rows: the caller's cursor, the search rule of its kind, its filter
// and whether typed text that finds nothing stays.
struct LookupSpec {
    QString cursor;
    LookupRule rule = LookupRule::CodeOrName;
    QString filter; // a row condition, as the field's filter; may change while the dialog is open
    bool keepsTyped = false;
    bool picker = true;
    QString pickerCaption;
    LookupFieldNames fields;
};

struct DialogControl {
    QString name; // as the widget is named; controls of a page carry the page: "page2.SelInd"
    ControlKind kind = ControlKind::Text;
    QString variable;     // the variable bound (a lookup's key)
    QString nameVariable; // a lookup's name variable: what its box shows and stores
    QString label;
    int maxLength = 0; // what the box accepts; 0 no limit
    bool upper = false;
    bool digitsOnly = false;
    bool money = false; // shows an amount
    LookupSpec lookup;
};

// How an OK ended: accepted, or refused with the message shown (empty when a No to a question
// ended it) and the control the focus went to.
struct DialogVerdict {
    bool accepted = false;
    QString message;
    QString focus;
};

// An amount as an amount box reads it: the thousands may be set apart by blanks, the decimal mark a
// point or a comma.
Value moneyFromText(const QString &text);

// A dialog without its widgets: the controls with their enabled and visible states, the rules that
// run when a control is left or clicked, and the checks of OK. Everything it edits lives in the
// caller's variables, which the widgets bind to by name: a widget stores what was typed there, then
// tells the model which control was left, and shows again what the model left in the variables.
// Questions and refusals go through the prompter of the environment.
class DialogModel {
public:
    explicit DialogModel(TransferEnv &env);
    virtual ~DialogModel();
    DialogModel(const DialogModel &) = delete;
    DialogModel &operator=(const DialogModel &) = delete;

    virtual QString caption() const = 0;
    const QList<DialogControl> &controls() const { return m_controls; }
    // The control of that name (ignoring case); a short name on a dialog with pages is the control
    // of the page in front, else of the page that has it. Null when there is none.
    const DialogControl *control(const QString &name) const;
    virtual bool isEnabled(const QString &name) const = 0;
    virtual bool isVisible(const QString &name) const;
    // The text of a label that follows the entries (empty: the label's own).
    virtual QString labelText(const QString &name) const;
    // A lookup's present filter.
    virtual QString filterOf(const QString &name) const;

    // The operator left the control; its box has stored what was typed into its variable.
    virtual void left(const QString &name);
    // A lookup field was left or picked from: `key` is the row found (0 none), `keyOnEntry` the key
    // it held when the operator came into it. Its box has stored what was typed.
    virtual void lookupLeft(const QString &name, int key, int keyOnEntry);
    // A check box was clicked (or toggled by key); its variable holds the new state.
    virtual void clicked(const QString &name);
    // The dialog shows its values again.
    virtual void refresh();
    virtual DialogVerdict ok() = 0;

    // Types `text` into the control as the operator would and leaves it: a box stores it (in
    // capitals, cut to what it accepts, as a number or a date as the box reads it), a lookup then
    // searches its cursor by its rule, a check box takes 1 or 0 and is clicked.
    enum class Typed { Done, NoSuchControl, Disabled };
    Typed type(const QString &name, const QString &text);

    // Called before a reference row is registered after a Yes; it may throw to stop the OK.
    std::function<void()> beforeRegistering;

    // The value typed text stands for in a box of this kind, like the variable it goes to.
    static Value valueOfText(const DialogControl &control, const QString &text, const Value &like);

protected:
    TransferEnv &env;
    Vars &vars() const;

    void addControl(const DialogControl &control);
    // The full name of a short one (a page's control); the name itself by default.
    virtual QString resolve(const QString &name) const;

    // The variables, read safely: a variable that is not there reads as empty.
    Value value(const QString &name) const;
    double number(const QString &name) const;
    QString text(const QString &name) const;
    bool flag(const QString &name) const;
    void set(const QString &name, const Value &value);
    void setNumber(const QString &name, double v);
    void setText(const QString &name, const QString &v);

    // A row of a cursor of the caller's session by its key (uo_id), or nothing.
    struct CursorRow {
        const Schema *schema = nullptr;
        Record values;
        Value operator[](const QString &field) const;
    };
    std::optional<CursorRow> rowOf(const QString &cursor, double key,
                                   const QString &keyField = QStringLiteral("uo_id")) const;

    // Refusals: the error box, then where the focus goes; a No to a question shows nothing more.
    DialogVerdict refuse(const QString &message, const QString &focus) const;
    static DialogVerdict stopped(const QString &focus);
    static DialogVerdict accepted();
    void registering() const;

    // The stored validation rules, with the dialog reachable as ThisForm: a rule's command may put
    // the focus on a control by ThisForm.<control>.SetFocus(), and on nothing else. True when no rule
    // refuses; otherwise the rule's message and the control it named (empty when none).
    bool checkStoredRules(QString *message, QString *focus);

private:
    QList<DialogControl> m_controls;
};

} // namespace remit
