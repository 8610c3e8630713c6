/*
 * Shows the login window and lets LoginFlow decide whether it may close. execute builds the
 * dialog, calls Init, which creates the flow, and only then runs it; QueryUnload relies on that
 * order because it uses the flow without a check. The window itself handles only the boxes, their
 * focus and the clearing of the password.
 */
#include "shell/login_dialog.h"

#include "core/app/csfw.h"
#include "core/login/login_flow.h"
#include "ui/controls/plain_controls.h"
#include "ui/controls/txtbase.h"
#include "ui/window/pictures.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QTimer>

namespace remit {

login::login(const UiContext &context)
    : edit_form(context), lblUserName(new labelbase), txtUserName(new txtbase), lblUserPassword(new labelbase),
      txtUserPassword(new txtbase)
{
    setObjectName(QStringLiteral("frmLogin"));
    setCaption(QStringLiteral("Вход в систему"));
    Vimg1->setPixmap(picture(QStringLiteral("..\\bitmaps\\key2.bmp")));
    lblUserName->setText(QStringLiteral("Пользователь"));
    lblUserPassword->setText(QStringLiteral("Пароль"));
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserPassword->setObjectName(QStringLiteral("txtUserPassword"));
    txtUserPassword->setMaxLength(16);
    txtUserPassword->setEchoMode(QLineEdit::Password);
    for (txtbase *box : {txtUserName, txtUserPassword})
        box->installEventFilter(this);

    // The labels and boxes were created without a parent; adding them to the layout of body()
    // makes them its children, so they are deleted with it.
    auto *grid = new QGridLayout(body());
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(txtUserName, 1, 0);
    grid->addWidget(lblUserPassword, 2, 0);
    grid->addWidget(txtUserPassword, 3, 0);
    grid->setRowStretch(4, 1);
    txtUserName->setMinimumWidth(220);
    m_firstFocus = txtUserName;
}

// Defined here, where LoginFlow is a complete type, as the unique_ptr needs to delete it.
login::~login() = default;

bool login::Init()
{
    if (!context().oapp || !context().mainSession)
        return false;
    formdialiog::Init();
    m_flow = std::make_unique<LoginFlow>(*context().oapp, *context().mainSession);
    txtUserName->setText(m_flow->lastLoginUser());
    // With a remembered user name only the password is left to type, so the focus starts there;
    // showEvent applies the choice.
    m_firstFocus = txtUserName->text().isEmpty() ? static_cast<QWidget *>(txtUserName) : txtUserPassword;
    m_flow->countlogin = COUNT_LOGIN;
    return true;
}

bool login::execute(const UiContext &context)
{
    login dialog(context);
    if (!dialog.Init())
        return false;
    return dialog.run().logical();
}

// Each attempt to close with the typed data passes through pressOk. Any outcome but Closed keeps
// the window open, with an empty password box and the focus back on the user name.
bool login::QueryUnload()
{
    const LoginFlow::Outcome outcome = m_flow->pressOk(txtUserName->text(), txtUserPassword->text());
    // The typed password stays nowhere, not even in the box.
    txtUserPassword->clear();
    if (outcome == LoginFlow::Outcome::Closed)
        return true;
    txtUserName->setFocus(Qt::OtherFocusReason);
    return false;
}

void login::showEvent(QShowEvent *event)
{
    edit_form::showEvent(event);
    // Done on showing, when the size is known. On a free area of 1920 by 1040 at the origin, a 400
    // by 200 window goes to 759, 419, since Qt's integer centre is 959, 519.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    m_firstFocus->setFocus(Qt::OtherFocusReason);
}

bool login::eventFilter(QObject *watched, QEvent *event)
{
    // Whatever brings the focus to a box, its text is selected, so typing replaces it.
    if (event->type() == QEvent::FocusIn && (watched == txtUserName || watched == txtUserPassword)) {
        auto *box = static_cast<txtbase *>(watched);
        // Selecting at once could be undone by the mouse click that brought the focus, so it waits
        // for the next turn of the event loop. With `box` as the timer's context, the call is
        // dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return edit_form::eventFilter(watched, event);
}

} // namespace remit
