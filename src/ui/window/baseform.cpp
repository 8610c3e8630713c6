/*
 * Runs the life of a list window: open loads its data session, puts it in a workspace frame, runs
 * Init and shows it, and closeEvent ends it through Destroy. Init takes what Destroy gives back,
 * the menu row and the entry in the window menu, and m_destroyed keeps that clean-up to one run.
 * lAllowNew and lAllowEdits carry the edit state that saveCheck reads before the window moves on
 * or closes. Activation reselects the window's cursor before the controls are re-read.
 */
#include "ui/window/baseform.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/app/set_dsession.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/export_to_excel.h"
#include "ui/toolbar/list_navigation.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/toolbar/refresh_timer.h"
#include "ui/window/key_codes.h"
#include "ui/window/resizable_walk.h"
#include "ui/window/window_host.h"
#include "ui/window/window_menu.h"
#include "ui/window/window_state.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace remit {

namespace {

// Object names only need to tell windows apart; the "Окно" bars hold their windows themselves.
int nextFormNumber()
{
    static int number = 0;
    return ++number;
}

// The callbacks hold a bare pointer to the form, so the result must not outlive it; the move
// methods use it within a single call.
ListMoves movesOf(baseform *form)
{
    ListMoves moves;
    moves.saveCheck = [form] { return form->saveCheck(); };
    moves.refresh = [form] { form->RefreshForm(); };
    return moves;
}

} // namespace

