/*
 * Converts single fields between the bytes of a table record and values, using the offsets, widths
 * and null bits of the header. The constructor flattens the header into one slot per field. Reads
 * start from those slots, and kinds that the inline decode() does not settle itself end in
 * decodeOther(). Writes go through encode(), which sets the null bit first and then the field's
 * bytes. Memo fields hold only a block number, so both directions may also touch the memo file.
 * Blank bytes written by blankRecord() and encode() are chosen so that the decoding side reads
 * them as empty values.
 */
#include "platform/xbase/table/record_codec.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/xbase_error.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace remit {

namespace {

// Gives -1 at the first byte that is not a digit, so a blank date part differs from a written
// zero: "0312" gives 312, four spaces give -1.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The tolerant reading behind parseNumber(): blanks or zero bytes on either side and one leading
// plus are skipped, the last because from_chars does not accept a plus.
double parseAnyNumber(const char *p, int width)
{
    int b = 0;
    int e = width;
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    if (b < e && p[b] == '+')
        ++b;
    // Plain digits with at most one point, as the table writes them: the whole digits over a power
    // of ten are exact while they stay below 2^53, and one division then rounds as from_chars does.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const bool negative = b < e && p[b] == '-';
    int i = negative ? b + 1 : b;
    // A long run of digits may wrap this unsigned sum; the limit of 18 digits below then discards
    // it before it is used.
    quint64 digits = 0;
    int count = 0;
    // Holds how many digits came before the point, so count - point is the number of decimals.
    // "-12.50" gives digits 1250, count 4 and point 2, and 1250 / 100 gives 12.5 before the sign
    // is put back.
    int point = -1;
    for (; i < e; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + quint64(c - '0');
            ++count;
        } else if (c == '.' && point < 0) {
            point = count;
        } else {
            break;
        }
    }
    if (i == e && count > 0 && count <= 18 && digits <= (quint64(1) << 53)) {
        const double v = double(digits) / powers[point < 0 ? 0 : count - point];
        return negative ? -v : v;
    }
    // Stays 0 when from_chars finds no number or one out of range. Text after a valid start is
    // ignored, so "12ab" reads as 12.
    double v = 0;
    // A field full of '*' is how the platform marks an overflow; it reads as 0 like a blank one.
    std::from_chars(p + b, p + e, v);
    return v;
}

// Writes the number right-aligned with blanks in front: 3.14159 at width 8 with 2 decimals becomes
// four blanks and "3.14". An overflow throws before any byte of the field is touched.
void putNumber(char *out, int width, int decimals, double v)
{
    if (v == 0)
        v = 0; // no "-0.00"
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    // A failed conversion counts as one character too long, so it takes the same overflow path as
    // a number that does not fit.
    const int n = result.ec == std::errc() ? int(result.ptr - text) : width + 1;
    if (n > width)
        throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
    memset(out, ' ', size_t(width - n));
    memcpy(out + width - n, text, size_t(n));
}

// Fills from the right with leading zeros, so 7 in two places is "07". The value must not be
// negative, and digits beyond the count are dropped.
void putDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

bool isMemo(char type)
{
    return type == 'M' || type == 'G' || type == 'W' || type == 'P';
}

} // namespace

// Block 0 means the field has no memo. In the digit form, bytes other than digits are skipped, so
// a blank pointer gives 0 and a padded "12" gives 12.
quint32 RecordCodec::memoBlock(const char *record, int field) const
{
    const char *p = record + m_header->offsets.at(field);
    if (!m_header->memoPointersAsDigits)
        return qFromLittleEndian<quint32>(p);
    const int width = m_header->schema.at(field).width;
    quint32 block = 0;
    for (int i = 0; i < width; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            block = block * 10 + quint32(p[i] - '0');
    }
    return block;
}

