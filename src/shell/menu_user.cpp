/*
 * Turns the installation's menu rows into bars of popups that already exist. CreateUserMenu takes
 * the rows in order and makes of each a separator, a sub-popup or a command bar; a row that throws
 * is reported and the loop goes on with the next. Key, picture, message and skip condition are put
 * on by applyClauses, for sub-popups and commands alike. A sub-popup has to be defined by an
 * earlier row than the bars that go into it.
 */
#include "shell/menu_user.h"

#include "core/app/csfw.h"
#include "core/app/user_menu_command.h"
#include "core/money/stored_expressions.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/xbase_error.h"
#include "shell/menu_host.h"
#include "shell/menu_system.h"
#include "ui/window/pictures.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace remit {

namespace {

// A text clause: the value of its expression, which must be a text.
QString textOf(const QString &expression, const EvalContext &context)
{
    EvalContext local = context;
    const Value v = evaluateExpression(expression, local);
    // The exception ends the whole row in CreateUserMenu, not just this clause.
    if (!v.isText())
        throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("Data type mismatch."));
    return v.text().trimmed();
}

// Label, picture and message are evaluated once, while the menu is built; the skip condition is
// evaluated anew each time the host asks.
void applyClauses(QAction *action, const BarClauses &clauses, MainMenuHost &host, const EvalContext &context)
{
    if (!clauses.key.isEmpty()) {
        action->setShortcut(menuKey(clauses.key));
        // A label counts only together with a key; without one it is not even evaluated.
        if (!clauses.keyLabel.isEmpty())
            action->setText(action->text() + u'\t' + textOf(clauses.keyLabel, context));
    }
    if (!clauses.picture.isEmpty())
        action->setIcon(pictureIcon(textOf(clauses.picture, context)));
    if (!clauses.message.isEmpty())
        action->setStatusTip(textOf(clauses.message, context));
    if (clauses.skip) {
        const QString condition = clauses.skipFor;
        EvalContext local = context;
        // The bar is enabled while the condition is false. A skip clause with an empty condition
        // gives false here, so that bar stays disabled. The lambda owns its copies of the text and
        // the context, as it runs long after this call.
        host.enableWhile(action,
                         [condition, local]() mutable { return !condition.isEmpty() && !check_usl(local, condition); });
    }
}

} // namespace

QKeySequence menuKey(const QString &key)
{
    QStringList parts = key.split(u'+', Qt::SkipEmptyParts);
    for (QString &part : parts) {
        // Spelled the way Qt reads key names: "CTRL+PGDN" becomes "Ctrl+PgDown", "HOME" becomes
        // "Home". A single character stays as it is.
        const QString upper = part.toUpper();
        if (upper == u"CTRL" || upper == u"ALT" || upper == u"SHIFT")
            part = upper.left(1) + upper.mid(1).toLower();
        else if (upper == u"PGUP")
            part = QStringLiteral("PgUp");
        else if (upper == u"PGDN")
            part = QStringLiteral("PgDown");
        else if (upper.size() > 1)
            part = upper.left(1) + upper.mid(1).toLower();
    }
    const QKeySequence sequence(parts.join(u'+'));
    // A key text without any parts ends here too, as an empty sequence.
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        throw XbaseError(XbaseError::CommandNotAllowed, QStringLiteral("Menu key is not known: %1").arg(key));
    return sequence;
}

void CreateUserMenu(MainMenuHost &host, const QList<UserMenuBar> &bars, CSFW &app, const MenuDispatcher &dispatcher,
                    const EvalContext &context, const MenuBoundary &boundary, const MenuBuildError &onError)
{
    for (const UserMenuBar &bar : bars) {
        try {
            QMenu *popup = host.popup(bar.popup);
            if (!popup)
                throw XbaseError(XbaseError::InvalidArgument,
                                 QStringLiteral("Menu popup %1 is not defined.").arg(bar.popup));
            // A separator row uses nothing but its popup: its clauses and number are not looked
            // at.
            if (bar.prompt == QLatin1String("\\-")) {
                popup->addSeparator();
                continue;
            }
            if (bar.opensPopup()) {
                // For such a row `form` is the name of the new popup. A name the host already
                // knows is refused, system popups included.
                if (host.popup(bar.form))
                    throw XbaseError(XbaseError::InvalidArgument,
                                     QStringLiteral("Menu popup %1 is defined twice.").arg(bar.form));
                QMenu *sub = host.addSubPopup(bar.form, menuText(bar.prompt), popup);
                applyClauses(sub->menuAction(), bar.clauses, host, context);
                host.rows().add(bar.popup, bar.bar, sub->menuAction());
                continue;
            }
            auto *action = new QAction(menuText(bar.prompt), popup);
            // The clauses come before addAction, so a row whose clause throws puts no bar into the
            // popup.
            applyClauses(action, bar.clauses, host, context);
            popup->addAction(action);
            host.rows().add(bar.popup, bar.bar, action);
            if (bar.roundingSwitch) {
                action->setCheckable(true);
                action->setChecked(app.cr_rounding != 0);
            }
            const MenuCommand command = TypeCmd(bar.form);
            const QString routine = bar.form;
            const int number = bar.bar;
            const QString popupName = bar.popup;
            const bool rounding = bar.roundingSwitch;
            // A pointer, because [=] would copy the application object. It and the dispatcher,
            // held by reference, must outlive the action.
            CSFW *owner = &app;
            QObject::connect(action, &QAction::triggered, action, [=, &dispatcher] {
                // The check mark is the switch's to set, not the toolkit's.
                if (rounding)
                    action->setChecked(owner->cr_rounding != 0);
                // Captures the handler's own variables by reference, so the boundary must run it
                // before returning and not keep it.
                const auto work = [&] { dispatcher.run(command, number, popupName); };
                if (boundary)
                    boundary(routine, work);
                else
                    work();
            });
        } catch (const std::exception &error) {
            if (onError)
                onError(bar.prompt, error);
        }
    }
}

} // namespace remit
