#pragma once

#include "platform/xbase/value.h"
#include "ui/window/aform.h"

#include <QDialog>

#include <memory>

class QHBoxLayout;
class QVBoxLayout;

namespace remit {

class buttoncancel;
class buttonok;

// The modal dialog. It opens over the window that called it, works in that window's data session,
// and hands one result back: its Response. Esc cancels (even with Cancel disabled), Ctrl+Enter
// confirms while OK is enabled, and Enter never confirms: no button of the dialog is a default one.
class formdialiog : public QDialog, public aform {
    Q_OBJECT
public:
    explicit formdialiog(const UiContext &context, QWidget *parent = nullptr);
    ~formdialiog() override;

    bool ToCentr = true;
    aform *P_Form = nullptr;
    Value Response = Value(false);
    buttonok *cmdOK;
    buttoncancel *cmdCancel;

    // The base initialisation: the caller (`loForm`, else the active window of the program), its
    // data session, and the place over it.
    virtual bool Init(aform *loForm = nullptr);
    // Runs the dialog modally and returns what Unload hands back.
    Value run();
    Value Unload() const { return Response; }

    // The caller's session; a dialog without a caller works in its own one when it declared one
    // (usePrivateSession), else in the program's main session.
    DataSession *session() const override;
    void usePrivateSession();

    bool KeyPress(QKeyEvent *event) override;
    bool QueryUnload() override { return true; }
    void cmdOKClick();
    void cmdCancelClick();
    void reject() override;

    // Where a dialog puts its controls, above the two buttons.
    QWidget *body() const { return m_body; }
    QHBoxLayout *buttonRow() const { return m_buttonRow; }

protected:
    QVBoxLayout *mainLayout() const { return m_layout; }
    void showEvent(QShowEvent *event) override;
    void focusFirstField();
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // A dialog with a close box asks QueryUnload and keeps its Response; the others cancel.
    virtual bool hasCloseBox() const { return false; }
    void closeWindow() override;
    void centre() override;

private:
    aform *activeForm() const;
    void storeBoundControls();

    QVBoxLayout *m_layout;
    QWidget *m_body;
    QHBoxLayout *m_buttonRow;
    std::unique_ptr<DataSession> m_ownSession;
};

} // namespace remit
