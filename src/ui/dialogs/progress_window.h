#pragma once

#include "ui/dialogs/progressform.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace remit {

// The progress window the Prompter hands out (through a Progress that owns it): a progressform
// with "Отмена" when the work can stop, and a line of text above the bar. While it is up the rest
// of the program takes no input, because the work lets the event queue run in `cancelled()` and a
// command started there would run inside the work. The work reads `cancelled()` between its steps.
class ProgressWindow : public progressformcancel {
    Q_OBJECT
public:
    ProgressWindow(const QString &caption, qint64 maximum, bool cancellable, QWidget *over = nullptr);

    void setText(const QString &text);
    void setValue(qint64 value);
    void setMaximum(qint64 maximum);
    bool cancelled() const;

    QPushButton *cancelButton() const;
    QProgressBar *bar() const;
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updateBar();

    QLabel *m_label;
    qint64 m_maximum;
    qint64 m_value = 0;
    bool m_cancellable;
};

} // namespace remit
