/*
 * Runs one command on an installation without a window and turns its outcome into an exit status.
 * The global options are parsed first, then the clock, variables, table session and application
 * object are built, the settings are read, and a user is signed in if one was named; only then
 * does the command run. Messages pass through one switching prompter, which is pointed at a
 * startup prompter first and at the command's own just before it runs. Failures on the way are
 * thrown and become an error line and a status at the end of the run.
 */
#include "remitctl/remitctl_run.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "core/app/set_dsession.h"
#include "core/login/login_users.h"
#include "core/money/helper_procedures.h"
#include "core/money/stored_expressions.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "transfers/lists/list_recovery.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

namespace remit {

namespace {

const char *const kUsage =
    "usage: remitctl [--base DIR] [--user LOGIN] [--now YYYY-MM-DDTHH:MM:SS] [--yes|--no] COMMAND [ARGS]\n";

// Formats the whole line before writing it, so the prefix, the text and the line break go out in a
// single write.
void printError(const QString &text)
{
    const QByteArray bytes = QStringLiteral("remitctl: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The global options before the command.
struct GlobalOptions {
    QString base = QDir::currentPath();
    QString user;
    QDateTime now;
    CommandPrompter::Answer answer = CommandPrompter::Answer::None;
    QString command;
    QStringList args;
};

// Global options end at the first argument that does not begin with `--`; what follows belongs to
// the command unread. `--base /srv --yes list --no` gives base `/srv`, answer Yes, command `list`
// and the one argument `--no`. Without a command the name stays empty, which the caller answers
// with the usage text.
GlobalOptions parseGlobal(const QStringList &arguments)
{
    GlobalOptions o;
    qsizetype i = 0;
    // Moves `i` onto the value, so the loop's own increment then passes it. The next argument is
    // taken whatever it looks like, even when it starts with `--`.
    const auto valueOf = [&](const QString &name) {
        if (i + 1 >= arguments.size())
            throw CommandFailure(CommandExit::CannotRun, name + QStringLiteral(" needs a value"));
        return arguments[++i];
    };
    for (; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--base")) {
            o.base = valueOf(a);
        } else if (a == QLatin1String("--user")) {
            o.user = valueOf(a);
        } else if (a == QLatin1String("--now")) {
            const QString text = valueOf(a);
            // Without this option `now` stays invalid, and that is how runRemitctl knows to use
            // the system clock.
            o.now = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            if (!o.now.isValid())
                throw CommandFailure(CommandExit::CannotRun,
                                     QStringLiteral("--now must be YYYY-MM-DDTHH:MM:SS: ") + text);
        } else if (a == QLatin1String("--yes")) {
            o.answer = CommandPrompter::Answer::Yes;
        } else if (a == QLatin1String("--no")) {
            // Overwrites an earlier `--yes`, as that does an earlier `--no`: the last one given
            // counts.
            o.answer = CommandPrompter::Answer::No;
        } else if (a.startsWith(QLatin1String("--"))) {
            throw CommandFailure(CommandExit::CannotRun, QStringLiteral("unknown option ") + a);
        } else {
            o.command = a;
            o.args = arguments.mid(i + 1);
            break;
        }
    }
    return o;
}

// Messages of the settings step go to the error stream: a command that cannot start writes nothing
// to its output.
class StartupPrompter final : public Prompter {
public:
    // Nobody is there to answer, so a message gets Ok and is remembered as a refusal. runRemitctl
    // checks for that even when the settings step reports success.
    MsgResult message(const MessageSpec &request) override
    {
        printError(request.text);
        m_refused = true;
        return MsgResult::Ok;
    }
    // Printed like a message, but not counted as a refusal.
    void waitNotice(const QString &text) override { printError(text); }
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    std::unique_ptr<Progress> progress(const QString &, qint64, bool) override { return nullptr; }
    bool refused() const { return m_refused; }

private:
    bool m_refused = false;
};

// Forwards to the prompter of the moment: the settings step's, then the command's.
class SwitchingPrompter final : public Prompter {
public:
    // Not owned. It must be set before the first call, since the methods below use it unchecked,
    // and it must outlive its use here.
    Prompter *target = nullptr;
    MsgResult message(const MessageSpec &request) override { return target->message(request); }
    void waitNotice(const QString &text) override { target->waitNotice(text); }
    void showNotice(const QString &text) override { target->showNotice(text); }
    void clearNotice() override { target->clearNotice(); }
    std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) override
    {
        return target->progress(caption, maximum, cancellable);
    }
};

// Writes to the error stream, so standard output stays empty. The status is CannotRun in each case
// that ends here: no command, an unknown one, or `help`.
int usage(const CommandRegistry &registry)
{
    QString text = QString::fromUtf8(kUsage) + QStringLiteral("commands:\n");
    for (const CommandRegistry::Command &c : registry.commands())
        text += QStringLiteral("  ") + c.name + u' ' + c.usage + u'\n';
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return int(CommandExit::CannotRun);
}

} // namespace

int runRemitctl(const QStringList &arguments)
{
    // Lives for the whole run, because the command found below is a pointer obtained from it.
    CommandRegistry registry;
    registerAllCommands(registry);
    try {
        const GlobalOptions options = parseGlobal(arguments);
        if (options.command.isEmpty() || options.command == QLatin1String("help"))
            return usage(registry);
        const CommandRegistry::Command *command = registry.find(options.command);
        if (!command) {
            printError(QStringLiteral("unknown command ") + options.command);
            return usage(registry);
        }
        const QFileInfo base(options.base);
        if (!base.isDir() || !Paths(base.absoluteFilePath()).exists(QStringLiteral("CONFIG.INI")))
            throw CommandFailure(CommandExit::CannotRun,
                                 QStringLiteral("%1 is not an installation (no CONFIG.INI)").arg(options.base));
        // Made absolute once, so that the paths and the application object do not depend on how
        // `--base` was written.
        const QString programDir = base.absoluteFilePath();
        const Paths paths(programDir);

        SystemClock systemClock;
        // Built even when `now` is invalid, but `clock` refers to it only when a valid time was
        // given.
        FixedClock fixedClock(options.now);
        // The cast gives both choices the type `const Clock`, so the reference binds to one of the
        // two objects above. Both are declared at this level to outlive it.
        const Clock &clock = options.now.isValid() ? static_cast<const Clock &>(fixedClock) : systemClock;
        Vars vars;
        ProgramGlobals::initial(programDir, clock.today()).publish(vars);
        FunctionRegistry functions;
        // The key binder gets the address of `functions`, which is still empty at this point and
        // is filled further down. It is declared before the session so that it is destroyed after
        // it.
        DataSession session(SessionSettings::mainSession(), tableOpener(paths, keyBinderWith(&functions)));
        SetDSession(session);

        CommandOutput out;
        StartupPrompter startup;
        CommandPrompter prompter(out, options.answer);
        SwitchingPrompter current;
        // Has to be set before the application object is used, as the settings step may already
        // send messages.
        current.target = &startup;

        CsfwServices services;
        // The services hold plain pointers to locals of this function. These are declared before
        // `oapp`, so they are still alive when it is destroyed.
        services.prompter = &current;
        services.clock = &clock;
        services.vars = &vars;
        CSFW oapp(programDir, services);
        // The settings as a login reads them; the upgrade and the index check are the program's.
        if (!oapp.Sql_Connect() || startup.refused())
            return int(CommandExit::CannotRun);

        // Given the switching prompter rather than the command's, so that messages from these
        // procedures follow the change of target below.
        registerHelperProcedures(functions, {&current, {}});
        registerStoredExpressionProcedures(functions);
        registerLoginProcedures(functions);

        // A run without `--user` goes on with nobody signed in; the context carries this flag so
        // that a command can tell.
        bool hasUser = false;
        if (!options.user.isEmpty()) {
            LoginUser user;
            if (!findLiveUser(session, oapp.configuration().basePath(), options.user, &user))
                throw CommandFailure(CommandExit::CannotRun, QStringLiteral("no live user ") + options.user);
            // The login is trimmed and put in capitals, so ` jones ` becomes `JONES`, while the
            // lookup above got it as typed. It is set before signIn is called.
            oapp.User_Login = options.user.trimmed().toUpper();
            signIn(oapp, user);
            hasUser = true;
        }

        // From here on messages go to the command's prompter, which has the answer chosen by
        // `--yes` or `--no`. Everything before this, sign-in included, still reported through the
        // startup prompter.
        current.target = &prompter;
        CommandArgs args(options.args);
        // Gets `current`, not `prompter`, so the command and the recovery step below share one
        // route for messages. The recovery is only stored here as a callback; it runs when
        // something calls it.
        CommandContext context{programDir, oapp, session, vars, functions, current, clock, out, args, hasUser, {}};
        // A command that writes first finishes what an operation cut short left.
        context.beforeWriting = [&] { recoverPendingWith(oapp, vars, &functions, current, clock, true); };
        // A command reports failure by throwing: a normal return counts as Done.
        command->run(context);
        return int(CommandExit::Done);
    } catch (const CommandFailure &failure) {
        // A CommandFailure brings its own exit status, while other exceptions end as CannotRun.
        printError(failure.text());
        return int(failure.exit());
    } catch (const std::exception &error) {
        printError(QString::fromUtf8(error.what()));
        return int(CommandExit::CannotRun);
    }
}

} // namespace remit
