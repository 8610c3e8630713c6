// The smart grid in a real window, offscreen: header clicks cycle the sort, Shift adds a column,
// typing finds in the sorted column and filters in the others, "=" shows and removes a total, the
// column menu hides and shows columns, the property dialog and the reset change the layout, and
// the layout survives closing and opening the window.
//
// With --show the same window stays open sorted, filtered and with its totals row, to be looked at
// under xvfb-run.

#include "core/app/csfw_tables.h"
#include "platform/xbase/session/data_session.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"
#include "ui/controls/basecombobox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/listboxcheck.h"
#include "ui/grid/grid_find_box.h"
#include "ui/grid/grid_header_view.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_property.h"
#include "ui/grid/grid_totals_row.h"
#include "ui/grid/rules/grid_column_menu.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/baseform.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace remit;

namespace {

const QString kAlias = QStringLiteral("ListGrid");

// A list window over a seeded cursor: code, name, amount and date.
class GridWindow : public baseform {
public:
    explicit GridWindow(const UiContext &context) : baseform(context), grid(new smart_grid)
    {
        setObjectName(QStringLiteral("frmGridTest"));
        setCaption(QStringLiteral("Переводы"));
        grid->setObjectName(QStringLiteral("grdList"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(grid);
        grid->addColumn(kAlias + QStringLiteral(".id"), QStringLiteral("Код"), 50);
        grid->addColumn(kAlias + QStringLiteral(".name"), QStringLiteral("Наименование"), 160);
        grid->addColumn(kAlias + QStringLiteral(".amount"), QStringLiteral("Сумма"), 90);
        grid->addColumn(kAlias + QStringLiteral(".day"), QStringLiteral("Дата"), 90);
        resize(520, 330);
    }

    bool Load() override
    {
        if (!baseform::Load())
            return false;
        WorkArea &a = session()->createCursor(
            kAlias,
            Schema{Field::numeric(QStringLiteral("id"), 6), Field::character(QStringLiteral("name"), 30),
                   Field::numeric(QStringLiteral("amount"), 12, 2), Field::date(QStringLiteral("day"))});
        const struct {
            const char *name;
            double amount;
            QDate day;
        } rows[] = {
            {"Петров", 250, QDate(2024, 5, 12)},  {"Иванов", 120, QDate(2024, 5, 1)},
            {"ивлев", -15.5, QDate(2024, 6, 12)}, {"Сидоров", 312, QDate()},
            {"", 11.6, QDate(2023, 3, 3)},        {"Алексеев", 1000, QDate(2023, 5, 12)},
            {nullptr, 0, QDate(2024, 12, 12)},    {"Борисов \"Кавычки\"", 7.25, QDate(2024, 5, 20)},
        };
        int id = 0;
        for (const auto &r : rows)
            a.append(Record{Value(++id), r.name ? Value(QString::fromUtf8(r.name)) : Value::null(Value::Type::Char),
                            Value(r.amount, 2), Value(r.day)});
        a.goTop();
        return true;
    }
    bool Init(int pad, const QString &popup) override
    {
        if (!baseform::Init(pad, popup))
            return false;
        grid->Init();
        grid->RecordSource_Assign(kAlias);
        return true;
    }
    void Destroy() override
    {
        if (!isDestroyed())
            grid->Destroy();
        baseform::Destroy();
    }

    smart_grid *grid;
};

// The workstation: its layout table and the prompter.
struct Station {
    QTemporaryDir dir;
    DataSession main{SessionSettings::mainSession()};
    test::ScriptedPrompter prompter;
    Station() { OpenAllTables(main, dir.path(), prompter); }
    UiContext context()
    {
        UiContext c;
        c.prompter = &prompter;
        c.mainSession = &main;
        return c;
    }
};

GridWindow *openWindow(Station &station)
{
    auto *w = new GridWindow(station.context());
    if (!baseform::open(w))
        return nullptr;
    w->activateWindow();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("the window did not show");
    return w;
}

void closeWindow(GridWindow *w)
{
    QPointer<GridWindow> guard(w);
    w->close();
    QTRY_VERIFY(guard.isNull());
}

// The ids of the rows in the grid's order.
QList<int> ids(smart_grid *g)
{
    QList<int> result;
    WorkArea *a = g->area();
    for (qint64 recno : g->gridModel()->recnos())
        result << int(a->source().value(recno, 0).number());
    return result;
}

int currentId(smart_grid *g)
{
    return int(g->area()->value(0).number());
}

void clickHeader(smart_grid *g, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QHeaderView *h = g->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers, at);
}

void typeText(QWidget *target, const QString &text)
{
    for (QChar ch : text) {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        const Qt::Key key = ch.isLetter() && ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode())
            : ch.isDigit()                                      ? Qt::Key(ch.unicode())
                                                                : Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, to, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, to, key, QString(ch), Qt::NoModifier);
    }
}