RecordCodec::RecordCodec(const DbfHeader &header, const CodePage &codePage, MemoFile *memo)
    : m_header(&header), m_codePage(&codePage), m_memo(memo), m_codecName(codePage.codecName())
{
    m_slots.reserve(size_t(header.schema.count()));
    for (int i = 0; i < header.schema.count(); ++i) {
        const Field &f = header.schema.at(i);
        const int bit = header.nullBits.at(i);
        const Slot::Kind kind = f.type == 'N' || f.type == 'F' ? Slot::Number
            : f.type == 'C' && !f.binary                       ? Slot::Text
                                                               : Slot::Other;
        // Numbers under eight bytes wide, and decimals a field of the table cannot have, take the
        // general reading only.
        const bool quick =
            kind == Slot::Number && f.width >= 8 && f.decimals >= 0 && f.decimals <= 16 && f.decimals < f.width - 1;
        // Null bit 10 becomes byte 1 of the null flags with mask 4; a field without a null bit
        // gets byte -1, which the readers test first. For width 10 with 2 decimals the point
        // stands at byte 7, while without decimals the whole digits run to the full width.
        m_slots.push_back({kind, quick, f.type, f.binary, bit >= 0 ? quint8(1u << (bit % 8)) : quint8(0),
                           bit >= 0 ? header.nullFlagsOffset + bit / 8 : -1, header.offsets.at(i), f.width, f.decimals,
                           f.decimals ? f.width - 1 - f.decimals : f.width});
    }
}

double RecordCodec::parseNumber(const char *p, int width)
{
    return parseAnyNumber(p, width);
}

QString RecordCodec::decodeText(const char *p, int width) const
{
    return m_codePage->decode(p, width);
}

QDateTime RecordCodec::dateTimeOf(qint32 day, qint32 ms) const
{
    // Making a local date-time asks the C library for the time zone (a check of the zone file each
    // time when TZ is not set), which costs more than the rest of a row. Date-times repeat in a
    // table (a batch of transfers shares its stamps), so the last ones made are kept per thread.
    struct Entry {
        // No real key equals this mark of an unused entry: the caller passes a positive day and a
        // time that is not negative.
        quint64 key = ~quint64(0);
        QDateTime value;
    };
    thread_local std::array<Entry, 4096> made;
    // Both halves go through quint32 so that a sign bit in the milliseconds could not spread into
    // the day.
    const quint64 key = quint64(quint32(day)) << 32 | quint32(ms);
    // The shift keeps the top 12 bits of the product, an index from 0 to 4095 that matches the
    // array size. Two keys on one index simply replace each other, which is why the full key is
    // compared.
    Entry &e = made[size_t((key * 0x9E3779B97F4A7C15ull) >> 52)];
    if (e.key != key) {
        e.value = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
        e.key = key;
    }
    return e.value;
}

// Nulls of every kind arrive here from decode(), number and text fields included, so the null bit
// must be tested before the bytes are interpreted.
Value RecordCodec::decodeOther(const char *record, int field) const
{
    const Slot &s = m_slots[size_t(field)];
    if (s.nullByte >= 0 && (quint8(record[s.nullByte]) & s.nullMask))
        return Value::null(m_header->schema.at(field).valueType());
    const char *p = record + s.offset;
    switch (s.type) {
    case 'C': return Value(s.binary ? bytesAsText(p, s.width) : m_codePage->decode(p, s.width));
    case 'N':
    case 'F': return Value(parseNumber(p, s.width), s.decimals);
    case 'I': return Value(qFromLittleEndian<qint32>(p));
    case 'B': {
        double d;
        memcpy(&d, p, sizeof d); // little-endian like the machine
        return Value(d, s.decimals);
    }
    case 'Y': return Value::currency(qFromLittleEndian<qint64>(p));
    case 'D': {
        const int y = digits(p, 4), m = digits(p + 4, 2), d = digits(p + 6, 2);
        // A blank or zero part gives a null date. QDate itself turns an impossible one, such as
        // month 13, into an invalid date.
        return Value(y > 0 && m > 0 && d > 0 ? QDate(y, m, d) : QDate());
    }
    case 'T': {
        const qint32 day = qFromLittleEndian<qint32>(p);
        const qint32 ms = qFromLittleEndian<qint32>(p + 4);
        // Eight zero bytes are how a blank date-time is stored, so a day of 0 reads as an invalid
        // date-time.
        if (day <= 0)
            return Value(QDateTime());
        // 86399999 is the last millisecond of a day; the bound keeps QTime valid whatever the
        // bytes hold.
        return Value(dateTimeOf(day, qBound(0, ms, 86399999)));
    }
    case 'L': return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    default: break;
    }
    // memo kinds
    const Field &f = m_header->schema.at(field);
    const quint32 block = memoBlock(record, field);
    // Without a block or a memo file the field reads as empty rather than failing.
    const QByteArray data = (block && m_memo) ? m_memo->read(block) : QByteArray();
    if (f.valueType() == Value::Type::Binary)
        return Value::binary(data);
    return Value::memo(m_codePage->decode(data));
}

