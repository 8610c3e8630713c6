#pragma once

#include "core/errors/error_handler.h"
#include "core/errors/error_handler_trace.h"

#include <QApplication>

namespace remit {

// The program's application object on the Qt side, with the global error handler installed from
// its construction on: an error that no code catches while an event is delivered (a menu choice, a
// button, a key, a timer) stops at the delivery, is logged in DATA\error.dbf and shows the
// OK/Cancel box. OK leaves the event undelivered and the program goes on; Cancel ends it at once.
//
// Qt's widget library is built without exceptions, so an error that crosses its frames may leave a
// widget's own bookkeeping half done; code that runs from a widget wraps its work in
// ErrorBoundary::run, which stops the error before Qt's frames. This delivery is the net under it.
class ErrorCatchingApplication : public QApplication {
public:
    ErrorCatchingApplication(int &argc, char **argv);
    ~ErrorCatchingApplication() override;

    // The program's objects, as they come to exist: the operator code, the listings and the box.
    void attach(const CSFW *oapp, const Vars *vars, const DataSession *mainSession, Prompter *prompter);

    bool notify(QObject *receiver, QEvent *event) override;

    // The version record the build sets: the program's version and its release date.
    static VersionInfo buildVersion();
    // The event's place for the report when no traced routine names one.
    static QString describe(const QObject *receiver, const QEvent *event);

private:
    RoutineScope m_entry;
};

} // namespace remit
