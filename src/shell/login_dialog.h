#pragma once

#include "ui/window/edit_form.h"

#include <memory>

namespace remit {

class LoginFlow;
class labelbase;
class txtbase;

// The login dialog frmLogin: "Пользователь" and "Пароль" over OK and "Отмена", centred on the
// screen. Each OK runs the connection step and checks the user (LoginFlow); the dialog closes with
// true on a good login or when the presses are used up, with false on Cancel, Esc or its close box,
// which checks nothing.
class login : public edit_form {
    Q_OBJECT
public:
    explicit login(const UiContext &context);
    ~login() override;

    // The opening steps: false without the application object or a data session, so the dialog
    // refuses to open. Offers LastLoginUser and, when there is one, puts the focus on the password.
    bool Init();
    // Opens the dialog modally; its result.
    static bool execute(const UiContext &context);

    labelbase *lblUserName;
    txtbase *txtUserName;
    labelbase *lblUserPassword;
    txtbase *txtUserPassword;

    LoginFlow &flow() const { return *m_flow; }

protected:
    // The press of OK: true lets the dialog close.
    bool QueryUnload() override;
    bool hasCloseBox() const override { return false; }
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<LoginFlow> m_flow;
    QWidget *m_firstFocus = nullptr;
};

} // namespace remit
