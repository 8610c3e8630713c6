/*
 * Runs a list window over a session cursor, with a table view, a toolbar, a marking strip and a
 * dialog that adds or edits rows. Load builds the cursor and the model and must come before Init,
 * which fills the rows through ReLoad; Destroy detaches the view and closes the cursor. The work
 * area's current record is the shared state: choosing a grid row moves it, and RefreshForm rereads
 * the record numbers and puts the grid back on it. Edits travel through the variables pr01 and
 * pr02, which runDialog fills beforehand and writes back after confirmation.
 */
#include "demo_list_window.h"

#include "core/app/prompter.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "ui/controls/buttons.h"
#include "ui/controls/txtbase.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/key_codes.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace remit::test {

namespace {
const QString kAlias = QStringLiteral("ListDemo");
}

void AreaModel::setArea(WorkArea *area)
{
    m_area = area;
    reload();
}

// Takes a snapshot of the record numbers by walking the area, so row n of the table is the nth
// record of that walk. Rows appended, deleted or reordered later stay unseen until the next
// reload.
void AreaModel::reload()
{
    beginResetModel();
    m_recnos.clear();
    if (m_area) {
        // The walk moves the area's current record, which the window treats as its selection, so
        // the position is saved first and put back afterwards.
        const WorkArea::State saved = m_area->saveState();
        for (m_area->goTop(); !m_area->eof(); m_area->skip(1))
            m_recnos << m_area->recno();
        m_area->restoreState(saved);
    }
    endResetModel();
}

int AreaModel::columnCount(const QModelIndex &) const
{
    return m_area ? m_area->schema().count() : 0;
}

QVariant AreaModel::data(const QModelIndex &index, int role) const
{
    if (!m_area || role != Qt::DisplayRole || index.row() >= m_recnos.size())
        return {};
    // Reads by record number straight from the source, so painting cells never moves the current
    // record.
    const Value v = m_area->source().value(m_recnos[index.row()], index.column());
    if (index.column() == 1)
        return v.number() == 1 ? QStringLiteral("✔") : QString();
    if (v.isNumeric())
        return v.number();
    return v.text().trimmed();
}

QVariant AreaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_area || role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const QStringList titles = {QStringLiteral("Код"), QStringLiteral(" "), QStringLiteral("Наименование"),
                                       QStringLiteral("Сумма")};
    return titles.value(section);
}

// The variables pr01 and pr02 must already exist, because both text boxes are bound to them here.
// In EDIT mode the caption also reads the current row of the list cursor, so the caller has to
// stand on the record being edited.
demo_edit_dialog::demo_edit_dialog(const UiContext &context, aform *caller, const QString &mode)
    : edit_form(context), txtName(new txtbase), txtAmount(new txtbase)
{
    txtName->setObjectName(QStringLiteral("txtName"));
    txtAmount->setObjectName(QStringLiteral("txtAmount"));
    auto *layout = new QFormLayout(body());
    layout->addRow(QStringLiteral("Наименование"), txtName);
    layout->addRow(QStringLiteral("Сумма"), txtAmount);
    resize(420, 200);
    Init(caller);
    setMode(mode);
    if (Mode == u"EDIT")
        setCaption(QStringLiteral("Редактирование записи: ")
                   + session()->area(kAlias).value(QStringLiteral("name")).text().trimmed());
    else
        setCaption(QStringLiteral("Добавление записи"));
    txtName->setControlSource(QStringLiteral("pr01"));
    txtAmount->setControlSource(QStringLiteral("pr02"));
}

// A blank name, or one of spaces only, gives false and returns the focus to the name box. Without
// a prompter the refusal is the same, just silent.
bool demo_edit_dialog::QueryUnload()
{
    if (txtName->text().trimmed().isEmpty()) {
        if (context().prompter) {
            MessageSpec request;
            request.text = QStringLiteral("Введите наименование!");
            request.caption = Caption();
            request.icon = MsgIcon::Exclamation;
            context().prompter->message(request);
        }
        txtName->setFocus();
        return false;
    }
    return true;
}

