/*
 * Shows the users in a grid with the current user's notes below, and brings the toolbar, the
 * context menu and the grid cells to the same actions. Load() creates the list cursor in the
 * form's session, Init() then fills it through GetListUsers(), and Destroy() closes it. Each
 * change of row runs showCurrentRow(), which works out the permissions anew in buttons() and
 * reloads the notes. Reloading, adding, editing and deleting run inside error boundaries named
 * after the form.
 */
#include "shell/admin_main.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/errors/error_handler_boundary.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "shell/admin_addedituser.h"
#include "ui/controls/aedtbox.h"
#include "ui/controls/page_frame.h"
#include "ui/grid/smart_grid.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/pictures.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace remit {

namespace {

const QString kList = QStringLiteral("ListUsers");
const QString kCaption = QStringLiteral("Настройки системы");

} // namespace

admin_main::admin_main(const UiContext &context)
    : baseform(context), PageFrame(new new_pageframe), lblList(new QLabel(QStringLiteral("Список пользователей"))),
      grdListUser(new smart_grid), edtNote(new aedtbox), m_dialogContext(context)
{
    setObjectName(QStringLiteral("frmAdminMain"));
    setCaption(kCaption);
    Icon = QStringLiteral("..\\bitmaps\\toolbox.ico");
    setWindowIcon(pictureIcon(QStringLiteral("bitmaps\\toolbox.ico")));
    MinWidth = StWidth = 620;
    MinHeight = StHeight = 360;
    setMinimumSize(MinWidth, MinHeight);
    resize(StWidth, StHeight);
    SourceTable = kList;
    InitialSelectedAlias = kList;
    // The edit dialog works on variables, so its context must have a store. This is a copy of the
    // context, and filling the gap here is what lets vars() dereference the pointer unchecked.
    if (!m_dialogContext.vars)
        m_dialogContext.vars = &m_ownVars;

    ToolBar = new main_toolbar(this);
    apage *page = PageFrame->addPage(QStringLiteral("Пользователи"));
    grdListUser->setObjectName(QStringLiteral("grdListUser"));
    grdListUser->addColumn(QStringLiteral("ListUsers.v09__02"), QStringLiteral("Код"), 60);
    grdListUser->addColumn(QStringLiteral("ListUsers.v09__03"), QStringLiteral("Логин"), 110);
    grdListUser->addColumn(QStringLiteral("ListUsers.v09__05"), QStringLiteral("ФИО"), 280);
    // An expression instead of a field: 'A' shows as the administrator, and a role of any other
    // value, blank included, as an ordinary user.
    grdListUser->addColumn(QStringLiteral("IIF(ListUsers.v09__07 == 'A', 'Админ', 'Пользов.')"), QStringLiteral("Роль"),
                           90);
    grdListUser->setHeights(GridHeights{35, 17});
    grdListUser->setMainSession(context.mainSession);
    grdListUser->setVars(m_dialogContext.vars);
    grdListUser->setPrompter(context.prompter);
    // A row change can still be reported while the form is being torn down, when the cursor may
    // already be closed; hence the test for a destroyed form.
    grdListUser->AfterRowColChangeHook = [this](int) {
        ErrorBoundary::run(QStringLiteral("frmAdminMain.grdListUser.AfterRowColChange"), [this] {
            if (!isDestroyed())
                showCurrentRow();
        });
    };
    // Editing from a cell obeys the same permission as the menu entry and the toolbar flag.
    grdListUser->TxtEdit = [this](SColumn *) {
        if (buttons().edit)
            Edit();
    };
    grdListUser->DisplayShotCutMenu = [this](SColumn *) {
        // The menu is a child of the form, so without the unique_ptr each right click would leave
        // one more behind until the form went. exec() returns after the choice, so the menu
        // outlives its use.
        std::unique_ptr<QMenu> menu(shortcutMenu());
        menu->exec(QCursor::pos());
    };
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setReadOnly(true);
    edtNote->setFixedHeight(54);
    edtNote->setControlSource(QStringLiteral("ListUsers.v09__06"));

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(lblList);
    pageLayout->addWidget(grdListUser, 1);
    pageLayout->addWidget(edtNote);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar);
    layout->addWidget(PageFrame, 1);
}

bool admin_main::open(const UiContext &context, int bar, const QString &popup)
{
    return baseform::open(new admin_main(context), bar, popup);
}

WorkArea &admin_main::list() const
{
    return session()->area(kList);
}

Vars &admin_main::vars() const
{
    return *m_dialogContext.vars;
}

bool admin_main::isAdministrator() const
{
    // Without an application object nobody counts as an administrator.
    return context().oapp && context().oapp->User_Role == u"A";
}

int admin_main::userId() const
{
    // 0 means no known user, and buttons() relies on that.
    return context().oapp ? context().oapp->User_ID : 0;
}

QString admin_main::basePath() const
{
    return context().oapp ? context().oapp->configuration().basePath() : QStringLiteral("BASE\\");
}

UsersAdmin admin_main::admin() const
{
    // Built afresh for each call, so it works with the base path as configured at that moment.
    return UsersAdmin(*session(), basePath());
}

