/*
 * Compares the table layouts held by SchemaCatalog with lists written out by hand, and tests the
 * lookup of layouts by file name. Schemas are flattened to one string per field, so a difference
 * shows up as readable text and a changed order fails too. Further tests cover copies made by
 * field position, the rules a layout must keep to be writable, and the flags and order of the
 * shipped tables. The catalogue is only read through static calls, so the tests are independent of
 * each other.
 */
#include "core/schema/schema_catalog.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;

// Lets a Schema be a column type in a data table. The macro specialises a Qt template and so must
// stand outside any namespace.
Q_DECLARE_METATYPE(remit::Schema)

namespace {

// One field as "name type width decimals", with " null" when it may be null and " key" when the table
// numbers it itself.
QString describe(const Field &f)
{
    // The type is a one-character code, so an integer key comes out as "v20__01 I 4 0 key" once
    // the suffixes are added.
    QString s = QStringLiteral("%1 %2 %3 %4").arg(f.name).arg(QChar::fromLatin1(f.type)).arg(f.width).arg(f.decimals);
    if (f.nullable)
        s += QStringLiteral(" null");
    if (f.isAutoinc())
        s += QStringLiteral(" key");
    return s;
}

// Keeps the order of the fields, because some tables are copied by position and a moved field is
// as wrong as a changed one.
QStringList describe(const Schema &schema)
{
    QStringList out;
    for (const Field &f : schema)
        out << describe(f);
    return out;
}

// The lists' layout as the transfer tables define it, written out by hand.
const QStringList kLists = {
    "v20__01 I 4 0 key", "v20__02 I 4 0", "v20__03 D 8 0",      "v20__04 N 10 0",      "v20__05 I 4 0",
    "v20__06 T 8 0",     "v20__07 I 4 0", "v20__08 T 8 0",      "v20__09 I 4 0",       "v20__10 I 4 0",
    "v20__11 I 4 0",     "v20__12 I 4 0", "v20__13 I 4 0",      "v20__14 C 1 0",       "v20__15 I 4 0",
    "v20__16 C 1 0",     "v20__99 N 1 0", "v20__17 N 2 0 null", "v20__18 C 12 0 null",
};
// The fourteen fields that v21 and v21_ share. v21__99 comes last here, and in v21 the payout
// fields follow it.
const QStringList kWorkingTransfers = {
    "v21__01 I 4 0 key", "v21__02 I 4 0", "v21__03 T 8 0", "v21__04 I 4 0", "v21__05 I 4 0",
    "v21__06 I 4 0",     "v21__07 C 5 0", "v21__08 I 4 0", "v21__09 I 4 0", "v21__10 I 4 0",
    "v21__11 C 140 0",   "v21__12 I 4 0", "v21__13 N 1 0", "v21__99 N 1 0",
};
// Present in v21 but not in v21_. They can all be null, so a row copied from a working transfer
// can go without them.
const QStringList kPayout = {
    "v21__14 C 20 0 null", "v21__15 D 8 0 null", "v21__16 C 5 0 null", "v21__17 N 1 0 null", "v21__18 C 55 0 null",
};
const QStringList kAmounts = {
    "v25__01 I 4 0", "v25__02 I 4 0", "v25__03 N 1 0", "v25__04 Y 8 4",
    "v25__05 Y 8 4", "v25__06 B 8 6", "v25__99 N 1 0",
};
const QStringList kJournal = {
    "v26__01 I 4 0 key", "v26__02 T 8 0", "v26__03 I 4 0", "v26__04 N 1 0", "v26__05 M 4 0",
    "v26__06 C 12 0",    "v26__07 T 8 0", "v26__08 C 1 0", "v26__09 C 2 0",
};

} // namespace

