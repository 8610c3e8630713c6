/*
 * Starts, joins and ends a LibreOffice process that is driven over a UNO pipe. ensureRunning
 * either reads a state file to join a shared office or launches one; resolve then polls the pipe
 * until the office's context answers, and the desktop is created from that context. What is known
 * of the process lives in OfficeConnection, and the group of an owned office is also copied to a
 * global for the signal handler. Ending works on the whole process group, so children of the first
 * process go too.
 */
#include "platform/sheet/office.h"

#include "platform/sheet/uno_bridge.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace remit::sheet {

namespace {

const char *const programDir = "/usr/lib/libreoffice/program";
constexpr int connectTimeoutMs = 60000;

// The process group a fatal signal must take down with us (0: none).
std::atomic<pid_t> g_groupToKill{0};

// Runs inside a signal handler, so it keeps to an atomic load and plain system calls. With the
// default action restored, the raised signal then ends this process with the status the signal
// would have given it.
void killGroupOnSignal(int sig)
{
    const pid_t group = g_groupToKill.load();
    // A negative pid addresses a group. The check matters because 0 would address this process's
    // own group.
    if (group > 0)
        ::kill(-group, SIGKILL);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installSignalGuards()
{
    static bool installed = false;
    if (installed)
        return;
    // Set once for the process: an office started again later changes g_groupToKill and needs no
    // new handlers.
    installed = true;
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(sig, nullptr, &current);
        // A handler someone else installed stays theirs.
        if (current.sa_handler != SIG_DFL)
            continue;
        // An ignored signal is skipped above as well, since SIG_IGN also differs from SIG_DFL.
        struct sigaction action {};
        action.sa_handler = killGroupOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

const css::uno::Reference<css::uno::XComponentContext> &localContext()
{
    // Made on the first call and then shared. If the bootstrap throws, the static stays
    // uninitialised and the next call tries again. The variable is set without overwriting, so a
    // value from the environment wins.
    static css::uno::Reference<css::uno::XComponentContext> context = [] {
        // Without the bootstrap file named the client cannot find the type library and fails
        // later without a word.
        ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
        return unoCall("bootstrap", [] { return cppu::defaultBootstrap_InitialComponentContext(); });
    }();
    return context;
}

bool groupAlive(pid_t group)
{
    // Signal 0 delivers nothing and only tests whether the group exists. EPERM means it exists but
    // may not be signalled, which still counts as alive.
    return group > 0 && (::kill(-group, 0) == 0 || errno == EPERM);
}

OUString connectUrl(const QString &pipe)
{
    return toOU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
}

// Resolves the office's context, retrying while it starts; `alive` says whether waiting still
// makes sense.
css::uno::Reference<css::uno::XComponentContext> resolve(const QString &pipe, int timeoutMs,
                                                         const std::function<bool()> &alive)
{
    auto resolver = unoCall("resolver", [] { return css::bridge::UnoUrlResolver::create(localContext()); });
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // NoConnectException means nobody listens on the pipe yet, so it falls through to the
        // checks and another try. It must be caught before its base class, which ends the wait
        // with an error.
        try {
            css::uno::Reference<css::uno::XComponentContext> remote(resolver->resolve(connectUrl(pipe)),
                                                                    css::uno::UNO_QUERY_THROW);
            return remote;
        } catch (const css::connection::NoConnectException &) {
        } catch (const css::uno::Exception &e) {
            throw SheetError(QStringLiteral("office connect: ") + fromOU(e.Message));
        }
        // Asked after a failed try, so an office that died at start is reported within about 100
        // ms instead of after the full timeout.
        if (!alive())
            throw SheetError(QStringLiteral("office connect: the office process ended before it answered"));
        if (clock.elapsed() > timeoutMs)
            throw SheetError(QStringLiteral("office connect: no answer within %1 s").arg(timeoutMs / 1000));
        QThread::msleep(100);
    }
}

std::vector<std::string> officeEnvironment(const QString &home)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        // The comparison takes in the "=", so a variable such as HOMEPAGE stays. The old HOME is
        // dropped so that the list holds one entry for it.
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    }
    // The office writes under $HOME even with a profile of its own; keep it out of the user's.
    env.push_back("HOME=" + home.toStdString());
    return env;
}

// Starts args[0] with its output discarded. A group of 0 makes the child leader of a new group
// whose id is its pid; another value puts it into that existing group.
pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, pid_t group, int stdinFd)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&files, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Ignored and blocked signals would otherwise pass through exec to the child, which could then
    // not be ended by them.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, group);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // These arrays only point into args and env, which must stay unchanged until posix_spawn
    // returns. Each ends with a null pointer, as exec requires.
    std::vector<char *> argv, envp;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0)
        throw SheetError(QStringLiteral("office start: cannot run %1: %2")
                             .arg(QString::fromStdString(args[0]), QString::fromLocal8Bit(std::strerror(rc))));
    return pid;
}

