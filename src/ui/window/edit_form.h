#pragma once

#include "ui/window/formdialiog.h"

class QFrame;
class QLabel;
class QStatusBar;

namespace remit {

// The add/edit dialog: a formdialiog with a close box, two frames, a picture and a status bar. A
// subclass takes its caller and a mode ("ADD" or "EDIT") and edits the caller's private dialog
// variables in place through controls bound to them by name.
class edit_form : public formdialiog {
    Q_OBJECT
public:
    explicit edit_form(const UiContext &context, QWidget *parent = nullptr);

    // "ADD" unless the caller passes another mode; a missing or empty mode counts as "ADD".
    QString Mode = QStringLiteral("ADD");
    void setMode(const QString &mode);

    QFrame *Baseshapes2;
    QFrame *BASESHAPES1;
    QLabel *Vimg1;
    QStatusBar *Status;

    // Puts `text` into the status bar's first panel; returns "".
    QString ShowStatus(const QString &text = {});
    QString statusText() const;

protected:
    bool hasCloseBox() const override { return true; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QLabel *m_panel;
};

} // namespace remit
