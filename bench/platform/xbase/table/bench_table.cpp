// Figures for tables: a million rows of 200 bytes with a tag on an integer key and one on a
// 20-character text key: appends as a bulk load and one by one as the program does them, tag
// builds, warm random seeks. Beside them, in the same run, shapelib on a table of its own row shape
// (the types it has: C, N, D, L): the same rows appended one by one (ours shared, every lock taken
// for every row, so another workstation sees each row at once) and a full scan decoding three
// fields. The ratio is our rate over shapelib's: above 1 we are faster.
//
// bench_table [ROWS]    (1000000 when not given)

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

void line(const char *what, const QString &value, const QString &ratio = QString())
{
    std::printf("%-46s %16s %14s\n", what, qPrintable(value), qPrintable(ratio));
}

QString rate(double perSecond, const char *unit)
{
    return QStringLiteral("%1 %2").arg(perSecond, 0, 'f', 0).arg(QLatin1String(unit));
}

QString ratio(double ours, double theirs)
{
    return QStringLiteral("%1 x shapelib").arg(ours / theirs, 0, 'f', 2);
}

// The row shape shapelib can write: 1 + 10 + 20 + 60 + 15 + 8 + 1 + 75 = 190 bytes a record.
Schema peerLayout()
{
    return Schema{Field::numeric("id", 10, 0),     Field::character("code", 20), Field::character("name", 60),
                  Field::numeric("amount", 15, 2), Field::date("day"),           Field::logical("paid"),
                  Field::character("note", 75)};
}

// One row of that shape, made once for both: our values, and the bytes shapelib is given.
struct PeerRow {
    Record values;
    int id;
    std::string code, name, day, note;
    double amount;
    bool paid;
};

std::vector<PeerRow> peerRows(qint64 count)
{
    QStringEncoder to1251("windows-1251");
    std::vector<PeerRow> rows;
    rows.reserve(size_t(count));
    for (qint64 n = 1; n <= count; ++n) {
        PeerRow r;
        const QString name = QStringLiteral("Получатель перевода номер %1").arg(n);
        const QDate day = QDate(2024, 1, 1).addDays(n % 366);
        r.id = int(n);
        r.code = codeOf(n).toStdString();
        r.name = QByteArray(to1251.encode(name)).toStdString();
        r.day = day.toString(QStringLiteral("yyyyMMdd")).toStdString();
        r.note = QByteArray(to1251.encode(QStringLiteral("примечание"))).toStdString();
        r.amount = double(n % 100000) / 100.0;
        r.paid = n % 2 == 0;
        r.values = Record{Value(r.id),
                          Value(codeOf(n)),
                          Value(name),
                          Value(r.amount, 2),
                          Value(day),
                          Value(r.paid),
                          Value(QStringLiteral("примечание"))};
        rows.push_back(std::move(r));
    }
    return rows;
}

DBFHandle peerCreate(const QString &path)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/201");
    DBFAddField(h, "id", FTInteger, 10, 0);
    DBFAddField(h, "code", FTString, 20, 0);
    DBFAddField(h, "name", FTString, 60, 0);
    DBFAddField(h, "amount", FTDouble, 15, 2);
    DBFAddNativeFieldType(h, "day", 'D', 8, 0);
    DBFAddField(h, "paid", FTLogical, 1, 0);
    DBFAddField(h, "note", FTString, 75, 0);
    return h;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and shapelib's on shapelib's row shape; false when the two tables disagree.
