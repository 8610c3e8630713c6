#pragma once

#include <QDialog>

class QLabel;

namespace remit {

// The wait window: a text without buttons that stays until the user presses a key or clicks it.
class WaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit WaitWindow(const QString &text, QWidget *over = nullptr);
    QString text() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_label;
    QWidget *m_over;
};

} // namespace remit
