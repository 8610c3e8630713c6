// An operation journal found after a crash, read as the recovery reads it: the file's framing, then
// the entries of a list operation. The first byte of the input says how the rest is taken: bit 0
// set, as the bytes of a journal file; clear, as entries to frame with sound checksums (byte 1 the
// operation's kind, then for each entry its type, a two-byte length and its payload), so that the
// entries' own reader is reached and not only the checksums. The file reader stops at the first
// entry that does not check and never reads past the bytes; the list reader either refuses the
// journal or gives one whose notes all name a planned list.

#include "fuzz_support.h"

#include "platform/xbase/table/operation_journal.h"
#include "transfers/lists/list_journal.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

using namespace remit;

namespace {

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

quint32 crc(const QByteArray &bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// A journal file of these entries, as a writer lays it out.
QByteArray frame(quint32 kind, const std::vector<JournalEntry> &entries)
{
    QByteArray file("RemitOpJ", 8);
    putU32(file, 1);
    putU32(file, 32);
    file.append(QByteArray(8, '\0')); // the start of the operation: 1970
    putU32(file, kind);
    putU32(file, crc(file));
    for (const JournalEntry &e : entries) {
        QByteArray head;
        putU32(head, quint32(e.payload.size()));
        putU16(head, e.type);
        putU16(head, 0);
        putU32(head, crc(head + e.payload));
        file += head;
        file += e.payload;
    }
    return file;
}

void checkList(const JournalContents &contents)
{
    const std::optional<ListJournal> j = decodeListJournal(contents);
    if (!j)
        return;
    const size_t lists = j->lists.size();
    if (j->listRows.size() != lists || j->phases.size() != lists || j->done.size() != lists || j->moved.size() != lists)
        fuzz::fault("the notes of the lists do not match the plans");
    for (size_t i = 0; i < lists; ++i) {
        if (j->lists[i].index != int(i))
            fuzz::fault("a plan stands at another place than its index");
        if (j->moved[i] && !j->done[i])
            fuzz::fault("a list counts as moved without being done");
    }
    for (const NotedMessage &m : j->messages) {
        if (m.list < 0 || size_t(m.list) >= lists)
            fuzz::fault("a message names a list never planned");
    }
    if (j->stamp.kind != contents.kind)
        fuzz::fault("the stamp's kind differs from the file's");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] & 1) {
        const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
        const std::optional<JournalContents> contents = parseJournal(bytes);
        if (!contents)
            return 0;
        qsizetype payloads = 0;
        for (const JournalEntry &e : contents->entries)
            payloads += 12 + e.payload.size();
        if (32 + payloads > bytes.size())
            fuzz::fault("entries read past the end of the file");
        // What was read is what a writer of those entries would have written.
        const std::optional<JournalContents> again = parseJournal(frame(contents->kind, contents->entries));
        if (!again || again->entries.size() != contents->entries.size() || again->torn)
            fuzz::fault("the entries read do not frame again");
        checkList(*contents);
        return 0;
    }
    const quint32 kind = data[1];
    std::vector<JournalEntry> entries;
    size_t at = 2;
    while (at + 3 <= size) {
        JournalEntry e;
        e.type = data[at];
        const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        const size_t n = std::min(length, size - at);
        e.payload = fuzz::bytes(data + at, n);
        at += n;
        entries.push_back(std::move(e));
    }
    const QByteArray file = frame(kind, entries);
    const std::optional<JournalContents> contents = parseJournal(file);
    if (!contents || contents->kind != kind || contents->torn || contents->entries.size() != entries.size())
        fuzz::fault("a soundly framed journal was not read whole");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (contents->entries[i].type != entries[i].type || contents->entries[i].payload != entries[i].payload)
            fuzz::fault("an entry came back changed");
    }
    checkList(*contents);
    return 0;
}