bool totalsCursorOpen(smart_grid *g)
{
    return !g->Name_Summ_Grid.isEmpty() && g->session()->isUsed(g->Name_Summ_Grid);
}

void focusCell(smart_grid *g, int column)
{
    g->setFocus();
    g->setCurrentIndex(g->gridModel()->index(qMax(0, g->currentIndex().row()), column));
}

} // namespace

class TstSmartGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headerClicksCycleTheSort();
    void shiftAddsAColumn();
    void emptyValuesAndNegatives();
    void typingFindsInTheSortedColumn();
    void findReachesRowsFarDownALongList();
    void typingFiltersAnotherColumn();
    void typedQuotesStayText();
    void equalsShowsAndRemovesATotal();
    void typedFilterTotalsAsAWalkGivesThem();
    void columnMenuHidesAndShows();
    void propertyDialogAppliesOnOk();
    void resetToTheDesign();
    void layoutSurvivesReopening();
    void currentRowPainted();
    void picturesAndUnstoredLayouts();
};

void TstSmartGrid::initTestCase()
{
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
}

void TstSmartGrid::headerClicksCycleTheSort()
{
    Station station;
    GridWindow *w = openWindow(station);
    QVERIFY(w);
    smart_grid *g = w->grid;
    g->area()->go(2);
    g->Refresh();
    clickHeader(g, 1);
    QCOMPARE(ids(g), (QList<int>{5, 7, 6, 8, 2, 1, 4, 3}));
    const SColumn &name = g->column(1);
    QCOMPARE(name.SHeader1.Caption, QStringLiteral("Наименование (1)"));
    QCOMPARE(name.SHeader1.ForeColor, QColor(0, 0, 255));
    QCOMPARE(name.SHeader1.Picture, QStringLiteral("bitmaps\\sortup.bmp"));
    QCOMPARE(g->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Наименование (1)"));
    QCOMPARE(currentId(g), 2);
    QCOMPARE(g->currentIndex().row(), 4);
    clickHeader(g, 1);
    QCOMPARE(ids(g), (QList<int>{3, 4, 1, 2, 8, 6, 7, 5})); // the ascending tag read backwards
    QCOMPARE(name.SHeader1.Picture, QStringLiteral("bitmaps\\sortdown.bmp"));
    QCOMPARE(currentId(g), 2);
    clickHeader(g, 1);
    QCOMPARE(ids(g), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(name.SHeader1.Caption, QStringLiteral("Наименование"));
    QCOMPARE(name.SHeader1.ForeColor, QColor(Qt::black));
    QVERIFY(name.SHeader1.Picture.isEmpty());
    QCOMPARE(currentId(g), 2);
    QVERIFY(g->area()->order().isEmpty());
    // A window that asks twice at start shows the column descending.
    g->SetOrder(g->column(2));
    g->SetOrder(g->column(2));
    QCOMPARE(ids(g).first(), 6);
    // Dragging a header to another place does not sort.
    g->ClearOrder();
    QTest::mousePress(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(g->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    g->horizontalHeader()->moveSection(0, 2);
    g->headerClicked(0, {});
    QCOMPARE(g->Count_Column_Index(), 0);
    QCOMPARE(g->column(0).ColumnOrder, 3);
    closeWindow(w);
}

void TstSmartGrid::shiftAddsAColumn()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    // A Shift-click on an unsorted grid is a plain click.
    clickHeader(g, 3, Qt::ShiftModifier);
    QCOMPARE(g->Count_Column_Index(), 1);
    QCOMPARE(g->column(3).Order_Number, 1);
    clickHeader(g, 1, Qt::ShiftModifier);
    QCOMPARE(g->Count_Column_Index(), 2);
    QCOMPARE(g->column(1).SHeader1.Caption, QStringLiteral("Наименование (2)"));
    QCOMPARE(g->area()->order(), QStringLiteral("TagTotal"));
    // By date (the empty date first), then by name.
    QCOMPARE(ids(g).first(), 4);
    clickHeader(g, 3, Qt::ShiftModifier);
    QCOMPARE(g->column(3).Order_Direct, QStringLiteral("D"));
    QCOMPARE(ids(g).first(), 7);
    clickHeader(g, 3, Qt::ShiftModifier);
    // The date column leaves; the name moves up to place 1.
    QCOMPARE(g->column(3).Order_Number, 0);
    QCOMPARE(g->column(1).SHeader1.Caption, QStringLiteral("Наименование (1)"));
    QCOMPARE(g->Count_Column_Index(), 1);
    // The window's second argument counts as Shift held.
    g->SetOrder(g->column(2), 1);
    QCOMPARE(g->column(2).Order_Number, 2);
    closeWindow(w);
}

void TstSmartGrid::emptyValuesAndNegatives()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    clickHeader(g, 2);
    QCOMPARE(ids(g), (QList<int>{3, 7, 8, 5, 2, 1, 4, 6}));
    clickHeader(g, 3);
    QCOMPARE(ids(g).first(), 4); // the empty date first
    clickHeader(g, 3);
    QCOMPARE(ids(g).last(), 4); // and last when descending
    closeWindow(w);
}

void TstSmartGrid::typingFindsInTheSortedColumn()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    clickHeader(g, 1);
    focusCell(g, 1);
    typeText(g, QStringLiteral("ив"));
    viewfiltrfind *box = g->findBox();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->Mode, 1);
    QCOMPARE(box->Text1->text(), QStringLiteral("ив"));
    QCOMPARE(currentId(g), 2);
    QCOMPARE(g->Recno, qint64(2));
    typeText(g, QStringLiteral("л"));
    QCOMPARE(currentId(g), 3);
    typeText(g, QStringLiteral("щ")); // nothing matches: the row stays
    QCOMPARE(currentId(g), 3);
    QTest::keyClick(box->Text1, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QCOMPARE(currentId(g), 5); // an emptied find goes to the first row
    QVERIFY(w->KeyPreview());
    // The box takes at most 20 characters.
    focusCell(g, 1);
    typeText(g, QStringLiteral("абвгдеёжзийклмнопрстуф"));
    QCOMPARE(box->Text1->text().size(), 20);
    QTest::keyClick(box->Text1, Qt::Key_Return);
    QVERIFY(!box->isVisible());
    closeWindow(w);
}

void TstSmartGrid::findReachesRowsFarDownALongList()
{
    // Enough rows that the find goes past the rows it tries one by one, and tests the rest side
    // by side; the names run against the record numbers, so the grid's order and the record order
    // differ throughout.
    DataSession session;
    WorkArea &area = session.createCursor(
        QStringLiteral("ListLong"),
        Schema{Field::numeric(QStringLiteral("id"), 6), Field::character(QStringLiteral("name"), 30)});
    const int n = 120000;
    for (int i = 1; i <= n; ++i)
        area.append({Value(i), Value(QStringLiteral("Имя %1").arg(n - i, 6, 10, QLatin1Char('0')))});
    area.go(3); // a hidden row that would match first in record order
    area.deleteRecord();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new smart_grid;
    layout->addWidget(grid);
    grid->setSession(&session);
    grid->addColumn(QStringLiteral("ListLong.id"), QStringLiteral("Код"), 50);
    grid->addColumn(QStringLiteral("ListLong.name"), QStringLiteral("Наименование"), 160);
    grid->Init();
    grid->RecordSource_Assign(QStringLiteral("ListLong"));
    grid->SetOrder(grid->column(1));
    struct Case {
        QString typed;
        qint64 recno; // 0: nothing matches and the pointer stays
    };
    // Row r is named n - r: row 1100 holds the first "1189..." name in the grid, far down the
    // list; row 3 matches "119997" but is deleted and hidden.
    const QList<Case> cases{{QStringLiteral("имя 00000"), 120000},
                            {QStringLiteral("имя 1189"), 1100},
                            {QStringLiteral("Имя 119996"), 4},
                            {QStringLiteral("Имя 119997"), 0},
                            {QStringLiteral("Имя 89"), 0}};
    for (const Case &c : cases) {
        area.go(5);
        grid->Find(grid->column(1), 'C', c.typed);
        QCOMPARE(area.recno(), c.recno == 0 ? qint64(5) : c.recno);
    }
    grid->Destroy();
}

void TstSmartGrid::typingFiltersAnotherColumn()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    clickHeader(g, 1);
    focusCell(g, 2);
    typeText(g, QStringLiteral("12"));
    viewfiltrfind *box = g->findBox();
    QCOMPARE(box->Mode, 2);
    QCOMPARE(ids(g), (QList<int>{5, 2, 4}));
    QCOMPARE(currentId(g), 5); // the first row that passes
    QTest::keyClick(box->Text1, Qt::Key_Return);
    QCOMPARE(g->column(2).SHeader1.Picture, QStringLiteral("bitmaps\\filtr.bmp"));
    QCOMPARE(g->Total_Filtr, g->column(2).Filtr_Value);
    // A filter on a second column adds to the first.
    focusCell(g, 3);
    typeText(g, QStringLiteral("01"));
    QCOMPARE(ids(g), (QList<int>{2}));
    QTest::keyClick(box->Text1, Qt::Key_Return);
    // Removing one from the column menu keeps the other.
    g->ClearFiltr(&g->column(3));
    QCOMPARE(ids(g), (QList<int>{5, 2, 4}));
    // Filtr_mode 0: typing again starts a new text; Esc removes the column's filter.
    focusCell(g, 2);
    typeText(g, QStringLiteral("3"));
    QCOMPARE(box->Text1->text(), QStringLiteral("3"));
    QCOMPARE(ids(g), (QList<int>{4}));
    QTest::keyClick(box->Text1, Qt::Key_Escape);
    QCOMPARE(ids(g).size(), 8);
    QVERIFY(g->Total_Filtr.isEmpty());
    // Filtr_mode 1 appends to the present text.
    g->Filtr_mode = 1;
    focusCell(g, 2);
    typeText(g, QStringLiteral("1"));
    QTest::keyClick(box->Text1, Qt::Key_Return);
    focusCell(g, 2);
    typeText(g, QStringLiteral("2"));
    QCOMPARE(box->Text1->text(), QStringLiteral("12"));
    QTest::keyClick(box->Text1, Qt::Key_Return);
    // An outer filter of the window always applies; RefreshFilter keeps the current row.
    g->area()->go(4);
    g->Outer_Filter = QStringLiteral("amount > 100");
    g->RefreshFilter();
    QCOMPARE(ids(g), (QList<int>{2, 4}));
    QCOMPARE(currentId(g), 4);
    g->Outer_Filter = QStringLiteral("amount >");
    g->RefreshFilter();
    QCOMPARE(ids(g), (QList<int>{5, 2, 4}));
    // A key in a column neither first in the sort nor filterable does nothing.
    g->ClearFiltr();
    g->column(3).IsFiltred = false;
    focusCell(g, 3);
    typeText(g, QStringLiteral("1"));
    QVERIFY(!box->isVisible());
    closeWindow(w);
}

