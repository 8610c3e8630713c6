/*
 * Shows lists of transfers on the left and the current list's transfers on the right, each with a
 * totals grid below, and keeps the four in step with the model. Keys, double clicks and menu items
 * become a ListCommand; runCommand carries it out and finish shows the result. A change of row
 * goes through followCurrentList, which loads the transfers only when the list key differs from
 * m_paneList. Load has to come before Init, and the m_loaded flag holds back the grids' hooks
 * until Init has opened the data and again once Destroy begins.
 */
#include "transfers/forms/list_window_form.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/errors/error_handler_boundary.h"
#include "platform/os/clock.h"
#include "platform/report/preview/report_preview.h"
#include "platform/report/report_engine.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/list_window.h"
#include "ui/controls/buttons.h"
#include "ui/controls/splitter.h"
#include "ui/grid/smart_grid.h"
#include "ui/toolbar/cmdselrecord.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/key_codes.h"

#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace remit {

namespace {

const QString kAmountMask = QStringLiteral("9,999,999,999,999.99");
const QString kCountMask = QStringLiteral("9999999999");
// The same aliases are written out in the column sources of buildGrids and in the closing loop of
// Destroy, so a renamed cursor has to change there too.
const QString kListSpis = QStringLiteral("ListSpis");
const QString kListPer = QStringLiteral("ListPer");

// A totals grid: shown only, without focus, scroll bars or a stored layout, its figures as
// readable as those of the grid above it.
void makeTotalsGrid(smart_grid *grid)
{
    grid->setEnabled(false);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->IsNeedSaveLayout = false;
    grid->AutoFindAndFiltr = false;
    // No row of the totals is current.
    grid->DynamicBackColor = [](qint64) { return QVariant(); };
    QPalette palette = grid->palette();
    // A disabled grid would draw its text greyed, so the active group's text colours are copied
    // into the disabled group.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    grid->setPalette(palette);
    // A header of two lines and two rows: one currency or two.
    grid->setFixedHeight(30 + 17 * 2 + 6);
}

} // namespace

