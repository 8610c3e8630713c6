/*
 * Connects Qt's event delivery to the global error handler. The constructor installs a minimal
 * context, attach later adds the program's objects to that same context, and notify passes on
 * whatever escapes an event together with a description of where it happened. The destructor
 * removes the handler while the application object still exists.
 */
#include "shell/error_box_app.h"

#include "core/errors/error_handler_boundary.h"
#include "ui/window/aform.h"

#include <QMetaEnum>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace remit {

namespace {

// The open windows' own data sessions, for the status listing.
QList<ListedSession> windowSessions(const DataSession *mainSession)
{
    QList<ListedSession> sessions;
    if (mainSession)
        sessions.append({QStringLiteral("главное окно"), mainSession});
    const QWidgetList widgets = QApplication::allWidgets();
    // Qt lists every widget, child controls included, so the cast picks out the forms. Several
    // forms may share a session; it is listed once, under the caption of the first one met.
    for (QWidget *w : widgets) {
        const auto *form = dynamic_cast<const aform *>(w);
        if (!form || !form->session() || form->session() == mainSession)
            continue;
        bool seen = false;
        for (const ListedSession &s : sessions)
            seen = seen || s.session == form->session();
        if (!seen)
            sessions.append({form->Caption(), form->session()});
    }
    return sessions;
}

} // namespace

ErrorCatchingApplication::ErrorCatchingApplication(int &argc, char **argv)
    : QApplication(argc, argv), m_entry(QStringLiteral("main"))
{
    ErrorHandlerContext context;
    // applicationDirPath needs a living application object, which the base class constructor has
    // already provided here.
    context.programDir = QCoreApplication::applicationDirPath();
    context.version = buildVersion();
    context.beep = [] { QApplication::beep(); };
    // No main session is known yet; attach replaces this function with one that lists it first.
    context.sessions = [] { return windowSessions(nullptr); };
    // Cancel: at once. Tables are written as they change, so nothing waits to be flushed but the
    // standard streams.
    ErrorBoundary::install(std::move(context), [] {
        // _Exit runs no destructors or atexit handlers, so buffered output would be lost without
        // this flush.
        std::fflush(nullptr);
        std::_Exit(1);
    });
}

ErrorCatchingApplication::~ErrorCatchingApplication()
{
    ErrorBoundary::uninstall();
}

// Only pointers are stored, so the objects must live as long as the handler may use them. Without
// an installed context the call does nothing.
void ErrorCatchingApplication::attach(const CSFW *oapp, const Vars *vars, const DataSession *mainSession,
                                      Prompter *prompter)
{
    ErrorHandlerContext *context = ErrorBoundary::context();
    if (!context)
        return;
    context->oapp = oapp;
    context->vars = vars;
    context->prompter = prompter;
    context->sessions = [mainSession] { return windowSessions(mainSession); };
}

bool ErrorCatchingApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must be called inside the catch block, the only place where the exception is still the
        // current one.
        ErrorBoundary::handleCurrentException(describe(receiver, event));
        return false;
    }
}

VersionInfo ErrorCatchingApplication::buildVersion()
{
    return VersionInfo{QStringLiteral(REMIT_VERSION), QStringLiteral(REMIT_RELEASE_DATE)};
}

// Builds class, object name and event type joined by dots, such as
// "QPushButton.cmdOk.MouseButtonPress". An unnamed object drops the middle part, a missing
// receiver gives "?", and an event type without a key in Qt's enum, such as 1001, appears as its
// number.
QString ErrorCatchingApplication::describe(const QObject *receiver, const QEvent *event)
{
    QString where = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
    if (receiver && !receiver->objectName().isEmpty())
        where += u'.' + receiver->objectName();
    if (event) {
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        where += u'.' + (type ? QString::fromLatin1(type) : QString::number(int(event->type())));
    }
    return where;
}

} // namespace remit
