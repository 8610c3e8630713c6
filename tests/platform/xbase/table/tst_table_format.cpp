// The bytes of table files: every field type written and read back, tables written by python3-dbf
// read by us, ours read by python3-dbf and python3-dbfread, the older dBASE III copies, and the
// files a crash or another tool may leave behind.

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/table/table_copy.h"
#include "platform/xbase/table_test_support.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace remit;
using remit::test::errorOf;
using remit::test::python;

// QTest data tables hold their cells by meta type, so both types are registered here, at global
// scope, for addColumn and QFETCH to carry them.
Q_DECLARE_METATYPE(remit::Field)
Q_DECLARE_METATYPE(remit::Value)

namespace {

// Reads through a handle of its own. Where a test still has the table open, this shows only what
// the table has already passed on to the operating system, not what it holds in memory.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Eleven characters, Cyrillic mixed with an ASCII comma and space. In a 12-wide field it gets one
// space of padding, which the expected python3-dbf output shows.
const QString cyrillic = QStringLiteral("Привет, мир");

// One field of each type, and the rows appended to it list their values in this order. The key
// comes first and takes no nulls, and neither do ratio, pct and blob, so a nullable field's
// position differs from its place among the nullable ones.
Schema everyType()
{
    return Schema{
        Field::autoincInteger(QStringLiteral("id")),        Field::character(QStringLiteral("name"), 12, true),
        Field::numeric(QStringLiteral("sum"), 10, 2, true), Field::floating(QStringLiteral("ratio"), 12, 4),
        Field::integer(QStringLiteral("cnt"), true),        Field::doubleField(QStringLiteral("pct"), 6),
        Field::currency(QStringLiteral("money"), true),     Field::date(QStringLiteral("day"), true),
        Field::dateTime(QStringLiteral("stamp"), true),     Field::logical(QStringLiteral("flag"), true),
        Field::memo(QStringLiteral("note"), false, true),   Field::memo(QStringLiteral("blob"), true)};
}

// Covers the bytes a text path would spoil: zero, the 0x1A end mark and everything above 0x7F.
// Values over 127 may turn negative in char, but their bits stay the same.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

class TstTableFormat : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row. The directory itself is
    // made once and shared by all of them, so tests keep apart by using different file names.
    void init() { QVERIFY(m_dir.isValid()); }

    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void textKeepsFullWidthAndCodePage();
    void textDecodesAsTheCodecWherever_data();
    void textDecodesAsTheCodecWherever();
    void autoincAssignedAndReadBack();
    void pythonWrittenTableReadFieldForField();
    void pythonWrittenDbase3Read();
    void ourTableReadByPythonDbf();
    void ourTableReadByDbfread();
    void dbase3CopyReadByOthers();
    void tornTailIgnored();
    void countBeyondFileIsCorrupt();
    void wrongValueChangesNothing_data();
    void wrongValueChangesNothing();
    void missingMemoFileIsAnError();
    void foreignIndexFileOpensWithoutTags();
    void namesFoundWhateverTheirCase();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Lives as long as the test object. Files of one data row are still there for the next, so
    // Table::create in the data-driven tests meets the table it made before and has to replace it.
    QTemporaryDir m_dir;
};