ListWindowForm::ListWindowForm(const UiContext &context, const FunctionRegistry *functions, const QString &name,
                               const QString &caption, const QList<Column> &listColumns)
    : baseform(context), lblListSpis(new QLabel(QStringLiteral("Списки переводов"))),
      lblListPer(new QLabel(QStringLiteral("Переводы"))), lblListSum(new QLabel(QStringLiteral("Выделено списков"))),
      lblPerSum(new QLabel(QStringLiteral("Итого по списку переводов"))), grdListSpis(new smart_grid),
      grdListPer(new smart_grid), grdListSum(new smart_grid), grdPerSum(new smart_grid), Split_v1(new split_v),
      m_functions(functions)
{
    setObjectName(name);
    setCaption(caption);
    MinWidth = 500;
    MinHeight = 280;
    StWidth = 520;
    StHeight = 320;
    setMinimumSize(MinWidth, MinHeight);
    resize(StWidth, StHeight);
    SourceTable = kListSpis;
    InitialSelectedAlias = kListSpis;

    // A clock of the window's own is made only when the context brings none; the environment below
    // takes one or the other.
    if (!context.clock)
        m_clock = std::make_unique<SystemClock>();
    Vars *vars = context.vars;
    // Without shared variables the window gets a private set, and the environment and SRec both
    // work on that same set.
    if (!vars) {
        m_ownVars = std::make_unique<Vars>();
        vars = m_ownVars.get();
    }
    // Made before the environment, which takes its pointer.
    m_cache = std::make_unique<ReferenceCache>();
    // The window needs the application object and a prompter; the program always gives both.
    m_env.reset(new TransferEnv{*session(), *vars, functions, *context.oapp, *context.prompter,
                                context.clock ? *context.clock : *m_clock, Paths(context.oapp->programDir()), caption,
                                m_cache.get()});
    m_env->paths.setBasePath(context.oapp->configuration().basePath());
    m_engine = std::make_unique<ReportEngine>(context.oapp->programDir());
    m_reports = std::make_unique<QtReportOutput>(*m_engine, this);

    ToolBar = new main_toolbar(this);
    // The list windows' own words on three buttons.
    const std::pair<ToolButton, QString> labels[] = {{cmdSave, ListToolbarLabels::Save},
                                                     {cmdImport, ListToolbarLabels::Import},
                                                     {cmdExport, ListToolbarLabels::Export}};
    for (const auto &[button, label] : labels) {
        cmdformtoolbar *b = ToolBar->button(button);
        b->setText(label);
        // The width is fixed from the label in the button's own font, plus the icon and 16 pixels
        // of room, so a longer label widens its button and is not cut.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(label) + b->iconSize().width() + 16);
        b->setToolTip(label);
        b->setStatusTip(label);
    }

    cmdSelSpis = new cmdselrecord(this);
    cmdSelSpis->setObjectName(QStringLiteral("cmdSelSpis"));
    cmdSelSpis->ClasSelLib = &SRec;
    cmdSelSpis->CursorForSel = kListSpis;
    cmdSelSpis->FieldSel = V20::Marked;
    SRec.setSession(session());
    SRec.setVars(vars);
    // Every marking done through SRec ends in RefreshForm, which is where the marked totals are
    // recomputed.
    SRec.setRefresh([this] { RefreshForm(); });
    // Stands after the environment is made, because the grids are given the address of its
    // variables.
    buildGrids(listColumns);

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->addWidget(lblListSpis);
    head->addStretch(1);
    head->addWidget(cmdSelSpis);
    leftLayout->addLayout(head);
    leftLayout->addWidget(grdListSpis, 1);
    leftLayout->addWidget(lblListSum);
    leftLayout->addWidget(grdListSum);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    rightLayout->addWidget(lblListPer);
    rightLayout->addWidget(grdListPer, 1);
    rightLayout->addWidget(lblPerSum);
    rightLayout->addWidget(grdPerSum);
    // The left heading is as high as the selection button beside it; the same height on the right
    // keeps the tops of the two grids level.
    lblListPer->setMinimumHeight(cmdSelSpis->sizeHint().height());

    Split_v1->setObjectName(QStringLiteral("Split_v1"));
    Split_v1->setPanes(left, right);
    Split_v1->IsNeedRestorePos = true;
    Split_v1->setProfileDir(context.oapp->LocalPath);
    // Moving the bar changes the width of both totals grids, so their columns are shared out
    // again.
    Split_v1->AfterMoveSplitter = [this] { layOutTotals(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(ToolBar);
    layout->addWidget(Split_v1, 1);
}

ListWindowForm::~ListWindowForm() = default;

QString ListWindowForm::eventName(const char *what) const
{
    // The name comes from the object name set in the constructor, for example
    // "grdListSpis.DblClick" after the window's name and a dot. fromLatin1 expects plain Latin
    // text.
    return objectName() + u'.' + QString::fromLatin1(what);
}

// Sets up columns, sessions and hooks of the four grids. The order of the totals columns matters:
// layOutTotals addresses them by index, stretching column 3 of grdListSum and columns 2 to 6 of
// grdPerSum, so a column added or moved here has to be followed there.
void ListWindowForm::buildGrids(const QList<Column> &listColumns)
{
    const auto column = [](smart_grid *grid, const QString &source, const QString &caption, int width,
                           const QString &mask = {}) {
        // Text columns leave the mask out and get an empty one; amounts and counts pass theirs.
        SColumn &c = grid->addColumn(source, caption, width);
        c.InputMask = mask;
    };
    grdListSpis->setObjectName(QStringLiteral("grdListSpis"));
    for (const Column &c : listColumns)
        column(grdListSpis, QStringLiteral("ListSpis.") + c.field, c.caption, c.width, c.mask);

    grdListPer->setObjectName(QStringLiteral("grdListPer"));
    column(grdListPer, QStringLiteral("ListPer.V21__42"), QStringLiteral("Состояние"), 80);
    column(grdListPer, QStringLiteral("ListPer.V21__41"), QStringLiteral("Тип"), 90);
    column(grdListPer, QStringLiteral("ListPer.V21__04"), QStringLiteral("Номер"), 50);
    column(grdListPer, QStringLiteral("ListPer.V21__50"), QStringLiteral("Сумма перевода"), 95, kAmountMask);
    column(grdListPer, QStringLiteral("ListPer.V21__51"), QStringLiteral("Сумма платы"), 80, kAmountMask);
    column(grdListPer, QStringLiteral("ListPer.V21__52"), QStringLiteral("Сумма доп.услуг"), 80, kAmountMask);
    column(grdListPer, QStringLiteral("ListPer.V21__53"), QStringLiteral("Сумма НДС"), 70, kAmountMask);
    column(grdListPer, QStringLiteral("ListPer.V21__43"), QStringLiteral("Получатель"), 200);
    column(grdListPer, QStringLiteral("ListPer.V21__44"), QStringLiteral("Адрес получателя"), 300);

    grdListSum->setObjectName(QStringLiteral("grdListSum"));
    column(grdListSum, QStringLiteral("ListSum.V22__01"), QStringLiteral("Валюта"), 50);
    column(grdListSum, QStringLiteral("ListSum.V22__02"), QStringLiteral("Списков"), 55, kCountMask);
    column(grdListSum, QStringLiteral("ListSum.V22__03"), QStringLiteral("Переводов"), 65, kCountMask);
    column(grdListSum, QStringLiteral("ListSum.V22__04"), QStringLiteral("Сумма по спискам"), 110, kAmountMask);

    grdPerSum->setObjectName(QStringLiteral("grdPerSum"));
    column(grdPerSum, QStringLiteral("ListSum1.V22__01"), QStringLiteral("Валюта"), 50);
    column(grdPerSum, QStringLiteral("ListSum1.V22__02"), QStringLiteral("К-во"), 45, kCountMask);
    column(grdPerSum, QStringLiteral("ListSum1.V22__03"), QStringLiteral("Сумма переводов"), 95, kAmountMask);
    column(grdPerSum, QStringLiteral("ListSum1.V22__04"), QStringLiteral("Сумма платы"), 80, kAmountMask);
    column(grdPerSum, QStringLiteral("ListSum1.V22__05"), QStringLiteral("Сумма доп.услуг"), 80, kAmountMask);
    column(grdPerSum, QStringLiteral("ListSum1.V22__06"), QStringLiteral("Сумма НДС"), 70, kAmountMask);
    column(grdPerSum, QStringLiteral("ListSum1.V22__07"), QStringLiteral("ВСЕГО"), 90, kAmountMask);
    makeTotalsGrid(grdListSum);
    makeTotalsGrid(grdPerSum);

    for (smart_grid *grid : {grdListSpis, grdListPer, grdListSum, grdPerSum}) {
        // Captions such as "Сумма доп.услуг" take two lines.
        grid->setHeights(GridHeights{30, 17});
        grid->setMainSession(context().mainSession);
        grid->setVars(&m_env->vars);
        grid->setFunctions(m_functions);
        grid->setPrompter(context().prompter);
    }
    // The filter on these two grids is for FocusIn, by which the window learns which of them the
    // operator works in.
    for (smart_grid *grid : {grdListSpis, grdListPer})
        grid->installEventFilter(this);
    // The totals' columns follow their grids' widths, whatever moved them.
    for (smart_grid *grid : {grdListSum, grdPerSum})
        grid->viewport()->installEventFilter(this);

    // Marked lists on backgrounds of their own.
    grdListSpis->DynamicBackColor = [this](qint64 recno) -> QVariant {
        WorkArea *a = session()->find(kListSpis);
        // Painting may ask for a row while the cursor is closed or has fewer records, so the
        // number is checked against 1 to recordCount before the field is read.
        if (!a || recno < 1 || recno > a->recordCount())
            return {};
        const bool marked = a->source().value(recno, a->fieldIndex(V20::Marked)).number() > 0;
        // The mark outranks the current row's usual colour, and a row that is both has a third
        // colour, so the operator sees either state.
        if (marked)
            return QBrush(recno == grdListSpis->Recno ? markedCurrentColor() : markedColor());
        return recno == grdListSpis->Recno ? QVariant(QBrush(grdListSpis->activeBackQColor())) : QVariant();
    };
    grdListPer->DynamicBackColor = [this](qint64 recno) -> QVariant {
        WorkArea *a = session()->find(kListPer);
        if (!a || recno < 1 || recno > a->recordCount())
            return {};
        // A colour given by transferBackground wins even on the current row; only an invalid
        // answer leaves the choice to the line below.
        if (const QVariant own = transferBackground(recno); own.isValid())
            return own;
        return recno == grdListPer->Recno ? QVariant(QBrush(grdListPer->activeBackQColor())) : QVariant();
    };

    grdListSpis->AfterRowColChangeHook = [this](int) {
        ErrorBoundary::run(eventName("grdListSpis.AfterRowColChange"), [this] {
            // While the window opens or closes the grids also change rows; the model is not to be
            // asked then.
            if (m_loaded && !isDestroyed())
                followCurrentList();
        });
    };
    grdListSpis->After_Set_Filter = [this] {
        ErrorBoundary::run(eventName("grdListSpis.After_Set_Filter"), [this] {
            if (m_loaded && !isDestroyed()) {
                // A new filter may leave the same list current. Replacing the remembered key with
                // -1 makes the comparison in followCurrentList fail for any other key, so the
                // transfers are loaded anew.
                m_paneList = -1;
                followCurrentList();
            }
        });
    };
    grdListPer->AfterRowColChangeHook = [this](int) {
        if (m_loaded && !isDestroyed())
            RefreshForm();
    };
    grdListSpis->TxtEdit = [this](SColumn *) {
        runCommand(eventName("grdListSpis.DblClick"), doubleClick(ListGrid::Lists));
    };
    grdListPer->TxtEdit = [this](SColumn *) {
        runCommand(eventName("grdListPer.DblClick"), doubleClick(ListGrid::Transfers));
    };
    grdListSpis->DisplayShotCutMenu = [this](SColumn *) {
        // The menu is built at each call, so its items show what is available now. exec returns
        // when the menu closes, and the pointer then deletes it.
        std::unique_ptr<QMenu> menu(listsMenu());
        menu->exec(QCursor::pos());
    };
    grdListPer->DisplayShotCutMenu = [this](SColumn *) {
        std::unique_ptr<QMenu> menu(transfersMenu());
        menu->exec(QCursor::pos());
    };
}

QColor ListWindowForm::markedCurrentColor()
{
    return QColor(255, 200, 120);
}

QColor ListWindowForm::markedColor()
{
    return QColor(255, 240, 170);
}

// The invalid value means no colour of its own, so only the current transfer is highlighted.
QVariant ListWindowForm::transferBackground(qint64) const
{
    return {};
}

bool ListWindowForm::Load()
{
    if (!baseform::Load())
        return false;
    // The opener is set before loadModel, so tables the model opens through the session are found
    // by the environment's paths.
    session()->setOpener(tableOpener(m_env->paths, keyBinderWith(m_functions)));
    // Stays false unless loadModel runs to its end and returns true, so a load that broke off is
    // reported as failed.
    bool loaded = false;
    ErrorBoundary::run(eventName("Load"), [&] { loaded = loadModel(); });
    return loaded;
}

// Opens the data and places the panes. A failure of the base or of the model's opening goes
// through Destroy before false is returned, so cursors already opened are closed. loadModel must
// have made m_model by now.
bool ListWindowForm::Init(int lnNumPad, const QString &lcPopUp)
{
    if (!baseform::Init(lnNumPad, lcPopUp)) {
        Destroy();
        return false;
    }
    for (smart_grid *grid : {grdListSpis, grdListPer, grdListSum, grdPerSum})
        grid->Init();
    // At opening the lists are sorted as two clicks on "Номер" sort them, by number descending;
    // later loads keep the sort the operator left.
    m_model->orderLists = [this, sorted = false]() mutable {
        SColumn *number = grdListSpis->columnNamed(QStringLiteral("SColumn3"));
        if (!grdListSpis->area() || !number)
            return;
        if (!sorted) {
            sorted = true;
            grdListSpis->ClearOrder();
            grdListSpis->SetOrder(*number);
            grdListSpis->SetOrder(*number);
        } else {
            grdListSpis->RefreshOrder();
        }
    };
    grdListSpis->RecordSource_Assign(kListSpis);
    grdListPer->RecordSource_Assign(kListPer);
    grdListSum->RecordSource_Assign(QStringLiteral("ListSum"));
    grdPerSum->RecordSource_Assign(QStringLiteral("ListSum1"));
    const bool opened = ErrorBoundary::run(eventName("Init"), [this] {
        m_model->Open();
        // The key is remembered along with the opening, so the first row change inside the same
        // list does not load its transfers a second time.
        m_paneList = m_model->listKey();
    });
    if (!opened) {
        Destroy();
        return false;
    }
    // Raised only after opening succeeded; showPane, RefreshForm and the grids' hooks do nothing
    // before it.
    m_loaded = true;
    // The splitter's range and stored place, 45 % of the width until the operator moves it; the
    // layout is placed first, so the bar is measured in the window's present size.
    layout()->activate();
    // In a window 1000 wide the bar may stand from 200 to 800 and starts at 450. Split_v1->Init
    // comes after MovePane, so a stored place can replace that start.
    Split_v1->RangeMin_Assign(width() * 0.2);
    Split_v1->RangeMax_Assign(width() * 0.8);
    Split_v1->MovePane(Value(int(width() * 0.45)));
    Split_v1->Init();
    layOutTotals();
    showPane();
    focusGrid(true);
    return true;
}

void ListWindowForm::Activate()
{
    if (isDestroyed())
        return;
    baseform::Activate();
}

void ListWindowForm::Destroy()
{
    if (isDestroyed())
        return;
    // Lowered first, because taking the grids apart below may raise their row hooks, which must
    // not reach the model any more.
    m_loaded = false;
    for (smart_grid *grid : {grdListSpis, grdListPer, grdListSum, grdPerSum}) {
        grid->Destroy();
        // Each grid lets go of its cursor before the cursors are closed, so none is left showing a
        // closed one.
        grid->RecordSource_Assign(QString());
    }
    Split_v1->Destroy();
    for (const char *alias : {"ListSpis", "ListPer", "ListPerSum", "ListSum", "ListSum1"})
        session()->close(QString::fromLatin1(alias));
    baseform::Destroy();
    session()->closeAll();
}

void ListWindowForm::resizeEvent(QResizeEvent *event)
{
    baseform::resizeEvent(event);
    // The bar stays within 20 % to 80 % of the window's width.
    Split_v1->RangeMin_Assign(width() * 0.2);
    Split_v1->RangeMax_Assign(width() * 0.8);
    // In a window narrowed from 1000 to 600 the upper bound falls from 800 to 480, and a bar at
    // 500 is moved to 480. A bar already within the bounds stays where the operator put it.
    if (const std::optional<int> high = Split_v1->RangeMax(); high && Split_v1->position() > *high)
        Split_v1->MovePane(Value(*high));
    else if (const std::optional<int> low = Split_v1->RangeMin(); low && Split_v1->position() < *low)
        Split_v1->MovePane(Value(*low));
    layOutTotals();
}

void ListWindowForm::layOutTotals()
{
    // The marked totals' last column and the current list's five amount columns share what the
    // first columns leave of their grid's width.
    const int sumWidth = grdListSum->viewport()->width();
    // With 300 pixels and columns of 50, 55 and 65 the last one gets 130. When the first three
    // already fill the grid, its width is left as it is.
    const int firstThree = grdListSum->columnWidth(0) + grdListSum->columnWidth(1) + grdListSum->columnWidth(2);
    if (sumWidth > firstThree)
        grdListSum->setColumnWidth(3, sumWidth - firstThree);
    const int perWidth = grdPerSum->viewport()->width();
    // With 460 pixels and first columns of 50 and 45, 365 / 5 + 1 gives 74 each. The added 1 makes
    // up for the rounded division: the five come to 370, slightly over the edge, and no gap is
    // left at the right.
    const int each = (perWidth - grdPerSum->columnWidth(0) - grdPerSum->columnWidth(1)) / 5 + 1;
    if (each > 0) {
        for (int c = 2; c < 7; ++c)
            grdPerSum->setColumnWidth(c, each);
    }
}

void ListWindowForm::showPane()
{
    if (!m_loaded)
        return;
    grdListPer->Refresh();
    grdPerSum->Refresh();
    RefreshForm();
}

// Keeps the right pane on the list that is current on the left. Equal keys mean that its transfers
// are already loaded, and a refresh is enough.
void ListWindowForm::followCurrentList()
{
    if (m_model->listKey() == m_paneList)
        return RefreshForm();
    m_model->GetPer();
    // Stored before the pane is shown, so that a row change raised by the repainting finds equal
    // keys and does not load again.
    m_paneList = m_model->listKey();
    showPane();
}

void ListWindowForm::RefreshForm()
{
    if (isDestroyed() || !m_loaded)
        return;
    // The marked totals are recomputed at every refresh, so they are always current.
    m_model->GetSelSpis();
    // The base form works on SourceTable, so it is set from the model's focused grid before the
    // base refreshes.
    SourceTable = m_model->focusedGrid() == ListGrid::Transfers ? kListPer : kListSpis;
    baseform::RefreshForm();
    cmdSelSpis->Refresh();
    for (smart_grid *grid : {grdListSpis, grdListPer, grdListSum, grdPerSum})
        grid->Refresh();
}

void ListWindowForm::focusGrid(bool lists)
{
    smart_grid *grid = lists ? grdListSpis : grdListPer;
    // The model is told directly and not left to FocusIn, which may come later when the window is
    // not active. RefreshForm then already picks the right SourceTable.
    m_model->enterGrid(lists ? ListGrid::Lists : ListGrid::Transfers);
    grid->setFocus(Qt::OtherFocusReason);
    RefreshForm();
}

bool ListWindowForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == grdListSum->viewport() || watched == grdPerSum->viewport()))
        layOutTotals();
    // A click or Tab changes the grid without focusGrid, so the model and SourceTable are set here
    // as well. Both change together, since RefreshForm derives the one from the other.
    if (event->type() == QEvent::FocusIn && m_loaded) {
        if (watched == grdListSpis) {
            m_model->enterGrid(ListGrid::Lists);
            SourceTable = kListSpis;
        } else if (watched == grdListPer) {
            m_model->enterGrid(ListGrid::Transfers);
            SourceTable = kListPer;
            RefreshToolBars();
            if (ToolBar)
                ToolBar->Refresh();
        }
    }
    return baseform::eventFilter(watched, event);
}

