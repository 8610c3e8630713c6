// Figures for tables: a million rows of 200 bytes with a tag on an integer key and one on a
// 20-character text key. Appends (one by one as the program does them, and as a bulk load), a full
// scan decoding three fields, warm random seeks, tag builds; and, measured in the same run, the
// plain sequential write and read of as many bytes, so each figure is also a share of what the
// disk and page cache allow.
//
// bench_table [ROWS]    (1000000 when not given)

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace remit;

namespace {

// 1 (deletion mark) + 4 + 20 + 60 + 15 + 8 + 8 + 8 + 1 + 75 = 200 bytes a record.
Schema layout()
{
    return Schema{Field::autoincInteger("id"),     Field::character("code", 20), Field::character("name", 60),
                  Field::numeric("amount", 15, 2), Field::date("day"),           Field::dateTime("stamp"),
                  Field::currency("fee"),          Field::logical("paid"),       Field::character("note", 75)};
}

QString codeOf(qint64 n)
{
    // Spread over the key space so the text tag is not built in order.
    return QStringLiteral("AC%1").arg((n * 7919) % 100000007, 18, 10, QLatin1Char('0'));
}

Record rowOf(qint64 n)
{
    // Local date-times cost a time-zone look-up each to make; a few hundred serve as input.
    static const std::vector<QDateTime> stamps = [] {
        std::vector<QDateTime> s;
        for (int i = 0; i < 500; ++i)
            s.push_back(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i * 3607));
        return s;
    }();
    return Record{Value(),
                  Value(codeOf(n)),
                  Value(QStringLiteral("Получатель перевода номер %1").arg(n)),
                  Value(double(n % 100000) / 100.0, 2),
                  Value(QDate(2024, 1, 1).addDays(n % 366)),
                  Value(stamps[size_t(n % 500)]),
                  Value::currency(n * 25),
                  Value(n % 2 == 0),
                  Value(QStringLiteral("примечание"))};
}

TableOptions shared()
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    return o;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Plain sequential I/O of `bytes` in 1 MB writes and reads, through the page cache like the table.
std::pair<double, double> plainIo(const QString &path, qint64 bytes)
{
    const QByteArray block(1 << 20, 'x');
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    QElapsedTimer t;
    t.start();
    for (qint64 done = 0; done < bytes; done += block.size()) {
        if (::write(fd, block.constData(), size_t(qMin<qint64>(block.size(), bytes - done))) < 0)
            std::perror("write");
    }
    const double write = double(bytes) / seconds(t);
    QByteArray in(1 << 20, '\0');
    ::lseek(fd, 0, SEEK_SET);
    t.restart();
    qint64 sum = 0;
    for (ssize_t n; (n = ::read(fd, in.data(), size_t(in.size()))) > 0;)
        sum += in[0] + in[qsizetype(n) - 1];
    const double read = double(bytes) / seconds(t);
    ::close(fd);
    QFile::remove(path);
    if (sum == 42)
        std::printf(" ");
    return {write, read};
}

void line(const char *what, const QString &value, const QString &ratio = QString())
{
    std::printf("%-46s %16s %14s\n", what, qPrintable(value), qPrintable(ratio));
}

QString rate(double perSecond, const char *unit)
{
    return QStringLiteral("%1 %2").arg(perSecond, 0, 'f', 0).arg(QLatin1String(unit));
}