// The shortcut must give the very bytes encodeKey() would, or look-ups would miss existing keys. A
// null is the single byte 0, and other text is byte 1 followed by the full field width with its
// trailing blanks: "AB " gives 01 41 42 20 in hex.
QByteArray RecordCodec::keyOf(const char *record, int field, const char *codec) const
{
    const Slot &s = m_slots[size_t(field)];
    if (s.type == 'C' && !s.binary && qstrcmp(codec, m_codecName.constData()) == 0) {
        if (s.nullByte >= 0 && (quint8(record[s.nullByte]) & s.nullMask))
            return QByteArray(1, '\0');
        const char *p = record + s.offset;
        // One byte that the code page does not keep as it is sends the whole field to the general
        // path below.
        bool same = true;
        for (int i = 0; i < s.width && same; ++i)
            same = m_codePage->keepsByte(quint8(p[i]));
        if (same) {
            QByteArray key(s.width + 1, Qt::Uninitialized);
            key[0] = '\1';
            memcpy(key.data() + 1, p, size_t(s.width));
            return key;
        }
    }
    return encodeKey(decode(record, field), codec);
}

// Each memo field that points at a block costs a read of the memo file, so decode() is cheaper
// when one field is enough.
Record RecordCodec::decodeAll(const char *record) const
{
    Record values;
    values.reserve(m_header->schema.count());
    for (int i = 0; i < m_header->schema.count(); ++i)
        values.append(decode(record, i));
    return values;
}

// Starting from spaces settles the deletion mark, text, numbers, dates and digit memo pointers at
// once; only the kinds stored in binary and the logicals need other bytes.
QByteArray RecordCodec::blankRecord() const
{
    QByteArray record(m_header->recordLength, ' ');
    for (int i = 0; i < m_header->schema.count(); ++i) {
        const Field &f = m_header->schema.at(i);
        char *p = record.data() + m_header->offsets.at(i);
        switch (f.type) {
        case 'I':
        case 'B':
        case 'Y':
        case 'T': memset(p, 0, size_t(f.width)); break;
        case 'L': p[0] = 'F'; break;
        default:
            if (isMemo(f.type) && !m_header->memoPointersAsDigits)
                memset(p, 0, size_t(f.width));
            break;
        }
    }
    // A space is 0x20, so leaving the flags as spaces would mark the field that owns bit 5 of a
    // flag byte as null.
    if (m_header->nullFlagsOffset >= 0)
        memset(record.data() + m_header->nullFlagsOffset, 0, size_t(m_header->nullFlagsWidth));
    return record;
}

// A field that takes no null is left alone, so a null stored there later reads back as a blank
// value. The other bits of the shared byte are preserved.
void RecordCodec::setNull(char *record, int field, bool null) const
{
    const int bit = m_header->nullBits.at(field);
    if (bit < 0)
        return;
    auto &byte = reinterpret_cast<quint8 &>(record[m_header->nullFlagsOffset + bit / 8]);
    if (null)
        byte |= quint8(1u << (bit % 8));
    else
        byte &= quint8(~(1u << (bit % 8)));
}