// Starts soffice in a new process group under a fresh base directory; fills pid, group, pipe, dir.
void launch(OfficeConnection &c)
{
    const QString soffice = QString::fromLatin1(programDir) + QStringLiteral("/soffice");
    if (!QFile::exists(soffice))
        throw SheetError(
            QStringLiteral("office start: %1 is missing (scripts/setup installs LibreOffice)").arg(soffice));
    // mkdtemp replaces the six X in this buffer, which then holds the real path.
    QByteArray tmpl = QDir::temp().filePath(QStringLiteral("remit-office-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(tmpl.data()))
        throw SheetError(QStringLiteral("office start: cannot create a profile directory"));
    c.baseDir = QString::fromLocal8Bit(tmpl);
    QDir(c.baseDir).mkpath(QStringLiteral("home"));
    // The pid and eight hex digits keep offices apart: pid 1234 and random value 171 give
    // "remit_office_1234_000000ab".
    c.pipeName = QStringLiteral("remit_office_%1_%2")
                     .arg(::getpid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const std::vector<std::string> args = {
        soffice.toStdString(),
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nolockcheck",
        "--nodefault",
        "--nofirststartwizard",
        "-env:UserInstallation=" + QUrl::fromLocalFile(c.baseDir + QStringLiteral("/profile")).toString().toStdString(),
        "--accept=pipe,name=" + c.pipeName.toStdString() + ";urp;StarOffice.ComponentContext"};
    c.pid = spawn(args, officeEnvironment(c.baseDir + QStringLiteral("/home")), 0, -1);
    // Holds because spawn was given group 0.
    c.group = c.pid;
}

// Gives the group up to graceMs to end by itself, checking every 50 ms, and kills what is left.
void killGroup(pid_t group, int graceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (groupAlive(group) && clock.elapsed() < graceMs)
        QThread::msleep(50);
    if (groupAlive(group))
        ::kill(-group, SIGKILL);
}

void politeTerminate(const css::uno::Reference<css::frame::XDesktop2> &desktop)
{
    if (!desktop.is())
        return;
    try {
        desktop->terminate();
    } catch (const css::uno::Exception &) {
        // The bridge goes down with the office; that is the answer we wanted.
    }
}

} // namespace

OUString fileUrl(const QString &path)
{
    return toOU(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

Office::Office() = default;

Office::~Office()
{
    if (!m_connection)
        return;
    // At exit the UNO runtime may already be half torn down: kill the office without talking to
    // it, and let the remote references go unreleased.
    if (m_connection->owned && m_connection->group > 0) {
        ::kill(-m_connection->group, SIGKILL);
        ::waitpid(m_connection->pid, nullptr, 0);
        QDir(m_connection->baseDir).removeRecursively();
    }
    (void)m_connection.release();
}

Office &Office::instance()
{
    static Office office;
    return office;
}

QString Office::stateFileName()
{
    return QStringLiteral("office.state");
}

bool Office::isRunning() const
{
    // Tells that a connection was made, not that the process still lives; ensureRunning checks
    // that for an owned office.
    return m_connection && m_connection->desktop.is();
}

int Office::processGroup() const
{
    return m_connection ? int(m_connection->group) : 0;
}

OfficeConnection &Office::connection()
{
    ensureRunning();
    return *m_connection;
}

void Office::ensureRunning()
{
    // waitpid returns 0 while the child runs. A shared office is not our child and cannot be
    // waited for, so its connection is kept as it is.
    if (isRunning()) {
        // An office that died under us is started again rather than failing every later build.
        if (!m_connection->owned || ::waitpid(m_connection->pid, nullptr, WNOHANG) == 0)
            return;
        stop();
    }
    auto c = std::make_unique<OfficeConnection>();
    const QByteArray shared = qgetenv("REMIT_SHEET_OFFICE");
    if (!shared.isEmpty()) {
        QFile file(QDir(QString::fromLocal8Bit(shared)).filePath(stateFileName()));
        if (!file.open(QIODevice::ReadOnly))
            throw SheetError(
                QStringLiteral("office connect: no shared office state in %1").arg(QString::fromLocal8Bit(shared)));
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // Other lines, such as "dir=", are passed over. A group that is not a number becomes
            // 0, which groupAlive calls dead, so resolve gives up after its first failed try.
            if (line.startsWith(QLatin1String("pipe=")))
                c->pipeName = line.mid(5);
            else if (line.startsWith(QLatin1String("group=")))
                c->group = line.mid(6).toInt();
        }
        const pid_t group = c->group;
        c->context = resolve(c->pipeName, 5000, [group] { return groupAlive(group); });
    } else {
        launch(*c);
        c->owned = true;
        // Set before the wait for the connection, so a fatal signal during those up to 60 seconds
        // also takes the office down.
        g_groupToKill = c->group;
        installSignalGuards();
        // The watchdog holds the read end of a pipe whose write end only this process has: when
        // this process ends in any way, the read sees end of file and the office's group dies.
        int fds[2];
        // O_CLOEXEC keeps the write end out of every program started later. A copy held elsewhere
        // would delay the end of file. The watchdog's standard input is a duplicate without that
        // flag and survives its exec.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            const std::string script = "read -r _; kill -KILL -" + std::to_string(c->group);
            try {
                // For group 4242 the script ends in "kill -KILL -4242". The watchdog joins that
                // group, so killing the office's group ends it too.
                c->watchdog = spawn({"/bin/sh", "-c", script}, {"PATH=/usr/bin:/bin"}, c->group, fds[0]);
            } catch (const SheetError &) {
                c->watchdog = 0;
            }
            ::close(fds[0]);
            // Kept open while the office runs: its closing is the watchdog's signal.
            c->watchdogPipe = fds[1];
        }
        const pid_t pid = c->pid;
        try {
            c->context =
                resolve(c->pipeName, connectTimeoutMs, [pid] { return ::waitpid(pid, nullptr, WNOHANG) == 0; });
        } catch (...) {
            ::kill(-c->group, SIGKILL);
            ::waitpid(c->pid, nullptr, 0);
            QDir(c->baseDir).removeRecursively();
            g_groupToKill = 0;
            throw;
        }
    }
    c->desktop = unoCall("desktop", [&] { return css::frame::Desktop::create(c->context); });
    // Stored last, so a failure before this point leaves isRunning false and the next call starts
    // afresh.
    m_connection = std::move(c);
}

void Office::stop()
{
    if (!m_connection)
        return;
    // Taken out first, so this object already counts as stopped while the office is being ended.
    auto c = std::move(m_connection);
    if (c->owned) {
        politeTerminate(c->desktop);
        // The remote references are dropped while the UNO runtime is still whole, unlike in the
        // destructor.
        c->desktop.clear();
        c->context.clear();
        // The office's first process ends after the office itself; then whatever is left of the
        // group (the watchdog, a straggler) is killed.
        QElapsedTimer clock;
        clock.start();
        // Allows five seconds for a normal exit. The call that finds the process ended also reaps
        // it, and the later waitpid then returns at once.
        while (::waitpid(c->pid, nullptr, WNOHANG) == 0 && clock.elapsed() < 5000)
            QThread::msleep(20);
        ::kill(-c->group, SIGKILL);
        ::waitpid(c->pid, nullptr, 0);
        if (c->watchdogPipe >= 0)
            ::close(c->watchdogPipe);
        // The watchdog is a child of this process, so it has to be reaped separately from the
        // office.
        if (c->watchdog > 0)
            ::waitpid(c->watchdog, nullptr, 0);
        QDir(c->baseDir).removeRecursively();
        g_groupToKill = 0;
    } else {
        c->desktop.clear();
        c->context.clear();
    }
}

// The office gets no watchdog and no signal guard here, because it is meant to outlive this
// process.
void Office::startDetached(const QString &dir)
{
    // An office left behind by a run that never reached its cleanup goes first.
    stopDetached(dir);
    QDir().mkpath(dir);
    OfficeConnection c;
    launch(c);
    const pid_t pid = c.pid;
    try {
        c.context = resolve(c.pipeName, connectTimeoutMs, [pid] { return ::waitpid(pid, nullptr, WNOHANG) == 0; });
        c.desktop = unoCall("desktop", [&] { return css::frame::Desktop::create(c.context); });
    } catch (...) {
        ::kill(-c.group, SIGKILL);
        QDir(c.baseDir).removeRecursively();
        throw;
    }
    // Written only after the office has answered, so a reader of this new file does not meet one
    // that is still starting.
    QFile file(QDir(dir).filePath(stateFileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ::kill(-c.group, SIGKILL);
        throw SheetError(QStringLiteral("office start: cannot write %1").arg(file.fileName()));
    }
    QTextStream(&file) << "pipe=" << c.pipeName << "\ngroup=" << c.group << "\ndir=" << c.baseDir << "\n";
}

void Office::stopDetached(const QString &dir)
{
    QFile file(QDir(dir).filePath(stateFileName()));
    // No state file means there is nothing to stop, which lets startDetached call this every time.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString pipe, base;
    pid_t group = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("pipe=")))
            pipe = line.mid(5);
        else if (line.startsWith(QLatin1String("group=")))
            group = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("dir=")))
            base = line.mid(4);
    }
    file.close();
    if (groupAlive(group)) {
        // A failed polite attempt is ignored because killGroup follows anyway. Two handlers are
        // needed, as UNO exceptions do not derive from std::exception.
        try {
            auto context = resolve(pipe, 2000, [group] { return groupAlive(group); });
            politeTerminate(css::frame::Desktop::create(context));
        } catch (const std::exception &) {
        } catch (const css::uno::Exception &) {}
        killGroup(group, 5000);
    }
    // The path comes from a file, so it is deleted only if it contains the name prefix that launch
    // gives its directories.
    if (!base.isEmpty() && base.contains(QLatin1String("remit-office-")))
        QDir(base).removeRecursively();
    QFile::remove(file.fileName());
}

} // namespace remit::sheet