// Each row gives the field, the value written and the value read back. The last two differ where
// storing changes the value: padding, cutting, rounding, or a null taking its field's type.
void TstTableFormat::valuesRoundTrip_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Value>("value");
    QTest::addColumn<Value>("expected");

    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // Four letters in a field of eight come back with four spaces: the padding is part of the
    // value and is not trimmed on reading.
    QTest::newRow("C cyrillic") << Field::character("f", 8) << Value(QStringLiteral("Ёлка"))
                                << Value(QStringLiteral("Ёлка    "));
    // Text that is too long is cut without an error, unlike a number that is too wide, which
    // wrongValueChangesNothing expects to be refused.
    QTest::newRow("C cut") << Field::character("f", 3) << Value("abcdef") << Value("abc");
    QTest::newRow("N decimals") << Field::numeric("f", 10, 2) << Value(1234.567) << Value(1234.57, 2);
    // -0.25 is exact in binary, so this is a true tie. It must round away from zero to -0.3, where
    // rounding half to even would give -0.2.
    QTest::newRow("N negative") << Field::numeric("f", 6, 1) << Value(-0.25) << Value(-0.3, 1);
    // The digits fill all five places, with none left for a sign or another digit: the largest
    // value the field can take.
    QTest::newRow("N full width") << Field::numeric("f", 5, 0) << Value(99999) << Value(99999.0, 0);
    QTest::newRow("F") << Field::floating("f", 12, 4) << Value(3.14159) << Value(3.1416, 4);
    // The two ends of a signed 32-bit integer. One step past either would not fit the four bytes
    // of the field.
    QTest::newRow("I min") << Field::integer("f") << Value(qint64(-2147483648LL)) << Value(qint64(-2147483648LL));
    QTest::newRow("I max") << Field::integer("f") << Value(qint64(2147483647)) << Value(qint64(2147483647));
    // The 6 does not round what is stored: 2/3 written to such a field is printed by python3-dbf
    // as 0.6666666666666666.
    QTest::newRow("B third") << Field::doubleField("f", 6) << Value(1.0 / 3, 6) << Value(1.0 / 3, 6);
    // Currency is counted in ten-thousandths, so this is 92233720368.5477, far beyond what 32 bits
    // could hold.
    QTest::newRow("Y big") << Field::currency("f") << Value::currency(922337203685477LL)
                           << Value::currency(922337203685477LL);
    // -12.34567 times 10000 is -123456.7, which rounds to -123457, that is -12.3457.
    QTest::newRow("Y from number") << Field::currency("f") << Value(-12.34567) << Value::currency(-123457);
    QTest::newRow("D leap day") << Field::date("f") << Value(QDate(2024, 2, 29)) << Value(QDate(2024, 2, 29));
    // An empty date is a value of its own and not a null: this field takes no nulls and still
    // accepts it.
    QTest::newRow("D empty") << Field::date("f") << Value(QDate()) << Value(QDate());
    QTest::newRow("T milliseconds") << Field::dateTime("f") << Value(stamp) << Value(stamp);
    QTest::newRow("T empty") << Field::dateTime("f") << Value(QDateTime()) << Value(QDateTime());
    // A plain date put into a date-time field becomes the midnight that begins that day.
    QTest::newRow("T from date") << Field::dateTime("f") << Value(QDate(1999, 12, 31))
                                 << Value(QDate(1999, 12, 31).startOfDay());
    QTest::newRow("L true") << Field::logical("f") << Value(true) << Value(true);
    // 5500 characters, far more than a character field could hold, so the text has to come back
    // whole from the memo file.
    QTest::newRow("M long") << Field::memo("f") << Value::memo(cyrillic.repeated(500))
                            << Value::memo(cyrillic.repeated(500));
    QTest::newRow("M empty") << Field::memo("f") << Value::memo(QString()) << Value::memo(QString());
    QTest::newRow("M binary") << Field::memo("f", true) << Value::binary(allBytes()) << Value::binary(allBytes());
    QTest::newRow("C null") << Field::character("f", 4, true) << Value::null(Value::Type::Char)
                            << Value::null(Value::Type::Char);
    // The null is written without a type and is expected back with the type of its field.
    QTest::newRow("I null") << Field::integer("f", true) << Value::null() << Value::null(Value::Type::Number);
    QTest::newRow("Y null") << Field::currency("f", true) << Value::null() << Value::null(Value::Type::Currency);
    QTest::newRow("T null") << Field::dateTime("f", true) << Value::null() << Value::null(Value::Type::DateTime);
    QTest::newRow("M null") << Field::memo("f", false, true) << Value::null() << Value::null(Value::Type::Memo);
}

void TstTableFormat::valuesRoundTrip()
{
    QFETCH(Field, field);
    QFETCH(Value, value);
    QFETCH(Value, expected);
    // A neighbour that may be null too, so the value's null bit is not the first one by luck.
    const Schema schema{Field::character("before", 2, true), field};
    {
        // Rows are numbered from 1 and fields from 0, so (1, 1) is the tested field of the only
        // row. It is checked here while the writing table is still open, then again after the
        // block has closed it and the files are opened afresh.
        auto table = Table::create(path("t"), schema);
        table->append({Value::null(Value::Type::Char), value});
        QCOMPARE(table->value(1, 1), expected);
    }
    auto table = Table::open(path("t"));
    QCOMPARE(table->recordCount(), 1);
    QCOMPARE(table->value(1, 1), expected);
    QVERIFY(table->value(1, 0).isNull());
    // Written again over itself, the value stays (a memo keeps its blocks).
    const qint64 memoSize = QFileInfo(path("t.fpt")).size();
    table->write(1, table->read(1));
    QCOMPARE(table->value(1, 1), expected);
    QCOMPARE(QFileInfo(path("t.fpt")).size(), memoSize);
}

