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
// 4: the reply grew past what one frame can hold, or never ended; nothing of it is read.
QString badReply();
// 5: the message could not be sent as it stands (`why` names the field).
QString notSent(const QString &why);
} // namespace FimLocalReply

// The reply the senders split, given the bytes that came back: every byte as received, the length
// bytes included (the split reads past them), in code page 1251. Nothing or blanks only give the
// local reply 3; a collection that had to stop (`overrun`) gives the local reply 4.
QString receivedReply(const QByteArray &received, bool overrun);

} // namespace remit