QString share(double value, double limit)
{
    return QStringLiteral("%1 of I/O").arg(value / limit, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 single = qMin<qint64>(rows, 200000); // one-by-one appends, fewer: they maintain two tags each
    QTemporaryDir dir;
    const QString bulkPath = dir.filePath("bulk.dbf");
    const QString singlePath = dir.filePath("single.dbf");
    std::printf("%lld rows of 200 bytes in %s\n", static_cast<long long>(rows), qPrintable(dir.path()));
    // Without TZ the C library checks the time-zone file at every local date-time it makes, which
    // every decoded T field and tag build over one pays for.
    if (!qEnvironmentVariableIsSet("TZ"))
        std::printf("TZ is not set: each local date-time made costs a time-zone file check\n");
    const auto keyFor = [](const Schema &s, const char *field) {
        return fieldKeyBinder(QLatin1String(field), s, "windows-1251");
    };

    const qint64 recordBytes = 200;
    const auto [writeRate, readRate] = plainIo(dir.filePath("plain.bin"), rows * recordBytes);

    std::printf("%-46s %16s %14s\n", "figure", "value", "ratio");
    line("plain sequential write", rate(writeRate / recordBytes, "rows/s"),
         QStringLiteral("%1 MB/s").arg(writeRate / 1e6, 0, 'f', 0));
    line("plain sequential read", rate(readRate / recordBytes, "rows/s"),
         QStringLiteral("%1 MB/s").arg(readRate / 1e6, 0, 'f', 0));

    QElapsedTimer t;
    {
        // Making the rows to append costs about as much as appending them; every append figure
        // below includes it, so this is the ceiling those figures can reach.
        t.start();
        qint64 made = 0;
        for (qint64 n = 1; n <= rows; ++n)
            made += rowOf(n).size();
        const double r = double(made / 9) / seconds(t);
        line("making the input rows alone", rate(r, "rows/s"), share(r * recordBytes, writeRate));
    }
    {
        // A bulk load into a table whose two tags exist already (they are built at its end).
        auto withTags = Table::create(bulkPath, layout());
        withTags->addTag("id", keyFor(withTags->schema(), "id"));
        withTags->addTag("code", keyFor(withTags->schema(), "code"));
        t.restart();
        Table::BulkAppend bulk(*withTags);
        for (qint64 n = 1; n <= rows; ++n)
            withTags->append(rowOf(n));
        bulk.finish();
        const double r = double(rows) / seconds(t);
        line("append, bulk load, 2 tags", rate(r, "rows/s"), share(r * recordBytes, writeRate));
    }
    QFile::remove(bulkPath);
    QFile::remove(dir.filePath("bulk.cdx"));

    const QString mainPath = dir.filePath("main.dbf");
    {
        // Rows only, then each tag built on its own: the row writing apart from the tag building.
        auto plain = Table::create(mainPath, layout());
        t.restart();
        Table::BulkAppend bulk(*plain);
        for (qint64 n = 1; n <= rows; ++n)
            plain->append(rowOf(n));
        bulk.finish();
        const double r = double(rows) / seconds(t);
        line("append, bulk load, no tags", rate(r, "rows/s"), share(r * recordBytes, writeRate));
        t.restart();
        plain->addTag("id", keyFor(plain->schema(), "id"));
        line("index build, integer key", QStringLiteral("%1 s").arg(seconds(t), 0, 'f', 2));
        t.restart();
        plain->addTag("code", keyFor(plain->schema(), "code"));
        line("index build, 20-character key", QStringLiteral("%1 s").arg(seconds(t), 0, 'f', 2));
    }
    {
        // One append at a time through the whole sharing protocol, as the program inserts rows.
        {
            auto s = Table::create(singlePath, layout());
            s->addTag("id", keyFor(s->schema(), "id"));
            s->addTag("code", keyFor(s->schema(), "code"));
        }
        auto s = Table::open(singlePath, shared());
        t.restart();
        for (qint64 n = 1; n <= single; ++n)
            s->append(rowOf(n));
        const double r = double(single) / seconds(t);
        line("append, one by one, shared, 2 tags", rate(r, "rows/s"), share(r * recordBytes, writeRate));
    }
    auto table = Table::open(mainPath, shared());

    // Full scan decoding three fields, in a shared open.
    t.restart();
    double total = 0;
    qint64 textLength = 0;
    const qint64 count = table->recordCount();
    for (qint64 r = 1; r <= count; ++r) {
        total += table->value(r, 0).number();
        textLength += table->value(r, 1).text().size();
        total += table->value(r, 3).number();
    }
    const double scanRate = double(count) / seconds(t);
    line("full scan, 3 fields decoded", rate(scanRate, "rows/s"), share(scanRate * recordBytes, readRate));

    QRandomGenerator rng(7);
    const int seeks = 200000;
    for (const char *tagName : {"id", "code"}) {
        Order *order = table->tag(QLatin1String(tagName));
        std::vector<QByteArray> keys;
        keys.reserve(seeks);
        for (int i = 0; i < seeks; ++i) {
            const qint64 n = 1 + qint64(rng.bounded(quint32(rows)));
            keys.push_back(tagName == std::string("id") ? encodeKey(Value(n)) : encodeKey(Value(codeOf(n))));
        }
        bool found = false;
        int hits = 0;
        for (int i = 0; i < seeks; ++i)
            order->seek(keys[size_t(i)], &found); // warm
        t.restart();
        for (int i = 0; i < seeks; ++i) {
            const OrderPosition p = order->seek(keys[size_t(i)], &found);
            hits += found && p.recno > 0;
        }
        const double us = double(t.nsecsElapsed()) / 1e3 / seeks;
        line(tagName == std::string("id") ? "random seek, integer key, warm" : "random seek, text key, warm",
             QStringLiteral("%1 us").arg(us, 0, 'f', 2),
             hits == seeks ? QString() : QStringLiteral("MISSES %1").arg(seeks - hits));
    }
    if (textLength == 0 || total < 0)
        return 1;
    return 0;
}
