#pragma once

#include <QPointer>
#include <QWidget>

namespace remit::mycontrols {

// The notice window `print`: a blank window without a title bar, shown over the calling window
// while a report prints. Hidden at creation; its creator shows it and deletes it afterwards.
class print : public QWidget {
    Q_OBJECT
public:
    // `active` is the window active at creation (P_Form); null takes the application's.
    explicit print(QWidget *active = nullptr);

    QPointer<QWidget> P_Form;
    // Takes the active window and places itself over it.
    void Init(QWidget *active);
};

} // namespace remit::mycontrols
