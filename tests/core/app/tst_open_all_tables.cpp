/*
 * Runs OpenAllTables on temporary folders and checks what it leaves on disk, in the session and
 * among the messages. The cases go from a folder without tables, through a table with deleted rows
 * and a file of junk, to a place where no table can be made. A scripted prompter records the
 * messages, and python3-dbfread reads the finished files from outside the program. The session
 * closes its tables before each such reading.
 */
#include "core/app/csfw_tables.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// The table as python3-dbfread (nobody here wrote it) sees it: field names, then live row count.
QString readWithDbfread(const QString &path)
{
    // A failed run returns Python's error text instead of a listing, so the comparison in the test
    // fails and shows the cause.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1])\n"
                            "print(','.join(f.name + ':' + f.type for f in t.fields))\n"
                            "print(len(list(t)))\n"),
             path});
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    // Trimming drops the newline of the last print, so the listing of an empty table ends in a
    // bare 0.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Opens the table exclusively, so no session may still hold it. The first rows stay live and the
// rest get the deletion mark: with 2 and 3, passes 0 and 1 are live and passes 2 to 4 are marked.
// The table closes on return.
void addRows(const QString &path, int live, int deleted)
{
    TableOptions options;
    options.mode = OpenMode::Exclusive;
    std::unique_ptr<Table> table = Table::open(path, options);
    const int name = table->schema().indexOf(QStringLiteral("Name"));
    for (int i = 0; i < live + deleted; ++i) {
        const qint64 recno = table->append({});
        table->setValue(recno, name, Value(QStringLiteral("FRMBANK_GRDLISTBANK")));
        if (i >= live)
            table->setDeleted(recno, true);
    }
}

} // namespace

class TestOpenAllTables : public QObject {
    Q_OBJECT

private slots:
    void freshWorkstationGetsAnEmptyTable()
    {
        QTemporaryDir dir;
        test::ScriptedPrompter prompter;
        DataSession main(SessionSettings::mainSession());
        QVERIFY(OpenAllTables(main, dir.path(), prompter));
        QVERIFY(QFileInfo(dir.filePath("DATA")).isDir());
        const QString path = dir.filePath("DATA/GRDSTYLE.DBF");
        QVERIFY(QFile::exists(path));
        WorkArea *area = main.find(QStringLiteral("grdstyle"));
        QVERIFY(area);
        QCOMPARE(area->source().tagNames(), (QStringList{"IND", "NAME"}));
        QCOMPARE(area->recordCount(), qint64(0));
        auto *table = dynamic_cast<Table *>(&area->source());
        // The cast gives null for a source that is no Table, so the pointer is tested before the
        // open mode is asked.
        QVERIFY(table && !table->isExclusive());
        QVERIFY(prompter.messages().isEmpty());
        main.closeAll();
        // Names in a DBF hold at most ten characters, hence cut ones such as HEADERHEIG. The 0 is
        // the row count.
        QCOMPARE(readWithDbfread(path),
                 QStringLiteral("NAME:C,COL_WIDTH:I,IND:I,COLORDER:I,VERSION:I,ROWHEIGHT:I,HIDE_COLUM:I,HEADERHEIG:I,"
                                "COLUMNCAPT:C,COLUMNOLDC:C,FONTNAME:C,FONTSIZE:I,FONTITALIC:L,FONTBOLD:L\n0"));
    }

    void deletedRowsVanishAtStart()
    {
        QTemporaryDir dir;
        test::ScriptedPrompter prompter;
        {
            // The inner block destroys this session before addRows needs the table for itself.
            DataSession first;
            QVERIFY(OpenAllTables(first, dir.path(), prompter));
        }
        addRows(dir.filePath("DATA/GRDSTYLE.DBF"), 2, 3);
        DataSession main;
        QVERIFY(OpenAllTables(main, dir.path(), prompter));
        QCOMPARE(main.area(QStringLiteral("GRDSTYLE")).recordCount(), qint64(2));
        main.closeAll();
        // Section 1 starts after the first newline, which skips the field list and leaves the
        // count. Iterating in dbfread passes over rows marked deleted.
        QCOMPARE(readWithDbfread(dir.filePath("DATA/GRDSTYLE.DBF")).section(u'\n', 1), QStringLiteral("2"));
    }

    void damagedTableIsMadeAnew()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("data")); // an existing folder keeps its name
        QFile junk(dir.filePath("data/grdstyle.dbf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is no table at all");
        junk.close();
        test::ScriptedPrompter prompter;
        DataSession main;
        QVERIFY(OpenAllTables(main, dir.path(), prompter));
        QVERIFY(prompter.messages().isEmpty());
        QCOMPARE(main.area(QStringLiteral("GRDSTYLE")).recordCount(), qint64(0));
        // The filter ignores case, so a new GRDSTYLE.DBF left beside the old grdstyle.dbf would
        // count as 2.
        QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files).filter(".dbf", Qt::CaseInsensitive).size(), 1);
    }

    void tableThatCanNeitherOpenNorGoIsReported()
    {
        // The subfolder keeps the folder from being empty, so a plain folder removal would fail
        // too.
        QTemporaryDir dir;
        // A folder in the table's place: it opens as no table and is no file to delete.
        QVERIFY(QDir(dir.path()).mkpath("DATA/GRDSTYLE.DBF/inside"));
        test::ScriptedPrompter prompter;
        DataSession main;
        QVERIFY(!OpenAllTables(main, dir.path(), prompter));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown().first().caption, QStringLiteral("Ошибка открытия файла GRIDSTYLE.DBF!"));
        QCOMPARE(prompter.shown().first().type, 0); // no icon, OK
        QVERIFY(!prompter.shown().first().text.isEmpty());
        QVERIFY(!main.isUsed(QStringLiteral("GRDSTYLE")));
    }
};

QTEST_GUILESS_MAIN(TestOpenAllTables)
#include "tst_open_all_tables.moc"
