#pragma once

#include "platform/xbase/value.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace remit {

class buttoncancel;
class progressmeter;

// The progress window: a title bar without close, minimise or maximise buttons, always on top,
// modeless. The caller creates it (over a parent window, else over the active window), sets the
// caption and pCount, shows it, calls RefreshDisplay per step and deletes it when the work ends.
class progressform : public QWidget {
    Q_OBJECT
public:
    // `parent` is P_Form; null takes the window active at creation.
    explicit progressform(QWidget *parent = nullptr);

    double pCount = 0;
    double pStep = 0;
    bool ToCentr = true;
    QPointer<QWidget> P_Form;
    progressmeter *Progress;

    // One more step of pCount.
    void RefreshDisplay();
    // current of total; pStep is not touched.
    void RefreshDisplay(double current, double total);
    // As above; a text `caption` becomes the window's caption, any other value leaves it.
    void RefreshDisplay(double current, double total, const Value &caption);
    // Takes the parent (or the active window), places the window over it, and tells a list
    // window under it to skip its refresh once when it is activated again.
    void Init(QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;
    QWidget *body() const { return m_body; }

private:
    QWidget *m_body;
};

// The progress window with "Отмена": a click (or Esc) raises lIsAborted, which the working loop
// reads between its steps; the window stays until the caller releases it.
class progressformcancel : public progressform {
    Q_OBJECT
public:
    explicit progressformcancel(QWidget *parent = nullptr);

    bool lIsAborted = false;
    buttoncancel *Buttoncancel1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace remit
