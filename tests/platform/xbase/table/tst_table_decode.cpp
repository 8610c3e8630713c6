// Reading fields straight from the stored bytes: numbers as another program may have written them,
// date-times (which are made once and then reused), and the index keys of tags on one field, which
// are taken from the bytes and must be the keys the decoded values give. And keys the index cannot
// hold, which must refuse the change before the row is written.

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <random>

using namespace remit;

namespace {

// Overwrites `bytes` at `offset` into record `recno`'s bytes (the deletion mark is offset 0).
void patchRecord(const QString &path, qint64 recno, int offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(12);
    const qint64 headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
    const qint64 recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
    QVERIFY(f.seek(headerLength + (recno - 1) * recordLength + offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

QList<OrderPosition> entries(Order *order)
{
    QList<OrderPosition> out;
    for (OrderPosition at = order->first(); !at.atEnd() && out.size() < 100000; at = order->next(at))
        out << at;
    return out;
}

} // namespace

class TstTableDecode : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void numbersReadAsStored_data();
    void numbersReadAsStored();
    void numbersReadAsTheExactReadingGives();
    void dateTimesReadBackEachOwnValue();
    void fieldKeysMatchDecodedValues();
    void bulkAppendIntoLargerTableKeepsTags();
    void keyTooLongRefusesTheChange();

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

void TstTableDecode::numbersReadAsStored_data()
{
    // The field as another program may have left it, and the double it stands for (the compiler's
    // literal is the correctly rounded value).
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("right aligned") << QByteArray("               12.50") << 12.5;
    QTest::newRow("negative") << QByteArray("            -1234.56") << -1234.56;
    QTest::newRow("negative zero") << QByteArray("               -0.00") << -0.0;
    QTest::newRow("tenth") << QByteArray("                 0.1") << 0.1;
    QTest::newRow("three tenths") << QByteArray("                 0.3") << 0.3;
    QTest::newRow("plus sign") << QByteArray("                  +3") << 3.0;
    QTest::newRow("no leading digit") << QByteArray("                  .5") << 0.5;
    QTest::newRow("trailing point") << QByteArray("                  5.") << 5.0;
    QTest::newRow("left aligned") << QByteArray("42.25               ") << 42.25;
    QTest::newRow("many digits") << QByteArray("  123456789012345.67") << 123456789012345.67;
    QTest::newRow("past 2^53") << QByteArray("    9007199254740993") << 9007199254740993.0;
    QTest::newRow("eighteen decimals") << QByteArray("0.123456789012345678") << 0.123456789012345678;
    QTest::newRow("exponent") << QByteArray("                 1e3") << 1000.0;
    QTest::newRow("overflow stars") << QByteArray("********************") << 0.0;
    QTest::newRow("blank") << QByteArray("                    ") << 0.0;
    QTest::newRow("lone minus") << QByteArray("                   -") << 0.0;
    QTest::newRow("two points") << QByteArray("               1.2.3") << 1.2;
    QTest::newRow("inner blank") << QByteArray("                 7 8") << 7.0;
}

void TstTableDecode::numbersReadAsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(double, expected);
    {
        auto t = Table::create(path("n"), Schema{Field::numeric("amount", 20, 2)});
        t->append({Value(1.0)});
    }
    patchRecord(path("n.dbf"), 1, 1, stored);
    auto t = Table::open(path("n"));
    // Exactly the same double: QCOMPARE on doubles would forgive the last bit.
    const double read = t->value(1, 0).number();
    QVERIFY2(read == expected && std::signbit(read) == std::signbit(expected),
             qPrintable(QString::number(read, 'g', 17) + QStringLiteral(" != ") + QString::number(expected, 'g', 17)));
}

void TstTableDecode::numbersReadAsTheExactReadingGives()
{
    // Many fields of many widths, mostly as the table writes them and the rest bent out of that
    // shape: every one must read as the exact reading of its text gives it (blanks and NULs around
    // it dropped, then one plus sign, then std::from_chars, 0 where that finds no number).
    const QList<QPair<int, int>> shapes{{1, 0},  {4, 0},  {7, 2},  {8, 0},  {8, 6},   {9, 3},  {10, 0},
                                        {12, 4}, {15, 2}, {16, 0}, {17, 5}, {18, 16}, {20, 2}, {20, 0}};
    Schema schema;
    for (const auto &[width, decimals] : shapes)
        schema.append(Field::numeric(QStringLiteral("n%1_%2").arg(width).arg(decimals), width, decimals));
    constexpr int Rows = 4000;
    {
        auto t = Table::create(path("many"), schema);
        Table::BulkAppend bulk(*t);
        for (int r = 0; r < Rows; ++r)
            t->append(Record(schema.count(), Value(0.0)));
        bulk.finish();
    }
    std::mt19937_64 rng(29);
    const auto below = [&](int n) { return int(rng() % quint64(n)); };
    const char odd[] = {' ', '\0', '+', '-', '.', '*', 'e', '0', '5', '9', 'x', char(0xC0)};
    const auto written = [&](int width, int decimals) {
        // A number of up to 20 digits with the field's decimals, right-aligned: what the table
        // writes, or stars where it would not fit.
        QByteArray digits = QByteArray::number(rng() % 10000000000000000000ull).left(1 + below(20));
        if (decimals) {
            digits = digits.rightJustified(decimals + 1, '0');
            digits.insert(digits.size() - decimals, '.');
        }
        if (below(3) == 0)
            digits.prepend('-');
        return digits.size() > width ? QByteArray(width, '*') : digits.rightJustified(width, ' ');
    };
    QList<QByteArray> stored;
    for (int r = 0; r < Rows; ++r) {
        for (const auto &[width, decimals] : shapes) {
            QByteArray text = written(width, decimals);
            switch (below(8)) {
            case 0: text = text.trimmed().leftJustified(width, below(2) ? ' ' : '\0'); break;
            case 1: text[below(width)] = odd[below(sizeof odd)]; break;
            case 2:
                for (char &c : text)
                    c = odd[below(sizeof odd)];
                break;
            case 3: text = written(width, below(width)); break; // other decimals than the field's
            case 4:
                if (below(4) == 0)
                    text.fill(below(2) ? ' ' : '\0');
                break;
            default: break;
            }
            stored << text;
        }
    }
    QFile f(path("many.dbf"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(12);
    const qint64 headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
    const qint64 recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
    for (int r = 0; r < Rows; ++r) {
        QByteArray record(1, ' ');
        for (int i = 0; i < shapes.size(); ++i)
            record += stored.at(r * shapes.size() + i);
        QCOMPARE(record.size(), recordLength);
        QVERIFY(f.seek(headerLength + r * recordLength));
        QCOMPARE(f.write(record), recordLength);
    }
    f.close();

    auto t = Table::open(path("many"));
    for (int r = 0; r < Rows; ++r) {
        for (int i = 0; i < shapes.size(); ++i) {
            const QByteArray &text = stored.at(r * shapes.size() + i);
            int b = 0, e = int(text.size());
            while (b < e && (text[b] == ' ' || text[b] == '\0'))
                ++b;
            while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0'))
                --e;
            if (b < e && text[b] == '+')
                ++b;
            double expected = 0;
            std::from_chars(text.constData() + b, text.constData() + e, expected);
            const Value read = t->value(r + 1, i);
            const double got = read.number();
            if (memcmp(&got, &expected, sizeof got) != 0 || read.decimals() != shapes.at(i).second)
                QFAIL(qPrintable(QStringLiteral("\"%1\" read as %2, expected %3")
                                     .arg(QString::fromLatin1(text))
                                     .arg(got, 0, 'g', 17)
                                     .arg(expected, 0, 'g', 17)));
        }
    }
}

void TstTableDecode::dateTimesReadBackEachOwnValue()
{
    // More distinct stamps than are kept made, stored so that many of them share a slot there: each
    // read must still give its own row's value, in whatever order the rows are read.
    auto t = Table::create(path("t"), Schema{Field::dateTime("stamp"), Field::integer("n")});
    const QDateTime start(QDate(2023, 12, 30), QTime(22, 0));
    constexpr int Rows = 9000;
    {
        Table::BulkAppend bulk(*t);
        for (int i = 0; i < Rows; ++i)
            t->append({Value(start.addMSecs(qint64(i % 3000) * 86400001 / 7 + i)), Value(i)});
        bulk.finish();
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < Rows; ++k) {
            const int i = pass == 0 ? k : Rows - 1 - k;
            const QDateTime expected = start.addMSecs(qint64(i % 3000) * 86400001 / 7 + i);
            const QDateTime read = t->value(i + 1, 0).dateTime();
            if (read != expected || read.timeSpec() != Qt::LocalTime)
                QFAIL(qPrintable(QStringLiteral("row %1: %2, expected %3")
                                     .arg(i + 1)
                                     .arg(read.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs))));
        }
    }
}

void TstTableDecode::fieldKeysMatchDecodedValues()
{
    // Tags on one field take their keys from the stored bytes. Every stored entry must be the key
    // of the decoded value, including text bytes the code page does not define, nulls and text
    // that is not translated; and after changes the old entries must be found and replaced.
    Field binary = Field::character("raw", 4);
    binary.binary = true;
    const Schema schema{Field::character("name", 6),
                        Field::character("opt", 4, true),
                        binary,
                        Field::numeric("amount", 8, 2),
                        Field::date("day"),
                        Field::dateTime("stamp"),
                        Field::logical("paid"),
                        Field::integer("n")};
    auto t = Table::create(path("k"), schema);
    t->append({Value(QStringLiteral("Иванов")), Value(QStringLiteral("ab")), Value(QStringLiteral("\u00e9x")),
               Value(12.5), Value(QDate(2024, 5, 1)), Value(QDateTime(QDate(2024, 5, 1), QTime(10, 0))), Value(true),
               Value(3)});
    t->append({Value(QStringLiteral("zz")), Value(), Value(QStringLiteral("y")), Value(-1.0), Value(QDate()),
               Value(QDateTime()), Value(false), Value(-2)});
    t->append({Value(QStringLiteral("Ёлка")), Value(QStringLiteral("cd")), Value(QStringLiteral("q")), Value(0.0),
               Value(QDate(1999, 12, 31)), Value(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))), Value(true),
               Value(0)});
    t.reset();
    // 0x98 is the one byte windows-1251 leaves undefined; another program may have stored it.
    patchRecord(path("k.dbf"), 3, 1, QByteArray("\xC0\x98\xC1", 3));
    t = Table::open(path("k"));
    for (int f = 0; f < schema.count(); ++f)
        t->addTag(schema.at(f).name, fieldKeyBinder(schema.at(f).name, t->schema(), "windows-1251"));

