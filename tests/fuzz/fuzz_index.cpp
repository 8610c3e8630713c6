// An index file (NAME.cdx) from outside: opened, verified, and every tag walked both ways and
// searched. The input is the file; it is padded with zeros to whole pages, and every page whose
// checksum field is zero gets its checksum computed, so that mutations reach the tree checks
// behind the checksums rather than stopping at them (a hostile file can carry right checksums).
//
// Whatever the file holds, open, verify and the walks end, by an answer or by XbaseError. When
// verify() finds the file sound, the walks must agree with it: every entry once, in order, as
// many as the directory counts.

#include "fuzz_support.h"

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/xbase_error.h"

#include <QtEndian>

#include <zlib.h>

#include <vector>

using namespace remit;

namespace {

constexpr int kPage = 4096;
constexpr int kChecksumAt = 20;
constexpr int kHeaderLengthAt = 16;
// A page holds at most this many entries (a slot, an empty key and a record number each).
constexpr qint64 kMostEntriesPerPage = (kPage - 24) / 7 + 1;

quint32 crcWithout(const QByteArray &page, int length, int skip)
{
    const auto *p = reinterpret_cast<const Bytef *>(page.constData());
    uLong crc = crc32(0L, p, kChecksumAt);
    return quint32(crc32(crc, p + kChecksumAt + skip, uInt(length - kChecksumAt - skip)));
}

QByteArray sealed(QByteArray file)
{
    if (file.size() % kPage)
        file.append(QByteArray(kPage - file.size() % kPage, '\0'));
    char *bytes = file.data();
    for (qsizetype at = 0; at < file.size(); at += kPage) {
        char *page = bytes + at;
        if (qFromLittleEndian<quint32>(page + kChecksumAt) != 0)
            continue;
        const QByteArray copy(page, kPage);
        if (at == 0) {
            // The header's checksum covers its used part and leaves out the updating flag too.
            const quint32 length = qFromLittleEndian<quint32>(page + kHeaderLengthAt);
            if (length >= 64 && length <= quint32(kPage))
                qToLittleEndian<quint32>(crcWithout(copy, int(length), 8), page + kChecksumAt);
        } else {
            qToLittleEndian<quint32>(crcWithout(copy, kPage, 4), page + kChecksumAt);
        }
    }
    return file;
}

bool before(const OrderPosition &a, const OrderPosition &b)
{
    return a.key < b.key || (a.key == b.key && a.recno < b.recno);
}

// Every entry from the first by next(), or from the last by prev(); a walk longer than the file
// can hold entries goes in a circle, which a reader on the table would follow for ever.
std::vector<OrderPosition> walk(const IndexFile &index, const QString &tag, bool forward, qint64 most)
{
    std::vector<OrderPosition> seen;
    for (OrderPosition at = forward ? index.first(tag) : index.last(tag); !at.atEnd();
         at = forward ? index.next(tag, at) : index.prev(tag, at)) {
        seen.push_back(at);
        if (qint64(seen.size()) > most)
            fuzz::fault("a walk over a tag does not end");
    }
    return seen;
}

void searchTag(const IndexFile &index, const QString &tag, const std::vector<OrderPosition> &entries)
{
    bool found = false;
    index.seek(tag, QByteArray(), &found);
    index.seekLast(tag, QByteArray(), &found);
    index.seekLast(tag, QByteArray(1, '\xff'), &found);
    if (!entries.empty()) {
        const QByteArray &key = entries[entries.size() / 2].key;
        index.seek(tag, key, &found);
        index.seekLast(tag, key, &found);
        index.seek(tag, key.left(1), &found);
    }
}

void checkTag(const IndexFile &index, const QString &tag, bool sound, qint64 most)
{
    index.tagInfo(tag);
    const qint64 count = index.entryCount(tag);
    const std::vector<OrderPosition> forward = walk(index, tag, true, most);
    searchTag(index, tag, forward);
    const std::vector<OrderPosition> backward = walk(index, tag, false, most);
    if (!sound)
        return;
    if (qint64(forward.size()) != count || backward.size() != forward.size())
        fuzz::fault("a sound index walks to another number of entries than its directory counts");
    for (size_t i = 0; i < forward.size(); ++i) {
        if (i > 0 && !before(forward[i - 1], forward[i]))
            fuzz::fault("a sound index walks its entries out of order");
        const OrderPosition &mirror = backward[backward.size() - 1 - i];
        if (mirror.key != forward[i].key || mirror.recno != forward[i].recno)
            fuzz::fault("a sound index walks to other entries backwards than forwards");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = sealed(fuzz::bytes(data, size));
    const QString path = fuzz::scratch() + QStringLiteral("/t.cdx");
    fuzz::writeFile(path, file);
    std::unique_ptr<IndexFile> index = IndexFile::open(path);
    if (!index)
        return 0; // not ours or its header fails: the table rebuilds it
    const qint64 most = qint64(file.size() / kPage) * kMostEntriesPerPage;
    const bool sound = index->verify().isEmpty();
    QStringList tags;
    try {
        tags = index->tagNames();
    } catch (const XbaseError &) {
        return 0;
    }
    for (const QString &tag : tags) {
        try {
            checkTag(*index, tag, sound, most);
        } catch (const XbaseError &e) {
            if (sound)
                fuzz::fault(qPrintable(QStringLiteral("a sound index fails a walk: ") + e.message()));
        }
    }
    return 0;
}
