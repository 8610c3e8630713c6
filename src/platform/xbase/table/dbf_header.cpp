/*
 * Converts between the raw header bytes of a table file and a DbfHeader, checking the field layout
 * on the way. parse() walks the 32-byte field descriptors and works out each field's place in a
 * record by adding up widths. For a new table, build() normalises and checks a schema and derives
 * the same values; serialize() turns either result back into bytes. Both keep schema, offsets and
 * nullBits in step, one entry per visible field, while the hidden _NullFlags field lives only in
 * the nullFlags members.
 */
#include "platform/xbase/table/dbf_header.h"

#include "platform/xbase/limits.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/xbase_error.h"

#include <QtEndian>

namespace remit {

namespace {

constexpr int DescriptorLength = 32;
constexpr int BacklinkLength = 263;
constexpr quint8 FlagSystem = 0x01;
constexpr quint8 FlagNullable = 0x02;
constexpr quint8 FlagBinary = 0x04;
// Includes the 0x04 bit that also serves as FlagBinary. parse() tests 0x08 for automatic numbers
// and heeds 0x04 for C and M fields only, so an automatic integer does not turn binary.
constexpr quint8 FlagAutoinc = 0x0C;
constexpr quint8 TableHasMemo = 0x02;

[[noreturn]] void corrupt(const QString &fileName, const QString &why)
{
    throw XbaseError(XbaseError::TableCorrupt, QStringLiteral("Table %1 has become corrupted: %2.").arg(fileName, why));
}

[[noreturn]] void badLayout(const QString &why)
{
    throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Invalid table layout: %1.").arg(why));
}

bool isMemoType(char type)
{
    return type == 'M' || type == 'G' || type == 'W' || type == 'P';
}

// The widths a type must have in the given format (0: any width from 1 to `max`).
bool widthFits(char type, int width, int decimals, DbfFormat format, bool digitsMemo)
{
    switch (type) {
    case 'C': return width >= 1 && width <= limits::MaxCharWidth;
    // Decimals need room for the point and one digit before it: width 8 allows at most 6, widths 1
    // and 2 none. parse() passes 0 here, so this limit binds only layouts given to build().
    case 'N':
    case 'F':
        return width >= 1 && width <= limits::MaxNumericWidth && decimals >= 0
            && (decimals == 0 || decimals <= width - 2);
    case 'I': return format == DbfFormat::Visual && width == 4;
    case 'B':
    case 'Y':
    case 'T': return format == DbfFormat::Visual && width == 8;
    case 'D': return width == 8;
    case 'L': return width == 1;
    case 'M':
    case 'G':
    case 'P':
    case 'W': return width == (digitsMemo ? 10 : 4);
    default: return false;
    }
}

} // namespace

// Bytes 8 and 9 hold the length, low byte first: 0x88 0x01 gives 392. Only the size of the prefix
// is checked here; parse() judges the version byte.
int DbfHeader::declaredLength(const QByteArray &prefix)
{
    if (prefix.size() < PrefixLength)
        return 0;
    return qFromLittleEndian<quint16>(prefix.constData() + 8);
}

DbfHeader DbfHeader::parse(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.size() < PrefixLength + 1)
        throw XbaseError(XbaseError::NotATable, QStringLiteral("%1 is not a table.").arg(fileName));
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());

    DbfHeader h;
    h.version = p[0];
    switch (h.version) {
    case 0x30:
    case 0x31:
    case 0x32:
        h.format = DbfFormat::Visual;
        h.memoKind = MemoKind::Fpt;
        break;
    case 0x03:
        h.format = DbfFormat::Dbase3;
        h.memoKind = MemoKind::None;
        h.memoPointersAsDigits = true;
        break;
    case 0x83:
        h.format = DbfFormat::Dbase3;
        h.memoKind = MemoKind::Dbt;
        h.memoPointersAsDigits = true;
        break;
    case 0xF5:
        h.format = DbfFormat::Dbase3;
        h.memoKind = MemoKind::Fpt;
        h.memoPointersAsDigits = true;
        break;
    default: throw XbaseError(XbaseError::NotATable, QStringLiteral("%1 is not a table.").arg(fileName));
    }
    // Three zero bytes leave lastUpdate invalid, for which serialize() writes today's date. A zero
    // month or day counts as 1, so 124, 0, 0 reads as 1 January 2024.
    if (p[1] || p[2] || p[3])
        h.lastUpdate = QDate(1900 + p[1], qMax(1, int(p[2])), qMax(1, int(p[3])));
    h.recordCount = qFromLittleEndian<quint32>(p + 4);
    h.headerLength = qFromLittleEndian<quint16>(p + 8);
    h.recordLength = qFromLittleEndian<quint16>(p + 10);
    h.tableFlags = p[28];
    h.codePageMark = p[29];
    // Must come before the walk, which reads up to headerLength: a length beyond the bytes at hand
    // would run off the buffer.
    if (h.headerLength > bytes.size() || h.headerLength < PrefixLength + 1 || h.recordLength < 1)
        corrupt(fileName, QStringLiteral("header length %1, record length %2").arg(h.headerLength).arg(h.recordLength));

    bool anyMemo = false;
    // Byte 0 of a record is the deletion mark, so fields start at 1. Offsets come from summing
    // widths; the one stored in a descriptor's bytes 12-15 is not consulted.
    int offset = 1;
    int nullable = 0;
    int pos = PrefixLength;
    for (int descriptor = 0; pos + DescriptorLength <= h.headerLength && p[pos] != 0x0D;
         ++descriptor, pos += DescriptorLength) {
        const uchar *d = p + pos;
        int nameLength = 0;
        while (nameLength < 11 && d[nameLength] != 0)
            ++nameLength;
        const QString name = QString::fromLatin1(reinterpret_cast<const char *>(d), nameLength).trimmed();
        const char type = char(d[11]);
        const int width = d[16];
        const int decimals = d[17];
        const quint8 flags = h.format == DbfFormat::Visual ? d[18] : 0;
        // _NullFlags takes up record space but stays out of the schema, so it moves `offset` on
        // and skips the rest.
        if (type == '0') {
            if (h.nullFlagsPosition >= 0 || width < 1)
                corrupt(fileName, QStringLiteral("a second or empty _NullFlags field"));
            h.nullFlagsPosition = descriptor;
            h.nullFlagsOffset = offset;
            h.nullFlagsWidth = width;
            offset += width;
            continue;
        }
        if (name.isEmpty())
            corrupt(fileName, QStringLiteral("a field without a name"));
        // A known letter with a wrong width is corruption, an unknown letter a table we cannot
        // read. An 'I' field in a Dbase3 table counts as corruption, as widthFits() takes it only
        // in the Visual format.
        if (!widthFits(type, width, 0, h.format, h.memoPointersAsDigits)) {
            if (type == 'V' || type == 'Q' || !QByteArrayLiteral("CNFIBYTDLMGPW").contains(type))
                throw XbaseError(XbaseError::NotATable,
                                 QStringLiteral("%1: field %2 has a type this program does not read (%3).")
                                     .arg(fileName, name, QString(QChar::fromLatin1(type))));
            corrupt(fileName,
                    QStringLiteral("field %1 of type %2 has width %3")
                        .arg(name, QString(QChar::fromLatin1(type)))
                        .arg(width));
        }
        if (h.schema.contains(name))
            corrupt(fileName, QStringLiteral("field %1 appears twice").arg(name));
        Field f;
        f.name = name;
        f.type = type;
        f.width = width;
        f.decimals = (type == 'N' || type == 'F' || type == 'B' || type == 'Y') ? decimals : 0;
        f.nullable = (flags & FlagNullable) != 0;
        f.binary = (flags & FlagBinary) && (type == 'C' || type == 'M');
        if (type == 'G' || type == 'P' || type == 'W')
            f.binary = true;
        if (type == 'I' && (flags & 0x08)) {
            f.autoincNext = qFromLittleEndian<qint32>(d + 19);
            f.autoincStep = d[23] ? d[23] : 1;
        }
        anyMemo = anyMemo || isMemoType(type);
        h.schema.append(f);
        h.offsets.append(offset);
        // Bits go in field order to nullable fields only: for fields plain, nullable, nullable the
        // list gets -1, 0, 1.
        h.nullBits.append(f.nullable ? nullable++ : -1);
        offset += width;
    }
    // The loop also ends when no full descriptor fits any more, so the terminator is tested again,
    // with the length first to keep the read inside the header.
    if (pos >= h.headerLength || p[pos] != 0x0D)
        corrupt(fileName, QStringLiteral("the field list has no end"));
    h.backlink = bytes.mid(pos + 1, h.headerLength - pos - 1);
    // `offset` is now 1 plus all widths, _NullFlags included: two fields of 10 and 8 need a record
    // length of 19. Any other value would misplace fields or whole records.
    if (offset != h.recordLength)
        corrupt(fileName,
                QStringLiteral("the fields take %1 bytes, the header says %2").arg(offset).arg(h.recordLength));
    // Also catches nullable fields with no _NullFlags at all, since the width is then 0.
    if (nullable > 0 && h.nullFlagsWidth * 8 < nullable)
        corrupt(fileName, QStringLiteral("_NullFlags is too narrow"));
    if (!anyMemo)
        h.memoKind = MemoKind::None;
    else if (h.memoKind == MemoKind::None)
        h.memoKind = MemoKind::Dbt; // a 0x03 table with memo fields still keeps them in NAME.dbt
    return h;
}