void TstSmartGrid::typedQuotesStayText()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    viewfiltrfind *box = nullptr;
    const QStringList texts = {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("]"),
                               QStringLiteral(") OR .T. OR (")};
    const QList<QList<int>> expected = {{8}, {}, {}, {}};
    for (int i = 0; i < texts.size(); ++i) {
        focusCell(g, 1);
        typeText(g, texts[i]);
        box = g->findBox();
        QCOMPARE(box->Text1->text(), texts[i]);
        QCOMPARE(ids(g), expected[i]);
        QTest::keyClick(box->Text1, Qt::Key_Escape);
        QCOMPARE(ids(g).size(), 8);
    }
    closeWindow(w);
}

void TstSmartGrid::equalsShowsAndRemovesATotal()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    const int rowsHeight = g->viewport()->height();
    focusCell(g, 2);
    QTest::keyClick(g, Qt::Key_Equal, Qt::NoModifier);
    QVERIFY(g->oAgrGrid && g->oAgrGrid->isVisible());
    QCOMPARE(g->DeltaY, 26);
    QCOMPARE(g->viewport()->height(), rowsHeight - 26);
    QCOMPARE(g->oAgrGrid->cellText(2), QStringLiteral("1685.35"));
    QCOMPARE(g->Aggregate(), (AggregateList{{"SUM", "SColumn3"}}));
    QVERIFY(totalsCursorOpen(g));
    // A typed filter changes the total at every character.
    focusCell(g, 2);
    typeText(g, QStringLiteral("1"));
    QCOMPARE(g->oAgrGrid->cellText(2), QStringLiteral("1428.10")); // -15.50 is -16 as a whole number
    typeText(g, QStringLiteral("2"));
    QCOMPARE(g->oAgrGrid->cellText(2), QStringLiteral("443.60"));
    QTest::keyClick(g->findBox()->Text1, Qt::Key_Escape);
    QCOMPARE(g->oAgrGrid->cellText(2), QStringLiteral("1685.35"));
    // "=" in a text column is only a typed character.
    focusCell(g, 1);
    QTest::keyClick(g, Qt::Key_Equal, Qt::NoModifier);
    QCOMPARE(g->Aggregate().size(), 1);
    QTest::keyClick(g->findBox()->Text1, Qt::Key_Escape);
    // IsAggregate 0 keeps "=" away from the total.
    g->column(0).IsAggregate = 0;
    focusCell(g, 0);
    QTest::keyClick(g, Qt::Key_Equal, Qt::NoModifier);
    QCOMPARE(g->Aggregate().size(), 1);
    QTest::keyClick(g->findBox()->Text1, Qt::Key_Escape);
    // Pressed again, the total goes and the rows get their height back exactly.
    focusCell(g, 2);
    QTest::keyClick(g, Qt::Key_Equal, Qt::NoModifier);
    QVERIFY(!g->oAgrGrid);
    QCOMPARE(g->DeltaY, 0);
    QCOMPARE(g->viewport()->height(), rowsHeight);
    closeWindow(w);
}