    const auto check = [&](const char *when) {
        for (int f = 0; f < schema.count(); ++f) {
            const QList<OrderPosition> stored = entries(t->tag(schema.at(f).name));
            QCOMPARE(stored.size(), qsizetype(t->recordCount()));
            for (const OrderPosition &e : stored)
                QVERIFY2(e.key == encodeKey(t->value(e.recno, f), "windows-1251"),
                         qPrintable(QStringLiteral("%1, field %2, record %3")
                                        .arg(QLatin1String(when), schema.at(f).name)
                                        .arg(e.recno)));
        }
        QCOMPARE(t->checkIndex(), QString());
    };
    check("built");
    t->setValue(3, 0, Value(QStringLiteral("Берёза")));
    t->setValue(2, 1, Value(QStringLiteral("ef")));
    t->setValue(1, 1, Value());
    t->setValue(1, 3, Value(99.99));
    t->write(2,
             {Value(QStringLiteral("aa")), Value(QStringLiteral("gh")), Value(QStringLiteral("\u00ff")), Value(7.0),
              Value(QDate(2000, 1, 1)), Value(QDateTime(QDate(2000, 1, 1), QTime(0, 0))), Value(true), Value(9)});
    t->append({Value(QStringLiteral("новый")), Value(), Value(QStringLiteral("z")), Value(1.5),
               Value(QDate(2024, 1, 1)), Value(QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3))), Value(false), Value(5)});
    t->setDeleted(1, true);
    check("changed");
}

