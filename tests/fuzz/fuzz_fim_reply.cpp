// What came back from the central server, taken as the senders take it and split as they read it.
// The first byte of the input says whether the socket reported an overrun (bit 2); the rest are the
// bytes received. A reply stands as it came unless it is no answer at all (nothing, blanks, an
// overrun), which becomes a local reply; splitting any text gives back the part the rule reads,
// cut once at its first "|".

#include "fuzz_support.h"

#include "exchange/central/fim_messages.h"
#include "exchange/central/fim_reply.h"

using namespace remit;

namespace {

void checkSplit(const QString &reply)
{
    const FimReply r = FimReply::split(reply);
    const qsizetype mark = reply.indexOf(QStringLiteral("|$|"));
    const QString part = mark >= 0 ? reply.mid(mark + 3) : reply.mid(2);
    if (r.code.contains(u'|'))
        fuzz::fault("the return code holds a bar");
    const QString joined = part.contains(u'|') ? r.code + u'|' + r.text : r.text;
    if (joined != part)
        fuzz::fault("the split lost or moved characters of the part it reads");
    if (r.ok() != (r.code == u"0"))
        fuzz::fault("a reply counts as a success without the return code 0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool overrun = data[0] & 4;
    const QByteArray received = fuzz::bytes(data + 1, size - 1);

    const QString reply = receivedReply(received, overrun);
    const QString asReceived = fromCp1251(received);
    if (overrun || asReceived.trimmed().isEmpty()) {
        if (!reply.startsWith(QStringLiteral("|$|")) || FimReply::split(reply).ok())
            fuzz::fault("no answer was not made a local refusal");
    } else if (reply != asReceived) {
        fuzz::fault("the reply was not kept as received");
    }
    checkSplit(reply);
    // The senders also split texts that never went through the socket (logged replies).
    checkSplit(QString::fromLatin1(received));
    return 0;
}