void TstSmartGrid::typedFilterTotalsAsAWalkGivesThem()
{
    // A typed filter finds the rows once and takes the totals over them. The totals must be those
    // of a walk over the table in record order, whatever order the grid shows: these 32 amounts
    // add up to 157.41 in record order and to 157.40999999999997 the other way round, an average
    // of 4.919063 or 4.919062.
    DataSession session;
    WorkArea &a = session.createCursor(QStringLiteral("ListSum"),
                                       Schema{Field::numeric(QStringLiteral("id"), 6),
                                              Field::character(QStringLiteral("name"), 20),
                                              Field::numeric(QStringLiteral("amount"), 12, 2)});
    const int cents[] = {494, 875, 655, 496, 91,  353, 820, 69,  421, 919, 155, 21,  301, 438, 788, 426,
                         894, 122, 46,  620, 630, 780, 47,  387, 736, 601, 339, 565, 903, 945, 286, 518};
    QList<int> shown;
    for (int c : cents) {
        shown.prepend(int(a.recordCount() + 1));
        a.append(Record{Value(a.recordCount() + 1), Value(QStringLiteral("Имя 1")), Value(c / 100.0, 2)});
    }
    a.append(Record{Value(33), Value(QStringLiteral("Щукин 2")), Value(5.0, 2)});
    a.append(Record{Value(34), Value(QStringLiteral("Шаров 1")), Value(70000000.07, 2)});
    a.deleteRecord(); // left out of the rows and of the totals
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *g = new smart_grid;
    layout->addWidget(g);
    g->setSession(&session);
    g->addColumn(QStringLiteral("ListSum.id"), QStringLiteral("Код"), 50);
    g->addColumn(QStringLiteral("ListSum.name"), QStringLiteral("Имя"), 120);
    g->addColumn(QStringLiteral("ListSum.amount"), QStringLiteral("Сумма"), 90);
    g->Init();
    g->RecordSource_Assign(QStringLiteral("ListSum"));
    window.resize(400, 300);
    window.show();
    g->SetOrder(g->column(0));
    g->SetOrder(g->column(0)); // by code, descending: the reverse of the record order
    g->column(0).Aggregate = QStringLiteral("COUNT");
    g->column(2).Aggregate = QStringLiteral("AVG");
    g->ShowAggregate();
    g->setCurrentIndex(g->gridModel()->index(0, 1));
    g->SetFindOrFiltr(g->column(1), QStringLiteral("1"));
    viewfiltrfind *box = g->findBox();
    QCOMPARE(ids(g), shown);
    QCOMPARE(g->totalOf(g->column(2)).number(), 4.919063);
    QCOMPARE(g->totalOf(g->column(0)).number(), 32.0);
    // A window that puts a filter of its own on the area after the grid's: the totals still go by
    // the grid's conditions, as they always did.
    g->After_Set_Filter = [&a] { a.setFilter([](const WorkArea &w) { return w.value(0).number() < 3; }); };
    box->Text1->setText(QStringLiteral(" 1"));
    box->InteractiveChange();
    QCOMPARE(ids(g), (QList<int>{2, 1}));
    QCOMPARE(g->totalOf(g->column(2)).number(), 4.919063);
    QCOMPARE(g->totalOf(g->column(0)).number(), 32.0);
    g->Destroy();
}