bool peerFigures(const QTemporaryDir &dir, qint64 count)
{
    constexpr int Runs = 3;
    const std::vector<PeerRow> input = peerRows(count);
    const QString oursPath = dir.filePath("peer_ours.dbf");
    const QString theirsPath = dir.filePath("peer_shapelib.dbf");
    std::vector<double> ours, theirs;
    for (int run = 0; run < Runs; ++run) {
        QFile::remove(oursPath);
        QFile::remove(theirsPath);
        Table::create(oursPath, peerLayout());
        QElapsedTimer t;
        t.start();
        {
            auto table = Table::open(oursPath, shared());
            for (const PeerRow &r : input)
                table->append(r.values);
        }
        ours.push_back(double(count) / seconds(t));
        t.restart();
        DBFHandle h = peerCreate(theirsPath);
        for (int i = 0; i < int(input.size()); ++i) {
            const PeerRow &r = input[size_t(i)];
            DBFWriteIntegerAttribute(h, i, 0, r.id);
            DBFWriteStringAttribute(h, i, 1, r.code.c_str());
            DBFWriteStringAttribute(h, i, 2, r.name.c_str());
            DBFWriteDoubleAttribute(h, i, 3, r.amount);
            DBFWriteStringAttribute(h, i, 4, r.day.c_str());
            DBFWriteLogicalAttribute(h, i, 5, r.paid ? 'T' : 'F');
            DBFWriteStringAttribute(h, i, 6, r.note.c_str());
        }
        DBFClose(h);
        theirs.push_back(double(count) / seconds(t));
    }
    const double appendOurs = median(ours), appendTheirs = median(theirs);
    line("append, one by one, shared, no tags", rate(appendOurs, "rows/s"), ratio(appendOurs, appendTheirs));
    line("  shapelib, one by one", rate(appendTheirs, "rows/s"));

    // Full scans decoding the id, the code and the amount.
    ours.clear();
    theirs.clear();
    double sumOurs = 0, sumTheirs = 0;
    qint64 lengthOurs = 0, lengthTheirs = 0;
    auto table = Table::open(oursPath, shared());
    DBFHandle h = DBFOpen(QFile::encodeName(theirsPath).constData(), "rb");
    for (int run = 0; run < 5; ++run) {
        sumOurs = sumTheirs = 0;
        lengthOurs = lengthTheirs = 0;
        QElapsedTimer t;
        t.start();
        const qint64 n = table->recordCount();
        for (qint64 r = 1; r <= n; ++r) {
            sumOurs += table->value(r, 0).number();
            lengthOurs += table->value(r, 1).text().size();
            sumOurs += table->value(r, 3).number();
        }
        ours.push_back(double(n) / seconds(t));
        t.restart();
        const int m = DBFGetRecordCount(h);
        for (int r = 0; r < m; ++r) {
            sumTheirs += DBFReadIntegerAttribute(h, r, 0);
            lengthTheirs += qint64(strlen(DBFReadStringAttribute(h, r, 1)));
            sumTheirs += DBFReadDoubleAttribute(h, r, 3);
        }
        theirs.push_back(double(m) / seconds(t));
    }
    DBFClose(h);
    const double scanOurs = median(ours), scanTheirs = median(theirs);
    line("full scan, 3 fields decoded", rate(scanOurs, "rows/s"), ratio(scanOurs, scanTheirs));
    line("  shapelib, full scan, 3 fields", rate(scanTheirs, "rows/s"));
    std::printf("\n(%lld rows on shapelib's row shape, median of %d runs; ratio: our rate over shapelib's)\n",
                static_cast<long long>(count), Runs);
    if (std::abs(sumOurs - sumTheirs) > 1e-6 * sumTheirs || lengthOurs != lengthTheirs) {
        std::printf("FAILED: the scans disagree (%.2f and %.2f, %lld and %lld)\n", sumOurs, sumTheirs,
                    static_cast<long long>(lengthOurs), static_cast<long long>(lengthTheirs));
        return false;
    }
    return true;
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

    std::printf("%-46s %16s %14s\n", "figure", "value", "ratio");

    QElapsedTimer t;
    {
        // Making the rows to append costs about as much as appending them; every append figure
        // below includes it, so this is the ceiling those figures can reach.
        t.start();
        qint64 made = 0;
        for (qint64 n = 1; n <= rows; ++n)
            made += rowOf(n).size();
        const double r = double(made / 9) / seconds(t);
        line("making the input rows alone", rate(r, "rows/s"));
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
        line("append, bulk load, 2 tags", rate(r, "rows/s"));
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
        line("append, bulk load, no tags", rate(r, "rows/s"));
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
        line("append, one by one, shared, 2 tags", rate(r, "rows/s"));
    }
    auto table = Table::open(mainPath, shared());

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
    table.reset();
    return peerFigures(dir, single) ? 0 : 1;
}
