#pragma once

#include "ui/controls/control_source.h"

class QWidget;

namespace remit {

// The ControlSource of one control, read and written through the window that holds the control.
// It remembers the type it last read, so that typed text goes back as a value of that type.
class SourceBinding {
public:
    explicit SourceBinding(QWidget *control) : m_control(control) {}

    void setSource(const QString &text) { m_source = ControlSource(text); }
    const ControlSource &source() const { return m_source; }
    bool isSet() const { return m_source.isSet(); }

    Value read();
    // Stores a value; a refusal (a field without a current row, a wrong type) is shown to the user.
    bool write(const Value &value);
    // The value last read: its type is what the control edits.
    const Value &like() const { return m_like; }
    int fieldWidth() const;

private:
    QWidget *m_control;
    ControlSource m_source;
    Value m_like = Value(QString());
};

} // namespace remit
