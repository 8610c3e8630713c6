// A memo file from outside, read block by block as the records of its table would point into it.
// The first byte of the input picks the kind (even: NAME.fpt with its block size in the header,
// odd: NAME.dbt of dBASE III) and whether the file is opened for writing as well; the rest is the
// file. Every block a record could name is read: 0, each block of the file, the ones just past its
// end, and the largest numbers a pointer can hold.

#include "fuzz_support.h"

#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/xbase_error.h"

#include <QFileInfo>

using namespace remit;

namespace {

// Every block of a small file; a larger one (or one of byte-wise blocks) is read in strides, so an
// input takes a millisecond rather than ten.
constexpr qint64 kMostReads = 256;

void read(const MemoFile &memo, quint32 block)
{
    try {
        const QByteArray data = memo.read(block);
        if (block == 0 && !data.isEmpty())
            fuzz::fault("block 0 stands for the empty memo, yet it read as text");
    } catch (const XbaseError &) {
        // A pointer outside the file or a memo running past its end: the table reports it.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool dbt = data[0] & 1;
    const bool writable = data[0] & 2;
    const QString path = fuzz::scratch() + (dbt ? QStringLiteral("/t.dbt") : QStringLiteral("/t.fpt"));
    fuzz::writeFile(path, fuzz::bytes(data + 1, size - 1));
    std::unique_ptr<MemoFile> memo;
    try {
        memo = MemoFile::open(path, dbt ? MemoKind::Dbt : MemoKind::Fpt, writable);
    } catch (const XbaseError &) {
        return 0;
    }
    if (memo->blockSize() < 1)
        fuzz::fault("a memo file opened with a block size below one byte");
    const qint64 blocks = QFileInfo(path).size() / memo->blockSize() + 2;
    const qint64 stride = qMax<qint64>(1, blocks / kMostReads);
    for (qint64 block = 0; block <= blocks; block += stride)
        read(*memo, quint32(block));
    for (const quint32 block : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        read(*memo, block);
    return 0;
}
