#pragma once

#include "platform/xbase/schema.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace remit {

// Where a table lives at run time.
enum class TablePlace {
    Base,   // the shared base directory (BASE\ unless CONFIG.INI names another)
    Data,   // the workstation's own DATA\ folder
    Temp,   // the work folder TEMP\ (staging tables of the exchange packages)
    Cursor, // an in-memory work cursor; never a file
};

// The layout of one table or work cursor and what the program does with its file.
struct TableLayout {
    QString name; // as the code spells it: "v20_", "GRDSTYLE", "error", "v31YYMM" for the monthly log
    TablePlace place = TablePlace::Base;
    Schema schema;
    bool shipped = false;        // a new installation gets it (empty or with its seed rows)
    bool programCreates = false; // the program makes the file itself when it is missing
    bool readOnly = false;       // installation data the program reads and never writes
    bool dropIn = false;         // an administrator puts it into BASE\; the login merges and deletes it
    bool pattern = false;        // one file per month or year; `name` is the pattern
};

// Every table layout of the program in one place: the fields of each table in physical order, with
// types, widths, decimals, null flags and automatic keys. Nothing else in the code spells a table's
// fields; whoever creates a table or a cursor of a known layout takes it from here.
class SchemaCatalog {
public:
    // The layout called `name`, ignoring case, a folder before it and a trailing ".dbf"
    // ("BASE\v03.dbf" is v03). The monthly logs "v31YYMM" and
    // "s31YYMM", the yearly archive "zYYYY" and the staging tables "c01" ... "c25" resolve by their
    // pattern ("v312407", "z2024", "C20"); the result then carries the name asked for.
    static std::optional<TableLayout> find(const QString &name);
    // The schema of `name`; throws XbaseError when the catalogue has no such layout.
    static Schema schema(const QString &name);

    // Every layout of the catalogue, patterns once under their pattern name, staging tables apart.
    static const QList<TableLayout> &all();
    // The tables a new installation gets in BASE\, in the order the installation builder makes them.
    static QList<TableLayout> shippedTables();

    // The layout of a staging or work copy of a table: the same fields with automatic numbering off,
    // so the keys copied into it stay as they are.
    static Schema withoutAutoinc(const Schema &schema);
    // The cursor `s21` that the recount and the import check build (not the receipt cursor `s21`,
    // which has the layout of `v21`): transfer fields, four texts and eight money totals.
    static Schema recountCursor();
    // The cursor `ListSpis` of the confirmed transfers window: the working window's columns and
    // `v20__31`, the time the list was sent.
    static Schema confirmedListsCursor();

    // File names of the logs and the archive for a day: "v312407", "s312407", "z2024".
    static QString monthlyLogName(const QDate &day);
    static QString monthly324LogName(const QDate &day);
    static QString yearlyArchiveName(const QDate &day);

    // What is wrong with a layout the table engine would write: names of at most 10 characters, unique
    // ignoring case, known types with sane widths, 1 to 255 fields, a record shorter than 65535 bytes. Empty when sound.
    static QString check(const Schema &schema);
    // Bytes of one record in the file: the deletion mark, the fields and the hidden null flags.
    static int recordLength(const Schema &schema);
};

} // namespace remit
