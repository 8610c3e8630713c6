#pragma once

#include "platform/xbase/schema.h"

#include <QByteArray>
#include <QDate>
#include <QList>

namespace remit {

// Which member of the dBASE family a table file is.
//  - Visual: version 0x30 (0x31 with automatic numbers), the hidden _NullFlags field, autoincrement
//    values in the field descriptors, a 263-byte backlink after the field list, memo pointers as
//    4-byte integers into NAME.fpt.
//  - Dbase3: version 0x03 (0x83 with memos in NAME.dbt), no nulls and no automatic numbers, memo
//    pointers as 10 digits. The FoxPro 2 flavour (0xF5, memos in NAME.fpt) opens as this kind too.
enum class DbfFormat { Visual, Dbase3 };

// How a memo field points into its memo file.
enum class MemoKind { None, Fpt, Dbt };

// The header of a table file: the first record's offset, the record length and count, the code
// page mark and the field list with the place of every field in a record.
struct DbfHeader {
    DbfFormat format = DbfFormat::Visual;
    quint8 version = 0x30;
    QDate lastUpdate;
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 1;
    quint8 tableFlags = 0;
    quint8 codePageMark = 0;
    MemoKind memoKind = MemoKind::None;
    bool memoPointersAsDigits = false; // 10 ASCII digits rather than a 4-byte integer

    Schema schema;       // the fields the user sees, in physical order
    QList<int> offsets;  // byte offset of each field in a record (the deletion mark is byte 0)
    QList<int> nullBits; // bit of each field in _NullFlags, -1 when it takes no null
    int nullFlagsOffset = -1;
    int nullFlagsWidth = 0;
    int nullFlagsPosition = -1; // the descriptor number of _NullFlags
    QByteArray backlink;        // what follows the field list (a database path in the later variant)

    // The length of the fixed part that tells how long the whole header is.
    static constexpr int PrefixLength = 32;
    // Reads a whole header; throws XbaseError NotATable or TableCorrupt, naming `fileName`.
    static DbfHeader parse(const QByteArray &bytes, const QString &fileName);
    // Length of the whole header, read from its first 32 bytes (0 when they are no table header).
    static int declaredLength(const QByteArray &prefix);
    // A header for a new, empty table. Throws XbaseError InvalidArgument for a layout the format
    // cannot hold (bad names, widths or types, duplicate names).
    static DbfHeader build(const Schema &schema, DbfFormat format, int codePage);

    QByteArray serialize() const;
    // Offset in the file of a field's descriptor; its bytes 19-22 hold the next automatic number
    // and byte 23 the step.
    int descriptorOffset(int field) const;
    int descriptorCount() const { return int(schema.count()) + (nullFlagsPosition >= 0 ? 1 : 0); }
    bool hasAutoinc() const;
    qint64 recordOffset(qint64 recno) const { return qint64(headerLength) + (recno - 1) * recordLength; }
};

} // namespace remit
