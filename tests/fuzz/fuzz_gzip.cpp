// A gzip-packed memo or file from outside, unpacked in memory (unpackGzBytes, as packed memos are
// read) and from a file into a file (UnPackGZ, as packed listings and single files are). Damage
// gives nothing or false; when both readers take the input they must give the same bytes, and what
// we unpacked must come back the same through our own packing.

#include "fuzz_support.h"

#include "core/archive/gzip_pack.h"

using namespace remit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<QByteArray> inMemory = unpackGzBytes(input);
    if (inMemory) {
        const std::optional<QByteArray> again = unpackGzBytes(packGzBytes(*inMemory, 1));
        if (!again || *again != *inMemory)
            fuzz::fault("unpacked bytes do not come back the same through our own packing");
    }

    const QString dir = fuzz::scratch();
    const QString source = dir + QStringLiteral("/packed.zip");
    const QString target = dir + QStringLiteral("/unpacked/text.txt");
    fuzz::writeFile(source, input);
    if (UnPackGZ(source, target) && inMemory) {
        QFile out(target);
        if (!out.open(QIODevice::ReadOnly))
            fuzz::fault("UnPackGZ succeeded but left no file");
        if (out.readAll() != *inMemory)
            fuzz::fault("a stream unpacks to other bytes from a file than in memory");
    }
    return 0;
}