void TstTableFormat::textKeepsFullWidthAndCodePage()
{
    {
        // No options are given, so the mark and the bytes checked below are those of the default
        // code page, 1251.
        auto t = Table::create(path("cp"), Schema{Field::character("name", 8)});
        t->append({Value(QStringLiteral("Жук"))});
    }
    const QByteArray bytes = fileBytes(path("cp.dbf"));
    // The version byte of a table without an autoincrement field. One that has such a field gets
    // 0x31 instead, as autoincAssignedAndReadBack checks.
    QCOMPARE(quint8(bytes[0]), quint8(0x30));
    QCOMPARE(quint8(bytes[29]), quint8(0xC9)); // code page mark of 1251
    // The three letters take one byte each in 1251, and five spaces fill the field to its width of
    // eight. The explicit length keeps the whole pattern in the search.
    QVERIFY(bytes.contains(QByteArray("\xC6\xF3\xEA     ", 8)));
    // The end mark stands after the last row, as the very last byte of the file.
    QCOMPARE(quint8(bytes.back()), quint8(0x1A));

    // The same bytes read as 866 when the caller asks for it.
    TableOptions as866;
    // The caller's code page takes precedence over the 1251 mark in the header. Both pages use one
    // byte per character, so the text keeps its eight characters while its letters become
    // different ones.
    as866.codePage = 866;
    auto t = Table::open(path("cp"), as866);
    QCOMPARE(t->codePage(), 866);
    QCOMPARE(t->value(1, 0).text().size(), 8);
    QVERIFY(t->value(1, 0).text() != QStringLiteral("Жук     "));
}

// Texts decode as the platform's codec decodes them, whatever mix of ASCII and other bytes they
// hold and wherever in the text the other bytes stand.
void TstTableFormat::textDecodesAsTheCodecWherever_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("codec");
    // The number chooses our own page and the name chooses Qt's codec for the same page, so the
    // two results can be compared.
    QTest::newRow("1251") << 1251 << QByteArray("windows-1251");
    QTest::newRow("866") << 866 << QByteArray("IBM866");
}

void TstTableFormat::textDecodesAsTheCodecWherever()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, codec);
    const CodePage &page = CodePage::forNumber(codePage);
    // Lengths from 0 to 40 pass the 8, 16 and 32 byte strides at which a decoder working in chunks
    // would change its path. For each length, high = -1 leaves the text pure ASCII and the other
    // values place one high byte at each position in turn. Length 0 gives only the empty text.
    for (int size = 0; size <= 40; ++size) {
        for (int high = -1; high < size; ++high) {
            QByteArray bytes(size, ' ');
            for (int i = 0; i < size; ++i)
                bytes[i] = char('A' + i % 26);
            if (high >= 0)
                bytes[high] = char(0x80 + (high * 37 + size) % 128);
            // A decoder keeps state between calls, so each text gets a new one.
            QStringDecoder decoder(codec.constData());
            const QString expected = decoder(bytes);
            QCOMPARE(page.decode(bytes.constData(), bytes.size()), expected);
        }
    }
    // Every byte at once, with zero and any byte the page leaves unassigned among them. The length
    // is passed along, so the zero does not end the text.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QStringDecoder decoder(codec.constData());
    QCOMPARE(page.decode(all.constData(), all.size()), QString(decoder(all)));
}

