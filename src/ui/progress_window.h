#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace remit {

// A progress window over the main window. While it is up the rest of the program takes no input;
// with a Cancel button (or Esc) the user asks the work to stop, and the work reads `cancelled()`
// between its steps, which is also where the window gets to handle the click. The Prompter hands
// out a Progress that owns one of these.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    ProgressWindow(const QString &caption, qint64 maximum, bool cancellable, QWidget *over = nullptr);

    void setText(const QString &text);
    void setValue(qint64 value);
    void setMaximum(qint64 maximum);
    bool cancelled() const;

    QPushButton *cancelButton() const { return m_cancel; }
    QProgressBar *bar() const { return m_bar; }
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent *event);
    void closeEvent(QCloseEvent *event);

private:
    void updateBar();

    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancel = nullptr;
    qint64 m_maximum;
    qint64 m_value = 0;
    bool m_cancelled = false;
};

} // namespace remit
