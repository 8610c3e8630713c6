#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;

namespace remit {

// The notice of a wait on a peer outside the program. It is modal over the whole program, so no
// other command starts while it stands; it has no buttons and ignores Esc and the close box, since
// the wait ends by itself. The seconds it counts show the operator that the program is alive.
class BusyWindow : public QDialog {
    Q_OBJECT
public:
    explicit BusyWindow(const QString &what, QWidget *over = nullptr);
    QString text() const;
    // The wait is over: the window may go, and goes.
    void finish();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tick();

    QLabel *m_label;
    QString m_what;
    QWidget *m_over;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace remit
