/*
 * Decodes the command text of a menu bar and carries it out. TypeCmd turns the first character
 * into a kind and the rest into a target; MenuDispatcher::run then switches the status, opens a
 * registered window, runs a command or calls a registered procedure. Windows must be registered
 * before a bar names them, otherwise the call throws.
 */
#include "core/app/user_menu_command.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/xbase_error.h"

#include <QRegularExpression>

namespace remit {

MenuCommand TypeCmd(const QString &text)
{
    const QString command = text.trimmed();
    if (command.isEmpty())
        return {};
    const QString rest = command.mid(1).trimmed();
    // "@ Foo" becomes Procedure with target "Foo". Text without a mark names a window and keeps
    // its first character.
    switch (command.at(0).unicode()) {
    case u'#': return {MenuCommand::Kind::Status, rest};
    case u'@': return {MenuCommand::Kind::Procedure, rest};
    case u'=': return {MenuCommand::Kind::Command, rest};
    default: return {MenuCommand::Kind::Window, command};
    }
}

void change_status(CSFW &app, int bar, const QString &popup, const QString &name, const BarMarker &marker)
{
    if (!name.trimmed().toUpper().startsWith(QLatin1String("CR_ROUNDING")))
        return;
    // Any value other than 0 switches to 0, so the option holds just 0 or 1 afterwards. It is
    // changed first because both the saved entry and the check mark are taken from it.
    app.cr_rounding = app.cr_rounding == 0 ? 1 : 0;
    saveIniValue(app.programDir(), ConfigKeys::Rounding, ConfigKeys::Options, QString::number(app.cr_rounding),
                 SQLINIFILE);
    if (marker)
        marker(popup, bar, app.cr_rounding == 1);
}

void MenuDispatcher::registerWindow(const QString &name, WindowOpener opener)
{
    m_windows.insert(name.trimmed().toUpper(), std::move(opener));
}

void MenuDispatcher::openWindow(const QString &name, int bar, const QString &popup) const
{
    // Must normalise the name as registerWindow does, or registered windows would not be found.
    const auto it = m_windows.constFind(name.trimmed().toUpper());
    if (it == m_windows.cend())
        throw XbaseError(XbaseError::FileNotFound,
                         QStringLiteral("File '%1.scx' does not exist.").arg(name.trimmed().toLower()));
    it.value()(bar, popup);
}

void MenuDispatcher::run(const MenuCommand &command, int bar, const QString &popup) const
{
    switch (command.kind) {
    case MenuCommand::Kind::None: return;
    case MenuCommand::Kind::Status: change_status(m_app, bar, popup, command.target, marker); return;
    case MenuCommand::Kind::Window: openWindow(command.target, bar, popup); return;
    case MenuCommand::Kind::Command: {
        // Works on a copy, so changes to the context's own members end with this command; objects
        // it points to are still shared.
        EvalContext local = context;
        runCommand(local, command.target);
        return;
    }
    case MenuCommand::Kind::Procedure: {
        // Only a name: the arguments are the bar's, never text of the row.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // "Foo" passes, while "Foo(1)" is refused before any lookup.
        if (!name.match(command.target).hasMatch())
            throw XbaseError(XbaseError::CommandNotAllowed,
                             QStringLiteral("Command is not allowed here: @%1").arg(command.target));
        const FunctionRegistry::Entry *entry = context.functions ? context.functions->find(command.target) : nullptr;
        // Built-in functions are treated as missing, so a row can reach only procedures the
        // program registered itself.
        if (!entry || entry->builtin)
            throw XbaseError(XbaseError::FileNotFound,
                             QStringLiteral("File '%1.prg' does not exist.").arg(command.target.toLower()));
        // Exactly two arguments are passed, so the procedure must accept two: a maximum of 1 or a
        // minimum of 3 is refused. A negative maximum sets no upper limit.
        if (entry->maxArgs >= 0 && entry->maxArgs < 2)
            throw XbaseError(XbaseError::TooManyArguments, QStringLiteral("Too many arguments."));
        if (entry->minArgs > 2)
            throw XbaseError(XbaseError::TooFewArguments, QStringLiteral("Must specify additional parameters."));
        const Value values[] = {Value(bar), Value(popup)};
        EvalContext local = context;
        entry->function(local, Args(values, 2, entry->name));
        return;
    }
    }
}

} // namespace remit