void TstTableDecode::bulkAppendIntoLargerTableKeepsTags()
{
    // Fewer new rows than old ones: the new entries go into the existing tags, in key order, as
    // one change of the index file per slice.
    auto t = Table::create(path("b"), Schema{Field::autoincInteger("id"), Field::character("code", 8)});
    for (int i = 0; i < 3000; ++i)
        t->append({Value(), Value(QStringLiteral("c%1").arg((i * 37) % 3000, 5, 10, QLatin1Char('0')))});
    t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
    t->addTag("code", fieldKeyBinder("code", t->schema(), "windows-1251"));
    {
        Table::BulkAppend bulk(*t);
        for (int i = 0; i < 5000 && t->recordCount() < 8000; ++i)
            t->append({Value(), Value(QStringLiteral("b%1").arg((i * 7919) % 5000, 5, 10, QLatin1Char('0')))});
        bulk.finish();
    }
    // Appends within the same load after a change made the tags catch up take the other road.
    {
        Table::BulkAppend bulk(*t);
        t->append({Value(), Value(QStringLiteral("a1"))});
        t->setValue(1, 1, Value(QStringLiteral("zzz")));
        t->append({Value(), Value(QStringLiteral("a0"))});
        bulk.finish();
    }
    QCOMPARE(t->recordCount(), 8002);
    QCOMPARE(t->checkIndex(), QString());
    const QList<OrderPosition> byCode = entries(t->tag("code"));
    QCOMPARE(byCode.size(), 8002);
    QCOMPARE(byCode.at(0).recno, 8002); // "a0"
    QCOMPARE(byCode.at(1).recno, 8001); // "a1"
    QCOMPARE(byCode.last().recno, 1);   // "zzz"
    for (int i = 1; i < byCode.size(); ++i)
        QVERIFY(byCode.at(i - 1).key <= byCode.at(i).key);
    const QList<OrderPosition> byId = entries(t->tag("id"));
    for (int i = 0; i < byId.size(); ++i)
        QCOMPARE(byId.at(i).recno, i + 1);
}

