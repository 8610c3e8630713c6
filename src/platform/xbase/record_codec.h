#pragma once

#include "platform/xbase/dbf_header.h"

#include <QByteArray>

namespace remit {

class CodePage;
class MemoFile;

// Turns the bytes of one record into values and back, as the table's header lays them out:
// text in the table's code page (binary fields as they are), numbers as right-aligned digits,
// integers, doubles and currency as little-endian binary, dates as YYYYMMDD, date-times as a Julian
// day and milliseconds, memos as block numbers into the memo file, nulls as bits of _NullFlags.
class RecordCodec {
public:
    RecordCodec(const DbfHeader &header, const CodePage &codePage, MemoFile *memo)
        : m_header(&header), m_codePage(&codePage), m_memo(memo)
    {
    }

    Value decode(const char *record, int field) const;
    Record decodeAll(const char *record) const;
    static bool isDeleted(const char *record) { return record[0] == '*'; }

    // A blank record (deletion mark clear, every field blank and not null).
    QByteArray blankRecord() const;
    // Stores `value`, which fitToField() has already fitted to the field, into `record`. A memo
    // equal to the one `oldRecord` points at keeps its blocks; any other goes to new blocks.
    void encode(char *record, int field, const Value &value, const char *oldRecord = nullptr) const;
    quint32 memoBlock(const char *record, int field) const;

private:
    void setNull(char *record, int field, bool null) const;

    const DbfHeader *m_header;
    const CodePage *m_codePage;
    MemoFile *m_memo;
};

} // namespace remit
