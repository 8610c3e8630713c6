#pragma once

#include "platform/xbase/session/work_area.h"
#include "ui/grid/rules/grid_column.h"
#include "ui/grid/rules/grid_layout_store.h"
#include "ui/grid/rules/grid_sort_state.h"
#include "ui/grid/rules/grid_totals.h"

#include <QColor>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace remit {

class DataSession;
class FunctionRegistry;
class GridModel;
class Prompter;
class Vars;
class aform;
class grid_header;
class itog_grid;
class viewfiltrfind;
struct EvalContext;

// The list grid of the list windows and pickers: a read-only view of a cursor of the window's
// data session (its RecordSource, found by alias), with columns the window defines. A header click
// sorts (ascending, descending, unsorted; Shift adds a column to a composite sort), typing in a
// cell finds in the first sorted column and filters in the others, "=" in a numeric column shows
// its total under the grid, a right click on a header opens the column menu, and the column
// layout is kept per workstation in DATA\GRDSTYLE.DBF.
//
// A window adds its columns, calls Init() once they are set, sets the record source, calls
// SetOrder for its first order after loading its data, calls Refresh() whenever its rows change
// and Destroy() from its own Destroy.
class smart_grid : public QTableView {
    Q_OBJECT
public:
    explicit smart_grid(QWidget *parent = nullptr);
    ~smart_grid() override;

    // --- columns, in design order
    SColumn &addColumn(const QString &controlSource, const QString &caption, int width = 75);
    int ColumnCount() const { return int(m_columns.size()); }
    SColumn &column(int index) const { return *m_columns.at(size_t(index)); }
    SColumn *columnNamed(const QString &name) const;
    GridColumns &columns() { return m_columns; }
    int indexOf(const SColumn &column) const;

    // --- properties
    double Version = 0;
    bool IsNeedSaveSize = true;
    // Off: the grid neither restores nor stores a column layout (a totals grid under another).
    bool IsNeedSaveLayout = true;
    QColor Color_Order = QColor(0, 0, 255);
    const QString &Total_Key_Index() const { return m_sort.Total_Key_Index; }
    int Count_Column_Index() const { return m_sort.Count_Column_Index; }
    bool AutoFindAndFiltr = true;
    QString Total_Filtr;
    QString ActiveBackColor = QStringLiteral("RGB(160,255,255)");
    qint64 Recno = -1;
    QString Outer_Filter;
    QString Name_Summ_Grid;
    int DeltaY = 0;
    int lock_pos = 0;
    int lock_size = 3;
    bool IsCustomPrint = false;
    int Filtr_mode = 0;
    int Default_HeaderHeight = 17;
    int Default_RowHeight = 17;
    QString Tag;
    // The totals list now in force, and the totals row while it exists.
    const AggregateList &Aggregate() const { return m_aggregate; }
    itog_grid *oAgrGrid = nullptr;

    QString RecordSource() const { return m_recordSource; }
    void RecordSource_Assign(const QString &alias);
    // The record source's work area; null when it is empty or not open.
    WorkArea *area() const;

