// The column menu's items and when each is enabled, and the working list of the grid-property
// dialog: filled from the columns and applied back.

#include "platform/xbase/session/data_session.h"
#include "ui/grid/rules/grid_column_menu.h"
#include "ui/grid/rules/grid_list_column.h"

#include <QTest>

using namespace remit;

namespace {

// Checks the column menu and the property dialog's list as plain data, with no window.
// columnMenuItems turns the columns, the clicked column and a ColumnMenuState into a list of
// items, from which itemOf picks the one to check. For the dialog, fill copies the columns into a
// work area of a data session, the test edits the rows as a user would, and apply carries them
// back to the same columns. Each test starts from a fresh set built here, with places 1 to 3 and
// everything unsorted, unfiltered and visible.
GridColumns threeColumns()
{
    GridColumns columns;
    for (int i = 1; i <= 3; ++i) {
        auto c = std::make_unique<SColumn>();
        c->Name = QStringLiteral("SColumn%1").arg(i);
        c->ControlSource = QStringLiteral("L.f%1").arg(i);
        c->setCaption(QStringLiteral("Колонка %1").arg(i));
        c->ColumnOrder = i;
        columns.push_back(std::move(c));
    }
    return columns;
}

// Finds the first item with the action and, for the show/hide items, the column index; -1 matches
// items that belong to no column. The result refers into the caller's list, so it must not outlive
// that list.
const ColumnMenuItem &itemOf(const QList<ColumnMenuItem> &items, ColumnMenuItem::Action action, int column = -1)
{
    for (const ColumnMenuItem &i : items) {
        if (i.action == action && i.column == column)
            return i;
    }
    // Static, so the returned reference stays valid. When nothing matches, the caller gets a
    // default item, and a comparison with the expected prompt then fails.
    static const ColumnMenuItem none;
    return none;
}

} // namespace

class TstGridMenu : public QObject {
    Q_OBJECT
private slots:
    void itemsInOrder();
    void enabling_data();
    void enabling();
    void columnItems();
    void listRoundTrip();
};

void TstGridMenu::itemsInOrder()
{
    GridColumns columns = threeColumns();
    QStringList prompts;
    // The empty state stands for a grid with no sort count, no filter in force, no numeric column
    // and no custom print. Separators have no prompt of interest and are shown as "-", so their
    // places are checked along with the texts.
    for (const ColumnMenuItem &i : columnMenuItems(columns, *columns[0], {}))
        prompts << (i.isSeparator() ? QStringLiteral("-") : i.prompt);
    QCOMPARE(
        prompts,
        (QStringList{"Снять сортировку по колонке", "Снять сортировку по ВСЕМ колонкам", "-", "Снять фильтр по колонке",
                     "Снять фильтры по ВСЕМ колонкам", "-", "Вывести сумму по стобцу", "-", "Настройка...", "Печать...",
                     "-", "Настройки по умолчанию", "-", "Колонка 1", "Колонка 2", "Колонка 3"}));
}

void TstGridMenu::enabling_data()
{
    // "setup" is a word that enabling() turns into a state, and an empty one leaves the grid
    // untouched. The action travels as an int and is cast back there.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("enabled");
    using A = ColumnMenuItem::Action;
    QTest::newRow("column not sorted") << "" << int(A::ClearOrderColumn) << "Снять сортировку по колонке" << false;
    QTest::newRow("column sorted") << "sorted" << int(A::ClearOrderColumn) << "Снять сортировку по колонке" << true;
    QTest::newRow("no sort at all") << "" << int(A::ClearOrderAll) << "Снять сортировку по ВСЕМ колонкам" << false;
    // The clicked column itself is unsorted here. Only the count of sorted columns is set, which
    // must be enough to enable removing every sort.
    QTest::newRow("another column sorted")
        << "count" << int(A::ClearOrderAll) << "Снять сортировку по ВСЕМ колонкам" << true;
    QTest::newRow("no filter text") << "" << int(A::ClearFilterColumn) << "Снять фильтр по колонке" << false;
    QTest::newRow("filter text") << "filtered" << int(A::ClearFilterColumn) << "Снять фильтр по колонке" << true;
    // The item for all filters follows the filter in force, given in totalFiltr, and not the text
    // typed for one column, which belongs to the item for that column.
    QTest::newRow("no filter in force") << "" << int(A::ClearFilterAll) << "Снять фильтры по ВСЕМ колонкам" << false;
    QTest::newRow("a filter in force") << "total" << int(A::ClearFilterAll) << "Снять фильтры по ВСЕМ колонкам" << true;
    QTest::newRow("text column, no total") << "" << int(A::ToggleTotal) << "Вывести сумму по стобцу" << false;
    QTest::newRow("numeric column, no total") << "numeric" << int(A::ToggleTotal) << "Вывести сумму по стобцу" << true;
    // The column is not numeric, yet the item is enabled, because a total that already exists must
    // remain removable. The prompt changes from showing to hiding.
    QTest::newRow("a total on a text column") << "sum" << int(A::ToggleTotal) << "Скрыть итог по столбцу" << true;
    QTest::newRow("print without custom print") << "" << int(A::Print) << "Печать..." << false;
    QTest::newRow("print with custom print") << "print" << int(A::Print) << "Печать..." << true;
    QTest::newRow("settings") << "" << int(A::Options) << "Настройка..." << true;
    QTest::newRow("defaults") << "" << int(A::Defaults) << "Настройки по умолчанию" << true;
}