demo_list_window::demo_list_window(const UiContext &context, int rows)
    : baseform(context), grid(new QTableView), lblMarked(new QLabel), SRec(nullptr), SelStrip(nullptr), m_rows(rows)
{
    setCaption(QStringLiteral("Демонстрационный список"));
    lAllowNew = true;
    ToolBar = new main_toolbar(this);
    SelStrip = new cmdselrecord(this);
    auto *layout = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    strip->addWidget(ToolBar, 1);
    strip->addWidget(SelStrip);
    layout->addLayout(strip);
    layout->addWidget(grid, 1);
    layout->addWidget(lblMarked);
    grid->setObjectName(QStringLiteral("grdDemo"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(22);
    resize(640, 320);
}

WorkArea &demo_list_window::cursor() const
{
    return session()->area(kAlias);
}

bool demo_list_window::Load()
{
    if (!baseform::Load())
        return false;
    // The cursor has to exist before the model and the marking strip are attached, since cursor()
    // looks it up by alias. Column 1 must stay Flag_Sel: data() and recount() address it by
    // position.
    session()->createCursor(
        kAlias,
        Schema{Field::numeric(QStringLiteral("id"), 5), Field::numeric(QStringLiteral("Flag_Sel"), 1),
               Field::character(QStringLiteral("name"), 20), Field::numeric(QStringLiteral("amount"), 12, 2)});
    SRec.setSession(session());
    SRec.setRefresh([this] { RefreshForm(); });
    SelStrip->ClasSelLib = &SRec;
    SelStrip->CursorForSel = kAlias;
    SelStrip->FieldSel = QStringLiteral("Flag_Sel");
    m_model = new AreaModel(&cursor(), this);
    grid->setModel(m_model);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        // RefreshForm also sets the current grid row, which lands here; comparing record numbers
        // first ends that round trip without a second move or toolbar refresh.
        if (now.isValid() && cursor().recno() != m_model->recnoAt(now.row())) {
            cursor().go(m_model->recnoAt(now.row()));
            ToolBar->Refresh();
        }
    });
    return true;
}

bool demo_list_window::Init(int lnNumPad, const QString &lcPopUp)
{
    // The exception is thrown only after the base Init has succeeded, so a caller meets a failure
    // in a window that is already partly set up.
    if (failInInit && baseform::Init(lnNumPad, lcPopUp))
        throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File 'v99.dbf' does not exist."));
    if (!baseform::Init(lnNumPad, lcPopUp) || refuseToOpen) {
        // A refused window cleans up after itself: the cursor is closed before false is returned.
        Destroy();
        return false;
    }
    ReLoad();
    return true;
}

void demo_list_window::Activate()
{
    if (isDestroyed())
        return;
    baseform::Activate();
    SourceTable = kAlias;
    RefreshForm();
}

void demo_list_window::RefreshToolBars()
{
    if (isDestroyed())
        return;
    // With no current record, as in an empty list, deleting and editing are switched off; the
    // flags are set before the toolbar refresh so that it can pick them up.
    const bool rows = !cursor().eof();
    lAllowDelete = rows;
    lAllowEd = rows;
    ToolBar->Refresh();
}

void demo_list_window::RefreshForm()
{
    if (isDestroyed())
        return;
    baseform::RefreshForm();
    if (!m_model)
        return;
    // The snapshot must be renewed before rowOf searches it, otherwise a row just appended would
    // not be found. At end of file rowOf gives -1 and no grid row is chosen.
    m_model->reload();
    const int row = m_model->rowOf(cursor().recno());
    if (row >= 0)
        grid->setCurrentIndex(m_model->index(row, 0));
    SelStrip->Refresh();
    recount();
}

void demo_list_window::ReLoad()
{
    ++reloads;
    WorkArea &area = cursor();
    // Emptying the cursor first makes a repeated ReLoad start again from id 1 instead of doubling
    // the rows. With m_rows = 3 the amounts are 100, 200 and 300, and all marks are 0.
    static_cast<Cursor &>(area.source()).zap();
    for (int i = 1; i <= m_rows; ++i)
        area.append(Record{Value(i), Value(0), Value(QStringLiteral("Строка %1").arg(i)), Value(100.0 * i, 2)});
    area.goTop();
    RefreshForm();
}

