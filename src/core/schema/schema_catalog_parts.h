#pragma once

// Shared by the files that spell the layouts of each part of the program; not for other code.

#include "core/schema/schema_catalog.h"

namespace remit::catalog {

// Short forms of the field kinds, so a layout reads like the table it describes.
inline Field text(const char *name, int width, bool nullable = false)
{
    return Field::character(QString::fromLatin1(name), width, nullable);
}
inline Field number(const char *name, int width, int decimals = 0, bool nullable = false)
{
    return Field::numeric(QString::fromLatin1(name), width, decimals, nullable);
}
inline Field integer(const char *name, bool nullable = false)
{
    return Field::integer(QString::fromLatin1(name), nullable);
}
// The integer key the table assigns on insert.
inline Field key(const char *name)
{
    return Field::autoincInteger(QString::fromLatin1(name));
}
inline Field money(const char *name, bool nullable = false)
{
    return Field::currency(QString::fromLatin1(name), nullable);
}
inline Field dbl(const char *name, int decimals)
{
    return Field::doubleField(QString::fromLatin1(name), decimals);
}
inline Field date(const char *name, bool nullable = false)
{
    return Field::date(QString::fromLatin1(name), nullable);
}
inline Field dateTime(const char *name, bool nullable = false)
{
    return Field::dateTime(QString::fromLatin1(name), nullable);
}
inline Field logical(const char *name)
{
    return Field::logical(QString::fromLatin1(name));
}
inline Field memo(const char *name, bool nullable = false)
{
    return Field::memo(QString::fromLatin1(name), false, nullable);
}
// A memo whose bytes are never translated: gzip streams, whole files.
inline Field binaryMemo(const char *name, bool nullable = false)
{
    return Field::memo(QString::fromLatin1(name), true, nullable);
}

// A table of the base directory that a new installation gets.
inline TableLayout shippedBase(const char *name, Schema schema)
{
    TableLayout t;
    t.name = QString::fromLatin1(name);
    t.schema = std::move(schema);
    t.shipped = true;
    return t;
}

// A work cursor of a known layout.
inline TableLayout cursor(const char *name, Schema schema)
{
    TableLayout t;
    t.name = QString::fromLatin1(name);
    t.place = TablePlace::Cursor;
    t.schema = std::move(schema);
    t.programCreates = true;
    return t;
}

QList<TableLayout> coreLayouts();      // users, menu, parameters, index definitions, logs, local tables
QList<TableLayout> referenceLayouts(); // postal codes, banks, currencies, organisations, tariffs ...
QList<TableLayout> transferLayouts();  // lists, transfers, batches, amounts, journal, their cursors
QList<TableLayout> ruleLayouts();      // validation, service and export-layout rules

} // namespace remit::catalog