void TstGridMenu::enabling()
{
    QFETCH(QString, setup);
    QFETCH(int, action);
    QFETCH(QString, prompt);
    QFETCH(bool, enabled);
    GridColumns columns = threeColumns();
    // The first column is always the clicked one, so a setup that concerns a single column has to
    // be made on it.
    SColumn &c = *columns[0];
    ColumnMenuState state;
    // A sorted column also counts among the sorted ones, so both values are set to keep the state
    // consistent.
    if (setup == u"sorted") {
        c.Order_Number = 1;
        state.countColumnIndex = 1;
    }
    if (setup == u"count")
        state.countColumnIndex = 1;
    if (setup == u"filtered")
        c.Filtr_Column = QStringLiteral("x");
    if (setup == u"total")
        state.totalFiltr = QStringLiteral("LIKE(\"*X*\", UPPER(f2))");
    if (setup == u"numeric")
        state.columnIsNumeric = true;
    if (setup == u"sum")
        c.Aggregate = QStringLiteral("SUM");
    if (setup == u"print")
        state.isCustomPrint = true;
    // The item is copied, not bound by reference: the list returned by columnMenuItems is a
    // temporary and is gone at the end of this statement.
    const ColumnMenuItem item = itemOf(columnMenuItems(columns, c, state), ColumnMenuItem::Action(action));
    QCOMPARE(item.prompt, prompt);
    QCOMPARE(item.enabled, enabled);
}

void TstGridMenu::columnItems()
{
    GridColumns columns = threeColumns();
    // The first column may not be hidden, the second carries a sort mark and the third is hidden.
    // Exchanging the places of the first and third makes index and place differ, so a menu
    // numbered by place would give item 0 the wrong caption.
    columns[0]->IsNotHide = true;
    columns[1]->Order_Number = 2;
    // Only the header text is changed, as happens when a place in the sort is shown there. The
    // menu must repeat this text, mark included.
    columns[1]->SHeader1.Caption = QStringLiteral("Колонка 2 (2)");
    columns[2]->Visible = false;
    columns[0]->ColumnOrder = 3;
    columns[2]->ColumnOrder = 1;
    QList<ColumnMenuItem> items = columnMenuItems(columns, *columns[1], {});
    using A = ColumnMenuItem::Action;
    // One item per column in index order, captions as shown, visible ones ticked.
    QCOMPARE(itemOf(items, A::ShowHide, 0).prompt, QStringLiteral("Колонка 1"));
    QCOMPARE(itemOf(items, A::ShowHide, 1).prompt, QStringLiteral("Колонка 2 (2)"));
    QVERIFY(!itemOf(items, A::ShowHide, 0).enabled); // may not be hidden
    QVERIFY(itemOf(items, A::ShowHide, 1).enabled);
    QVERIFY(itemOf(items, A::ShowHide, 1).checked);
    // A hidden column keeps an enabled, unticked item, since that is how it is shown again.
    QVERIFY(itemOf(items, A::ShowHide, 2).enabled);
    QVERIFY(!itemOf(items, A::ShowHide, 2).checked);
    // The only visible column cannot be hidden; a hidden column that may not be hidden cannot be shown.
    columns[0]->Visible = false;
    // The items are a snapshot, so they are built again after the change. With the first and third
    // columns hidden, the second is the last visible one and loses its enabled state.
    items = columnMenuItems(columns, *columns[1], {});
    QVERIFY(!itemOf(items, A::ShowHide, 1).enabled);
    QVERIFY(!itemOf(items, A::ShowHide, 0).enabled);
}

