// The stored layout of the grids in DATA\GRDSTYLE.DBF: rows written at the first opening,
// applied at the next, updated at closing, thrown away at a version change (decimal versions
// included), the reset to the design, and the rows as an independent reader sees them.

#include "core/app/csfw_tables.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table_test_support.h"
#include "support/scripted_prompter.h"
#include "ui/grid/rules/grid_layout_store.h"

#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// The tests load and save grid layouts through GridLayoutStore on the GRDSTYLE work area that each
// Workstation opens in its own temporary directory. To prove that something was stored, a test
// changes one column set, saves it, and loads into a second set fresh from design(), so that a
// value differing from the design can only have come from the table. load comes before save on a
// key, because save is given no version and works on the rows load left. The key and version tests
// and the reset to the design need no table at all.
const QString kKey = QStringLiteral("FRMBANK_GRDLISTBANK");

// The design of a grid: `n` columns, 60 pixels wide, Arial 8.
GridColumns design(int n)
{
    // Column numbers start at 1 while the vector starts at 0, so columns[0] is SColumn1 at place
    // 1. No font is assigned here, so the Arial 8 that the tests expect has to come from SColumn
    // itself.
    GridColumns columns;
    for (int i = 1; i <= n; ++i) {
        auto c = std::make_unique<SColumn>();
        c->Name = QStringLiteral("SColumn%1").arg(i);
        c->SHeader1.Caption = QStringLiteral("Колонка %1").arg(i);
        c->Width = 60;
        c->ColumnOrder = i;
        columns.push_back(std::move(c));
    }
    // Must follow the loop: it records the widths, places, captions and fonts the columns have at
    // this moment, and restoreDesignLayout later goes back to that record.
    recordDesignLayout(columns);
    return columns;
}

// Member order matters. dir is built first because the constructor passes its path on, and it is
// destroyed last, so the session is gone before the temporary directory is removed.
struct Workstation {
    QTemporaryDir dir;
    DataSession main{SessionSettings::mainSession()};
    test::ScriptedPrompter prompter;

    Workstation() { QVERIFY(OpenAllTables(main, dir.path(), prompter)); }
    WorkArea &table() { return main.area(QStringLiteral("GRDSTYLE")); }
    int rowsOf(const QString &key)
    {
        // Walks the whole table and leaves it at end of file, so a caller can't rely on its
        // earlier position. The key is read as the first field, and the padding of the fixed-width
        // field is trimmed before comparing.
        int n = 0;
        WorkArea &t = table();
        for (t.goTop(); !t.eof(); t.skip(1))
            n += t.value(0).text().trimmed() == key ? 1 : 0;
        return n;
    }
};

} // namespace

// QtTest runs each slot as a test, except that a slot ending in _data only fills the rows for the
// slot of the same stem, which then runs once per row. The tests share no state and don't depend
// on each other's order.
class TstGridLayout : public QObject {
    Q_OBJECT
private slots:
    void keys();
    void versionsStayApart();
    void firstOpeningWritesTheDesign();
    void layoutSurvivesClosingAndOpening();
    void versionChangeDiscardsTheLayout_data();
    void versionChangeDiscardsTheLayout();
    void notAppliedWhenNotWanted();
    void storedValuesThatDoNotFit();
    void sharedKeyWithMoreColumns();
    void resetToTheDesign();
    void rowsReadByAnIndependentReader();
};

void TstGridLayout::keys()
{
    // Each part is trimmed and put in upper case, then joined with an underscore, so stray blanks
    // or different letter case in a name still lead to the same rows. The third part is optional:
    // " a " adds "_A".
    QCOMPARE(gridLayoutKey(QStringLiteral(" frmBank"), QStringLiteral("grdListBank ")), kKey);
    QCOMPARE(gridLayoutKey(QStringLiteral("frmBank"), QStringLiteral("grdListBank"), QStringLiteral(" a ")),
             QStringLiteral("FRMBANK_GRDLISTBANK_A"));
}

