/*
 * Copies rows between record sources and creates the tables that receive them, either with the
 * source's own layout or with one reduced to what dBASE III can store. Both copies share one loop
 * that skips, filters, trims and converts each row before appending it. Values are paired with
 * target fields by position, never by name, so the two layouts must agree in order.
 */
#include "platform/xbase/table/table_copy.h"

#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/code_page.h"

#include <optional>

namespace remit {

namespace {

// Copies rows one by one, through a bulk append when the target is a table.
template<typename Convert>
qint64 copyRows(const RecordSource &from, RecordSource &to, const RowFilter &filter, bool includeDeleted,
                Convert convert)
{
    // If a read, the filter or an append throws, the destructor ends the bulk append, so rows
    // already appended stay in the target.
    std::optional<Table::BulkAppend> bulk;
    if (auto *table = dynamic_cast<Table *>(&to))
        bulk.emplace(*table);
    const int width = to.schema().count();
    // Taken once, so rows that reach the source during the copy are left out.
    const qint64 count = from.recordCount();
    qint64 copied = 0;
    for (qint64 r = 1; r <= count; ++r) {
        if (!includeDeleted && from.isDeleted(r))
            continue;
        Record values = from.read(r);
        // The filter sees the row in the source's layout, before trimming and conversion.
        if (filter && !filter(values))
            continue;
        if (values.size() > width)
            values.resize(width);
        to.append(convert(values));
        ++copied;
    }
    // Ended here so that a failure to write the last block reaches the caller; the destructor
    // would only log it.
    if (bulk)
        bulk->finish();
    return copied;
}

} // namespace

// With counter and step cleared, copied rows keep the numbers they had in the source.
Schema withoutAutoincrement(const Schema &schema)
{
    Schema copy = schema;
    for (int i = 0; i < copy.count(); ++i) {
        copy[i].autoincNext = 0;
        copy[i].autoincStep = 0;
    }
    return copy;
}

std::unique_ptr<Table> createEmptyCopy(const RecordSource &source, const QString &path, const TableOptions &options)
{
    CreateOptions create;
    // Any other kind of source gets the default code page, 1251.
    if (const auto *table = dynamic_cast<const Table *>(&source))
        create.codePage = table->codePage();
    return Table::create(path, withoutAutoincrement(source.schema()), create, options);
}

qint64 copyRowsByPosition(const RecordSource &from, RecordSource &to, const RowFilter &filter, bool includeDeleted)
{
    return copyRows(from, to, filter, includeDeleted, [](const Record &values) { return values; });
}

Schema dbase3Layout(const Schema &schema)
{
    Schema out;
    for (const Field &in : schema) {
        Field f = in;
        f.nullable = false;
        f.autoincNext = 0;
        f.autoincStep = 0;
        switch (in.type) {
        // Eleven columns hold the longest 32-bit value, -2147483648.
        case 'I': f = Field::numeric(in.name, 11, 0); break;
        case 'Y': f = Field::numeric(in.name, 20, 4); break;
        // Eighteen decimals leave room in 20 columns for the point and one digit before it.
        case 'B': f = Field::numeric(in.name, 20, qMin(in.decimals, 18)); break;
        case 'F': f.type = 'N'; break;
        // The time of day is lost.
        case 'T': f = Field::date(in.name); break;
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            f.type = 'M';
            f.width = 10;
            break;
        default: break;
        }
        f.binary = false; // the older variant cannot mark a field binary
        out.append(f);
    }
    return out;
}

qint64 copyToDbase3(const RecordSource &source, const QString &path, int codePage, const RowFilter &filter,
                    bool includeDeleted)
{
    const Schema layout = dbase3Layout(source.schema());
    CreateOptions create;
    create.format = DbfFormat::Dbase3;
    create.codePage = codePage;
    std::unique_ptr<Table> target = Table::create(path, layout, create);
    const CodePage &page = CodePage::forNumber(codePage);
    return copyRows(source, *target, filter, includeDeleted, [&layout, &page](const Record &values) {
        Record row;
        row.reserve(layout.count());
        for (int i = 0; i < layout.count() && i < values.size(); ++i) {
            const Value &v = values.at(i);
            // The older variant has no nulls: a null goes out as the blank of its field. Nor has it
            // binary memos: their bytes go out as they are, read as text of the target's code page.
            if (v.isNull())
                row.append(blankOf(layout.at(i)));
            else if (v.type() == Value::Type::Binary)
                row.append(Value::memo(page.decode(v.bytes())));
            else
                row.append(v);
        }
        return row;
    });
}

} // namespace remit