void TstSmartGrid::columnMenuHidesAndShows()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    // A right click on a header opens its menu.
    QString firstItem;
    QTimer::singleShot(50, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            firstItem = menu->actions().first()->text();
            menu->close();
        }
    });
    QHeaderView *h = g->horizontalHeader();
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(h->sectionViewportPosition(1) + 5, 5),
                            h->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(h->viewport(), &right);
    QCOMPARE(firstItem, QStringLiteral("Снять сортировку по колонке"));

    ColumnMenuItem hide;
    hide.action = ColumnMenuItem::Action::ShowHide;
    hide.column = 2;
    g->runColumnMenuItem(g->column(1), hide);
    QVERIFY(g->isColumnHidden(2));
    QVERIFY(!g->column(2).Visible);
    g->runColumnMenuItem(g->column(1), hide);
    QVERIFY(!g->isColumnHidden(2));
    QCOMPARE(g->columnWidth(2), 90);
    // The menu's total item on a numeric column.
    ColumnMenuItem total;
    total.action = ColumnMenuItem::Action::ToggleTotal;
    g->runColumnMenuItem(g->column(2), total);
    QVERIFY(g->oAgrGrid);
    QMenu *menu = g->columnMenu(g->column(2));
    QVERIFY(menu->actions().at(6)->text() == QStringLiteral("Скрыть итог по столбцу"));
    delete menu;
    closeWindow(w);
}

