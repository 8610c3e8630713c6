/*
 * Describes table columns and answers questions about a set of them. The factory functions fill in
 * a Field with the type letter and the record width that type needs, leaving other members at
 * their defaults, and valueType() maps the letter to the kind of value a read gives. The Schema
 * lookups are linear scans over the fields in physical order.
 */
#include "platform/xbase/schema.h"

namespace remit {

Value::Type Field::valueType() const
{
    switch (type) {
    case 'C': return Value::Type::Char;
    case 'N':
    case 'F':
    case 'I':
    case 'B': return Value::Type::Number;
    case 'Y': return Value::Type::Currency;
    case 'D': return Value::Type::Date;
    case 'T': return Value::Type::DateTime;
    case 'L': return Value::Type::Logical;
    // Only these three letters look at the binary flag; a binary character field still reads as
    // Char.
    case 'M':
    case 'G':
    case 'W': return binary ? Value::Type::Binary : Value::Type::Memo;
    // An unknown type letter is read as text rather than refused.
    default: return Value::Type::Char;
    }
}

Field Field::character(const QString &name, int width, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'C';
    f.width = width;
    f.nullable = nullable;
    return f;
}

Field Field::numeric(const QString &name, int width, int decimals, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'N';
    f.width = width;
    f.decimals = decimals;
    f.nullable = nullable;
    return f;
}

Field Field::integer(const QString &name, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'I';
    f.width = 4;
    f.nullable = nullable;
    return f;
}

// `next` is the number the next appended row receives: with 1 and 1 rows get 1, 2, 3. A step of 0
// makes it an ordinary integer field, since isAutoinc() tests the step alone.
Field Field::autoincInteger(const QString &name, qint32 next, int step)
{
    Field f = integer(name);
    f.autoincNext = next;
    f.autoincStep = step;
    return f;
}

Field Field::floating(const QString &name, int width, int decimals)
{
    // Shares the numeric layout and differs by letter only; numeric()'s default leaves it not
    // nullable.
    Field f = numeric(name, width, decimals);
    f.type = 'F';
    return f;
}

Field Field::doubleField(const QString &name, int decimals)
{
    Field f;
    f.name = name;
    f.type = 'B';
    // The width is the size of the binary double, so `decimals` does not affect storage space.
    f.width = 8;
    f.decimals = decimals;
    return f;
}

Field Field::currency(const QString &name, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'Y';
    f.width = 8;
    // Four decimals match the ten-thousandths in which currency values are counted.
    f.decimals = 4;
    f.nullable = nullable;
    return f;
}

Field Field::date(const QString &name, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'D';
    f.width = 8;
    f.nullable = nullable;
    return f;
}

Field Field::dateTime(const QString &name, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'T';
    f.width = 8;
    f.nullable = nullable;
    return f;
}

Field Field::logical(const QString &name, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'L';
    f.width = 1;
    f.nullable = nullable;
    return f;
}

Field Field::memo(const QString &name, bool binary, bool nullable)
{
    Field f;
    f.name = name;
    f.type = 'M';
    // The record holds just a block number; the content itself is in the memo file.
    f.width = 4;
    f.binary = binary;
    f.nullable = nullable;
    return f;
}

int Schema::indexOf(const QString &name) const
{
    // Only the wanted name is trimmed; stored names are compared as they stand. If two fields
    // share a name, the first one wins.
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Schema::hasNullable() const
{
    for (const Field &f : m_fields) {
        if (f.nullable)
            return true;
    }
    return false;
}

bool Schema::hasMemo() const
{
    for (const Field &f : m_fields) {
        // These are the letters valueType() treats as memos; the two lists must stay in step.
        if (f.type == 'M' || f.type == 'G' || f.type == 'W')
            return true;
    }
    return false;
}

} // namespace remit
