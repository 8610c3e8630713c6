// A table file from outside: opened as the program opens a table of BASE\ (shared, the code page
// from its mark) and read row by row, value by value. The input is the .dbf file; what follows the
// marker below, when present, becomes the memo file beside it (both NAME.fpt and NAME.dbt, so
// either memo kind finds it). Tables come from other installations and from administrators' drop
// ins, so a damaged one must end in XbaseError, never in a crash.

#include "fuzz_support.h"

#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <cmath>

using namespace remit;

namespace {

const QByteArray kMemoMarker = QByteArrayLiteral("~~memo~~");

// Equal as stored: a double field may hold the bits of a NaN, which equals nothing, itself included.
bool same(const Value &a, const Value &b)
{
    if (a.type() == Value::Type::Number && b.type() == Value::Type::Number && !a.isNull() && !b.isNull()
        && std::isnan(a.number()) && std::isnan(b.number()))
        return true;
    return a == b;
}

void readEverything(Table &table)
{
    const Schema &schema = table.schema();
    const qint64 count = table.recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        const Record row = table.read(recno);
        if (row.size() != schema.count())
            fuzz::fault("a row holds another number of values than the table has fields");
        table.isDeleted(recno);
        for (int f = 0; f < schema.count(); ++f) {
            const Value v = table.value(recno, f);
            // Reading one value and the whole row are two paths through the codec.
            if (!same(v, row.at(f)))
                fuzz::fault("a value read alone differs from the same value read with its row");
        }
    }
    for (int f = 0; f < schema.count(); ++f)
        if (schema.at(f).isAutoinc())
            table.nextAutoinc(f);
    table.codePage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString dir = fuzz::scratch();
    const qsizetype marker = input.indexOf(kMemoMarker);
    fuzz::writeFile(dir + QStringLiteral("/t.dbf"), marker < 0 ? input : input.left(marker));
    if (marker >= 0) {
        const QByteArray memo = input.mid(marker + kMemoMarker.size());
        fuzz::writeFile(dir + QStringLiteral("/t.fpt"), memo);
        fuzz::writeFile(dir + QStringLiteral("/t.dbt"), memo);
    }
    try {
        TableOptions options;
        options.mode = OpenMode::Shared;
        options.lockTimeoutMs = 0;
        std::unique_ptr<Table> table = Table::open(dir + QStringLiteral("/t.dbf"), options);
        readEverything(*table);
    } catch (const XbaseError &) {
        // A table the engine refuses, or a value it cannot read: what a damaged file should give.
    }
    return 0;
}
