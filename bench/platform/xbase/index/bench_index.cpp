// Figures for the index file: a bulk build of a million entries, warm random seeks (the lock and
// header check included), a full walk, single inserts and removes, a full check.
#include "platform/xbase/index/index_file.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using remit::IndexFile;
using remit::OrderPosition;

namespace {

constexpr int Entries = 1000000;
constexpr int Seeks = 1000000;
constexpr int Changes = 100000;

QByteArray keyOf(quint32 n)
{
    // A text key as an account number column would give: "\1" then ten digits.
    return remit::encodeKey(remit::Value(QString::number(n).rightJustified(10, QLatin1Char('0'))));
}

void row(const char *what, qint64 count, qint64 nanoseconds)
{
    std::printf("%-40s %10lld %12.3f ms %10.3f us/op\n", what, static_cast<long long>(count), nanoseconds / 1e6,
                count ? nanoseconds / 1e3 / double(count) : 0.0);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cdx"));
    QRandomGenerator rng(42);
    std::vector<quint32> numbers(Entries);
    for (quint32 &n : numbers)
        n = rng.bounded(2000000000u);

    std::vector<IndexFile::Entry> entries;
    entries.reserve(Entries);
    for (int i = 0; i < Entries; ++i)
        entries.push_back({keyOf(numbers[size_t(i)]), i + 1});

    std::printf("%-40s %10s %15s %16s\n", "operation", "count", "total", "per operation");
    std::unique_ptr<IndexFile> index = IndexFile::create(path);
    QElapsedTimer t;
    t.start();
    index->buildTag({QStringLiteral("ACCOUNT"), QStringLiteral("account"), QString(), false}, entries);
    row("bulk build", Entries, t.nsecsElapsed());

    t.restart();
    qint64 total = 0;
    for (int i = 0; i < Seeks; ++i)
        total += index->entryCount(QStringLiteral("ACCOUNT"));
    row("entryCount (lock and header check only)", Seeks, t.nsecsElapsed());

    std::vector<QByteArray> probes;
    probes.reserve(Seeks);
    for (int i = 0; i < Seeks; ++i)
        probes.push_back(entries[rng.bounded(quint32(Entries))].first);
    bool found = false;
    for (int i = 0; i < Seeks; ++i)
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found); // warms the cache
    t.restart();
    int hits = 0;
    for (int i = 0; i < Seeks; ++i) {
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
        hits += found;
    }
    row("random seek, warm", Seeks, t.nsecsElapsed());

    // A second open on the same file: what another workstation pays for its first seeks.
    std::unique_ptr<IndexFile> other = IndexFile::open(path);
    t.restart();
    for (int i = 0; i < 10000; ++i)
        other->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
    row("random seek, cold object", 10000, t.nsecsElapsed());

    t.restart();
    qint64 steps = 0;
    for (OrderPosition at = index->first(QStringLiteral("ACCOUNT")); !at.atEnd();
         at = index->next(QStringLiteral("ACCOUNT"), at))
        ++steps;
    row("walk with next()", steps, t.nsecsElapsed());

    t.restart();
    for (int i = 0; i < Changes; ++i)
        index->insert(QStringLiteral("ACCOUNT"), keyOf(rng.bounded(2000000000u)), Entries + i + 1);
    row("random insert", Changes, t.nsecsElapsed());

    t.restart();
    for (int i = 0; i < Changes; ++i)
        index->remove(QStringLiteral("ACCOUNT"), entries[size_t(i) * 7].first, entries[size_t(i) * 7].second);
    row("remove", Changes, t.nsecsElapsed());

    // Seeks right after another object changed the file: the cache is dropped each time.
    t.restart();
    for (int i = 0; i < 10000; ++i) {
        other->insert(QStringLiteral("ACCOUNT"), keyOf(rng.bounded(2000000000u)), 2 * Entries + i + 1);
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
    }
    row("insert elsewhere + seek here", 10000, t.nsecsElapsed());

    t.restart();
    const QString problem = index->verify();
    row("verify", 1, t.nsecsElapsed());
    if (!problem.isEmpty() || hits != Seeks || total != qint64(Seeks) * Entries) {
        std::printf("FAILED: %s (%d of %d seeks found)\n", qPrintable(problem), hits, Seeks);
        return 1;
    }
    return 0;
}