void TstTableFormat::autoincAssignedAndReadBack()
{
    // The first key is 10 and the step is 5, so the rows get 10, 15, 20 and so on.
    Schema schema{Field::autoincInteger("id", 10, 5), Field::character("name", 4)};
    {
        auto t = Table::create(path("ai"), schema);
        QCOMPARE(t->versionByte(), 0x31);
        // The value a caller puts into the key is not taken: the table numbers the row.
        QCOMPARE(t->append({Value(999), Value("a")}), 1);
        QCOMPARE(t->value(1, 0), Value(10));
        QCOMPARE(t->append({Value(), Value("b")}), 2);
        QCOMPARE(t->value(2, 0), Value(15));
        // Two rows have used 10 and 15. The counter holds the next key to give out, not the last
        // one given.
        QCOMPARE(t->nextAutoinc(0), 20);
    }
    // The schema is read from the file this time, so the autoincrement flag, the counter and the
    // step must all have been saved there for the third row to get 20.
    auto t = Table::open(path("ai"));
    QVERIFY(t->schema().at(0).isAutoinc());
    t->append({Value(), Value("c")});
    QCOMPARE(t->value(3, 0), Value(20));
    const QByteArray bytes = fileBytes(path("ai.dbf"));
    // The first field descriptor follows the 32-byte header. Its byte 18 holds the flags, bytes 19
    // to 22 the next key in little-endian order, and byte 23 the step. The counter reads 25, since
    // the third row took 20, and it is already in the file although the table is still open.
    QCOMPARE(quint8(bytes[32 + 18]), quint8(0x0C));
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 32 + 19), 25);
    QCOMPARE(quint8(bytes[32 + 23]), quint8(5));
}

void TstTableFormat::pythonWrittenTableReadFieldForField()
{
    // Every field may be null: python3-dbf numbers the null bits by field position, which matches
    // the format only when the nullable fields come first.
    const QByteArray out = python(QStringLiteral(R"(
import dbf, datetime, decimal, sys
t = dbf.Table(sys.argv[1], 'name C(10) NULL; num N(10,2) NULL; cnt I NULL; dbl B NULL; money Y NULL; day D NULL; '
              'stamp T NULL; flag L NULL; note M NULL; ratio F(12,4) NULL', dbf_type='vfp', codepage='cp1251')
t.open(dbf.READ_WRITE)
t.append(('Привет', 12.5, -7, 1.0/3, decimal.Decimal('1234.5678'), datetime.date(2024,2,29),
          datetime.datetime(2024,2,29,23,59,58), True, 'Длинный текст ' * 40, 3.1416))
t.append((dbf.Null,)*10)
t.append(('x', 0, 0, 0.0, decimal.Decimal('0'), None, None, False, '', 0))
dbf.delete(t[2])
t.close()
print('ok')
)"),
                                  {path("py.dbf")});
    // The script prints this only after it has closed the table, so an error on the Python side
    // shows up here and not as a puzzling value below.
    QCOMPARE(out.trimmed(), QByteArray("ok"));
    auto t = Table::open(path("py.dbf"));
    // The deleted row counts as well: deletion only marks a row, and its number stays in use.
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->codePage(), 1251);
    const Record a = t->read(1);
    // Six letters and four spaces fill the ten places of the field.
    QCOMPARE(a.at(0), Value(QStringLiteral("Привет    ")));
    QCOMPARE(a.at(1), Value(12.5, 2));
    QCOMPARE(a.at(2), Value(-7));
    QCOMPARE(a.at(3).number(), 1.0 / 3);
    // 1234.5678 in ten-thousandths.
    QCOMPARE(a.at(4), Value::currency(12345678));
    QCOMPARE(a.at(5), Value(QDate(2024, 2, 29)));
    QCOMPARE(a.at(6), Value(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))));
    QCOMPARE(a.at(7), Value(true));
    QCOMPARE(a.at(8), Value::memo(QStringLiteral("Длинный текст ").repeated(40)));
    QCOMPARE(a.at(9), Value(3.1416, 4));
    const Record b = t->read(2);
    for (int i = 0; i < b.size(); ++i)
        QVERIFY2(b.at(i).isNull(), qPrintable(t->schema().at(i).name));
    QVERIFY(!t->isDeleted(1));
    // Python counts rows from 0, so its t[2] is row 3 here.
    QVERIFY(t->isDeleted(3));
}

