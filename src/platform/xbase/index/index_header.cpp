/*
 * Translates page 0 of the index file between its bytes and an IndexHeader. Encoding appends the
 * tag directory behind a 64-byte fixed part, then fills in that part, the checksum last. Decoding
 * tests the fixed fields and the checksum before it reads the directory, and gives a reason when
 * it refuses. The stamp reads just the leading bytes, without a checksum, for a cheap look at the
 * change counter.
 */
#include "platform/xbase/index/index_header.h"

#include "platform/xbase/index/index_page.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace remit::btree {

namespace {

constexpr char Magic[8] = {'R', 'e', 'm', 'i', 't', 'I', 'd', 'x'};
// The fixed fields end at byte 56; the bytes from there to 64 stay zero but are covered by the
// checksum.
constexpr int DirectoryAt = 64;
// Root 4, serial 4, entries 8, height 2, descending flag 1, name length 1, expression length 2 and
// filter length 2 bytes; the three texts follow without terminators.
constexpr int TagFixedSize = 24;
constexpr int ChecksumAt = 20;

quint32 get32(const char *p, int at)
{
    return qFromLittleEndian<quint32>(p + at);
}
quint64 get64(const char *p, int at)
{
    return qFromLittleEndian<quint64>(p + at);
}
int get16(const char *p, int at)
{
    return qFromLittleEndian<quint16>(p + at);
}
void put32(char *p, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, p + at);
}
void put64(char *p, int at, quint64 v)
{
    qToLittleEndian<quint64>(v, p + at);
}
void put16(char *p, int at, int v)
{
    qToLittleEndian<quint16>(quint16(v), p + at);
}

// Covers the used part of the header except the checksum itself and the updating flag, which an
// update sets with a single small write before it touches any page.
quint32 headerChecksum(const char *p, int length)
{
    const auto *b = reinterpret_cast<const Bytef *>(p);
    uLong crc = crc32(0L, b, ChecksumAt);
    // Skips bytes 20 to 27, the checksum and the flag. `length` must be at least 28 or the
    // subtraction wraps; decode() makes sure of 64 before calling.
    crc = crc32(crc, b + ChecksumAt + 8, uInt(length - ChecksumAt - 8));
    return quint32(crc);
}

} // namespace