    // --- where the grid works; by default what its window gives
    void setSession(DataSession *session) { m_session = session; }
    void setMainSession(DataSession *session) { m_mainSession = session; }
    void setVars(Vars *vars) { m_vars = vars; }
    void setFunctions(const FunctionRegistry *functions) { m_functions = functions; }
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }
    void setFormName(const QString &name) { m_formName = name; }
    DataSession *session() const;
    DataSession *mainSession() const;
    Prompter *prompter() const;
    aform *form() const;
    // The layout key: window name, grid name and Tag.
    QString layoutKey() const;

    // --- hooks the window fills
    std::function<void(SColumn *)> TxtEdit;            // a double click in a cell
    std::function<void(SColumn *)> DisplayShotCutMenu; // a right click; null column outside the cells
    std::function<void()> After_Set_Filter;
    std::function<void(int)> AfterRowColChangeHook;
    std::function<void()> PrintReportHook;
    // The colour of a row by its record number; the class paints the current row (Recno) with
    // ActiveBackColor and leaves the others alone.
    std::function<QVariant(qint64 recno)> DynamicBackColor;

    // --- life
    void Init();
    void Destroy();
    // Reads the rows again and puts the current row on the record source's record.
    void Refresh();

    // --- sort
    // A click on the column's header. Without `loInKeyStatus` the Shift key decides; a number
    // counts as Shift held.
    void SetOrder(SColumn &column, std::optional<int> loInKeyStatus = std::nullopt);
    void ClearOrder(SColumn *column = nullptr);
    void RefreshOrder();
    void ShowPictureHeader(SColumn &column);
    void ShowAllPictureHeader();

    // --- find and filter
    void SetFindOrFiltr(SColumn &column, const QString &typed);
    void ClearFiltr(SColumn *column = nullptr);
    void RefreshFilter();
    // What the find/filter box runs at each change of its text.
    void Find(const SColumn &column, char type, const QString &text);
    void Filtr(SColumn &column, char type, const QString &text, const QString &filterFull);
    // The type letter of the column's value on the current row ("C", "N", "D", "T", ...).
    char columnType(const SColumn &column) const;
    bool isNumericColumn(const SColumn &column) const;

    // --- totals
    void ShowAggregate(SColumn *column = nullptr);
    void SetAggregateColumn(SColumn &column);
    void DisplayAggregate(SColumn *column = nullptr);
    void ClearAggregate();
    void EmptyAggregate();
    void RefreshAggregate();
    void SetSizePosItogGrid();
    // The computed total of a column, null when it has none.
    Value totalOf(const SColumn &column) const;

    // --- menu, dialog, layout
    void SetOption(SColumn &column, const QPoint &globalPos);
    // The header menu, built but not run; the caller owns it.
    class QMenu *columnMenu(SColumn &column);
    void runColumnMenuItem(SColumn &column, const struct ColumnMenuItem &item);
    bool ShowOption();
    void ShowHideColumn(SColumn &column);
    void PrintReport();
    void SetDefault();
    GridHeights heights() const;
    void setHeights(const GridHeights &heights);
    // Puts every column's width, visibility, place, caption and font on the view.
    void applyColumns();

    // --- for the column menu, the box and the tests
    GridModel *gridModel() const { return m_model; }
    grid_header *header() const { return m_header; }
    viewfiltrfind *findBox() const;
    // The value of a column on a record.
    Value columnValue(qint64 recno, const SColumn &column) const;
    QColor activeBackQColor() const;
    QVariant rowBackground(qint64 recno) const;
    int fieldOf(const SColumn &column) const;

    // The header's events, handed on by the header view.
    void headerPressed(int logicalIndex, const QPoint &pos);
    void headerClicked(int logicalIndex, Qt::KeyboardModifiers modifiers);
    void headerMoved();
    void headerResized(int logicalIndex, int newSize);
    void headerRightClicked(const QPoint &pos, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &) override {}
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    class Target;
    friend class Target;
    EvalContext evalContext() const;
    KeyKind kindOf(const SColumn &column) const;
    // Runs `change` with the record pointer kept: back on the remembered record, or on the first
    // row when the pointer was past the last one.
    void keepingRecord(const std::function<void()> &change);
    void syncCurrentRow();
    // The record filter of the columns' conditions and the valid outer filter.
    void applyRecordFilter();
    // The rows walked for the view, and the totals summed over those same rows where the totals
    // ask for what the filter let through: one walk where there would be two.
    void refreshRowsAndTotals();
    // The totals; `rowsCurrent`: the view's rows were walked just now, with no change since.
    void refreshAggregateOver(bool rowsCurrent);
    bool totalsCoverTheRows(bool conditionUsed) const;
    AreaCondition columnsCondition() const;
    bool outerFilterValid() const;
    AreaCondition conditionOf(const SColumn &column) const;
    // The columns' conditions as one test of a cursor's record, when every one of them is the
    // grid's own test of a field; null otherwise.
    RecordTest columnsRecordTest() const;
    void writeLayout();
    void setOrderShift(SColumn &column, bool shift);
    // The grid's own refresh and then the window's.
    void refreshWindow();
    void placeTotalsRow();
    SColumn *currentColumn() const;
    QWidget *boxHost() const;
    Vars *vars() const;
    const FunctionRegistry *functions() const;
    static bool isTypedCharacter(const QKeyEvent *event);

    GridColumns m_columns;
    GridModel *m_model;
    grid_header *m_header;
    std::unique_ptr<Target> m_target;
    GridSort m_sort;
    QString m_recordSource;
    AggregateList m_aggregate;
    std::shared_ptr<class Cursor> m_totals;
    // The direct test of each column's condition, with the text it stands for.
    std::map<const SColumn *, std::pair<QString, std::function<bool(const Value &)>>> m_tests;
    // The record filter last put on the area: the area's filter serial then, and the column and
    // outer conditions it holds (empty for those it left out).
    struct AppliedFilter {
        quint64 serial = ~quint64(0);
        QString columns;
        QString outer;
    } m_applied;

    DataSession *m_session = nullptr;
    DataSession *m_mainSession = nullptr;
    Vars *m_vars = nullptr;
    const FunctionRegistry *m_functions = nullptr;
    Prompter *m_prompter = nullptr;
    QString m_formName;
    GridHeights m_heights;
    bool m_initialised = false;
    bool m_destroyed = false;
    bool m_applying = false;
    bool m_syncing = false;
    int m_totalsSerial = 0;
};

} // namespace remit