void TstTableFormat::pythonWrittenDbase3Read()
{
    python(QStringLiteral(R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], 'name C(20); num N(10,2); day D; flag L; note M', dbf_type='db3', codepage='cp866')
t.open(dbf.READ_WRITE)
t.append(('Привет', 1.25, datetime.date(2020,1,2), True, 'Мемо в 866'))
t.append(('', 0, None, False, ''))
t.close()
)"),
           {path("d3.dbf")});
    auto t = Table::open(path("d3.dbf"));
    // Neither the format nor the code page is passed to open, so both must come from the file's
    // own header.
    QCOMPARE(t->format(), DbfFormat::Dbase3);
    QCOMPARE(t->codePage(), 866);
    QCOMPARE(t->recordCount(), 2);
    QCOMPARE(t->value(1, 0), Value(QStringLiteral("Привет").leftJustified(20)));
    QCOMPARE(t->value(1, 1), Value(1.25, 2));
    QCOMPARE(t->value(1, 2), Value(QDate(2020, 1, 2)));
    QCOMPARE(t->value(1, 3), Value(true));
    QCOMPARE(t->value(1, 4), Value::memo(QStringLiteral("Мемо в 866")));
    // dBASE III has no nulls, so the missing date comes back as an empty date and the empty note
    // as an empty memo.
    QCOMPARE(t->value(2, 2), Value(QDate()));
    QCOMPARE(t->value(2, 4), Value::memo(QString()));
    // Our own changes to it stay readable by the other side.
    t->setValue(2, 4, Value::memo(QStringLiteral("Ещё")));
    // Closes the table before Python opens the same files.
    t.reset();
    const QByteArray out = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print(t[1].note.strip())
)"),
                                  {path("d3.dbf")});
    QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("Ещё"));
}

void TstTableFormat::ourTableReadByPythonDbf()
{
    // python3-dbf numbers the null bits by field position, which matches the format only while the
    // fields that take nulls come first; this layout keeps them there.
    const Schema schema{
        Field::character("name", 12, true), Field::numeric("sum", 10, 2, true), Field::integer("cnt", true),
        Field::currency("money", true),     Field::date("day", true),           Field::dateTime("stamp", true),
        Field::logical("flag", true),       Field::memo("note", false, true),   Field::autoincInteger("id"),
        Field::floating("ratio", 12, 4),    Field::doubleField("pct", 6),       Field::memo("blob", true)};
    {
        auto t = Table::create(path("ours"), schema);
        // The values follow the schema above. The empty Value() stands in the place of the key,
        // which the table fills in itself.
        t->append({Value(cyrillic), Value(-12.5), Value(42), Value::currency(-98765), Value(QDate(2023, 12, 31)),
                   Value(QDateTime(QDate(2023, 12, 31), QTime(8, 30, 15))), Value(true),
                   Value::memo(QStringLiteral("Заметка ").repeated(100)), Value(), Value(0.125), Value(2.0 / 3, 6),
                   Value::binary(allBytes())});
        // The first eight values are null, matching the eight nullable fields and the [:8] slice
        // in the script. The other fields take no nulls and get a zero or an empty memo.
        t->append({Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
                   Value::null(), Value::null(), Value(), Value(0.0), Value(0.0), Value::binary({})});
        t->setDeleted(2, true);
    }
    const QByteArray out = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print(t.codepage)
print(len(t), dbf.is_deleted(t[0]), dbf.is_deleted(t[1]))
r = t[0]
print(r.id, r.name, r.sum, r.cnt, r.ratio, r.pct, r.money, r.day, r.stamp, r.flag)
print(r.note == 'Заметка ' * 100, r.blob == bytes(range(256)))
print(all(v is dbf.Null for v in list(t[1])[:8]), t[1].id)
)"),
                                  {path("ours.dbf")});
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    // Makes sure of the lines before they are indexed, and shows the script's whole output if it
    // stopped early.
    QVERIFY2(lines.size() >= 5, out.constData());
    QVERIFY2(lines[0].contains(QStringLiteral("1251")), qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("2 False True"));
    // The two spaces after the name are its one space of padding and the separator of print. The
    // money is -98765 ten-thousandths, that is -9.8765.
    QCOMPARE(
        lines[2],
        QStringLiteral("1 Привет, мир  -12.5 42 0.125 0.6666666666666666 -9.8765 2023-12-31 2023-12-31 08:30:15 True"));
    QCOMPARE(lines[3], QStringLiteral("True True"));
    QCOMPARE(lines[4], QStringLiteral("True 2"));

    // A layout whose fields all take nulls, which python3-dbf reads with its nulls.
    {
        auto t = Table::create(path("nulls"),
                               Schema{Field::character("a", 3, true), Field::numeric("b", 5, 1, true),
                                      Field::date("c", true), Field::memo("d", false, true)});
        // The two rows put their nulls in opposite fields, a and c in one, b and d in the other,
        // so each field is seen both null and filled, and swapped null bits would show.
        t->append({Value::null(), Value(1.5), Value::null(), Value::memo("m")});
        t->append({Value("x"), Value::null(), Value(QDate(2001, 2, 3)), Value::null()});
    }
    const QByteArray nulls = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
