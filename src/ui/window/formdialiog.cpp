/*
 * Carries a modal dialog from its caller to a single result. Init picks the caller, which decides
 * both the data session and the position, so it belongs before run. While run blocks in exec, the
 * buttons and keys end in cmdOKClick or cmdCancelClick, which set Response and call done; run then
 * returns Response through Unload, not the code of exec.
 */
#include "ui/window/formdialiog.h"

#include "platform/xbase/session/data_session.h"
#include "ui/controls/bound_control.h"
#include "ui/controls/buttons.h"
#include "ui/window/dialog_placement.h"
#include "ui/window/key_codes.h"
#include "ui/window/key_preview.h"
#include "ui/window/window_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace remit {

namespace {

QWidget *defaultParent(const UiContext &context, QWidget *parent)
{
    if (parent)
        return parent;
    return context.host ? context.host->mainWindow() : nullptr;
}

} // namespace

formdialiog::formdialiog(const UiContext &context, QWidget *parent)
    : QDialog(defaultParent(context, parent), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      aform(this, context), cmdOK(new buttonok), cmdCancel(new buttoncancel), m_layout(new QVBoxLayout(this)),
      m_body(new QWidget), m_buttonRow(new QHBoxLayout)
{
    setCaption(QStringLiteral("Модальная форма для диалогов"));
    setModal(true);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(false);
    cmdOK->setToolTip(QStringLiteral("Завершить ввод (Ctrl + ENTER)"));
    m_layout->addWidget(m_body, 1);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(cmdOK);
    m_buttonRow->addWidget(cmdCancel);
    m_layout->addLayout(m_buttonRow);
    connect(cmdOK, &QPushButton::clicked, this, &formdialiog::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &formdialiog::cmdCancelClick);
}

formdialiog::~formdialiog() = default;

aform *formdialiog::activeForm() const
{
    // The search goes from the most immediate window outwards: another modal dialog, then the
    // active MDI child, then the active top-level window. The dialog itself is excluded, or it
    // could become its own caller.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this) {
        if (auto *form = dynamic_cast<aform *>(modal))
            return form;
    }
    if (context().host && context().host->workspace()) {
        if (QMdiSubWindow *sub = context().host->workspace()->activeSubWindow()) {
            if (auto *form = dynamic_cast<aform *>(sub->widget()))
                return form;
        }
    }
    if (auto *form = dynamic_cast<aform *>(QApplication::activeWindow()); form && form != this)
        return form;
    return nullptr;
}

bool formdialiog::Init(aform *loForm)
{
    initForm();
    P_Form = loForm ? loForm : activeForm();
    // The caller is kept even when ToCentr is off; only the placement is skipped.
    if (!P_Form || !ToCentr)
        return true;
    // A dialog over a dialog stays above it.
    QWidget *callerWindow = P_Form->widget()->window();
    // The flags are passed again because setParent with a parent alone resets them and would turn
    // the dialog into an embedded child widget.
    if (callerWindow != parentWidget() && callerWindow != this)
        setParent(callerWindow, windowFlags());
    QWidget *mainClient = nullptr;
    if (context().host && context().host->workspace())
        mainClient = context().host->workspace()->viewport();
    else
        mainClient = context().host && context().host->mainWindow() ? context().host->mainWindow() : callerWindow;
    // A dialog never given an explicit size is sized now, since the placement needs its final
    // width and height before it is shown.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // Placement works in client coordinates, while a top-level window moves in screen ones. With
    // the origin at (100, 80), a caller at (300, 280) becomes (200, 200), and the origin is added
    // back to the result.
    const QPoint origin = mainClient->mapToGlobal(QPoint(0, 0));
    const QRect caller = P_Form->globalGeometry().translated(-origin);
    move(origin + placeOverCaller(mainClient->size(), caller, size()));
    return true;
}

DataSession *formdialiog::session() const
{
    // A caller's session takes precedence even after usePrivateSession.
    if (P_Form)
        return P_Form->session();
    if (m_ownSession)
        return m_ownSession.get();
    return context().mainSession;
}

void formdialiog::usePrivateSession()
{
    m_ownSession = std::make_unique<DataSession>(SessionSettings::window());
}

Value formdialiog::run()
{
    exec();
    return Unload();
}

bool formdialiog::KeyPress(QKeyEvent *event)
{
    if (isKey(event, KL_ROLLBACK)) {
        cmdCancelClick();
        return true;
    }
    if (isKey(event, KL_CTRL_OPEN) && cmdOK->isEnabled()) {
        // Leaving the control stores its value and runs its checks, as any focus change does.
        cmdOK->setFocus(Qt::OtherFocusReason);
        cmdOKClick();
        return true;
    }
    return false;
}

void formdialiog::storeBoundControls()
{
    // The search is recursive, so controls nested inside frames are stored too.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (auto *bound = dynamic_cast<BoundControl *>(child))
            bound->storeToSource();
    }
}

void formdialiog::cmdOKClick()
{
    // Values are stored first so that a QueryUnload override checks what the operator has just
    // typed. If it refuses, the dialog stays open.
    storeBoundControls();
    Response = Value(true);
    if (QueryUnload())
        done(QDialog::Accepted);
}

void formdialiog::cmdCancelClick()
{
    // Cancelling neither stores the controls nor asks QueryUnload.
    Response = Value(false);
    done(QDialog::Rejected);
}

void formdialiog::reject()
{
    // QDialog calls reject for its own Esc handling, so that path also sets Response to false.
    cmdCancelClick();
}

void formdialiog::closeWindow()
{
    // Response is left alone, so run returns whatever was set before.
    done(QDialog::Rejected);
}

void formdialiog::centre()
{
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->geometry() : screen()->availableGeometry();
    // A 300 by 200 dialog over an 800 by 600 parent at (100, 100) lands at (349, 299), as QRect
    // puts the centre at (499, 399).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void formdialiog::showEvent(QShowEvent *event)
{
    // Enter never confirms: no button of a dialog presses itself on Enter.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // Repeated at each show because subclasses add buttons after the base constructor, and
        // push buttons in a QDialog are auto-default from the start.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    focusFirstField();
    QDialog::showEvent(event);
}

void formdialiog::focusFirstField()
{
    // The buttons exist before a dialog's own fields, so the focus chain starts with them and a
    // dialog would open with the focus on OK; the operator expects to start typing in the first
    // field. The chain is a ring, so Tab still runs from the last field to OK and Cancel.
    if (QWidget *focused = focusWidget(); focused && focused != cmdOK && focused != cmdCancel)
        return;
    // The walk ends on returning to the dialog, so without a suitable field the focus stays where
    // it was.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w != cmdOK && w != cmdCancel && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()
            && !qobject_cast<QPushButton *>(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void formdialiog::contextMenuEvent(QContextMenuEvent *event)
{
    RightClick(event->globalPos());
}

void formdialiog::closeEvent(QCloseEvent *event)
{
    if (!hasCloseBox()) {
        event->ignore();
        // Hiding the dialog through cancel replaces the close itself; one already hidden has
        // nothing to cancel.
        if (isVisible())
            cmdCancelClick();
        return;
    }
    if (!QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    // The exit code follows the Response already set: true gives Accepted, and the initial false
    // gives Rejected.
    done(Response.logical() ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace remit
