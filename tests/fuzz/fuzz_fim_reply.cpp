// What came back from the central server, checked as the senders check it and split as they read
// it. The first byte of the input picks the request's message code (its low two bits) and whether
// the socket reported an overrun (bit 2); the rest are the bytes received. The check must answer
// every input with a reply in the server's form, and never pass on one that is not a whole frame.

#include "fuzz_support.h"

#include "exchange/central/fim_reply.h"

using namespace remit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString codes[] = {QStringLiteral("401"), QStringLiteral("402"), QStringLiteral("403"),
                                    QStringLiteral("301")};
    const QString &code = codes[data[0] & 3];
    const bool overrun = data[0] & 4;
    const QByteArray received = fuzz::bytes(data + 1, size - 1);

    const QString reply = checkedReply(received, overrun, code);
    if (!reply.contains(QStringLiteral("|$|")))
        fuzz::fault("the reply check gave an answer without the server's mark");
    const bool local = reply.startsWith(QStringLiteral("|$|"));
    if (!local) {
        const int length = received.size() >= 2 ? (quint8(received.at(0)) << 8) | quint8(received.at(1)) : -1;
        if (overrun || length != received.size())
            fuzz::fault("the reply check passed on bytes that are not one whole frame");
        if (!reply.startsWith(code))
            fuzz::fault("the reply check passed on an answer to another message");
    }
    FimReply::split(reply).ok();
    // The senders also split texts that never went through the check (logged replies).
    FimReply::split(QString::fromLatin1(received));
    return 0;
}
