#pragma once

#include "ui/controls/bound_control.h"
#include "ui/controls/source_binding.h"

#include <QPlainTextEdit>

namespace remit {

// The edit box (several lines of text). While Mode_KeyPress is on, a typed apostrophe is entered as
// a double quote when the value is text, and Enter moves on to the next control instead of
// breaking the line. OldValue holds the value the box had when it got the focus.
class aedtbox : public QPlainTextEdit, public BoundControl {
    Q_OBJECT
public:
    explicit aedtbox(QWidget *parent = nullptr);

    bool Mode_KeyPress = true;
    Value OldValue;

    void setControlSource(const QString &source);
    // The edited value: text, or a number when the source is numeric.
    Value value() const;
    void refreshFromSource() override;
    void storeToSource() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    SourceBinding m_binding;
    bool m_modified = false;
};

} // namespace remit