// Shows what a command did. Nothing leaves the window untouched; otherwise the key is taken over
// first, so showPane's refresh does not load the pane again, and the focus moves only if the
// outcome names a grid.
void ListWindowForm::finish(const ListOutcome &outcome)
{
    if (outcome.end == ListOutcome::Nothing)
        return;
    m_paneList = m_model->listKey();
    showPane();
    if (outcome.focus != ListOutcome::Stay)
        focusGrid(outcome.focus == ListOutcome::Lists);
}

// Focus and marking commands are handled by the window itself; the rest go to run inside the error
// boundary. If run breaks off, finish is not reached and the pane stays as it was.
void ListWindowForm::runCommand(const QString &name, const ListCommand &command)
{
    switch (command.kind) {
    case ListCommand::None:
    case ListCommand::Taken: return;
    case ListCommand::FocusLists: return focusGrid(true);
    case ListCommand::FocusTransfers: return focusGrid(false);
    case ListCommand::Mark: return mark(command.mode);
    default: break;
    }
    ErrorBoundary::run(name, [&] { finish(run(command)); });
}

void ListWindowForm::mark(int mode)
{
    // SRec refreshes the window, which recomputes the marked totals.
    SRec.SelRec(V20::Marked, mode, kListSpis);
    // Marking may have moved the current row to another list, so the right pane is checked
    // afterwards.
    followCurrentList();
}