for r in t: print([None if v is dbf.Null or v is None else str(v).strip() for v in r])
)"),
                                    {path("nulls.dbf")});
    QCOMPARE(QString::fromUtf8(nulls), QStringLiteral("[None, '1.5', None, 'm']\n['x', None, '2001-02-03', None]\n"));
}

void TstTableFormat::ourTableReadByDbfread()
{
    {
        auto t = Table::create(path("dr"), everyType());
        t->append({Value(), Value(cyrillic), Value(-12.5), Value(0.125), Value(42), Value(2.0 / 3, 6),
                   Value::currency(123456789), Value(QDate(2023, 1, 2)),
                   Value(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5))), Value(false),
                   Value::memo(QStringLiteral("Текст")), Value::binary(allBytes())});
    }
    // The field names were given in lower case, yet the script looks them up in upper case:
    // dbfread keeps the names as the file has them.
    const QByteArray out = python(QStringLiteral(R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251')
print(t.header.dbversion, len(t))
for r in t:
    print(r['ID'], r['NAME'], r['SUM'], r['RATIO'], r['CNT'], r['MONEY'], r['DAY'], r['STAMP'], r['FLAG'], r['NOTE'])
    print(r['BLOB'] == bytes(range(256)), type(r['BLOB']).__name__)
)"),
                                  {path("dr.dbf")});
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    QVERIFY2(lines.size() >= 3, out.constData());
    // 49 is 0x31, the version byte of a table with an autoincrement field.
    QCOMPARE(lines[0], QStringLiteral("49 1"));
    QCOMPARE(lines[1],
             QStringLiteral("1 Привет, мир -12.5 0.125 42 12345.6789 2023-01-02 2023-01-02 03:04:05 False Текст"));
    // dbfread picks this class by the type mark of the memo block, so binary memos must be marked
    // differently from text. It behaves as bytes, which lets the script compare it with the full
    // byte range.
    QCOMPARE(lines[2], QStringLiteral("True PictureMemo"));
}

void TstTableFormat::dbase3CopyReadByOthers()
{
    {
        auto src = Table::create(path("src"), everyType());
        src->append({Value(), Value(QStringLiteral("Ёжик")), Value(1.5), Value(0.5), Value(-3), Value(0.25, 6),
                     Value::currency(15000), Value(QDate(2022, 3, 4)),
                     Value(QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7))), Value(true),
                     Value::memo(QStringLiteral("Примечание")), Value::binary("raw")});
        // Nulls in every field that takes them, to see what the copy makes of them in a format
        // that has none.
        src->append({Value(), Value::null(), Value::null(), Value(0.0), Value::null(), Value(0.0), Value::null(),
                     Value::null(), Value::null(), Value::null(), Value::null(), Value::binary({})});
        // Only the first two values are given. The row is then deleted, so just its absence from
        // the copy matters.
        src->append({Value(), Value(QStringLiteral("удалён"))});
        src->setDeleted(3, true);
        // The result is the number of rows copied: two of the three, since the deleted row is left
        // out.
        QCOMPARE(copyToDbase3(*src, path("elp0101.dbf")), 2);
    }
    const QByteArray bytes = fileBytes(path("elp0101.dbf"));
    // 0x83 marks a dBASE III table with a memo file, and 0x65 at byte 29 marks code page 866. The
    // copy thus changes the encoding, as the source is in 1251.
    QCOMPARE(quint8(bytes[0]), quint8(0x83));
    QCOMPARE(quint8(bytes[29]), quint8(0x65));
    QVERIFY(QFileInfo::exists(path("elp0101.dbt")));
    // Text in 866: Ё is 0xF0 there.
    QVERIFY(bytes.contains(QByteArray("\xF0\xA6\xA8\xAA", 4)));

    const QByteArray viaDbf = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print(dbf.field_names(t))
