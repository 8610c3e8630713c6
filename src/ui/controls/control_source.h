#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

class aform;

// What a control shows and edits, named as the platform names it: "pr01" (a field of the window's
// selected cursor when it has one, else a memory variable), "m.pr01" (always the variable), or
// "alias.field" (a field of the current row of that cursor). It is resolved at every read and
// write, through the variables and the data session of the window that holds the control.
class ControlSource {
public:
    ControlSource() = default;
    explicit ControlSource(const QString &text);

    bool isSet() const { return !m_name.isEmpty(); }
    const QString &text() const { return m_text; }

    // The current value; null when it names nothing that exists.
    Value read(const aform *form) const;
    // Stores the value; false when the source does not exist or refused it (a field at the end of
    // its cursor, a value of the wrong type), and `*error` then says why.
    bool write(const aform *form, const Value &value, QString *error = nullptr) const;
    // The width of the field behind it, or 0 for a variable.
    int fieldWidth(const aform *form) const;

private:
    QString m_text;
    QString m_alias; // empty: the selected cursor, or a variable
    QString m_name;
    bool m_variableOnly = false;
};

} // namespace remit