void TstGridLayout::versionsStayApart()
{
    // The set drops duplicates, so its size equals the list's only if all five stored numbers
    // differ. Plain truncation to int would turn 0, 0.1 and 0.11 into 0 and leave three.
    const QList<double> versions = {0, 0.1, 0.11, 1, 2};
    QSet<int> stored;
    for (double v : versions)
        stored.insert(storedLayoutVersion(v));
    QCOMPARE(stored.size(), versions.size());
    QCOMPARE(storedLayoutVersion(1), 1);
    QCOMPARE(storedLayoutVersion(0.1), storedLayoutVersion(0.10));
}

void TstGridLayout::firstOpeningWritesTheDesign()
{
    Workstation ws;
    GridColumns columns = design(3);
    GridHeights heights;
    // The fourth argument asks for a stored layout to be applied. With no rows for the key there
    // is nothing to apply, so the design is written, one row per column, and the columns and
    // heights stay as they were.
    QCOMPARE(GridLayoutStore(&ws.table()).load(kKey, 0, true, columns, heights), GridLayoutStore::Loaded::Written);
    QCOMPARE(ws.rowsOf(kKey), 3);
    QCOMPARE(columns[0]->Width, 60);
    QCOMPARE(heights, GridHeights{});
    // Without the table the design stays and nothing is stored.
    QCOMPARE(GridLayoutStore(nullptr).load(kKey, 0, true, columns, heights), GridLayoutStore::Loaded::NotOpen);
}

void TstGridLayout::layoutSurvivesClosingAndOpening()
{
    Workstation ws;
    {
        // The inner scope stands for the first run of the dialog. Its columns are gone before the
        // second load, so nothing can carry over in memory.
        GridColumns columns = design(3);
        GridHeights heights;
        GridLayoutStore store(&ws.table());
        store.load(kKey, 0, true, columns, heights);
        columns[0]->Width = 120;
        columns[1]->Visible = false;
        // The three places are exchanged as a set, 3 to 1, 1 to 2 and 2 to 3, so they remain a
        // permutation of 1..3. A stored place outside that range would be ignored at loading.
        columns[2]->ColumnOrder = 1;
        columns[0]->ColumnOrder = 2;
        columns[1]->ColumnOrder = 3;
        columns[2]->setCaption(QStringLiteral("Своя"));
        columns[0]->Font = ColumnFont{QStringLiteral("Courier"), 11, true, true};
        // Both heights lie under the stored minimum on purpose: the header's 17 comes back as 19
        // and the row's 12 as 15.
        store.save(kKey, true, columns, GridHeights{17, 12});
    }
    GridColumns columns = design(3);
    GridHeights heights;
    QCOMPARE(GridLayoutStore(&ws.table()).load(kKey, 0, true, columns, heights), GridLayoutStore::Loaded::Applied);
    QCOMPARE(columns[0]->Width, 120);
    QVERIFY(!columns[1]->Visible);
    QCOMPARE(columns[2]->ColumnOrder, 1);
    QCOMPARE(columns[0]->ColumnOrder, 2);
    QCOMPARE(columns[2]->Caption_Original, QStringLiteral("Своя"));
    QCOMPARE(columns[2]->SHeader1.Caption, QStringLiteral("Своя"));
    // A renamed column keeps its design caption beside the new one, which is what allows the reset
    // to bring the old text back.
    QCOMPARE(columns[2]->Caption_Default, QStringLiteral("Колонка 3"));
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    QCOMPARE(columns[0]->Font, (ColumnFont{QStringLiteral("Courier"), 11, true, true}));
    // Heights are stored as at least 19 and 15 pixels.
    QCOMPARE(heights, (GridHeights{19, 15}));
}

void TstGridLayout::versionChangeDiscardsTheLayout_data()
{
    // "written" is the version given to the load that creates the rows, "opened" the version given
    // to the next load. "applied" tells whether the changed width must come back.
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("opened");
    QTest::addColumn<bool>("applied");
    QTest::newRow("same whole version") << 1.0 << 1.0 << true;
    QTest::newRow("new whole version") << 1.0 << 2.0 << false;
    QTest::newRow("decimal version finds its rows") << 0.1 << 0.1 << true;
    // Both versions have the whole part 0, so this row fails if only whole numbers are compared.
    QTest::newRow("two decimal versions") << 0.1 << 0.11 << false;
    QTest::newRow("decimal against none") << 0.0 << 0.1 << false;
    QTest::newRow("other decimal version") << 0.11 << 0.11 << true;
}

