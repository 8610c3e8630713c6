// What the table upgrade and the index test cost a login when there is nothing to do, on a base
// directory in the current layout whose transfers (v21) and amount rows (v25) grow from one size to
// the next (1, 3 and 10 million rows each unless sizes are given). At each size the rows are added
// in bulk and the tags built from v16, then each login is timed warm, and cold: with every file of
// the directory dropped from the page cache first, as after a restart of the machine.
//
// bench_login_upgrade [ROWS...]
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
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace remit;

namespace {

constexpr int Logins = 7;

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

void fill(Table &table, qint64 rows, const std::function<void(Record &, qint64)> &row)
{
    Table::BulkAppend bulk(table);
    Record r = blankRow(table.schema());
    for (qint64 i = table.recordCount() + 1; i <= rows; ++i) {
        row(r, i);
        table.append(r);
    }
    bulk.finish();
}

void report(const char *what, std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    std::printf("  %-42s %6zu %12.3f ms %12.3f ms\n", what, nanoseconds.size(),
                nanoseconds[nanoseconds.size() / 2] / 1e6, nanoseconds.back() / 1e6);
}

// Writes every file of the folder out and drops it from the page cache.
void evict(const QString &folder)
{
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files)) {
        const int fd = ::open(QFile::encodeName(f.filePath()).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toLongLong());
    if (sizes.empty())
        sizes = {1000000, 3000000, 10000000};
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/BASE/");
    QDir().mkpath(base);
    {
        QFile config(dir.path() + QStringLiteral("/CONFIG.INI"));
        config.open(QIODevice::WriteOnly);
        config.write("[Station]\nOrderNumberMin=1\nOrderNumberMax=9999\n");
    }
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
    }
    IndexServiceContext index;
    index.programDir = dir.path();
    UpgradeContext upgrade;
    upgrade.programDir = dir.path();
    std::printf("in %s; median and slowest of %d logins\n", qPrintable(base), Logins);
    std::printf("  %-42s %6s %15s %15s\n", "login step (nothing to do)", "runs", "median", "slowest");

    for (const qint64 rows : sizes) {
        QElapsedTimer setup;
        setup.start();
        {
            std::unique_ptr<Table> v21 = Table::open(base + QStringLiteral("v21.dbf"));
            v21->removeAllTags();
            fill(*v21, rows, [](Record &r, qint64 i) {
                r[1] = Value(1 + i / 50);
                r[5] = Value(int(i % 7));
                r[6] = Value(QStringLiteral("10100"));
                r[10] = Value(QStringLiteral("перевод %1").arg(i));
            });
            std::unique_ptr<Table> v25 = Table::open(base + QStringLiteral("v25.dbf"));
            v25->removeAllTags();
            fill(*v25, rows, [](Record &r, qint64 i) {
                r[0] = Value(i);
                r[1] = Value(int(i % 5));
                r[3] = Value::currency(i * 100);
            });
        }
        db_index(index, true);
        std::printf("%lld rows in v21 and v25 (made in %.1f s)\n", static_cast<long long>(rows),
                    setup.nsecsElapsed() / 1e9);
        for (const bool cold : {false, true}) {
            std::vector<qint64> upg, idx, both;
            for (int i = 0; i < Logins; ++i) {
                if (cold)
                    evict(base);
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
            report(cold ? "dbf_upg, cold" : "dbf_upg, warm", upg);
            report(cold ? "check_index, cold" : "check_index, warm", idx);
            report(cold ? "one login, cold" : "one login, warm", both);
        }
    }
    return 0;
}
