#pragma once

#include <QByteArray>
#include <QString>

namespace remit {

// The server's answer as the senders read it: after the first "|$|" (else from the third character
// on), the return code up to the next "|" and the error text after it. "0" alone is success.
struct FimReply {
    QString code;
    QString text;

    bool ok() const { return code == u"0"; }
    static FimReply split(const QString &reply);
};

// The replies a sender makes itself, in the server's form, when the server is not asked.
namespace FimLocalReply {
// 1: the network cannot be used; 2: no server address; 3: no reply.
QString noConnection(int code);
// A document dated before the first checked date: counted as accepted, nothing sent.
QString beforeStartDate(const QString &startDate);
// 4: the bytes that came back are no answer to the request (not one whole frame, too long, no
// "|$|", or an answer to another message).
QString badReply();
// 5: the message could not be sent as it stands (`why` names the field).
QString notSent(const QString &why);
} // namespace FimLocalReply

// What the senders act on, given the bytes that came back for a request with this message code.
// A reply counts only when it is one whole frame (its two length bytes count every byte received),
// of at most 65535 bytes, whose text holds "|$|" and opens with the request's message code, as the
// server echoes the request's header. Anything else is refused with the local reply 4; nothing or
// blanks give the local reply 3. A reply that counts is returned as its frame's text.
QString checkedReply(const QByteArray &received, bool overrun, const QString &messageCode);

} // namespace remit
