#pragma once

#include "platform/xbase/table/dbf_header.h"

#include <QByteArray>
#include <QDateTime>
#include <QtEndian>

#include <bit>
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

    // Decodes the one field asked for, straight from the record's bytes. Numbers and text, which
    // most fields are, are decoded where the field is asked for; the other kinds in decodeOther().
    Value decode(const char *record, int field) const
    {
        const Slot &s = m_slots[size_t(field)];
        if (s.nullByte < 0 || !(quint8(record[s.nullByte]) & s.nullMask)) {
            const char *p = record + s.offset;
            if (s.kind == Slot::Number) {
                double v;
                if (!s.quick || !parseWritten(p, s, &v))
                    v = parseNumber(p, s.width);
                return Value(v, s.decimals);
            }
            if (s.kind == Slot::Text)
                return Value(decodeText(p, s.width));
        }
        return decodeOther(record, field);
    }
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
        enum Kind : char { Number, Text, Other }; // N and F; C not binary; the rest
        Kind kind;
        bool quick; // a number field parseWritten() can read: 8 bytes wide or more
        char type;
        bool binary;
        quint8 nullMask;
        int nullByte; // -1 when the field takes no null
        int offset;
        int width;
        int decimals;
        int point; // where the point of a number the table wrote stands (the width without decimals)
    };
    // The layout the table writes numbers in: blanks, a minus for a negative number, the whole
    // digits and, in a field with decimals, the point and that many digits. The blanks are passed
    // eight at a time, and nothing is read outside the field (which may end the file). False for
    // anything else, which parseNumber() reads; where this answers, it gives the same double.
    static bool parseWritten(const char *p, const Slot &s, double *out)
    {
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                            1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        constexpr quint64 Blanks = 0x2020202020202020ull;
        const int width = s.width;
        int b = 0;
        quint64 x = 0;
        while (b + 8 <= width && !(x = qFromLittleEndian<quint64>(p + b) ^ Blanks))
            b += 8;
        if (!x) {
            if (b == width)
                return false; // all blank
            // The last eight bytes, without those already seen to be blank.
            x = (qFromLittleEndian<quint64>(p + width - 8) ^ Blanks) >> (8 * (b - (width - 8)));
            if (!x)
                return false;
        }
        b += std::countr_zero(x) / 8;
        const bool negative = p[b] == '-';
        b += negative;
        const int point = s.point;
        if (point - b < 1 || point - b + s.decimals > 18 || (s.decimals && p[point] != '.'))
            return false;
        quint64 digits = 0;
        for (int i = b; i < point; ++i) {
            const unsigned d = unsigned(quint8(p[i])) - '0';
            if (d > 9)
                return false;
            digits = digits * 10 + d;
        }
        for (int i = point + 1; i < width; ++i) {
            const unsigned d = unsigned(quint8(p[i])) - '0';
            if (d > 9)
                return false;
            digits = digits * 10 + d;
        }
        if (digits > (quint64(1) << 53))
            return false;
        const double v = double(digits) / powers[s.decimals];
        *out = negative ? -v : v;
        return true;
    }
    // Any number text as another program may have left it.
    static double parseNumber(const char *p, int width);
    QString decodeText(const char *p, int width) const;
    Value decodeOther(const char *record, int field) const;
    void setNull(char *record, int field, bool null) const;
    QDateTime dateTimeOf(qint32 day, qint32 ms) const;

    const DbfHeader *m_header;
    const CodePage *m_codePage;
    MemoFile *m_memo;
    std::vector<Slot> m_slots;
    QByteArray m_codecName;
};

} // namespace remit