baseform::baseform(const UiContext &context, QWidget *parent)
    : QWidget(parent), aform(this, context), RTimer(new refresh_timer(this)),
      m_session(std::make_unique<DataSession>(SessionSettings::window()))
{
    setObjectName(QStringLiteral("baseform%1").arg(nextFormNumber()));
    setCaption(QStringLiteral("Базовая форма"));
    MinHeight = 50;
    MinWidth = 60;
    setMinimumSize(MinWidth, MinHeight);
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

// The clean-up reaches the main window and the application object, which may be gone by now: a
// window is closed (releaseAll at quit) before it is deleted, and its destructor touches nothing.
baseform::~baseform() = default;

export_to_excel *baseform::ToExcel()
{
    if (!m_toExcel && context().prompter && session()) {
        // Built from references to the session and the prompter. m_toExcel is declared after
        // m_session, so it is destroyed before the session it refers to.
        m_toExcel = std::make_unique<export_to_excel>(*session(), *context().prompter);
        m_toExcel->PutFile = [this](const QString &prompt, const QString &name, const QString &extension) {
            return QFileDialog::getSaveFileName(this, prompt, name, QStringLiteral("*.") + extension);
        };
    }
    return m_toExcel.get();
}

void baseform::releaseAll(QMdiArea *workspace)
{
    if (!workspace)
        return;
    // subWindowList returns a list of its own, so closing windows inside the loop does not disturb
    // the iteration.
    for (QMdiSubWindow *sub : workspace->subWindowList()) {
        if (auto *form = qobject_cast<baseform *>(sub->widget()))
            form->Release();
    }
}

bool baseform::open(baseform *form, int lnNumPad, const QString &lcPopUp)
{
    if (!form->Load()) {
        delete form;
        return false;
    }
    QMdiArea *workspace = form->context().host ? form->context().host->workspace() : nullptr;
    QMdiSubWindow *sub = nullptr;
    if (workspace) {
        // The frame becomes the form's parent, so from here on deleting sub deletes the form as
        // well; that is why discard deletes one or the other, never both.
        sub = workspace->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(sub->sizeHint());
        // Window flags belong to the frame, so a setSizable call made before the frame existed
        // only stored its value and is applied now.
        form->setSizable(form->m_sizable);
        // Connected before the window is shown, so that the first activation is not missed.
        form->watchActivation(sub);
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    auto discard = [&] {
        if (sub)
            delete sub;
        else
            delete form;
    };
    bool opened = false;
    try {
        opened = form->Init(lnNumPad, lcPopUp);
    } catch (...) {
        // A failing Init leaves no half-made window behind; the error goes on to its handler.
        if (!form->m_destroyed)
            form->Destroy();
        // Destroy has to come before this: the destructor does no clean-up, so the menu row would
        // stay disabled and an entry already added to the window menu would remain.
        discard();
        throw;
    }
    if (!opened) {
        discard();
        return false;
    }
    if (sub) {
        sub->show();
        workspace->setActiveSubWindow(sub);
    } else {
        form->show();
        form->activateWindow();
    }
    return true;
}

QMdiSubWindow *baseform::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QWidget *baseform::frame() const
{
    if (QMdiSubWindow *sub = subWindow())
        return sub;
    return const_cast<baseform *>(this);
}

void baseform::setSizable(bool sizable)
{
    m_sizable = sizable;
    if (QMdiSubWindow *sub = subWindow()) {
        // The flags are rebuilt as a whole, so the minimise and maximise buttons disappear again
        // when sizable turns false.
        Qt::WindowFlags flags =
            Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (sizable)
            flags |= Qt::WindowMinMaxButtonsHint;
        sub->setWindowFlags(flags);
    }
}

QSize baseform::frameExtra() const
{
    if (QMdiSubWindow *sub = subWindow()) {
        const QMargins m = sub->contentsMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return QSize(0, 0);
}

void baseform::watchActivation(QMdiSubWindow *sub)
{
    // The signal also reports changes such as maximising. There the window is active both before
    // and after, so neither branch runs. m_active keeps Activate and Deactivate strictly
    // alternating.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        const bool was = before.testFlag(Qt::WindowActive);
        const bool is = now.testFlag(Qt::WindowActive);
        if (!was && is && !m_active) {
            m_active = true;
            Activate();
        } else if (was && !is && m_active) {
            m_active = false;
            Deactivate();
        }
    });
}

void baseform::changeEvent(QEvent *event)
{
    // A window shown on its own (no workspace) is activated by the window system.
    if (event->type() == QEvent::ActivationChange && !subWindow() && !m_destroyed) {
        if (isActiveWindow() && !m_active) {
            m_active = true;
            Activate();
        } else if (!isActiveWindow() && m_active) {
            m_active = false;
            Deactivate();
        }
    }
    QWidget::changeEvent(event);
}

bool baseform::Load()
{
    return SetDSession(*m_session);
}

void baseform::setMenuRowEnabled(bool enabled)
{
    // A bar number of 0 or an empty popup name means the window was not opened from a menu row, so
    // there is nothing to switch.
    if (NumPad > 0 && !MainMenu.isEmpty() && context().host)
        context().host->setMenuRowEnabled(MainMenu, NumPad, enabled);
}

bool baseform::Init(int lnNumPad, const QString &lcPopUp)
{
    NumPad = lnNumPad;
    MainMenu = lcPopUp;
    initForm();
    setMenuRowEnabled(false);
    // The design geometry becomes the base of later resizing.
    adjustWindow(Resizable1, this, true);
    // Until this is set, Resize leaves the controls alone. Resize events can arrive before Init,
    // when no base geometry has been taken to scale from.
    m_resizerReady = true;
    if (context().oapp) {
        // Must follow the base pass above, or the restored size would count as the design size.
        // The caption has to be final by now, since it is both the key of the stored state and the
        // text of the menu entry.
        RestoreWindowPos();
        AddToMenu();
    }
    Resize();
    return true;
}

bool baseform::AddToMenu()
{
    WindowMenu *menu = context().host ? context().host->windowMenu() : nullptr;
    if (!menu)
        return false;
    PadOfWindow = menu->addWindow(this, Caption());
    return PadOfWindow != 0;
}

void baseform::RemoveFromMenu()
{
    WindowMenu *menu = context().host ? context().host->windowMenu() : nullptr;
    if (menu && PadOfWindow != 0)
        menu->removeWindow(PadOfWindow);
    // Zero marks the window as unlisted, so a second call removes nothing.
    PadOfWindow = 0;
}

void baseform::RestoreWindowPos(const QString &tcEntry)
{
    if (!context().oapp)
        return;
    const WindowState state =
        WindowStateStore::userIni(context().oapp->LocalPath).read(tcEntry.isEmpty() ? Caption() : tcEntry, isSizable());
    if (state.topLeft)
        frame()->move(*state.topLeft);
    if (state.size) {
        // The stored size is the client's, without the frame. With margins adding up to 8 by 30, a
        // stored 600x400 gives a frame of 608x430 and a client of 600x400.
        frame()->resize(*state.size + frameExtra());
        resize(*state.size);
    }
    if (state.color)
        setBackColor(*state.color);
}

void baseform::SaveWindowPos(const QString &tcEntry)
{
    if (!context().oapp)
        return;
    // Takes the margins off again, the reverse of RestoreWindowPos; otherwise the window would
    // grow by its frame each time it is reopened.
    const QSize client = subWindow() ? subWindow()->size() - frameExtra() : size();
    WindowStateStore::userIni(context().oapp->LocalPath)
        .write(tcEntry.isEmpty() ? Caption() : tcEntry, frame()->pos(), client, BackColor(), isSizable());
}

WorkArea *baseform::mainArea() const
{
    if (!SourceTable.isEmpty()) {
        // Finding the cursor also selects it, so a caller changes the session's current cursor by
        // asking. A name that is set but not open falls through to the current one.
        if (WorkArea *area = m_session->find(SourceTable)) {
            m_session->select(SourceTable);
            return area;
        }
    }
    return m_session->selected();
}

bool baseform::saveCheck()
{
    // A new record with no edits yet is dropped without a question. This test goes first, although
    // DataChanged would be false in that state anyway, because the record still has to be undone.
    if (IsNewAndEmpty()) {
        Undo();
        return true;
    }
    if (DataChanged())
        return AskToSave() != 2;
    return true;
}

int baseform::AskToSave()
{
    // Without a prompter the answer stays Yes, so changes are saved unasked.
    MsgResult answer = MsgResult::Yes;
    if (context().prompter) {
        MessageSpec request;
        request.text = QStringLiteral("Записать изменения?");
        request.caption = Caption();
        request.icon = MsgIcon::Question;
        request.buttons = MsgButtons::YesNo;
        answer = context().prompter->message(request);
    }
    // A failed save reports 2, the same as cancel, so saveCheck returns false and the move or
    // close does not go ahead with unsaved data.
    if (answer == MsgResult::Yes)
        return Save() ? 6 : 2;
    if (answer == MsgResult::No) {
        Undo();
        return 7;
    }
    return 2;
}

NavCode baseform::First()
{
    return movesOf(this).first(mainArea());
}

NavCode baseform::Last()
{
    return movesOf(this).last(mainArea());
}

NavCode baseform::Next()
{
    return movesOf(this).next(mainArea());
}

NavCode baseform::Prior()
{
    return movesOf(this).prior(mainArea());
}

bool baseform::AddNew()
{
    if (!saveCheck())
        return false;
    if (context().host)
        context().host->refreshMenuStates();
    // Runs only after saveCheck has settled the previous record. With no current cursor nothing is
    // appended, but the window is still refreshed and true returned.
    if (WorkArea *area = m_session->selected())
        area->appendBlank();
    RefreshForm();
    return true;
}

bool baseform::Delete()
{
    WorkArea *area = mainArea();
    if (!area || area->eof())
        return true;
    area->deleteRecord();
    // Moves off the deleted record. If it was the last one, the skip runs to the end and the next
    // step goes back by one. bof() together with eof() marks an empty cursor, where stepping back
    // is left out.
    area->skip(1);
    if (area->eof() && !area->bof())
        area->skip(-1);
    return true;
}

void baseform::SetTime()
{
    RTimer->SetTime();
}

void baseform::RefreshForm()
{
    // Painting is frozen during the refresh. If a caller had already frozen it, it stays frozen,
    // so a nested call does not repaint too early.
    const bool wasLocked = !updatesEnabled();
    setUpdatesEnabled(false);
    // Comes before the toolbar's own Refresh, so that whatever a concrete window sets in this hook
    // is already in place there.
    RefreshToolBars();
    aform::RefreshForm();
    if (ToolBar)
        ToolBar->Refresh();
    if (!wasLocked)
        setUpdatesEnabled(true);
}

void baseform::Resize()
{
    if (m_resizerReady && !m_destroyed)
        adjustWindow(Resizable1, this);
    update();
}

void baseform::Activate()
{
    aform::Activate();
    // A false value skips one activation: the yield switch is still handed over, but no cursor is
    // selected and nothing is refreshed. The flag then returns to true for the next one.
    if (!IsNeedActivate) {
        IsNeedActivate = true;
        return;
    }
    // Selected before RefreshForm below, so the controls are re-read with this window's cursor
    // current.
    if (!SourceTable.isEmpty() && m_session->isUsed(SourceTable))
        m_session->select(SourceTable);
    else if (!InitialSelectedAlias.isEmpty() && m_session->isUsed(InitialSelectedAlias))
        m_session->select(InitialSelectedAlias);
    WindowMenu *menu = context().host ? context().host->windowMenu() : nullptr;
    if (menu && PadOfWindow != 0)
        menu->setChecked(PadOfWindow, true);
    if (context().host)
        context().host->refreshMenuStates();
    RefreshForm();
}

void baseform::Deactivate()
{
    aform::Deactivate();
    WindowMenu *menu = context().host ? context().host->windowMenu() : nullptr;
    if (menu && PadOfWindow != 0)
        menu->setChecked(PadOfWindow, false);
}

void baseform::Destroy()
{
    if (m_destroyed)
        return;
    // Set before the steps below, so that a resize or a second close arriving during the clean-up
    // does not start the work again.
    m_destroyed = true;
    RTimer->stop();
    aform::Destroy();
    setMenuRowEnabled(true);
    if (context().oapp) {
        // The place, size and colour are read from the live widgets, so this has to happen while
        // the window and its frame still exist.
        SaveWindowPos();
        RemoveFromMenu();
    }
}

bool baseform::KeyPress(QKeyEvent *event)
{
    // lAllowEdits is false while there are unsaved changes, as DataChanged reads it. Without
    // changes Ctrl+S and Ctrl+U match nothing here and the key travels on to the focused control.
    if (isCtrlLetter(event, 'S') && !lAllowEdits) {
        Save();
        return true;
    }
    if (isCtrlLetter(event, 'U') && !lAllowEdits) {
        Undo();
        return true;
    }
    if (isCtrlLetter(event, 'R') && !lAllowEdits) {
        ReLoad();
        return true;
    }
    if (isCtrlLetter(event, 'P') && PrintEnabled) {
        PReport();
        return true;
    }
    if (isCtrlLetter(event, 'F') && lAllowFind) {
        FindRec();
        return true;
    }
    if (isKey(event, KL_LIST_HOME)) {
        // The move's result is dropped, so the key counts as handled even when the save check
        // stopped the move.
        First();
        return true;
    }
    if (isKey(event, KL_LIST_END)) {
        Last();
        return true;
    }
    if (isKey(event, KL_PREV_DOC)) {
        Prior();
        return true;
    }
    if (isKey(event, KL_NEXT_DOC)) {
        Next();
        return true;
    }
    return false;
}

bool baseform::QueryUnload()
{
    WorkArea *current = m_session->selected();
    // Settles the current cursor before the save check, so that Save and Undo work on the right
    // one. If none can be selected, the check is skipped and the window may close.
    if (!current) {
        if (!InitialSelectedAlias.isEmpty() && m_session->isUsed(InitialSelectedAlias))
            m_session->select(InitialSelectedAlias);
    } else if (!SourceTable.isEmpty() && m_session->isUsed(SourceTable)) {
        m_session->select(SourceTable);
    }
    if (m_session->selected() && !saveCheck())
        return false;
    return true;
}

void baseform::Release()
{
    // Must be set before closing, because close() reaches closeEvent before it returns.
    m_releasing = true;
    closeWindow();
}

void baseform::ReleaseForm()
{
    // QueryUnload is left to closeEvent; asking here as the base class does would put the save
    // question twice.
    frame()->close();
}

void baseform::closeWindow()
{
    frame()->close();
}

void baseform::closeEvent(QCloseEvent *event)
{
    // The question is skipped for a window already cleaned up and for one closed by Release. A
    // refusal ignores the event, which keeps the window open with nothing undone by Destroy.
    if (!m_destroyed && !m_releasing && !QueryUnload()) {
        event->ignore();
        return;
    }
    m_releasing = false;
    // Runs here and not in the destructor, while the main window and the application object can
    // still be reached.
    Destroy();
    event->accept();
}

void baseform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Covers size changes by the user and by code alike, including the one RestoreWindowPos makes.
    Resize();
}

void baseform::contextMenuEvent(QContextMenuEvent *event)
{
    RightClick(event->globalPos());
}

} // namespace remit
