/*
 * Ties a table view to the work area named by m_recordSource, with one column list shared by the
 * model, header, sort, totals and saved layout. The current cell and the area's record pointer
 * follow each other: syncCurrentRow moves the cell to the record, currentChanged moves the record
 * to the cell, and m_syncing keeps the first from setting off the second. Init loads the stored
 * layout and Destroy saves it, each taking effect once, with the destructor saving for a grid that
 * was never destroyed explicitly. Sessions, variables and prompter come from the grid's own
 * members when set, else from the form around it.
 */
#include "ui/grid/smart_grid.h"

#include "core/money/helper_procedures.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table.h"
#include "ui/grid/grid_find_box.h"
#include "ui/grid/grid_header_view.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_totals_row.h"
#include "ui/grid/rules/grid_filter_builder.h"
#include "ui/window/aform.h"
#include "ui/window/anchoring.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringEncoder>

namespace remit {

// The record source's tags and order, as the sort asks for them.
class smart_grid::Target : public SortTarget {
public:
    explicit Target(smart_grid &grid) : m_grid(grid) {}

    // The area is looked up again at each call, since the grid's record source can change or close
    // while this object lives on.
    bool hasTag(const QString &name) override
    {
        WorkArea *a = m_grid.area();
        return a && a->source().tag(name) != nullptr;
    }
    bool buildTag(const QString &name, const SortKey &key) override
    {
        WorkArea *a = m_grid.area();
        if (!a)
            return false;
        try {
            // Keys must be encoded in the table's own code page to compare with its data; a source
            // that is not a Table falls back to windows-1251.
            const Table *table = dynamic_cast<const Table *>(&a->source());
            const char *codec = table ? CodePage::forNumber(table->codePage()).codecName() : "windows-1251";
            KeyFunction function = compileSortKey(key, a->schema(), a->alias(), m_grid.evalContext(), codec);
            a->source().addTag(name, std::move(function));
            return true;
        } catch (const std::exception &) {
            // A key the engine refuses leaves the order in force.
            return false;
        }
    }
    void useTag(const QString &name, bool descending) override
    {
        if (WorkArea *a = m_grid.area())
            a->setOrder(name, descending ? WorkArea::Direction::Descending : WorkArea::Direction::Ascending);
    }
    // An empty tag name stands for the order without a tag.
    void useNatural() override
    {
        if (WorkArea *a = m_grid.area())
            a->setOrder(QString());
    }

private:
    smart_grid &m_grid;
};

// m_sort keeps references to m_columns and the target, and its callback uses this grid, so both
// members must be constructed before it and outlive it.
smart_grid::smart_grid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(*this)), m_header(new grid_header(*this)),
      m_target(std::make_unique<Target>(*this)),
      m_sort(m_columns, *m_target, [this](const SColumn &c) { return kindOf(c); })
{
    // Must come before the disconnects, because the view makes those connections while taking over
    // the header.
    setHorizontalHeader(m_header);
    // A header press sorts; it does not make the column current the way a table's header does.
    disconnect(m_header, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(m_header, SIGNAL(sectionEntered(int)), this, nullptr);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets a row be as low as one pixel, where the style's own minimum would otherwise hold.
    verticalHeader()->setMinimumSectionSize(1);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHeights(m_heights);
    declareAnchoring(this, lock_pos, lock_size);
}

smart_grid::~smart_grid()
{
    // A window that did not call Destroy still keeps its layout; the window's own session is
    // gone by now, so only the layout table is touched.
    if (m_initialised && !m_destroyed) {
        m_destroyed = true;
        // An exception leaving a destructor would end the program, so a failed save is dropped.
        try {
            writeLayout();
        } catch (...) {}
    }
}

// The third column becomes SColumn3 with ColumnOrder 3. Columns are held by pointer, so the
// returned reference stays valid when later additions make the list grow.
SColumn &smart_grid::addColumn(const QString &controlSource, const QString &caption, int width)
{
    auto column = std::make_unique<SColumn>();
    column->Name = QStringLiteral("SColumn%1").arg(m_columns.size() + 1);
    column->ControlSource = controlSource;
    column->setCaption(caption);
    column->Width = width;
    column->ColumnOrder = int(m_columns.size() + 1);
    m_columns.push_back(std::move(column));
    m_model->refreshColumns();
    applyColumns();
    return *m_columns.back();
}

SColumn *smart_grid::columnNamed(const QString &name) const
{
    for (const auto &c : m_columns) {
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

int smart_grid::indexOf(const SColumn &column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == &column)
            return int(i);
    }
    return -1;
}

void smart_grid::RecordSource_Assign(const QString &alias)
{
    m_recordSource = alias.trimmed();
    if (m_recordSource.isEmpty())
        ClearAggregate();
    Refresh();
}

// Never cached, so a source closed or reopened under the same alias is noticed at the next call.
// The result is null without a session or alias, and callers have to test it.
WorkArea *smart_grid::area() const
{
    DataSession *s = session();
    if (!s || m_recordSource.isEmpty())
        return nullptr;
    return s->find(m_recordSource);
}

aform *smart_grid::form() const
{
    return KeyPreviewFilter::formOf(const_cast<smart_grid *>(this));
}

// A session set on the grid wins over the form's, which lets the grid work outside a form; with
// neither the result is null.
DataSession *smart_grid::session() const
{
    if (m_session)
        return m_session;
    aform *f = form();
    return f ? f->session() : nullptr;
}

DataSession *smart_grid::mainSession() const
{
    if (m_mainSession)
        return m_mainSession;
    aform *f = form();
    return f ? f->context().mainSession : nullptr;
}

Prompter *smart_grid::prompter() const
{
    if (m_prompter)
        return m_prompter;
    aform *f = form();
    return f ? f->context().prompter : nullptr;
}

Vars *smart_grid::vars() const
{
    if (m_vars)
        return m_vars;
    aform *f = form();
    return f ? f->context().vars : nullptr;
}

const FunctionRegistry *smart_grid::functions() const
{
    // The sort keys call NumToStr and Revers: without a registry of its window the grid uses the
    // built-in functions with the program's shared procedures.
    return m_functions ? m_functions : &sharedHelperFunctions();
}

EvalContext smart_grid::evalContext() const
{
    return EvalContext(session(), vars(), functions());
}

// Load and save both use this key, so the form name, object name and Tag must stay the same from
// Init to Destroy, or the layout is saved under another key than it was read from.
QString smart_grid::layoutKey() const
{
    QString formName = m_formName;
    if (formName.isEmpty()) {
        if (aform *f = form())
            formName = f->widget()->objectName();
    }
    return gridLayoutKey(formName, objectName(), Tag);
}

QWidget *smart_grid::boxHost() const
{
    aform *f = form();
    return f ? f->widget() : window();
}

viewfiltrfind *smart_grid::findBox() const
{
    return viewfiltrfind::of(boxHost(), false);
}

// ---- life --------------------------------------------------------------------------------------

void smart_grid::Init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Kept in the member because writeLayout reads it directly, possibly from the destructor, when
    // the form can no longer be asked.
    if (!m_mainSession)
        m_mainSession = mainSession();
    viewfiltrfind::of(boxHost(), true);
    // The design layout and the two default heights are taken before the load below overwrites the
    // columns and heights with the stored values.
    recordDesignLayout(m_columns);
    Default_HeaderHeight = m_heights.header;
    Default_RowHeight = m_heights.row;
    WorkArea *table = m_mainSession && IsNeedSaveLayout ? m_mainSession->find(QStringLiteral("GRDSTYLE")) : nullptr;
    // Starts from the present heights, so a height the load leaves alone keeps its value.
    GridHeights heights = m_heights;
    GridLayoutStore(table).load(layoutKey(), Version, IsNeedSaveSize, m_columns, heights);
    setHeights(heights);
    applyColumns();
    ShowAllPictureHeader();
}