ListKey ListWindowForm::listKeyOf(const QKeyEvent *event) const
{
    static const std::pair<KeyCode, ListKey> keys[] = {
        {KL_TAB, ListKey::GridSwitch},   {KL_NEW, ListKey::Insert},        {KL_DEL, ListKey::Delete},
        {KL_EDIT, ListKey::F4},          {KL_OPEN, ListKey::Enter},        {KL_SEL, ListKey::Space},
        {KL_SELALL, ListKey::Plus},      {KL_SELUN, ListKey::Minus},       {KL_SELREV, ListKey::Star},
        {KL_SELUP, ListKey::ShiftUp},    {KL_SELDOWN, ListKey::ShiftDown}, {KL_SELHOME, ListKey::MarkToTop},
        {KL_SELEND, ListKey::MarkToEnd},
    };
    for (const auto &[code, key] : keys) {
        if (isKey(event, code))
            return key;
    }
    // Keys without an entry are passed on as Other, and keyCommand still decides about them.
    return ListKey::Other;
}

bool ListWindowForm::KeyPress(QKeyEvent *event)
{
    if (!m_loaded)
        return baseform::KeyPress(event);
    const ListCommand command = keyCommand(listKeyOf(event));
    // None hands the key to the base form. Taken also does no work in runCommand, but the key
    // counts as used and goes no further.
    if (command.kind == ListCommand::None)
        return baseform::KeyPress(event);
    runCommand(eventName("KeyPress"), command);
    return true;
}