// A numeric overflow or a missing memo file throws after the null bit is updated but before the
// bytes of the field change.
void RecordCodec::encode(char *record, int field, const Value &value, const char *oldRecord) const
{
    const Field &f = m_header->schema.at(field);
    char *p = record + m_header->offsets.at(field);
    setNull(record, field, value.isNull());
    if (value.isNull()) {
        // A null keeps the blank bytes of its type under the null bit.
        switch (f.type) {
        case 'I':
        case 'B':
        case 'Y':
        case 'T': memset(p, 0, size_t(f.width)); break;
        default:
            if (isMemo(f.type) && !m_header->memoPointersAsDigits)
                memset(p, 0, size_t(f.width));
            else
                memset(p, ' ', size_t(f.width));
        }
        return;
    }
    switch (f.type) {
    case 'C':
        if (f.binary) {
            // Cuts longer data and pads shorter data to exactly the field width, which the copy
            // below relies on.
            const QByteArray bytes = textAsBytes(value.text()).leftJustified(f.width, ' ', true);
            memcpy(p, bytes.constData(), size_t(f.width));
        } else {
            m_codePage->encodeInto(value.text(), p, f.width);
        }
        return;
    case 'N':
    case 'F': putNumber(p, f.width, f.decimals, value.number()); return;
    // Halves round away from zero: 2.5 is stored as 3 and -2.5 as -3.
    case 'I': qToLittleEndian<qint32>(qint32(std::lround(value.number())), p); return;
    case 'B': {
        const double d = value.number();
        memcpy(p, &d, sizeof d);
        return;
    }
    case 'Y': qToLittleEndian<qint64>(value.currencyUnits(), p); return;
    case 'D': {
        const QDate d = value.date();
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day); // one calendar conversion, not three
        // The layout has four digits for the year. Anything else is stored as blanks, which
        // decodeOther() reads back as a null date.
        if (!d.isValid() || year < 1 || year > 9999) {
            memset(p, ' ', 8);
            return;
        }
        putDigits(p, year, 4);
        putDigits(p + 4, month, 2);
        putDigits(p + 6, day, 2);
        return;
    }
    case 'T': {
        const QDateTime t = value.dateTime();
        if (!t.isValid()) {
            memset(p, 0, 8);
            return;
        }
        // Date and time are stored as the value shows them, with no change of time zone, as
        // dateTimeOf() expects. Noon on 1 January 2000 becomes day 2451545 and 43200000
        // milliseconds.
        qToLittleEndian<qint32>(qint32(t.date().toJulianDay()), p);
        qToLittleEndian<qint32>(t.time().msecsSinceStartOfDay(), p + 4);
        return;
    }
    case 'L': p[0] = value.logical() ? 'T' : 'F'; return;
    default: break;
    }
    // memo kinds
    const bool binary = f.valueType() == Value::Type::Binary;
    // Text is put in the table's code page first, so the comparison with the old memo below is
    // between bytes as the memo file holds them.
    const QByteArray data = binary ? value.bytes() : m_codePage->encode(value.text());
    // An empty memo keeps block 0: nothing is written to the memo file, and none is needed.
    quint32 block = 0;
    if (!data.isEmpty()) {
        const quint32 old = oldRecord ? memoBlock(oldRecord, field) : 0;
        // Reusing the block of an unchanged memo keeps the memo file from growing each time a row
        // is rewritten.
        if (old && m_memo && m_memo->read(old) == data)
            block = old;
        else if (m_memo)
            block = m_memo->write(data, binary);
        else
            throw XbaseError(XbaseError::TableCorrupt,
                             QStringLiteral("The table has no memo file for field %1.").arg(f.name));
    }
    if (m_header->memoPointersAsDigits) {
        // Block 0 is written as blanks, not as "0"; memoBlock() reads either as no memo.
        if (block)
            memcpy(p, QByteArray::number(block).rightJustified(f.width, ' ').constData(), size_t(f.width));
        else
            memset(p, ' ', size_t(f.width));
    } else {
        qToLittleEndian<quint32>(block, p);
    }
}

} // namespace remit