void smart_grid::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    delete oAgrGrid;
    // Refresh, scrolling and currentChanged test this pointer before using the row, so it must not
    // be left dangling.
    oAgrGrid = nullptr;
    DeltaY = 0;
    if (DataSession *s = session(); s && !Name_Summ_Grid.isEmpty())
        s->close(Name_Summ_Grid);
    m_totals.reset();
    // A grid that was never initialised has read no layout, and saving would put its design values
    // in place of the stored ones.
    if (m_initialised)
        writeLayout();
}

void smart_grid::writeLayout()
{
    WorkArea *table = m_mainSession && IsNeedSaveLayout ? m_mainSession->find(QStringLiteral("GRDSTYLE")) : nullptr;
    GridLayoutStore(table).save(layoutKey(), IsNeedSaveSize, m_columns, m_heights);
}

void smart_grid::Refresh()
{
    m_model->reload(area());
    // The header keeps its sections through a reset of the rows; should it not, the columns put
    // their layout back.
    for (int i = 0; i < ColumnCount(); ++i) {
        // One side says hidden and the other visible, so equal values mean they disagree.
        // visualIndex counts from 0 and ColumnOrder from 1: order 3 belongs at visual index 2. One
        // mismatch is enough, as applyColumns lays out all the columns.
        if (isColumnHidden(i) == column(i).Visible || m_header->visualIndex(i) != column(i).ColumnOrder - 1) {
            applyColumns();
            break;
        }
    }
    syncCurrentRow();
    if (oAgrGrid)
        oAgrGrid->update();
}

void smart_grid::refreshWindow()
{
    Refresh();
    if (aform *f = form())
        f->RefreshForm();
}

// Runs a change that may reorder or shorten the rows and then returns to the same record. If
// record 12 was current and only 10 remain, or the area stood at its end, it goes to the top. The
// area pointer is taken beforehand, so the change must not close the area.
void smart_grid::keepingRecord(const std::function<void()> &change)
{
    WorkArea *a = area();
    const qint64 remembered = a && !a->eof() ? a->recno() : 0;
    change();
    if (a) {
        if (remembered > 0 && remembered <= a->recordCount())
            a->go(remembered);
        else
            a->goTop();
    }
}

