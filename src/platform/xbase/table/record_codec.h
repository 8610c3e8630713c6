#pragma once

#include "platform/xbase/table/dbf_header.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

namespace remit {

class CodePage;
class MemoFile;

// Turns the bytes of one record into values and back, as the table's header lays them out:
// text in the table's code page (binary fields as they are), numbers as right-aligned digits,
// integers, doubles and currency as little-endian binary, dates as YYYYMMDD, date-times as a Julian
// day and milliseconds, memos as block numbers into the memo file, nulls as bits of _NullFlags.
class RecordCodec {
public:
    // The header must outlive the codec and keep its layout; a new layout needs a new codec.
    RecordCodec(const DbfHeader &header, const CodePage &codePage, MemoFile *memo);

    // Decodes the one field asked for, straight from the record's bytes.
    Value decode(const char *record, int field) const;
    Record decodeAll(const char *record) const;
    static bool isDeleted(const char *record) { return record[0] == '*'; }
    bool isNull(const char *record, int field) const
    {
        const Slot &s = m_slots[size_t(field)];
        return s.nullByte >= 0 && (quint8(record[s.nullByte]) & s.nullMask);
    }
    // The index key encodeKey() gives for the field's value, computed from the bytes where they
    // are the key already (text of the table's own code page).
    QByteArray keyOf(const char *record, int field, const char *codec) const;

    // A blank record (deletion mark clear, every field blank and not null).
    QByteArray blankRecord() const;
    // Stores `value`, which fitToField() has already fitted to the field, into `record`. A memo
    // equal to the one `oldRecord` points at keeps its blocks; any other goes to new blocks.
    void encode(char *record, int field, const Value &value, const char *oldRecord = nullptr) const;
    quint32 memoBlock(const char *record, int field) const;

private:
    // What decoding one field needs, gathered once from the header.
    struct Slot {
        char type;
        bool binary;
        quint8 nullMask;
        int nullByte; // -1 when the field takes no null
        int offset;
        int width;
        int decimals;
    };
    void setNull(char *record, int field, bool null) const;
    QDateTime dateTimeOf(qint32 day, qint32 ms) const;

    const DbfHeader *m_header;
    const CodePage *m_codePage;
    MemoFile *m_memo;
    std::vector<Slot> m_slots;
    QByteArray m_codecName;
};

} // namespace remit