void TstTableDecode::keyTooLongRefusesTheChange()
{
    // A key longer than the index holds (an expression that joins long texts) must stop the
    // append or change it belongs to, leaving no row behind that the tag lacks.
    auto t = Table::create(path("long"), Schema{Field::autoincInteger("id"), Field::character("name", 10)});
    t->append({Value(), Value(QStringLiteral("first"))});
    t->addTag("name", [](const Record &r) {
        const QString name = r.value(1).text();
        return name.startsWith(QLatin1String("LONG")) ? QByteArray(300, 'x') : encodeKey(Value(name));
    });
    const auto intact = [&](qint64 rows) {
        QCOMPARE(t->recordCount(), rows);
        QCOMPARE(t->checkIndex(), QString());
    };
    QVERIFY_THROWS_EXCEPTION(XbaseError, t->append({Value(), Value(QStringLiteral("LONG one"))}));
    intact(1);
    QVERIFY_THROWS_EXCEPTION(XbaseError, t->setValue(1, 1, Value(QStringLiteral("LONG two"))));
    QCOMPARE(t->value(1, 1), Value(QStringLiteral("first     ")));
    intact(1);
    {
        Table::BulkAppend bulk(*t);
        t->append({Value(), Value(QStringLiteral("second"))});
        QVERIFY_THROWS_EXCEPTION(XbaseError, t->append({Value(), Value(QStringLiteral("LONG three"))}));
        t->append({Value(), Value(QStringLiteral("third"))});
        t->setValue(1, 1, Value(QStringLiteral("one"))); // the tags catch up; later keys go in at once
        QVERIFY_THROWS_EXCEPTION(XbaseError, t->append({Value(), Value(QStringLiteral("LONG four"))}));
        t->append({Value(), Value(QStringLiteral("fourth"))});
        bulk.finish();
    }
    intact(4);
    QCOMPARE(t->value(3, 1), Value(QStringLiteral("third     ")));
    QCOMPARE(t->value(4, 1), Value(QStringLiteral("fourth    ")));
}

QTEST_GUILESS_MAIN(TstTableDecode)
#include "tst_table_decode.moc"