// Works on a copy of each field, so the returned schema can differ from the one passed in: names
// trimmed and upper-cased, memo widths set, features the format lacks dropped. Field order is
// kept, so indexes agree.
DbfHeader DbfHeader::build(const Schema &schema, DbfFormat format, int codePage)
{
    DbfHeader h;
    h.format = format;
    h.codePageMark = CodePage::markFor(codePage);
    h.lastUpdate = QDate::currentDate();
    h.memoPointersAsDigits = format == DbfFormat::Dbase3;
    if (schema.count() == 0)
        badLayout(QStringLiteral("no fields"));
    if (schema.count() > limits::MaxFields)
        badLayout(QStringLiteral("more than 254 fields"));

    bool anyMemo = false;
    bool anyAutoinc = false;
    int nullable = 0;
    int offset = 1;
    for (const Field &in : schema) {
        Field f = in;
        f.name = f.name.trimmed().toUpper();
        if (f.name.isEmpty() || f.name.size() > 10)
            badLayout(QStringLiteral("field name \"%1\" must have 1 to 10 characters").arg(in.name));
        for (QChar c : f.name) {
            if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127)
                badLayout(QStringLiteral("field name \"%1\"").arg(in.name));
        }
        if (h.schema.contains(f.name))
            badLayout(QStringLiteral("field %1 appears twice").arg(f.name));
        // Done before Dbase3 turns these types into 'M', so the binary mark outlives the change of
        // type.
        if (f.type == 'G' || f.type == 'P' || f.type == 'W')
            f.binary = true;
        if (format == DbfFormat::Dbase3) {
            f.nullable = false;
            f.autoincNext = 0;
            f.autoincStep = 0;
            if (isMemoType(f.type))
                f.type = 'M';
            if (f.type == 'M')
                f.width = 10;
        } else if (isMemoType(f.type)) {
            f.width = 4;
        }
        if (f.type != 'N' && f.type != 'F' && f.type != 'B' && f.type != 'Y')
            f.decimals = 0;
        if (!widthFits(f.type, f.width, f.decimals, format, h.memoPointersAsDigits))
            badLayout(QStringLiteral("field %1 of type %2 cannot have width %3 and %4 decimals")
                          .arg(f.name, QString(QChar::fromLatin1(f.type)))
                          .arg(f.width)
                          .arg(f.decimals));
        if (f.isAutoinc() && (f.type != 'I' || f.autoincStep < 1 || f.autoincStep > 255))
            badLayout(
                QStringLiteral("field %1: automatic numbers need an integer field and a step of 1 to 255").arg(f.name));
        anyMemo = anyMemo || isMemoType(f.type);
        anyAutoinc = anyAutoinc || f.isAutoinc();
        h.schema.append(f);
        h.offsets.append(offset);
        h.nullBits.append(f.nullable ? nullable++ : -1);
        offset += f.width;
    }
    // The hidden field goes after the visible ones, so no descriptor shifts. It has one bit per
    // nullable field, rounded up to bytes: 8 need 1 byte, 9 need 2.
    if (nullable > 0) {
        h.nullFlagsPosition = schema.count();
        h.nullFlagsOffset = offset;
        h.nullFlagsWidth = (nullable + 7) / 8;
        offset += h.nullFlagsWidth;
    }
    // Tested while still an int; the cast to 16 bits below could otherwise cut an excessive length
    // down to a plausible one.
    if (offset > limits::MaxRecordLength)
        badLayout(QStringLiteral("records of %1 bytes are too long").arg(offset));
    h.recordLength = quint16(offset);
    if (format == DbfFormat::Visual) {
        h.version = anyAutoinc ? 0x31 : 0x30;
        h.memoKind = anyMemo ? MemoKind::Fpt : MemoKind::None;
        h.tableFlags = anyMemo ? TableHasMemo : 0;
        // descriptorCount() includes _NullFlags, so nullFlagsPosition must be settled before this.
        // Three fields without nulls give 32 + 96 + 1 + 263 = 392.
        h.headerLength = quint16(PrefixLength + DescriptorLength * h.descriptorCount() + 1 + BacklinkLength);
    } else {
        h.version = anyMemo ? 0x83 : 0x03;
        h.memoKind = anyMemo ? MemoKind::Dbt : MemoKind::None;
        h.headerLength = quint16(PrefixLength + DescriptorLength * h.descriptorCount() + 1);
    }
    return h;
}