QMenu *ListWindowForm::menuOf(const QList<ListMenuBar> &bars)
{
    auto *menu = new QMenu(this);
    for (const ListMenuBar &bar : bars) {
        QAction *action = menu->addAction(bar.prompt);
        action->setEnabled(bar.available);
        // Each action keeps its own copy, since the bar belongs to the list the caller passed and
        // is not needed after this loop.
        const ListCommand command = bar.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(eventName("ShortcutMenu"), command); });
    }
    return menu;
}

QMenu *ListWindowForm::listsMenu()
{
    return menuOf(menuBars(ListGrid::Lists));
}

QMenu *ListWindowForm::transfersMenu()
{
    return menuOf(menuBars(ListGrid::Transfers));
}

void ListWindowForm::ReLoad()
{
    ErrorBoundary::run(eventName("ReLoad"), [this] {
        m_model->ReLoad();
        // The model has already loaded the lists and their transfers, so the new key is recorded
        // and the pane only shown; followCurrentList would otherwise take it for a change.
        m_paneList = m_model->listKey();
        showPane();
        focusGrid(true);
    });
}

// The four moves share one pattern: the base form moves first, then the right pane follows. The
// base's code is kept aside and returned unchanged, so the caller still learns how the move ended.
NavCode ListWindowForm::First()
{
    const NavCode code = baseform::First();
    followCurrentList();
    return code;
}

NavCode ListWindowForm::Last()
{
    const NavCode code = baseform::Last();
    followCurrentList();
    return code;
}

NavCode ListWindowForm::Next()
{
    const NavCode code = baseform::Next();
    followCurrentList();
    return code;
}

NavCode ListWindowForm::Prior()
{
    const NavCode code = baseform::Prior();
    followCurrentList();
    return code;
}

} // namespace remit