print([str(v).strip() for v in t[0]])
print([str(v).strip() for v in t[1]])
)"),
                                     {path("elp0101.dbf")});
    const QStringList lines = QString::fromUtf8(viaDbf).split(u'\n');
    QVERIFY2(lines.size() >= 3, viaDbf.constData());
    QCOMPARE(lines[0],
             QStringLiteral(
                 "['id', 'name', 'sum', 'ratio', 'cnt', 'pct', 'money', 'day', 'stamp', 'flag', 'note', 'blob']"));
    // The key is copied as the plain number it had. The money is 15000 ten-thousandths, so 1.5,
    // and the stamp keeps only its date.
    QCOMPARE(lines[1],
             QStringLiteral(
                 "['1', 'Ёжик', '1.5', '0.5', '-3', '0.25', '1.5', '2022-03-04', '2022-03-04', 'True', 'Примечание', "
                 "'raw']"));
    // Each null has become the empty value of its type: empty text, zero, no date or False.
    QCOMPARE(lines[2], QStringLiteral("['2', '', '0.0', '0.0', '0', '0.0', '0.0', 'None', 'None', 'False', '', '']"));

    // No encoding is passed this time, so dbfread has to find cp866 from the mark in the header.
    const QByteArray viaDbfread = python(QStringLiteral(R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1])
print(t.encoding, [f.type for f in t.fields])
for r in t: print(r['NAME'].strip(), r['MONEY'], r['NOTE'])
)"),
                                         {path("elp0101.dbf")});
    // Integer, double, currency and floating fields have all become N and the date-time has become
    // D. The last line starts with a space because the name there is empty.
    QCOMPARE(QString::fromUtf8(viaDbfread),
             QStringLiteral("cp866 ['N', 'C', 'N', 'N', 'N', 'N', 'N', 'D', 'D', 'L', 'M', 'M']\n"
                            "Ёжик 1.5 Примечание\n 0.0 None\n"));
}

void TstTableFormat::tornTailIgnored()
{
    {
        auto t = Table::create(path("torn"), Schema{Field::character("a", 10)});
        t->append({Value("one")});
        t->append({Value("two")});
    }
    // A writer that died after writing half a row and before counting it; and no end mark.
    QFile f(path("torn.dbf"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Cuts off the one-byte end mark, so the five bytes written next start where a third row
    // would. A full row takes 11 bytes, the deletion flag and ten characters, and the header still
    // counts two.
    f.resize(f.size() - 1);
    f.seek(f.size());
    f.write(" half");
    f.close();

    auto t = Table::open(path("torn"));
    QCOMPARE(t->recordCount(), 2);
    // The new row must go where the count says the rows end, over the torn bytes. Added after
    // them, it would be out of step with the row length and Python would read garbage as the third
    // row.
    QCOMPARE(t->append({Value("three")}), 3);
    t.reset();
    const QByteArray out = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print([r.a.strip() for r in t])
)"),
                                  {path("torn.dbf")});
    QCOMPARE(out.trimmed(), QByteArray("['one', 'two', 'three']"));
}

