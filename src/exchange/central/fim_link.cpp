/*
 * Carries one message to the central server and back over a connection opened for that message
 * alone. exchangeOnce does the network part and turns the failures it detects into reply strings
 * in the server's form, so the senders need no second error path. socket_send, snd_s301 and
 * snd_s324 wrap it, each with its own log, and write the row once the reply is known.
 */
#include "exchange/central/fim_link.h"

#include "core/app/config.h"
#include "core/app/prompter.h"
#include "core/errors/error_handler_boundary.h"
#include "exchange/central/cwinsocket.h"
#include "exchange/central/fim_log.h"
#include "exchange/central/fim_reply.h"
#include "platform/os/clock.h"

namespace remit {

QDateTime FimLink::now() const
{
    return clock ? clock->now() : QDateTime::currentDateTime();
}

QString fimWaitText(const QString &messageCode)
{
    return QStringLiteral("ФИМ : ожидание ответа сервера на сообщение %1").arg(messageCode);
}

QString exchangeOnce(FimLink &link, const FimMessage &message)
{
    if (!message.sendable())
        return FimLocalReply::notSent(message.problem);
    const QByteArray frame = fimFrame(message.text);
    // Even an empty text yields the two length bytes, so an empty frame can only mean that the
    // text is too long.
    if (frame.isEmpty())
        return FimLocalReply::notSent(QStringLiteral("ФИМ : Сообщение не помещается в один кадр"));
    CWinSocket socket(link.transport, link.timeouts);
    if (!socket.Init())
        return FimLocalReply::noConnection(1);
    socket.ip = link.settings.serverIp;
    socket.port = int(leadingNumber(link.settings.serverPort));
    // Tested after Init, so an unusable network is reported as 1 even when the address is blank
    // too.
    if (socket.ip.trimmed().isEmpty())
        return FimLocalReply::noConnection(2);
    // The connect and the waits for the reply run off the window thread; the socket is the work's
    // alone until it ends.
    const auto post = [&socket, &frame] { socket.Post(frame); };
    // The work holds socket and frame by reference, so both branches must have finished it before
    // the reply is read below.
    if (link.prompter)
        link.prompter->waitFor(fimWaitText(message.code), post);
    else
        post();
    const QString reply = receivedReply(socket.cin, socket.overrun);
    socket.Destroy();
    return reply;
}

QString socket_send(FimLink &link, const QString &documentDate, const FimMessage &message)
{
    QString reply;
    // Dates are compared as text, which follows the calendar only while both are YYYYMMDD:
    // "20240131" sorts before "20240201". An order dated on the start date itself goes to the
    // server.
    if (documentDate >= link.settings.date)
        reply = exchangeOnce(link, message);
    else
        reply = FimLocalReply::beforeStartDate(link.settings.date);
    // Placed after both branches, so replies made locally are logged as well.
    if (link.session) {
        try {
            logRequest(*link.session, link.basePath, link.now(), message.text, reply, link.logLimit);
        } catch (...) {
            // The reply is in hand; the user decides whether to go on.
            ErrorBoundary::handleCurrentException(QStringLiteral("socket_send"));
        }
    }
    return reply;
}

QString snd_s301(FimLink &link, const FimMessage &message, const QString &transferCode)
{
    const QString reply = exchangeOnce(link, message);
    // write_prot absorbs its own exceptions, so no try block is needed to protect the reply.
    if (link.session)
        write_prot(*link.session, link.now(), transferCode, message.text, reply);
    return reply;
}

QString snd_s324(FimLink &link, const FimMessage &message)
{
    const QString reply = exchangeOnce(link, message);
    if (link.session)
        write_p324(*link.session, link.now(), QString(), message.text, reply);
    return reply;
}

} // namespace remit