SColumn *smart_grid::currentColumn() const
{
    const int c = currentIndex().column();
    return c >= 0 && c < ColumnCount() ? m_columns[size_t(c)].get() : nullptr;
}

void smart_grid::syncCurrentRow()
{
    WorkArea *a = area();
    // setCurrentIndex below calls currentChanged; the flag stops that call from moving the record
    // pointer and from running the window's hook.
    m_syncing = true;
    const int row = a && !a->eof() ? m_model->rowOf(a->recno()) : -1;
    if (a)
        Recno = a->recno();
    if (row >= 0) {
        // The current column is kept when it is visible; otherwise the walk in display order finds
        // the leftmost visible one. It stops after ColumnCount steps, so it also ends when all
        // columns are hidden, and qMax covers a header without sections, where logicalIndex gives
        // -1.
        int column = currentIndex().column();
        if (column < 0 || isColumnHidden(column))
            column = m_header->logicalIndex(0);
        for (int v = 0; column >= 0 && isColumnHidden(column) && v < ColumnCount(); ++v)
            column = m_header->logicalIndex(v);
        setCurrentIndex(m_model->index(row, qMax(0, column)));
        scrollTo(currentIndex());
    } else {
        // At the end of the area, or when the record is not among the shown rows, no cell is
        // current.
        setCurrentIndex(QModelIndex());
    }
    m_syncing = false;
    viewport()->update();
}

void smart_grid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing)
        return;
    WorkArea *a = area();
    // Moving sideways within a row leaves the record pointer alone.
    if (a && current.isValid() && current.row() != previous.row()) {
        const qint64 recno = m_model->recnoAt(current.row());
        // The model's rows date from its last reload, so the number is checked against the area as
        // it is now before going there.
        if (recno > 0 && recno <= a->recordCount()) {
            a->go(recno);
            Recno = recno;
        }
        viewport()->update();
    }
    if (oAgrGrid)
        oAgrGrid->update();
    // The hook counts columns from 1, the index from 0.
    if (AfterRowColChangeHook && current.isValid())
        AfterRowColChangeHook(current.column() + 1);
}

// ---- events ------------------------------------------------------------------------------------

bool smart_grid::isTypedCharacter(const QKeyEvent *event)
{
    // Shift and the keypad are disregarded so that capitals and keypad digits count as typing;
    // Ctrl, Alt or Meta rule the key out.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier || event->text().size() != 1)
        return false;
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder(event->text());
    // A character windows-1251 cannot hold is no typed character here.
    if (encoder.hasError() || bytes.size() != 1)
        return false;
    const int code = quint8(bytes[0]);
    // In windows-1251, 33 to 126 is printable ASCII without the space, so a space is not taken as
    // the start of a search. 168 is Ё, 184 is ё, and А to я run from 192 to 255.
    return (code >= 33 && code <= 126) || code == 168 || code == 170 || code == 171 || code >= 184;
}

void smart_grid::keyPressEvent(QKeyEvent *event)
{
    if (SColumn *c = currentColumn()) {
        // Tested before typed characters, because "=" has code 61 and would count as one, opening
        // the find box instead of switching the total.
        if (isKey(event, KL_GRID_SUM) && c->IsAggregate != 0 && isNumericColumn(*c)) {
            SetAggregateColumn(*c);
            event->accept();
            return;
        }
        // Only a read-only column starts a search this way; typing in an editable one goes on to
        // the view.
        if (AutoFindAndFiltr && isTypedCharacter(event) && (c->IsFiltred || c->IsOrdered) && c->ReadOnly) {
            SetFindOrFiltr(*c, event->text());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void smart_grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && TxtEdit)
        TxtEdit(m_columns[size_t(index.column())].get());
}

void smart_grid::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A click beside the cells passes null, so the handler has to cope with having no column.
    if (DisplayShotCutMenu)
        DisplayShotCutMenu(index.isValid() ? m_columns[size_t(index.column())].get() : nullptr);
    event->accept();
}

void smart_grid::focusInEvent(QFocusEvent *event)
{
    // The grid taking the focus closes a find/filter box still open.
    if (viewfiltrfind *box = findBox(); box && box->isVisible()) {
        box->setVisible(false);
        box->setEnabled(false);
    }
    QTableView::focusInEvent(event);
}

void smart_grid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeTotalsRow();
}

void smart_grid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The totals row is a widget of its own and does not scroll with the viewport, so it has to be
    // redrawn to stay aligned.
    if (oAgrGrid)
        oAgrGrid->update();
}

void smart_grid::updateGeometries()
{
    QTableView::updateGeometries();
    // The totals row takes the strip under the rows; the view lays its headers out anew each
    // time, so the strip is given up again after every layout.
    const QMargins m = viewportMargins();
    // The other three margins are passed back as the base class has just set them, since they make
    // room for the headers.
    if (m.bottom() != DeltaY)
        setViewportMargins(m.left(), m.top(), m.right(), DeltaY);
    // Comes last because the place of the strip depends on the margins just set.
    placeTotalsRow();
}

} // namespace remit