class TestSchemaCatalog : public QObject {
    Q_OBJECT
private slots:
    void transferTablesMatchTheirDefinition_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("v20") << "v20" << kLists;
        QTest::newRow("v20_") << "v20_" << kLists;
        // The payout fields must be appended at the end: placed earlier, they would shift the
        // positions that the two tables have in common.
        QTest::newRow("v21") << "v21" << (kWorkingTransfers + kPayout);
        QTest::newRow("v21_") << "v21_" << kWorkingTransfers;
        QTest::newRow("v25") << "v25" << kAmounts;
        QTest::newRow("v25_") << "v25_" << kAmounts;
        QTest::newRow("v26") << "v26" << kJournal;
    }
    void transferTablesMatchTheirDefinition()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QCOMPARE(describe(SchemaCatalog::schema(table)), fields);
    }

    // Confirmation inserts positions 2-17 and 19 of a working list into v20 and positions 3-14 of a
    // working transfer into v21; annulment reads positions 3, 5-14, 16 and 19 back. The receipt
    // cursor s21 is v21 by position with its key copied in, never assigned.
    void positionalCopiesLandOnTheSameFields()
    {
        const Schema working = SchemaCatalog::schema("v20_"), confirmed = SchemaCatalog::schema("v20");
        // Positions in the comment above count from 1 and at() counts from 0, so position 17 is
        // at(16) and position 19 is at(18).
        QCOMPARE(working.at(16).name, QStringLiteral("v20__99"));
        QCOMPARE(confirmed.at(18).name, QStringLiteral("v20__18"));
        const Schema s21 = SchemaCatalog::schema("s21"), v21 = SchemaCatalog::schema("v21");
        // Fourteen working fields and five payout fields.
        QCOMPARE(s21.count(), 19);
        QCOMPARE(s21.at(13).name, QStringLiteral("v21__99"));
        // Names and types must agree at each index, since a copy by position would otherwise put a
        // value into the wrong field without an error.
        for (int i = 0; i < v21.count(); ++i) {
            QCOMPARE(s21.at(i).name, v21.at(i).name);
            QCOMPARE(s21.at(i).type, v21.at(i).type);
            QVERIFY(!s21.at(i).isAutoinc());
        }
        QCOMPARE(SchemaCatalog::find("s21")->place, TablePlace::Cursor);
        // The recount's cursor of the same name is another layout.
        const Schema recount = SchemaCatalog::recountCursor();
        // Reached through its own function because a lookup of "s21" returns the receipt cursor;
        // the name alone cannot tell the two apart.
        QCOMPARE(recount.count(), 26);
        QCOMPARE(recount.at(14).name, QStringLiteral("v21__41"));
        QCOMPARE(describe(recount.at(25)), QStringLiteral("v21__57 Y 8 4"));
    }

    void everyLayoutIsOneTheEngineCanWrite()
    {
        QList<std::pair<QString, Schema>> layouts;
        for (const TableLayout &t : SchemaCatalog::all())
            layouts.append({t.name, t.schema});
        // Probes the staging names c01 to c25 by number. Not each number needs a layout, so those
        // not found are passed over.
        for (int n = 1; n <= 25; ++n) {
            if (const auto t = SchemaCatalog::find(QStringLiteral("c%1").arg(n, 2, 10, QLatin1Char('0'))))
                layouts.append({t->name, t->schema});
        }
        layouts.append({QStringLiteral("recount s21"), SchemaCatalog::recountCursor()});
        // Guards against an empty or shrunken catalogue, with which the loop below would pass
        // without checking much.
        QVERIFY(layouts.size() > 50);
        for (const auto &[name, schema] : layouts) {
            // check() returns a description of the problems, and an empty string means the layout
            // is good.
            const QString problems = SchemaCatalog::check(schema);
            QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems));
        }
    }

    void checkFindsBadLayouts_data()
    {
        QTest::addColumn<Schema>("schema");
        // Eleven characters, one more than a DBF field name can have.
        QTest::newRow("long name") << Schema{Field::integer("v20__01_xyz")};
        QTest::newRow("twice ignoring case") << Schema{Field::integer("a"), Field::character("A", 3)};
        QTest::newRow("wide text") << Schema{Field::character("a", 255)};
        // Two decimals need a digit and a point before them, as in 1.23, so the width would have
        // to be at least 4.
        QTest::newRow("decimals fill the width") << Schema{Field::numeric("a", 3, 2)};
        // The lambda is called on the spot, because the step has to be set on a finished field
        // before it goes into the schema.
        QTest::newRow("counting text") << [] {
            Field f = Field::character("a", 4);
            f.autoincStep = 1;
            return Schema{f};
        }();
        // 259 fields of 254 bytes make 65786 bytes, which is also more than the two-byte record
        // length in a DBF header can hold.
        QTest::newRow("too many fields") << [] {
            Schema s;
            for (int i = 0; i < 259; ++i)
                s.append(Field::character(QStringLiteral("f%1").arg(i), 254));
            return s;
        }();
    }
    void checkFindsBadLayouts()
    {
        QFETCH(Schema, schema);
        // Asks just whether something was reported, so the wording of the messages can change
        // freely.
        QVERIFY(!SchemaCatalog::check(schema).isEmpty());
    }

    void findsByNameAndPattern_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("firstField"); // empty when nothing is found
        QTest::addColumn<bool>("counts");        // whether the first field is a key the table assigns
        // Case and extension are ignored but the underscore counts: v20_ is a table of its own
        // beside v20.
        QTest::newRow("case and extension") << "V20_.DBF"
                                            << "v20__01" << true;
        // Directories are stripped with either kind of slash, as this row and the next show.
        QTest::newRow("grid layouts") << "DATA\\GRDSTYLE.DBF"
                                      << "Name" << false;
        QTest::newRow("native path") << "/x/BASE/v03.dbf"
                                     << "v03__01" << true;
        QTest::newRow("error log") << "ERROR"
                                   << "v15__01" << true;
        // The name is v31 followed by two digits of the year and two of the month, so 2407 is July
        // 2024.
        QTest::newRow("301 log of July 2024") << "v312407"
                                              << "v31__01" << false;
        // One more digit after the month is accepted and gives the same layout; a yearly archive
        // may have three digits after the year.
        QTest::newRow("set-aside 301 log") << "v3124071"
                                           << "v31__01" << false;
        QTest::newRow("324 log") << "S312407.dbf"
                                 << "v31__01" << false;
        QTest::newRow("archive of 2024") << "z2024"
                                         << "v60__01" << false;
        QTest::newRow("set-aside archive") << "z2024000"
                                           << "v60__01" << false;
        // A staging table has the fields of the base table with the same number, but its first
        // field is not a key that counts by itself.
        QTest::newRow("staging lists") << "C20"
                                       << "v20__01" << false;
        QTest::newRow("staging banks") << "c03"
                                       << "v03__01" << false;
        QTest::newRow("drop-in banks") << "BANKS.DBF"
                                       << "v_01" << false;
        // The month is checked and not just the number of digits; 13 finds nothing.
        QTest::newRow("month 13") << "v312413"
                                  << "" << false;
        QTest::newRow("no staging beyond 25") << "c26"
                                              << "" << false;
        QTest::newRow("no table 00") << "c00"
                                     << "" << false;
        QTest::newRow("unknown") << "v99"
                                 << "" << false;
        // The whole name has to match, so the beginning of v20 or v21 is not enough.
        QTest::newRow("prefix of a name") << "v2"
                                          << "" << false;
    }
    void findsByNameAndPattern()
    {
        QFETCH(QString, asked);
        QFETCH(QString, firstField);
        QFETCH(bool, counts);
        const auto t = SchemaCatalog::find(asked);
        // An empty firstField marks the rows where nothing may be found. Presence is compared
        // first, and the return below keeps the empty optional from being dereferenced.
        QCOMPARE(t.has_value(), !firstField.isEmpty());
        if (!t)
            return;
        QCOMPARE(t->schema.at(0).name, firstField);
        QCOMPARE(t->schema.at(0).isAutoinc(), counts);
    }

    void patternsCarryTheNameAsked()
    {
        QCOMPARE(SchemaCatalog::find("v312407")->name, QStringLiteral("v312407"));
        // The layout carries the name asked for, in lower case, and not the name of the base table
        // whose fields it uses.
        QCOMPARE(SchemaCatalog::find("C20")->name, QStringLiteral("c20"));
        QCOMPARE(SchemaCatalog::find("C20")->place, TablePlace::Temp);
        // July 2015 gives 1507 after the prefix, the same form that the lookup by pattern reads.
        QCOMPARE(SchemaCatalog::monthlyLogName(QDate(2015, 7, 3)), QStringLiteral("v311507"));
        QCOMPARE(SchemaCatalog::monthly324LogName(QDate(2015, 7, 3)), QStringLiteral("s311507"));
        QCOMPARE(SchemaCatalog::yearlyArchiveName(QDate(2015, 7, 3)), QStringLiteral("z2015"));
        // schema() throws for an unknown name, where find() returns an empty optional.
        QVERIFY_THROWS_EXCEPTION(XbaseError, SchemaCatalog::schema("nosuch"));
    }

    void shippedTablesAreTheBaseTablesInNumberOrder()
    {
        QStringList names;
        for (const TableLayout &t : SchemaCatalog::shippedTables())
            names << t.name;
        // A table with an underscore follows its base table directly. The numbers 06, 10, 18 and
        // 19 are absent from the list.
        const QStringList expected = {
            "v01", "v02",  "v03", "v04", "v05", "v07",  "v08", "v09",  "v11", "v12", "v13",
            "v14", "v15",  "v16", "v17", "v20", "v20_", "v21", "v21_", "v22", "v23", "v24",
            "v25", "v25_", "v26", "v27", "v28", "v29",  "v30", "v31",  "v32",
        };
        QCOMPARE(names, expected);
        // Currencies, rates, acceptance conditions and statements come with the data only.
        for (const char *table : {"v04", "v05", "v17", "v27"})
            QVERIFY2(!SchemaCatalog::find(table)->programCreates, table);
        // The opposite case, so that a flag which is false everywhere would not pass.
        QVERIFY(SchemaCatalog::find("v31")->programCreates);
        QVERIFY(SchemaCatalog::find("v17")->readOnly);
    }
};

QTEST_GUILESS_MAIN(TestSchemaCatalog)
#include "tst_schema_catalog.moc"