int IndexHeader::find(const QString &name) const
{
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

std::optional<QByteArray> IndexHeader::encode() const
{
    QByteArray out(DirectoryAt, '\0');
    for (const IndexTag &t : tags) {
        const QByteArray name = t.name.toUtf8();
        const QByteArray expr = t.expression.toUtf8();
        const QByteArray filter = t.filter.toUtf8();
        // Lengths count UTF-8 bytes, not characters, and must fit the one-byte and two-byte fields
        // below, or the directory could not be split again.
        if (name.size() > 255 || expr.size() > 0xFFFF || filter.size() > 0xFFFF)
            return std::nullopt;
        char fixed[TagFixedSize] = {};
        put32(fixed, 0, t.root);
        put32(fixed, 4, t.serial);
        put64(fixed, 8, t.entries);
        put16(fixed, 16, t.height);
        fixed[18] = t.descending ? 1 : 0;
        fixed[19] = char(name.size());
        put16(fixed, 20, int(expr.size()));
        put16(fixed, 22, int(filter.size()));
        out.append(fixed, TagFixedSize).append(name).append(expr).append(filter);
        if (out.size() > PageSize)
            return std::nullopt;
    }
    // Taken after the last append, which may move the buffer.
    char *p = out.data();
    std::memcpy(p, Magic, sizeof Magic);
    put32(p, 8, FormatVersion);
    put32(p, 12, PageSize);
    put32(p, 16, quint32(out.size()));
    put32(p, UpdatingAt, 0);
    put32(p, 28, pageCount);
    put64(p, 32, changeCounter);
    put32(p, 40, freeHead);
    put32(p, 44, freeCount);
    put32(p, 48, quint32(tags.size()));
    put32(p, 52, nextSerial);
    // Comes last because it covers the fields written above, the total length among them.
    put32(p, ChecksumAt, headerChecksum(p, int(out.size())));
    return out;
}

// `p` must point to a whole page, since the length found in it may be as large as PageSize. `why`
// may be null.
std::optional<IndexHeader> IndexHeader::decode(const char *p, QString *why, bool markedToo)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (std::memcmp(p, Magic, sizeof Magic) != 0)
        return fail(QStringLiteral("not an index file of this program"));
    if (get32(p, 8) != FormatVersion || get32(p, 12) != quint32(PageSize))
        return fail(QStringLiteral("unknown format version or page size"));
    if (get32(p, UpdatingAt) != 0 && !markedToo)
        return fail(QStringLiteral("an update was interrupted"));
    // Must precede the checksum, which reads as many bytes as this length says.
    const quint32 length = get32(p, 16);
    if (length < quint32(DirectoryAt) || length > quint32(PageSize))
        return fail(QStringLiteral("header length out of bounds"));
    if (get32(p, ChecksumAt) != headerChecksum(p, int(length)))
        return fail(QStringLiteral("header checksum mismatch"));

    IndexHeader h;
    h.pageCount = get32(p, 28);
    h.changeCounter = get64(p, 32);
    h.freeHead = get32(p, 40);
    h.freeCount = get32(p, 44);
    h.nextSerial = get32(p, 52);
    const quint32 tagCount = get32(p, 48);
    // Page 0 is the header, so at least one page exists and fewer than pageCount can be free. A
    // freeHead of 0 means an empty list.
    if (h.pageCount == 0 || h.freeHead >= h.pageCount || h.freeCount >= h.pageCount)
        return fail(QStringLiteral("page counts out of bounds"));
    int at = DirectoryAt;
    // tagCount needs no limit of its own: each tag takes at least 24 bytes, so the bounds test
    // ends the loop within the page.
    for (quint32 i = 0; i < tagCount; ++i) {
        if (at + TagFixedSize > int(length))
            return fail(QStringLiteral("tag directory out of bounds"));
        IndexTag t;
        t.root = get32(p, at);
        t.serial = get32(p, at + 4);
        t.entries = get64(p, at + 8);
        t.height = quint16(get16(p, at + 16));
        t.descending = p[at + 18] != 0;
        const int nameLen = quint8(p[at + 19]);
        const int exprLen = get16(p, at + 20);
        const int filterLen = get16(p, at + 22);
        at += TagFixedSize;
        // The texts are tested as a whole before any is read. A tag at 64 with a 4-byte name, a
        // 4-byte expression and no filter ends at 64 + 24 + 8 = 96, where the next begins.
        if (at + nameLen + exprLen + filterLen > int(length))
            return fail(QStringLiteral("tag directory out of bounds"));
        t.name = QString::fromUtf8(p + at, nameLen);
        t.expression = QString::fromUtf8(p + at + nameLen, exprLen);
        t.filter = QString::fromUtf8(p + at + nameLen + exprLen, filterLen);
        at += nameLen + exprLen + filterLen;
        // Root 0 would be the header page, and serials are handed out below nextSerial, starting
        // at 1.
        if (t.root == 0 || t.root >= h.pageCount || t.height == 0 || t.serial == 0 || t.serial >= h.nextSerial)
            return fail(QStringLiteral("tag %1 out of bounds").arg(t.name));
        h.tags.push_back(std::move(t));
    }
    // Bytes left over mean that tagCount and the directory disagree.
    if (at != int(length))
        return fail(QStringLiteral("tag directory length mismatch"));
    return h;
}

// Reads up to byte 40, exactly StampSize. The values mean something only when `ours` is set.
HeaderStamp HeaderStamp::decode(const char *p)
{
    HeaderStamp s;
    s.ours = std::memcmp(p, Magic, sizeof Magic) == 0 && get32(p, 8) == FormatVersion;
    s.updating = get32(p, UpdatingAt) != 0;
    s.changeCounter = get64(p, 32);
    return s;
}

} // namespace remit::btree