void TstGridLayout::versionChangeDiscardsTheLayout()
{
    QFETCH(double, written);
    QFETCH(double, opened);
    QFETCH(bool, applied);
    Workstation ws;
    {
        GridColumns columns = design(2);
        GridHeights heights;
        GridLayoutStore store(&ws.table());
        // This load stamps the version on the rows. The save below passes none, so the rows must
        // still carry the version written here when the second load compares it.
        store.load(kKey, written, true, columns, heights);
        columns[0]->Width = 99;
        store.save(kKey, true, columns, heights);
    }
    GridColumns columns = design(2);
    GridHeights heights;
    const auto loaded = GridLayoutStore(&ws.table()).load(kKey, opened, true, columns, heights);
    QCOMPARE(loaded == GridLayoutStore::Loaded::Applied, applied);
    // 99 is the width saved by the first run. After a discarded layout the column must show the 60
    // of its design.
    QCOMPARE(columns[0]->Width, applied ? 99 : 60);
    QCOMPARE(ws.rowsOf(kKey), 2); // a discarded layout's rows are replaced, not added to
}

void TstGridLayout::notAppliedWhenNotWanted()
{
    Workstation ws;
    GridColumns columns = design(2);
    GridHeights heights;
    GridLayoutStore store(&ws.table());
    // Rows are written at the first opening even though the layout is not wanted, so a later
    // opening that does want it finds them.
    QCOMPARE(store.load(kKey, 0, false, columns, heights), GridLayoutStore::Loaded::Written);
    columns[0]->Width = 99;
    store.save(kKey, false, columns, heights);
    GridColumns again = design(2);
    QCOMPARE(store.load(kKey, 0, false, again, heights), GridLayoutStore::Loaded::Unused);
    // Applied shows that the rows were read, and the width of 60 below shows that the save with
    // false did not put 99 into them.
    QCOMPARE(store.load(kKey, 0, true, again, heights), GridLayoutStore::Loaded::Applied);
    QCOMPARE(again[0]->Width, 60);
}

void TstGridLayout::storedValuesThatDoNotFit()
{
    Workstation ws;
    GridColumns columns = design(3);
    GridHeights heights;
    GridLayoutStore store(&ws.table());
    store.load(kKey, 0, true, columns, heights);
    WorkArea &t = ws.table();
    // The rows are edited directly in the table, between two loads and with no save, to plant
    // values that the columns themselves never held.
    for (t.goTop(); !t.eof(); t.skip(1)) {
        const int ind = int(t.value(QStringLiteral("Ind")).number());
        if (ind == 1) {
            t.replace(QStringLiteral("ColOrder"), Value(7)); // outside 1..3: ignored
            t.replace(QStringLiteral("FontName"), Value(""));
            t.replace(QStringLiteral("FontSize"), Value(0));
        }
        if (ind == 2)
            t.replace(QStringLiteral("FontName"), Value("Courier"));
    }
    GridColumns again = design(3);
    // Has to be set before the load, which consults it when it reaches the stored font name.
    again[1]->FontChangeAllow = false;
    store.load(kKey, 0, true, again, heights);
    // The stored place 7 is passed over and the design's place 1 stays. The empty font name and
    // the size 0 likewise leave Arial 8 in force.
    QCOMPARE(again[0]->ColumnOrder, 1);
    QCOMPARE(again[0]->Font.name, QStringLiteral("Arial"));
    QCOMPARE(again[0]->Font.size, 8);
    QCOMPARE(again[1]->Font.name, QStringLiteral("Arial")); // its font may not change
}