void TstSmartGrid::propertyDialogAppliesOnOk()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    bool hideDisabledOnLast = false;
    auto *answerer = test::ModalAnswerer::answer<grid_property>([&](grid_property *d) {
        // Move the first column to the end, hide the date, an average on the amount.
        d->lstSetColumns->setCurrentRow(0);
        for (int i = 0; i < 3; ++i)
            d->cmdDown->click();
        d->lstSetColumns->setCurrentRow(2); // the date, now third
        d->cmdHide->click();
        d->lstSetColumns->setCurrentRow(1); // the amount
        d->cmbSelAggregat->setCurrentIndex(2);
        d->txtCaption->setText(QStringLiteral("Итого"));
        d->txtCaption->editingFinished();
        d->spnRowHeight->setValue(20);
        d->lstSetColumns->ResAll();
        d->lstSetColumns->setCurrentRow(0);
        d->cmdShow->click();
        d->Refresh();
        hideDisabledOnLast = !d->cmdHide->isEnabled();
        d->lstSetColumns->SelAll();
        d->lstSetColumns->setCurrentRow(2);
        d->cmdHide->click();
        d->cmdOK->click();
    });
    QVERIFY(g->ShowOption());
    QVERIFY(answerer->done());
    delete answerer;
    QVERIFY(hideDisabledOnLast);
    QCOMPARE(g->column(0).ColumnOrder, 4);
    QCOMPARE(g->horizontalHeader()->visualIndex(0), 3);
    QVERIFY(!g->column(3).Visible);
    QCOMPARE(g->column(2).Caption_Original, QStringLiteral("Итого"));
    QCOMPARE(g->column(2).Aggregate, QStringLiteral("AVG"));
    QVERIFY(g->oAgrGrid);
    QCOMPARE(g->heights().row, 20);
    QCOMPARE(g->heights().header, 17); // shown below the box's bound, kept while not touched
    QVERIFY(!g->session()->isUsed(QStringLiteral("_ListColumn")));
    // Every design caption back, after the question.
    station.prompter.answer(MsgResult::Yes);
    answerer = test::ModalAnswerer::answer<grid_property>([](grid_property *d) {
        d->cmdCopyOrigCaptionAll->click();
        d->cmdOK->click();
    });
    QVERIFY(g->ShowOption());
    delete answerer;
    QCOMPARE(station.prompter.shown().last().text, QStringLiteral("Восстановить ВСЕ оригинальные заголовки?"));
    QCOMPARE(g->column(2).Caption_Original, QStringLiteral("Сумма"));
    // Cancel changes nothing.
    answerer = test::ModalAnswerer::answer<grid_property>([](grid_property *d) {
        d->lstSetColumns->setCurrentRow(0);
        d->cmdDown->click();
        d->cmdCancel->click();
    });
    QVERIFY(!g->ShowOption());
    delete answerer;
    QCOMPARE(g->column(1).ColumnOrder, 1);
    closeWindow(w);
}