void TstGridMenu::listRoundTrip()
{
    // Declared before the list, which is only a reference to a work area the session holds.
    DataSession session;
    GridColumns columns = threeColumns();
    columns[1]->Order_Number = 1;
    columns[1]->Order_Direct = QStringLiteral("D");
    // The text is 7 + 210 + 14 = 231 characters long, chosen to overrun the list's field.
    const QString longFilter = QStringLiteral("LIKE(\"*%1*\", UPPER(f2))").arg(QString(210, u'x'));
    columns[1]->Filtr_Value = longFilter;
    columns[2]->Filtr_Value = QStringLiteral("LIKE(\"*A*\", UPPER(f3))");
    columns[2]->FontChangeAllow = false;
    WorkArea &list = list_column::fill(session, columns, GridHeights{17, 20});
    QCOMPARE(list.recordCount(), qint64(3));
    QCOMPARE(list.order().toUpper(), QStringLiteral("TAG1"));
    // The dialog moves the first column to the end, renames the second, hides the third, sets
    // an average and a font on each. The walk goes by column index, as places change under it.
    list.setOrder(QStringLiteral("Tag2"));
    for (list.goTop(); !list.eof(); list.skip(1)) {
        const int ind = int(list.value(QStringLiteral("Column_Ind")).number());
        // The places turn from 1, 2, 3 into 3, 1, 2: column 1 goes to the end and the other two
        // move up by one.
        list.replace(QStringLiteral("Column_Order"), Value(ind == 1 ? 3 : ind - 1));
        // The heights belong to the whole grid, so the same pair is written to every row and apply
        // hands back a single pair.
        list.replace(QStringLiteral("HeaderHeight"), Value(30));
        list.replace(QStringLiteral("RowHeight"), Value(22));
        list.replace(QStringLiteral("FontName"), Value("Courier"));
        list.replace(QStringLiteral("FontBold"), Value(true));
        if (ind == 2) {
            // The trailing blanks imitate values read from fixed-width fields. apply must trim
            // them, or the caption and the aggregate compared below would not match.
            list.replace(QStringLiteral("Name_Column"), Value("Сумма  "));
            list.replace(QStringLiteral("Aggregate"), Value("AVG       "));
        }
        if (ind == 3)
            list.replace(QStringLiteral("Visible"), Value(false));
    }
    GridHeights heights;
    list_column::apply(list, columns, heights);
    QCOMPARE(heights, (GridHeights{30, 22}));
    QCOMPARE(columns[0]->ColumnOrder, 3);
    QCOMPARE(columns[1]->ColumnOrder, 1);
    QCOMPARE(columns[1]->Caption_Original, QStringLiteral("Сумма"));
    // The new name has to reach both the caption kept by the column and the header text shown on
    // screen.
    QCOMPARE(columns[1]->SHeader1.Caption, QStringLiteral("Сумма"));
    QCOMPARE(columns[1]->Aggregate, QStringLiteral("AVG"));
    QVERIFY(!columns[2]->Visible);
    QCOMPARE(columns[0]->Font.name, QStringLiteral("Courier"));
    QVERIFY(columns[0]->Font.bold);
    QCOMPARE(columns[2]->Font.name, QStringLiteral("Arial")); // its font may not change
    // Sort and filters pass through; a filter longer than the list's field stays whole.
    QCOMPARE(columns[1]->Order_Number, 1);
    QCOMPARE(columns[1]->Order_Direct, QStringLiteral("D"));
    QCOMPARE(columns[1]->Filtr_Value, longFilter);
    QCOMPARE(columns[2]->Filtr_Value, QStringLiteral("LIKE(\"*A*\", UPPER(f3))"));
    // A second fill starts from an empty list.
    QCOMPARE(list_column::fill(session, columns, heights).recordCount(), qint64(3));
}

// No application object is created, as neither the menu nor the list needs one.
QTEST_APPLESS_MAIN(TstGridMenu)
#include "tst_grid_menu.moc"
