#pragma once

#include <QWidget>

class QLabel;

namespace remit {

// The notice that stays in the corner while work goes on: it takes no focus and no input, and goes
// when the work clears it.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    explicit NoticeWindow(QWidget *over = nullptr);
    void showText(const QString &text);
    QString text() const;

private:
    QLabel *m_label;
    QWidget *m_over;
};

} // namespace remit