void TstSmartGrid::resetToTheDesign()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    clickHeader(g, 1);
    g->setColumnWidth(1, 300);
    g->ShowHideColumn(g->column(0));
    g->SetAggregateColumn(g->column(2));
    station.prompter.answer(MsgResult::No);
    g->SetDefault();
    QCOMPARE(g->column(1).Width, 300);
    station.prompter.answer(MsgResult::Yes);
    g->SetDefault();
    QCOMPARE(station.prompter.shown().last().caption, QStringLiteral("Установка свойств таблицы"));
    QCOMPARE(station.prompter.shown().last().text,
             QStringLiteral("Установить названия колонок и их расположение по умолчанию?"));
    QCOMPARE(g->columnWidth(1), 160);
    QVERIFY(!g->isColumnHidden(0));
    QCOMPARE(g->Count_Column_Index(), 0);
    QVERIFY(!g->oAgrGrid);
    // The totals' marks stay: the menu still offers to hide the total.
    QCOMPARE(g->column(2).Aggregate, QStringLiteral("SUM"));
    closeWindow(w);
}

void TstSmartGrid::layoutSurvivesReopening()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    g->setColumnWidth(1, 222);
    g->horizontalHeader()->moveSection(3, 0);
    g->ShowHideColumn(g->column(0));
    closeWindow(w);

    w = openWindow(station);
    g = w->grid;
    QCOMPARE(g->columnWidth(1), 222);
    QCOMPARE(g->horizontalHeader()->visualIndex(3), 0);
    QVERIFY(g->isColumnHidden(0));
    // The header is stored as at least 19 pixels.
    QCOMPARE(g->horizontalHeader()->height(), 19);
    closeWindow(w);
}