// With neither an application nor a prompter the text is dropped.
void admin_main::message(const QString &text)
{
    if (context().oapp)
        context().oapp->ErrMessage(text, Caption());
    else if (context().prompter)
        context().prompter->message({text, Caption(), MsgIcon::Exclamation, MsgButtons::Ok, 0});
}

bool admin_main::Load()
{
    if (!baseform::Load())
        return false;
    const QString programDir = context().oapp ? context().oapp->programDir() : Paths().programDir();
    // The opener and the empty cursor must be in place before Init(), which loads the list; the
    // grid columns and the notes box name the cursor's fields.
    session()->setOpener(tableOpener(Paths(programDir)));
    session()->createCursor(kList, listUsersSchema());
    return true;
}

bool admin_main::Init(int lnNumPad, const QString &lcPopUp)
{
    // A refused start still has the cursor from Load() to close, so the form tears itself down
    // before reporting failure.
    if (!baseform::Init(lnNumPad, lcPopUp)) {
        Destroy();
        return false;
    }
    grdListUser->Init();
    GetListUsers();
    return true;
}

void admin_main::Activate()
{
    if (isDestroyed())
        return;
    baseform::Activate();
}

AdminButtons admin_main::buttons() const
{
    // find() is used because the list may not be open; a missing area and an empty list both count
    // as having no row.
    WorkArea *area = session()->find(kList);
    const bool hasRow = area && !area->eof();
    // The test for 0 matters: with no application userId() is 0, and an id field holding 0 would
    // otherwise pass for the user's own row.
    const bool own = hasRow && int(area->value(QStringLiteral("v09__01")).number()) == userId() && userId() != 0;
    return adminButtons(isAdministrator(), hasRow, own,
                        hasRow ? area->value(QStringLiteral("v09__07")).text() : QString());
}

void admin_main::RefreshToolBars()
{
    if (isDestroyed() || !session()->isUsed(kList))
        return;
    // The flags are set before the toolbar is refreshed, so it finds the state of the current row.
    const AdminButtons b = buttons();
    lAllowNew = b.add;
    lAllowEd = b.edit;
    lAllowDelete = b.del;
    lAllowReload = b.reload;
    if (ToolBar)
        ToolBar->Refresh();
}

void admin_main::showCurrentRow()
{
    RefreshToolBars();
    edtNote->refreshFromSource();
}

void admin_main::RefreshForm()
{
    if (isDestroyed())
        return;
    baseform::RefreshForm();
    grdListUser->Refresh();
}

// The caller gets the menu to delete. Its entries are enabled from the row current at this moment,
// so it has to be built anew for each showing.
QMenu *admin_main::shortcutMenu()
{
    const AdminButtons b = buttons();
    auto *menu = new QMenu(this);
    QAction *add =
        menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\NEW.BMP")), QStringLiteral("Добавить пользователя"));
    QAction *del =
        menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\DELETE.BMP")), QStringLiteral("Удалить пользователя"));
    QAction *edit = menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\WZEDIT.BMP")),
                                    QStringLiteral("Редактировать пользователя"));
    add->setEnabled(b.add);
    del->setEnabled(b.del);
    edit->setEnabled(b.edit);
    connect(add, &QAction::triggered, this, [this] { AddNew(); });
    connect(del, &QAction::triggered, this, [this] { Delete(); });
    connect(edit, &QAction::triggered, this, [this] { Edit(); });
    return menu;
}

void admin_main::GetListUsers()
{
    // The grid is detached while the cursor is refilled, so it does not follow the record pointer
    // through the loading. It is attached again once the list stands on its first row, which means
    // a reload does not keep the user's place.
    grdListUser->RecordSource_Assign(QString());
    admin().loadList(list());
    list().goTop();
    grdListUser->RecordSource_Assign(kList);
    RefreshForm();
}

void admin_main::ReLoad()
{
    // Init() calls GetListUsers() directly, without this boundary, so a failure while opening goes
    // on to whoever called Init().
    ErrorBoundary::run(QStringLiteral("frmAdminMain.ReLoad"), [this] { GetListUsers(); });
}

bool admin_main::AddNew()
{
    // The result is true even when adding failed or was cancelled; it says nothing about the
    // outcome.
    ErrorBoundary::run(QStringLiteral("frmAdminMain.AddNew"), [this] { addNew(); });
    return true;
}

void admin_main::Edit()
{
    ErrorBoundary::run(QStringLiteral("frmAdminMain.Edit"), [this] { edit(); });
}

bool admin_main::Delete()
{
    // Errors are reported under the name DelUser, not Delete.
    ErrorBoundary::run(QStringLiteral("frmAdminMain.DelUser"), [this] { DelUser(); });
    return true;
}

void admin_main::Destroy()
{
    // Makes a second call harmless, as when a failed Init() has already torn the form down.
    if (isDestroyed())
        return;
    // The grid lets go of the list before the cursor closes, so it is never left showing a closed
    // one; the base is torn down last because these steps still use the session.
    grdListUser->Destroy();
    grdListUser->RecordSource_Assign(QString());
    session()->close(kList);
    baseform::Destroy();
}

} // namespace remit
