#pragma once

#include "exchange/central/fim_messages.h"
#include "exchange/central/fim_settings.h"
#include "exchange/central/fim_transport.h"

#include <QString>

namespace remit {

class Clock;
class DataSession;
class Prompter;

// Everything one exchange with the central server needs: the settings, the session whose base
// directory holds the logs, the clock of the header and the log rows, whom to tell, and the
// transport with its waits (tests put their own there).
struct FimLink {
    FimSettings settings;
    DataSession *session = nullptr;
    QString basePath = QStringLiteral("BASE\\");
    const Clock *clock = nullptr;  // the system clock when null
    Prompter *prompter = nullptr;  // the refusals' boxes and the busy notice of every wait
    FimTransportFactory transport; // QTcpSocket when empty
    FimTimeouts timeouts;
    qint64 logLimit = 100000; // rows of v31 before the oldest is overwritten

    QDateTime now() const;
};

// One exchange of a 401, 402 or 403: a document dated before the first checked date is answered
// locally as accepted; otherwise the message goes out on a connection of its own (or, when it may
// not travel, is answered locally as refused). The exchange is logged in v31, and a failure of the
// log goes to the global error handler; the reply is returned either way.
QString socket_send(FimLink &link, const QString &documentDate, const FimMessage &message);

// One exchange of a 301, without the date test, logged by write_prot under the transfer code.
QString snd_s301(FimLink &link, const FimMessage &message, const QString &transferCode);

// The sender of message 324: one exchange without the date test, logged by write_p324.
QString snd_s324(FimLink &link, const FimMessage &message);

// The exchange itself: connect, send, collect, close; the reply as the senders read it. With a
// prompter, the waits run under its busy notice (Prompter::waitFor), so the windows go on painting.
QString exchangeOnce(FimLink &link, const FimMessage &message);
// What the busy notice of an exchange says.
QString fimWaitText(const QString &messageCode);

} // namespace remit