void TstGridLayout::sharedKeyWithMoreColumns()
{
    Workstation ws;
    GridLayoutStore store(&ws.table());
    GridHeights heights;
    // The two-column grid comes first and so fixes the number of stored rows at two.
    GridColumns two = design(2);
    store.load(kKey, 0, true, two, heights);
    two[1]->Width = 77;
    store.save(kKey, true, two, heights);
    // The other dialog with the same names has a third column: it keeps its design and is never stored.
    GridColumns three = design(3);
    QCOMPARE(store.load(kKey, 0, true, three, heights), GridLayoutStore::Loaded::Applied);
    QCOMPARE(three[1]->Width, 77);
    QCOMPARE(three[2]->Width, 60);
    three[2]->Width = 200;
    three[1]->Width = 88;
    // Only columns that have a row are updated: 88 replaces 77 for the second column, while the
    // third's 200 finds no row, and the count below stays at 2.
    store.save(kKey, true, three, heights);
    QCOMPARE(ws.rowsOf(kKey), 2);
    GridColumns back = design(2);
    store.load(kKey, 0, true, back, heights);
    QCOMPARE(back[1]->Width, 88);
}

void TstGridLayout::resetToTheDesign()
{
    GridColumns columns = design(3);
    columns[0]->Font = ColumnFont{QStringLiteral("Arial"), 10, true, false};
    // design() has already recorded Arial 8. Recording again replaces that record, so the font set
    // just above becomes the one to return to, kept as text with name, size and style letter.
    recordDesignLayout(columns);
    QCOMPARE(columns[0]->Default_Font, QStringLiteral("Arial,10,B"));
    columns[0]->Font = ColumnFont{QStringLiteral("Courier"), 14, false, true};
    columns[0]->Width = 5;
    columns[1]->Visible = false;
    columns[2]->setCaption(QStringLiteral("Своя"));
    columns[2]->ColumnOrder = 1;
    columns[0]->ColumnOrder = 3;
    GridHeights heights{40, 40};
    restoreDesignLayout(columns, heights, GridHeights{17, 17});
    // The heights of 40 given on entry must not survive the reset.
    QCOMPARE(heights, GridHeights{});
    QCOMPARE(columns[0]->Font, (ColumnFont{QStringLiteral("Arial"), 10, true, false}));
    QCOMPARE(columns[0]->Width, 60);
    QVERIFY(columns[1]->Visible);
    QCOMPARE(columns[2]->Caption_Original, QStringLiteral("Колонка 3"));
    QCOMPARE(columns[0]->ColumnOrder, 1);
    QCOMPARE(columns[2]->ColumnOrder, 3);
}

void TstGridLayout::rowsReadByAnIndependentReader()
{
    Workstation ws;
    GridColumns columns = design(2);
    GridHeights heights;
    GridLayoutStore store(&ws.table());
    // A decimal version is used so that the VERSION column can be checked against
    // storedLayoutVersion as it lies in the file.
    store.load(kKey, 0.11, true, columns, heights);
    columns[1]->Visible = false;
    columns[1]->setCaption(QStringLiteral("Счёт"));
    store.save(kKey, true, columns, heights);
    const QString path = QDir(ws.dir.path()).filePath(QStringLiteral("DATA/GRDSTYLE.DBF"));
    // The table is still open in this process while the script reads the file, so save must
    // already have written its changes out. DBF field names hold at most ten characters, which is
    // why names such as HEADERHEIG are cut.
    const QByteArray out = test::python(QStringLiteral(R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='cp1251'):
    print(r['NAME'].strip(), r['IND'], r['COLORDER'], r['VERSION'], r['HIDE_COLUM'], r['HEADERHEIG'], r['ROWHEIGHT'],
          r['COLUMNCAPT'].strip(), r['COLUMNOLDC'].strip(), r['FONTNAME'].strip(), r['FONTSIZE'], r['FONTBOLD'], sep='|')
)"),
                                        {path});
    // HIDE_COLUM is the reverse of Visible, 1 for the hidden second column. That row also holds
    // both captions, the new one and then the design's.
    QCOMPARE(QString::fromUtf8(out).trimmed().split(u'\n'),
             (QStringList{QStringLiteral("FRMBANK_GRDLISTBANK|1|1|%1|0|19|17|Колонка 1|Колонка 1|Arial|8|False")
                              .arg(storedLayoutVersion(0.11)),
                          QStringLiteral("FRMBANK_GRDLISTBANK|2|2|%1|1|19|17|Счёт|Колонка 2|Arial|8|False")
                              .arg(storedLayoutVersion(0.11))}));
}

QTEST_GUILESS_MAIN(TstGridLayout)
#include "tst_grid_layout.moc"