void TstSmartGrid::currentRowPainted()
{
    Station station;
    GridWindow *w = openWindow(station);
    smart_grid *g = w->grid;
    g->setCurrentIndex(g->gridModel()->index(3, 1));
    QCOMPARE(currentId(g), 4);
    QCOMPARE(g->Recno, qint64(4));
    const QVariant current = g->gridModel()->data(g->gridModel()->index(3, 0), Qt::BackgroundRole);
    QCOMPARE(current.value<QBrush>().color(), QColor(160, 255, 255));
    QVERIFY(!g->gridModel()->data(g->gridModel()->index(2, 0), Qt::BackgroundRole).isValid());
    // A window's own row colours take over.
    g->DynamicBackColor = [](qint64 recno) { return recno == 1 ? QVariant(QBrush(Qt::yellow)) : QVariant(); };
    QCOMPARE(g->gridModel()->data(g->gridModel()->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
             QColor(Qt::yellow));
    closeWindow(w);
}

// A column with a picture shows its numbers through it, zero included; a grid that keeps no layout
// opens as designed whatever was changed before.
void TstSmartGrid::picturesAndUnstoredLayouts()
{
    Station station;
    auto *w = new GridWindow(station.context());
    w->grid->IsNeedSaveLayout = false;
    w->grid->column(2).InputMask = QStringLiteral("9,999,999.99");
    QVERIFY(baseform::open(w));
    smart_grid *g = w->grid;
    const auto shown = [g](int id) {
        return g->gridModel()->data(g->gridModel()->index(id - 1, 2), Qt::DisplayRole).toString();
    };
    QCOMPARE(shown(6), QStringLiteral("1`000.00"));
    QCOMPARE(shown(3), QStringLiteral("-15.50"));
    QCOMPARE(shown(7), QStringLiteral("0.00"));
    // Without one, zero stays blank.
    QCOMPARE(g->gridModel()->data(g->gridModel()->index(6, 0), Qt::DisplayRole).toString(), QStringLiteral("7"));
    g->setColumnWidth(1, 250);
    closeWindow(w);
    // A stored layout is not restored, and the grid's own is not stored.
    w = openWindow(station);
    QCOMPARE(w->grid->columnWidth(1), 160);
    w->grid->setColumnWidth(1, 222);
    closeWindow(w);
    w = new GridWindow(station.context());
    w->grid->IsNeedSaveLayout = false;
    QVERIFY(baseform::open(w));
    QCOMPARE(w->grid->columnWidth(1), 160);
    closeWindow(w);
    w = openWindow(station);
    QCOMPARE(w->grid->columnWidth(1), 222);
    closeWindow(w);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == u"--show") {
        Station station;
        GridWindow *w = openWindow(station);
        w->move(10, 10);
        smart_grid *g = w->grid;
        clickHeader(g, 1);
        g->SetOrder(g->column(3), 1);
        focusCell(g, 2);
        typeText(g, QStringLiteral("1"));
        QTest::keyClick(g->findBox()->Text1, Qt::Key_Return);
        focusCell(g, 2);
        QTest::keyClick(g, Qt::Key_Equal, Qt::NoModifier);
        g->setCurrentIndex(g->gridModel()->index(1, 1));
        if (argc > 3 && QString::fromLocal8Bit(argv[3]) == u"dialog")
            QTimer::singleShot(300, g, [g] { g->ShowOption(); });
        if (argc > 3 && QString::fromLocal8Bit(argv[3]) == u"menu")
            QTimer::singleShot(300, g, [g] { g->SetOption(g->column(2), g->mapToGlobal(QPoint(200, 40))); });
        QTimer::singleShot(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60000, &app, &QApplication::quit);
        return app.exec();
    }
    TstSmartGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smart_grid.moc"