void demo_list_window::recount()
{
    int n = 0;
    WorkArea &area = cursor();
    // Goes by record number, so the current record stays put. Marked rows hidden by a filter are
    // counted too, deleted ones are not.
    for (qint64 r = 1; r <= area.recordCount(); ++r) {
        if (!area.source().isDeleted(r) && area.source().value(r, 1).number() == 1)
            ++n;
    }
    marked = n;
    lblMarked->setText(QStringLiteral("Отмечено: %1").arg(n));
}

void demo_list_window::runDialog(const QString &mode)
{
    Vars *vars = context().vars;
    // The frame is declared before the dialog and so outlives it: the values typed are still there
    // for the two replace calls after run().
    PrivateFrame frame(*vars, {QStringLiteral("pr01"), QStringLiteral("pr02")});
    WorkArea &area = cursor();
    if (mode == u"EDIT") {
        frame.set(QStringLiteral("pr01"), area.value(QStringLiteral("name")));
        frame.set(QStringLiteral("pr02"), area.value(QStringLiteral("amount")));
    } else {
        frame.set(QStringLiteral("pr01"), Value(QString()));
        frame.set(QStringLiteral("pr02"), Value(0.0, 2));
    }
    demo_edit_dialog dialog(context(), this, mode);
    if (!dialog.run().logical())
        return;
    // Only id and the mark are given here; the replace calls below fill in name and amount on the
    // current record. Deleted records still count in recordCount, so with five records, one of
    // them deleted, the new id is 6 and no live id is repeated.
    if (mode != u"EDIT")
        area.append(Record{Value(int(area.recordCount() + 1)), Value(0)});
    area.replace(QStringLiteral("name"), vars->value(QStringLiteral("pr01")));
    area.replace(QStringLiteral("amount"), vars->value(QStringLiteral("pr02")));
    RefreshForm();
    grid->setFocus();
}

bool demo_list_window::AddNew()
{
    runDialog(QStringLiteral("ADD"));
    return true;
}

void demo_list_window::Edit()
{
    if (!cursor().eof())
        runDialog(QStringLiteral("EDIT"));
}

bool demo_list_window::Delete()
{
    WorkArea &area = cursor();
    if (area.eof() || !context().prompter)
        return true;
    if (!context().prompter->askYesNo(QStringLiteral("Удалить запись?"), QStringLiteral("ВНИМАНИЕ!")))
        return true;
    area.deleteRecord();
    // Steps off the deleted record to the next one. Deleting at the end of the list runs into end
    // of file, and one step back returns to a row; if the area is at both ends at once, no step
    // back is made.
    area.skip(1);
    if (area.eof() && !area.bof())
        area.skip(-1);
    RefreshForm();
    return true;
}

bool demo_list_window::KeyPress(QKeyEvent *event)
{
    if (isKey(event, KL_NEW)) {
        AddNew();
        return true;
    }
    if (isKey(event, KL_DEL)) {
        // The key is consumed even while the button is disabled, so it never reaches the base
        // window.
        if (ToolBar->button(cmdDel)->isEnabled())
            Delete();
        return true;
    }
    if (isKey(event, KL_EDIT)) {
        Edit();
        return true;
    }
    // Marking keys count only while the grid has the focus and a record is current; otherwise they
    // go on to the base window like any other key.
    if (grid->hasFocus() && !cursor().eof()) {
        static const std::pair<KeyCode, int> marking[] = {{KL_SEL, 1},     {KL_SELALL, 2}, {KL_SELUN, 3},
                                                          {KL_SELREV, 4},  {KL_SELUP, 5},  {KL_SELDOWN, 6},
                                                          {KL_SELHOME, 7}, {KL_SELEND, 8}};
        for (const auto &[key, mode] : marking) {
            if (isKey(event, key)) {
                SRec.SelRec(QStringLiteral("Flag_Sel"), mode, kAlias);
                recount();
                return true;
            }
        }
    }
    return baseform::KeyPress(event);
}

void demo_list_window::Destroy()
{
    if (isDestroyed())
        return;
    // The view lets go of the model before the cursor is closed, because the model reads its cells
    // from that cursor.
    grid->setModel(nullptr);
    session()->close(kAlias);
    baseform::Destroy();
}

} // namespace remit::test