// Fields at or after the place of _NullFlags sit one descriptor later. With _NullFlags at 2, field
// 1 is at byte 64 and field 2 at 128.
int DbfHeader::descriptorOffset(int field) const
{
    const int descriptor = (nullFlagsPosition >= 0 && field >= nullFlagsPosition) ? field + 1 : field;
    return PrefixLength + DescriptorLength * descriptor;
}

bool DbfHeader::hasAutoinc() const
{
    for (const Field &f : schema) {
        if (f.isAutoinc())
            return true;
    }
    return false;
}

// Relies on headerLength leaving room for every descriptor and the end byte, as parse() and
// build() ensure; code that changes the schema must change the length too. The buffer starts
// zeroed, so bytes not set below, name padding among them, are written as zero.
QByteArray DbfHeader::serialize() const
{
    QByteArray out(headerLength, '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    p[0] = version;
    const QDate day = lastUpdate.isValid() ? lastUpdate : QDate::currentDate();
    p[1] = uchar(day.year() - 1900);
    p[2] = uchar(day.month());
    p[3] = uchar(day.day());
    qToLittleEndian<quint32>(recordCount, p + 4);
    qToLittleEndian<quint16>(headerLength, p + 8);
    qToLittleEndian<quint16>(recordLength, p + 10);
    p[28] = tableFlags;
    p[29] = codePageMark;
    for (int i = 0; i < schema.count(); ++i) {
        const Field &f = schema.at(i);
        uchar *d = p + descriptorOffset(i);
        const QByteArray name = f.name.toLatin1().left(10);
        memcpy(d, name.constData(), size_t(name.size()));
        d[11] = uchar(f.type);
        if (format == DbfFormat::Visual)
            qToLittleEndian<quint32>(quint32(offsets.at(i)), d + 12);
        d[16] = uchar(f.width);
        d[17] = uchar(f.decimals);
        if (format == DbfFormat::Visual) {
            quint8 flags = 0;
            if (f.nullable)
                flags |= FlagNullable;
            if (f.binary && (f.type == 'C' || f.type == 'M'))
                flags |= FlagBinary;
            if (f.isAutoinc()) {
                flags |= FlagAutoinc;
                qToLittleEndian<qint32>(f.autoincNext, d + 19);
                d[23] = uchar(f.autoincStep);
            }
            d[18] = flags;
        }
    }
    // Written apart because the schema does not list it. Its ten letters leave the closing zero of
    // the name in place.
    if (nullFlagsPosition >= 0) {
        uchar *d = p + PrefixLength + DescriptorLength * nullFlagsPosition;
        memcpy(d, "_NullFlags", 10);
        d[11] = '0';
        qToLittleEndian<quint32>(quint32(nullFlagsOffset), d + 12);
        d[16] = uchar(nullFlagsWidth);
        d[18] = FlagSystem | FlagBinary;
    }
    const int end = PrefixLength + DescriptorLength * descriptorCount();
    p[end] = 0x0D;
    // A backlink that does not fit is left out whole rather than cut, and its space stays zero.
    if (!backlink.isEmpty() && end + 1 + backlink.size() <= out.size())
        memcpy(p + end + 1, backlink.constData(), size_t(backlink.size()));
    return out;
}

} // namespace remit
