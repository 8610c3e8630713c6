// The drop-in files of the login's upgrade: banks, postal codes, street addresses, fee kinds with
// their grid; and files that are refused or have to wait.

#include "core/upgrade/table_upgrade.h"

#include "platform/xbase/table_test_support.h"
#include "tst_table_upgrade_fixture.h"

#include <QTest>

// Each upgrade test builds its own temporary program directory, lays a drop-in file beside the
// tables in BASE, runs one upgrade step or the whole of dbf_upg, and reopens the target table to
// see what arrived. A merge shows as changed rows and a drop-in that is gone. A file that has to
// wait shows as a directory whose digests are all unchanged, and a refused one as a single warning
// with the target's bytes intact. The step must find its tables closed unless a test holds one on
// purpose, so handles returned by create and createWith are dropped at once. The letter correction
// is tested apart, without a directory; its rows carry a Value, which Qt Test needs declared as a
// metatype.
Q_DECLARE_METATYPE(remit::Value)

using namespace remit;
using namespace remit::test;

namespace {

// The column is looked up by name at each call, so the checks do not depend on the order of
// fields. Record numbers start at 1.
Value at(const Table &t, qint64 recno, const char *field)
{
    return t.value(recno, t.schema().indexOf(QString::fromLatin1(field)));
}

// Character fields are padded with blanks to their width, so text is compared without them.
// Leading blanks go too, so a check on those has to read the raw text through at().
QString trimmed(const Table &t, qint64 recno, const char *field)
{
    return at(t, recno, field).text().trimmed();
}

// The name includes the extension. A file that cannot be opened gives an empty array, and two of
// those compare equal, so the target must exist before the first digest is taken.
QByteArray digestOf(const UpgradeBase &b, const QString &name)
{
    QFile f(b.file(name));
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// A Latin e and a Cyrillic е look the same in a failure message, so the check goes by code: only
// the ranges A-Z and a-z count, and Cyrillic letters lie outside both.
bool hasLatin(const QString &text)
{
    for (QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return true;
    }
    return false;
}

// A drop-in with exactly the fields named, all text of 40 characters unless given.
Schema layoutOf(const QList<Field> &fields)
{
    return Schema(fields);
}

} // namespace

// Qt Test runs each slot on its own, and a slot ending in _data supplies the rows for the slot of
// the same name. No state is shared between slots.
class TestTableUpgradeDropIns : public QObject {
    Q_OBJECT

private slots:
    void lookAlikeLettersCorrected_data();
    void lookAlikeLettersCorrected();
    void banksRevisedAsListed();
    void postalCodesOfListedCountries();
    void postalCodesWaitForTheCurrentLayout();
    void streetDirectoryRebuiltWhole();
    void streetDirectoryHeldElsewhereWaits();
    void feeKindsAndTheirGeneralGrid();
    void feeKindsWithoutGridWait();
    void unsoundFileRefused_data();
    void unsoundFileRefused();
    void fileInUseWaitsSilently();
};

void TestTableUpgradeDropIns::lookAlikeLettersCorrected_data()
{
    QTest::addColumn<Value>("text");
    QTest::addColumn<QString>("corrected");

    // The input is 19 Latin letters, the result the 19 Cyrillic ones of the same shape in the same
    // order.
    QTest::newRow("every look-alike") << Value(QStringLiteral("ABCEKMHOPTXaceopkxm"))
                                      << QStringLiteral("АВСЕКМНОРТХасеоркхм");
    // The lower-case b and h stay although the capitals B and H are replaced above: the lower-case
    // forms do not look alike.
    QTest::newRow("others stay") << Value(QStringLiteral("Dd bhz 12.-")) << QStringLiteral("Dd bhz 12.-");
    // Only the capital Ё becomes Е; the small ё is kept.
    QTest::newRow("capital Yo") << Value(QStringLiteral("ЁЛКА ёлка")) << QStringLiteral("ЕЛКА ёлка");
    // A null gives the word НЕТ and not an empty string.
    QTest::newRow("null") << Value::null(Value::Type::Char) << QStringLiteral("НЕТ");
}

void TestTableUpgradeDropIns::lookAlikeLettersCorrected()
{
    // Fetched as a Value and not as a string, so that the null row reaches StrMyCorr as a null.
    QFETCH(Value, text);
    QFETCH(QString, corrected);
    QCOMPARE(StrMyCorr(text), corrected);
}

void TestTableUpgradeDropIns::banksRevisedAsListed()
{
    UpgradeBase b;
    // An older bank directory without the BIC column.
    b.createWith(QStringLiteral("v03"), olderLayout(QStringLiteral("v03"), {QStringLiteral("v03__05")}),
                 {{{"v03__02", "100"}, {"v03__03", "Старое имя"}, {"v03__04", "009"}, {"v03__99", 1}},
                  {{"v03__02", "200"}, {"v03__03", "Не в списке"}, {"v03__99", 0}},
                  {{"v03__02", "3000"}, {"v03__03", "Длинный код"}, {"v03__99", 0}}});
    // The administrator's file: the older dBASE format in code page 866.
    CreateOptions dos;
    // The names checked below come out right only if the file's text is decoded from code page 866
    // on its way into v03.
    dos.format = DbfFormat::Dbase3;
    dos.codePage = 866;
    // Banks are matched by v_02 against v03__02: 100 meets record 1, while 300 meets none and must
    // not be taken for the 3000 of record 3.
    b.createWith(QStringLiteral("banks"), SchemaCatalog::schema(QStringLiteral("banks")),
                 {{{"v_01", "001"}, {"v_02", "100"}, {"v_05", "Банк А"}, {"v_06", "AAAABY2X"}},
                  {{"v_01", "002"}, {"v_02", "300"}, {"v_05", "Банк Ц"}, {"v_06", "CCCCBY2X"}}},
                 dos);

    // v03 still lacks v03__05 here and no other step runs, so this call has to add the column
    // itself before it can store the BIC.
    upg_v11(b.context());
    // The merged file is removed, so a later login does not apply it again.
    QVERIFY(!b.exists(QStringLiteral("banks.dbf")));
    QVERIFY(b.warnings.isEmpty());
    std::unique_ptr<Table> v03 = b.open(QStringLiteral("v03"));
    // Three old rows and one new one: banks that are no longer listed are only flagged in v03__99,
    // not taken out.
    QCOMPARE(v03->recordCount(), 4);
    // Listed: revived with the file's name and BIC, its head bank kept.
    QCOMPARE(trimmed(*v03, 1, "v03__03"), QStringLiteral("Банк А"));
    QCOMPARE(trimmed(*v03, 1, "v03__05"), QStringLiteral("AAAABY2X"));
    // The file gives 001 for this bank; v_01 is used only when a bank is new, as with the 002 of
    // record 4.
    QCOMPARE(trimmed(*v03, 1, "v03__04"), QStringLiteral("009"));
    QCOMPARE(at(*v03, 1, "v03__99").number(), 0.0);
    // Not listed, and a longer code that only begins like a listed one: marked deleted.
    QCOMPARE(at(*v03, 2, "v03__99").number(), 1.0);
    QCOMPARE(at(*v03, 3, "v03__99").number(), 1.0);
    // New: every field from the file, a key of its own.
    QCOMPARE(at(*v03, 4, "v03__01").number(), 4.0);
    QCOMPARE(trimmed(*v03, 4, "v03__02"), QStringLiteral("300"));
    QCOMPARE(trimmed(*v03, 4, "v03__03"), QStringLiteral("Банк Ц"));
    QCOMPARE(trimmed(*v03, 4, "v03__04"), QStringLiteral("002"));
    QCOMPARE(trimmed(*v03, 4, "v03__05"), QStringLiteral("CCCCBY2X"));
    QCOMPARE(at(*v03, 4, "v03__99").number(), 0.0);
    QCOMPARE(b.prompter.shown().first().text, QStringLiteral("Обновление справочника банков"));
    // The message is taken down at the end of the step.
    QCOMPARE(b.prompter.shown().last().kind, QStringLiteral("clear"));
}

void TestTableUpgradeDropIns::postalCodesOfListedCountries()
{
    UpgradeBase b;
    // Code 220002 stands under the countries 112 and 643. The file lists only 112, so just the
    // first of the two may be marked deleted. The last code has a leading blank, which a plain
    // comparison with 230000 would miss.
    b.create(QStringLiteral("v01"),
             {{{"v01__02", "220000"}, {"v01__03", 112}, {"v01__06", "Старый"}, {"v01__99", 0}},
              {{"v01__02", "220001"}, {"v01__03", 112}, {"v01__99", 1}},
              {{"v01__02", "220002"}, {"v01__03", 112}, {"v01__99", 0}},
              {{"v01__02", "220002"}, {"v01__03", 643}, {"v01__99", 0}},
              {{"v01__02", " 230000"}, {"v01__03", 112}, {"v01__99", 0}}});
    // Named the way an administrator may write it.
    b.createWith(QStringLiteral("NEWINDEX"), SchemaCatalog::schema(QStringLiteral("NewIndex")),
                 {{{"v_01", "220000"}, {"v_02", 112}, {"v_03", "Минск"}, {"v_04", "Минская"}, {"v_05", "Центральный"}},
                  {{"v_01", " 220001"}, {"v_02", 112}, {"v_03", "Минск"}},
                  {{"v_01", "230000"}, {"v_02", 112}, {"v_03", "Гродно"}},
                  {{"v_01", "231000"}, {"v_02", 112}, {"v_03", "Лида"}}});

    upg_v01(b.context());
    // Where the file system tells case apart, this holds only if the step removes the file under
    // the name it found.
    QVERIFY(!b.exists(QStringLiteral("NEWINDEX.dbf")));
    std::unique_ptr<Table> v01 = b.open(QStringLiteral("v01"));
    QCOMPARE(v01->recordCount(), 6);
    // The columns do not map in order: v_03 goes to v01__06, v_04 to v01__04 and v_05 to v01__05.
    QCOMPARE(trimmed(*v01, 1, "v01__06"), QStringLiteral("Минск"));
    QCOMPARE(trimmed(*v01, 1, "v01__04"), QStringLiteral("Минская"));
    QCOMPARE(trimmed(*v01, 1, "v01__05"), QStringLiteral("Центральный"));
    QCOMPARE(at(*v01, 1, "v01__99").number(), 0.0);
    // Here the blank is on the other side: the file has it before 220001 and record 2 does not, so
    // both codes must be trimmed before they are compared.
    QCOMPARE(at(*v01, 2, "v01__99").number(), 0.0); // revived under its old id
    QCOMPARE(at(*v01, 3, "v01__99").number(), 1.0); // not listed any more
    QCOMPARE(at(*v01, 4, "v01__99").number(), 0.0); // another country
    QCOMPARE(at(*v01, 5, "v01__02").text().trimmed(), QStringLiteral("230000"));
    // The check above would pass with the blank still stored, so this one looks at the first
    // character of the raw text.
    QCOMPARE(at(*v01, 5, "v01__02").text().at(0), u'2'); // stored trimmed
    QCOMPARE(at(*v01, 5, "v01__99").number(), 0.0);
    QCOMPARE(at(*v01, 6, "v01__01").number(), 6.0);
    QCOMPARE(trimmed(*v01, 6, "v01__02"), QStringLiteral("231000"));
    QCOMPARE(at(*v01, 6, "v01__03").number(), 112.0);
    QCOMPARE(trimmed(*v01, 6, "v01__06"), QStringLiteral("Лида"));
}

void TestTableUpgradeDropIns::postalCodesWaitForTheCurrentLayout()
{
    UpgradeBase b;
    // v01__02 is cut to 6 characters. Unlike the bank step, upg_v01 does not bring its table up to
    // date first; it leaves everything for a later run.
    b.createWith(QStringLiteral("v01"),
                 olderLayout(QStringLiteral("v01"), {}, {Field::character(QStringLiteral("v01__02"), 6)}),
                 {{{"v01__02", "220000"}, {"v01__03", 112}}});
    b.createWith(QStringLiteral("NewIndex"), SchemaCatalog::schema(QStringLiteral("NewIndex")),
                 {{{"v_01", "220000"}, {"v_02", 112}, {"v_03", "Минск"}}});
    // The snapshot covers every file of the program directory, so it would also reveal a removed
    // drop-in or a leftover work file.
    const auto before = b.snapshot();
    upg_v01(b.context());
    QCOMPARE(b.snapshot(), before);
    // The layout is examined before any message appears, so a waiting file does not disturb the
    // user.
    QVERIFY(b.prompter.shown().isEmpty());
}

void TestTableUpgradeDropIns::streetDirectoryRebuiltWhole()
{
    UpgradeBase b;
    // This row is in no delivered file and must vanish, since the directory is replaced and not
    // merged.
    b.create(QStringLiteral("v32"), {{{"v32__01", "999999"}, {"v32__05", "СТАРОЕ"}}});
    // The Latin e and o are spliced in as separate characters so that they can be seen in the
    // source. The rows also carry leading blanks, mixed case and a street type repeated in the
    // street name.
    b.createWith(QStringLiteral("post_adr"), SchemaCatalog::schema(QStringLiteral("post_adr")),
                 {{{"zip_code", "220030"},
                   {"region", "  Минская"},
                   {"city_type", "город"},
                   {"city", "Минск"},
                   {"street_typ", "ул."},
                   {"street", QStringLiteral("ул. Л") + QChar(u'e') + QStringLiteral("нина")}},
                  {{"zip_code", "220031"},
                   {"district", QStringLiteral("М") + QChar(u'o') + QStringLiteral("лодечненский")},
                   {"city_type", "ГОРОД"},
                   {"city", QStringLiteral("М") + QChar(u'o') + QStringLiteral("лодечно")},
                   {"street", "пер. Садовый"}}});

    upg_v04(b.context());
    QVERIFY(!b.exists(QStringLiteral("post_adr.dbf")));
    std::unique_ptr<Table> v32 = b.open(QStringLiteral("v32"));
    QCOMPARE(v32->recordCount(), 2);
    QCOMPARE(trimmed(*v32, 1, "v32__01"), QStringLiteral("220030"));
    QCOMPARE(trimmed(*v32, 1, "v32__02"), QStringLiteral("МИНСКАЯ"));
    QCOMPARE(trimmed(*v32, 1, "v32__04"), QStringLiteral("ГОРОД"));
    QCOMPARE(trimmed(*v32, 1, "v32__05"), QStringLiteral("МИНСК"));
    QCOMPARE(trimmed(*v32, 1, "v32__06"), QStringLiteral("УЛ."));
    // The type has its own column, so "ул. Ленина" loses its prefix in v32__07. In the second row
    // no type is given, so "пер." stays in the name and only the blank after it goes.
    QCOMPARE(trimmed(*v32, 1, "v32__07"), QStringLiteral("ЛЕНИНА"));
    QVERIFY(!hasLatin(trimmed(*v32, 1, "v32__07")));
    QCOMPARE(trimmed(*v32, 2, "v32__03"), QStringLiteral("МОЛОДЕЧНЕНСКИЙ"));
    QVERIFY(!hasLatin(trimmed(*v32, 2, "v32__05")));
    QCOMPARE(trimmed(*v32, 2, "v32__07"), QStringLiteral("ПЕР.САДОВЫЙ"));
    // Our handle is released before another program reads the file.
    v32.reset();

    // The table is read by an independent library to show that it is well formed outside our own
    // engine. Names beginning with an underscore are system columns and are not counted.
    const QByteArray read = python(
        QStringLiteral("import dbfread,sys\n"
                       "t=dbfread.DBF(sys.argv[1],encoding='cp1251',lowernames=True)\n"
                       "print(len([n for n in t.field_names if not n.startswith('_')]),[r['v32__07'] for r in t])\n"),
        {b.file(QStringLiteral("v32.dbf"))});
    QCOMPARE(QString::fromUtf8(read), QStringLiteral("7 ['ЛЕНИНА', 'ПЕР.САДОВЫЙ']\n"));
}

void TestTableUpgradeDropIns::streetDirectoryHeldElsewhereWaits()
{
    UpgradeBase b;
    b.create(QStringLiteral("v32"), {{{"v32__01", "999999"}}});
    b.createWith(QStringLiteral("post_adr"), SchemaCatalog::schema(QStringLiteral("post_adr")),
                 {{{"zip_code", "220030"}}});
    // Even a shared handle is enough to hold up the rebuild, because the whole table is replaced.
    std::unique_ptr<Table> reader = b.open(QStringLiteral("v32"));
    const auto before = b.snapshot();
    upg_v04(b.context());
    QCOMPARE(b.snapshot(), before);
    reader.reset();

    // Without a directory yet, the first file makes one.
    QFile::remove(b.file(QStringLiteral("v32.dbf")));
    // The post_adr that had to wait above is used here without being made again.
    upg_v04(b.context());
    QVERIFY(!b.exists(QStringLiteral("post_adr.dbf")));
    QCOMPARE(b.open(QStringLiteral("v32"))->recordCount(), 1);
}

void TestTableUpgradeDropIns::feeKindsAndTheirGeneralGrid()
{
    UpgradeBase b;
    // Fee kinds of the older layout, without the evaluation order.
    b.createWith(
        QStringLiteral("v13"), olderLayout(QStringLiteral("v13"), {QStringLiteral("v13__09")}),
        {{{"v13__02", 1}, {"v13__03", "Старая плата"}, {"v13__99", 1}}, {{"v13__02", 7}, {"v13__03", "Другая"}}});
    // v14__02 holds the id of a fee kind, v13__01, and not its number in v13__02. The third row
    // thus belongs to record 2 of v13, which has number 7, and not to the delivered kind with
    // number 2. A v14__11 of 0 marks the general grid.
    b.create(QStringLiteral("v14"),
             {{{"v14__02", 1}, {"v14__11", 0}, {"v14__04", 1}},
              {{"v14__02", 1}, {"v14__11", 5}, {"v14__04", 2}},
              {{"v14__02", 2}, {"v14__11", 0}, {"v14__04", 3}}});
    // Kinds are matched by v13__02. Delivered id 50 has number 1 and meets record 1; id 51 has
    // number 2, meets none and becomes id 3. The grid rows in n14 must follow the same
    // translation.
    b.createWith(
        QStringLiteral("n13"), SchemaCatalog::schema(QStringLiteral("n13")),
        {{{"v13__01", 50}, {"v13__02", 1}, {"v13__03", "Плата"}, {"v13__05", "m.sum"}, {"v13__09", 2}, {"v13__99", 0}},
         {{"v13__01", 51}, {"v13__02", 2}, {"v13__03", "Доставка"}, {"v13__09", 3}, {"v13__99", 0}}});
    b.createWith(QStringLiteral("n14"), SchemaCatalog::schema(QStringLiteral("n14")),
                 {{{"v14__02", 50}, {"v14__11", 0}, {"v14__03", 9}, {"v14__08", 9}, {"v14__04", 10}, {"v14__07", 1.5}},
                  {{"v14__02", 50}, {"v14__11", 3}, {"v14__04", 11}},
                  {{"v14__02", 51}, {"v14__11", 0}, {"v14__03", 0}, {"v14__08", 9}, {"v14__04", 12}}});

    // The 4 replaces each non-zero currency in the delivered grid rows: the 9 in v14__03 and
    // v14__08 becomes 4, a 0 stays 0.
    upg_v03(b.context(), 4);
    QVERIFY(!b.exists(QStringLiteral("n13.dbf")));
    QVERIFY(!b.exists(QStringLiteral("n14.dbf")));
    QVERIFY(b.warnings.isEmpty());

    std::unique_ptr<Table> v13 = b.open(QStringLiteral("v13"));
    QVERIFY(v13->schema().contains(QStringLiteral("v13__09")));
    QCOMPARE(v13->recordCount(), 3);
    QCOMPARE(trimmed(*v13, 1, "v13__03"), QStringLiteral("Плата"));
    QCOMPARE(trimmed(*v13, 1, "v13__05"), QStringLiteral("m.sum"));
    QCOMPARE(at(*v13, 1, "v13__09").number(), 2.0);
    // The file carries 0 here. A listed bank is revived by its file, a fee kind is not.
    QCOMPARE(at(*v13, 1, "v13__99").number(), 1.0); // its deletion flag stays
    QCOMPARE(trimmed(*v13, 2, "v13__03"), QStringLiteral("Другая"));
    QCOMPARE(at(*v13, 3, "v13__01").number(), 3.0); // the delivered kind under a new id
    QCOMPARE(at(*v13, 3, "v13__02").number(), 2.0);

    // The general grid of kind 1 replaced, its contract row kept; kind 2 untouched; the new kind's
    // grid under its new id; the delivered currencies all the local national one.
    std::unique_ptr<Table> v14 = b.open(QStringLiteral("v14"));
    // Of three old rows one is replaced and two are added: 3 - 1 + 2 = 4. The delivered row for
    // contract 3 is not taken.
    QCOMPARE(v14->recordCount(), 4);
    QList<QList<double>> rows;
    for (qint64 r = 1; r <= v14->recordCount(); ++r) {
        // The replaced row must be gone from the table, not merely marked as deleted.
        QVERIFY(!v14->isDeleted(r));
        rows << QList<double>{at(*v14, r, "v14__02").number(), at(*v14, r, "v14__11").number(),
                              at(*v14, r, "v14__04").number(), at(*v14, r, "v14__03").number(),
                              at(*v14, r, "v14__08").number()};
    }
    // Each list holds v14__02, v14__11, v14__04, v14__03 and v14__08. Kept rows come first in
    // their old order, then the delivered ones.
    QCOMPARE(rows, (QList<QList<double>>{{1, 5, 2, 0, 0}, {2, 0, 3, 0, 0}, {1, 0, 10, 4, 4}, {3, 0, 12, 0, 4}}));
    QCOMPARE(at(*v14, 3, "v14__07").number(), 1.5);
}

void TestTableUpgradeDropIns::feeKindsWithoutGridWait()
{
    UpgradeBase b;
    b.create(QStringLiteral("v13"), {{{"v13__02", 1}}});
    b.create(QStringLiteral("v14"));
    // The ids in a grid can be translated only together with the kinds they belong to, so n13 must
    // not be used up before n14 is there.
    b.createWith(QStringLiteral("n13"), SchemaCatalog::schema(QStringLiteral("n13")),
                 {{{"v13__01", 50}, {"v13__02", 2}}});
    const auto before = b.snapshot();
    upg_v03(b.context(), 0);
    QCOMPARE(b.snapshot(), before);
}

void TestTableUpgradeDropIns::unsoundFileRefused_data()
{
    // The columns are the drop-in, the table it must leave alone, and a part of the warning
    // expected.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not a table") << "banks"
                                 << "v03"
                                 << "это не таблица";
    QTest::newRow("field missing") << "banks"
                                   << "v03"
                                   << "нет поля v_06";
    QTest::newRow("field of another kind") << "NewIndex"
                                           << "v01"
                                           << "поле v_02 должно быть числовое";
    QTest::newRow("value too large") << "n14"
                                     << "v14"
                                     << "Numeric overflow";
}

void TestTableUpgradeDropIns::unsoundFileRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, target);
    QFETCH(QString, reason);

    UpgradeBase b;
    b.create(QStringLiteral("v01"), {{{"v01__02", "220000"}, {"v01__03", 112}}});
    b.create(QStringLiteral("v03"), {{{"v03__02", "100"}}});
    b.create(QStringLiteral("v13"), {{{"v13__02", 1}}});
    b.create(QStringLiteral("v14"), {{{"v14__02", 1}}});
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == u"not a table") {
        // The file is closed, and so written out, when f leaves this block, before the upgrade
        // runs.
        QFile f(b.file(QStringLiteral("banks.dbf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("This is a list of banks, not a table.\n");
    } else if (tag == u"field missing") {
        b.createWith(file,
                     layoutOf({Field::character(QStringLiteral("v_01"), 9), Field::character(QStringLiteral("v_02"), 9),
                               Field::character(QStringLiteral("v_05"), 40)}),
                     {{{"v_02", "100"}}});
    } else if (tag == u"field of another kind") {
        b.createWith(
            file,
            layoutOf({Field::character(QStringLiteral("v_01"), 9), Field::character(QStringLiteral("v_02"), 3),
                      Field::character(QStringLiteral("v_03"), 30), Field::character(QStringLiteral("v_04"), 30),
                      Field::character(QStringLiteral("v_05"), 30)}),
            {{{"v_01", "220000"}, {"v_02", "112"}}});
    } else {
        // Without n13 the grid would simply wait and no warning would come.
        b.createWith(QStringLiteral("n13"), SchemaCatalog::schema(QStringLiteral("n13")),
                     {{{"v13__01", 1}, {"v13__02", 1}}});
        Schema grid = SchemaCatalog::schema(QStringLiteral("n14"));
        // The field is widened so that 1e12, which has 13 digits, fits in the drop-in. The kind of
        // field is still right, so the refusal comes from the value and not from the layout.
        grid[grid.indexOf(QStringLiteral("v14__04"))] = Field::numeric(QStringLiteral("v14__04"), 15);
        b.createWith(file, grid, {{{"v14__02", 1}, {"v14__04", 1e12}}});
    }
    const QByteArray before = digestOf(b, target + QStringLiteral(".dbf"));

    // A refused file does not make the upgrade fail; the login can go on.
    QVERIFY(dbf_upg(b.context()));
    QCOMPARE(b.warnings.size(), 1);
    QVERIFY2(b.warnings.first().contains(QStringLiteral("BASE\\") + file), qPrintable(b.warnings.first()));
    QVERIFY2(b.warnings.first().contains(reason), qPrintable(b.warnings.first()));
    // The file stays in place, so it can be corrected.
    QVERIFY(b.exists(file + QStringLiteral(".dbf")));
    QCOMPARE(digestOf(b, target + QStringLiteral(".dbf")), before);
}

void TestTableUpgradeDropIns::fileInUseWaitsSilently()
{
    UpgradeBase b;
    b.create(QStringLiteral("v03"), {{{"v03__02", "100"}}});
    b.createWith(QStringLiteral("banks"), SchemaCatalog::schema(QStringLiteral("banks")), {{{"v_02", "200"}}});
    // The drop-in itself is held this time, and the handle lives to the end of the test. That is a
    // passing state, so unlike an unsound file it brings no warning.
    std::unique_ptr<Table> merging = b.open(QStringLiteral("banks"));
    const auto before = b.snapshot();
    upg_v11(b.context());
    QCOMPARE(b.snapshot(), before);
    QVERIFY(b.warnings.isEmpty());
}

// The tests need only a core application, so they run without a display.
QTEST_GUILESS_MAIN(TestTableUpgradeDropIns)
#include "tst_table_upgrade_dropins.moc"