void TstTableFormat::countBeyondFileIsCorrupt()
{
    {
        auto t = Table::create(path("short"), Schema{Field::character("a", 10)});
        t->append({Value("one")});
    }
    QFile f(path("short.dbf"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The row count is a 32-bit little-endian number at byte 4. It now claims five rows while the
    // file holds one. Bytes beyond the count are tolerated, as tornTailIgnored shows, but rows
    // missing below it are not.
    f.seek(4);
    const char count[4] = {5, 0, 0, 0};
    f.write(count, 4);
    f.close();
    QCOMPARE(errorOf([&] { Table::open(path("short")); }), int(XbaseError::TableCorrupt));

    QFile junk(path("junk.dbf"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The file is long enough for a header but does not begin like one. It must be told apart from
    // a damaged table and from an absent file, so each case has its own error.
    junk.write("this is no table at all, just text");
    junk.close();
    QCOMPARE(errorOf([&] { Table::open(path("junk")); }), int(XbaseError::NotATable));
    QCOMPARE(errorOf([&] { Table::open(path("absent")); }), int(XbaseError::FileNotFound));
}

void TstTableFormat::wrongValueChangesNothing_data()
{
    // The index of the field in the schema of wrongValueChangesNothing: 0 is text, 1 is N(5,1), 2
    // is a date and 3 is an integer.
    QTest::addColumn<int>("field");
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("error");
    QTest::newRow("overflow") << 1 << Value(123456.0) << int(XbaseError::NumericOverflow);
    QTest::newRow("null") << 0 << Value::null() << int(XbaseError::NullNotAllowed);
    QTest::newRow("type") << 2 << Value("text") << int(XbaseError::DataTypeMismatch);
    // 3000000000 is above 2147483647, the largest value of the integer field.
    QTest::newRow("int range") << 3 << Value(3e9) << int(XbaseError::NumericOverflow);
}

void TstTableFormat::wrongValueChangesNothing()
{
    QFETCH(int, field);
    QFETCH(Value, value);
    QFETCH(int, error);
    auto t = Table::create(path("bad"),
                           Schema{Field::character("a", 4), Field::numeric("n", 5, 1), Field::date("d"),
                                  Field::integer("i"), Field::memo("m")});
    t->append({Value("keep"), Value(1.5), Value(QDate(2020, 1, 1)), Value(7), Value::memo("memo")});
    // Taken while the table is open, so the good row must already be on disk for this to be a fair
    // starting point.
    const QByteArray before = fileBytes(path("bad.dbf"));
    const qint64 memoBefore = QFileInfo(path("bad.fpt")).size();
    // Starts from the stored row, so the one replaced value is the only reason for a refusal.
    Record row = t->read(1);
    row[field] = value;
    QCOMPARE(errorOf([&] { t->write(1, row); }), error);
    QCOMPARE(errorOf([&] { t->setValue(1, field, value); }), error);
    // Appending this row would need room for its memo as well. The unchanged memo size below shows
    // that all values are checked before any memo is written, and the unchanged table bytes that
    // neither the row nor the count was touched.
    QCOMPARE(errorOf([&] { t->append(row); }), error);
    QCOMPARE(fileBytes(path("bad.dbf")), before);
    QCOMPARE(QFileInfo(path("bad.fpt")).size(), memoBefore);
}

void TstTableFormat::missingMemoFileIsAnError()
{
    {
        auto t = Table::create(path("nomemo"), Schema{Field::memo("m")});
        t->append({Value::memo("x")});
    }
    QVERIFY(QFile::remove(path("nomemo.fpt")));
    // The error comes at opening, before any memo is asked for, so a table is never used with its
    // texts missing.
    QCOMPARE(errorOf([&] { Table::open(path("nomemo")); }), int(XbaseError::MemoFileMissing));
}

void TstTableFormat::foreignIndexFileOpensWithoutTags()
{
    {
        auto t = Table::create(path("fi"), Schema{Field::character("a", 4)});
        t->append({Value("x")});
        // The binder makes the index keys from field a, and the codec name matches the table's
        // code page. The tag is kept in the index file, which is why the next block finds it after
        // opening.
        t->addTag("a", fieldKeyBinder("a", t->schema(), "windows-1251"));
        QCOMPARE(t->tagNames(), QStringList{"a"});
    }
    {
        auto t = Table::open(path("fi"));
        QCOMPARE(t->tagNames(), QStringList{"a"});
        // An empty result means that the index agrees with the rows.
        QVERIFY(t->checkIndex().isEmpty());
    }
    // The original platform's own index file, or any other, is not ours: the table opens without tags.
    QFile cdx(path("fi.cdx"));
    QVERIFY(cdx.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cdx.write(QByteArray(1024, '\x01'));
    cdx.close();
    auto t = Table::open(path("fi"));
    QVERIFY(t->tagNames().isEmpty());
    // With the index file not recognised, the check has something to report, though opening the
    // table did not fail.
    QVERIFY(!t->checkIndex().isEmpty());
    // This row is added while there is no tag. Adding the tag afterwards must index both rows
    // already present and replace the foreign file's content, or the last check would not come
    // back empty.
    t->append({Value("y")});
    t->addTag("a", fieldKeyBinder("a", t->schema(), "windows-1251"));
    QVERIFY(t->checkIndex().isEmpty());
}

void TstTableFormat::namesFoundWhateverTheirCase()
{
    {
        auto t = Table::create(path("UPPER.DBF"), Schema{Field::memo("m")});
        t->append({Value::memo("found")});
    }
    // The table made its memo file with a lower-case extension. After the rename both files are in
    // upper case, and open is given the name in lower case without an extension, so on a
    // case-sensitive file system both have to be found by comparing names.
    QVERIFY(QFile::rename(path("UPPER.fpt"), path("UPPER.FPT")));
    auto t = Table::open(path("upper"));
    QCOMPARE(t->value(1, 0), Value::memo("found"));
    // The name is the one the file has on disk, not the spelling passed to open.
    QCOMPARE(t->name(), QStringLiteral("UPPER"));
}

// Runs the tests without a GUI, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTableFormat)
#include "tst_table_format.moc"
