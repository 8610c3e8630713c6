// What the table upgrade and the index test cost a login when there is nothing to do, on a base
// directory in the current layout with a million transfers (v21) and a million amount rows (v25).
// The directory is built once (rows in bulk, tags from v16), then each login is timed.
#include "core/schema/schema_catalog.h"
#include "core/upgrade/index_service.h"
#include "core/upgrade/table_upgrade.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace remit;

namespace {

constexpr int Rows = 1000000;
constexpr int Logins = 10;

// The index definitions of a new installation.
const char *const kTags[][3] = {
    {"v01", "v01__02", "v01__02"}, {"v03", "v03__02", "v03__02"},  {"v04", "v04__02", "v04__02"},
    {"v07", "v07__01", "v07__01"}, {"v07", "v07__02", "v07__02"},  {"v20", "v20__01", "v20__01"},
    {"v20", "v20__03", "v20__03"}, {"v20_", "v20__01", "v20__01"}, {"v21", "v21__02", "v21__02"},
    {"v21", "v21__06", "v21__06"}, {"v21_", "v21__02", "v21__02"}, {"v22", "v22__99", "v22__99"},
    {"v23", "v23__01", "v23__01"}, {"v24", "v24__01", "v24__01"},  {"v25", "v25__01", "v25__01"},
    {"v25", "v25__99", "v25__99"}, {"v25_", "v25__01", "v25__01"}, {"v25_", "v25__99", "v25__99"},
    {"v26", "v26__01", "v26__01"}, {"v26", "v26__06", "v26__06"},  {"v26", "v26__99", "DELETED()"},
    {"v31", "v31__01", "v31__01"},
};

Record blankRow(const Schema &schema)
{
    Record r;
    for (const Field &f : schema)
        r << blankOf(f);
    return r;
}

void fill(Table &table, int rows, const std::function<void(Record &, int)> &row)
{
    Table::BulkAppend bulk(table);
    Record r = blankRow(table.schema());
    for (int i = 1; i <= rows; ++i) {
        row(r, i);
        table.append(r);
    }
    bulk.finish();
}

void report(const char *what, std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("%-44s %6zu %12.3f ms %12.3f ms\n", what, nanoseconds.size(), nanoseconds[nanoseconds.size() / 2] / 1e6,
                nanoseconds.back() / 1e6);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/BASE/");
    QDir().mkpath(base);
    {
        QFile config(dir.path() + QStringLiteral("/CONFIG.INI"));
        config.open(QIODevice::WriteOnly);
        config.write("[Station]\nOrderNumberMin=1\nOrderNumberMax=9999\n");
    }
    QElapsedTimer setup;
    setup.start();
    for (const TableLayout &t : SchemaCatalog::shippedTables())
        Table::create(base + t.name + QStringLiteral(".dbf"), t.schema);
    {
        std::unique_ptr<Table> v16 = Table::open(base + QStringLiteral("v16.dbf"));
        for (const auto &tag : kTags)
            v16->append({Value(QString::fromLatin1(tag[0])), Value(QString::fromLatin1(tag[1])),
                         Value(QString::fromLatin1(tag[2]))});
        std::unique_ptr<Table> v04 = Table::open(base + QStringLiteral("v04.dbf"));
        Record byn = blankRow(v04->schema());
        byn[1] = Value(933);
        byn[2] = Value(QStringLiteral("BYN"));
        v04->append(byn);
        std::unique_ptr<Table> v21 = Table::open(base + QStringLiteral("v21.dbf"));
        fill(*v21, Rows, [](Record &r, int i) {
            r[1] = Value(1 + i / 50);
            r[5] = Value(i % 7);
            r[6] = Value(QStringLiteral("10100"));
            r[10] = Value(QStringLiteral("перевод %1").arg(i));
        });
        std::unique_ptr<Table> v25 = Table::open(base + QStringLiteral("v25.dbf"));
        fill(*v25, Rows, [](Record &r, int i) {
            r[0] = Value(i);
            r[1] = Value(i % 5);
            r[3] = Value::currency(qint64(i) * 100);
        });
    }
    IndexServiceContext index;
    index.programDir = dir.path();
    db_index(index, true);
    std::printf("base directory with %d rows in v21 and v25 built in %.1f s\n\n", Rows, setup.nsecsElapsed() / 1e9);

    UpgradeContext upgrade;
    upgrade.programDir = dir.path();
    std::printf("%-44s %6s %15s %15s\n", "login step (nothing to do)", "runs", "median", "slowest");
    std::vector<qint64> upg, idx, both;
    for (int i = 0; i < Logins; ++i) {
        QElapsedTimer t;
        t.start();
        dbf_upg(upgrade);
        const qint64 a = t.nsecsElapsed();
        check_index(index);
        const qint64 b = t.nsecsElapsed();
        upg.push_back(a);
        idx.push_back(b - a);
        both.push_back(b);
    }
    report("dbf_upg", upg);
    report("check_index", idx);
    report("dbf_upg + check_index (one login)", both);
    return 0;
}
