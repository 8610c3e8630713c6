/*
 * Shows the users in a grid and lets an administrator add, edit and delete them, and a user edit
 * their own row. The rows live in the cursor ListUsers: Load creates it, GetListUsers fills it
 * through UsersAdmin, and the list model hands it to the grid. The cursor's current record is the
 * shared state: selecting a grid row moves it, and the button rights, the note box, editing and
 * deleting work from it. Adding, editing and deleting go to UsersAdmin first and are repeated in
 * the cursor only when the status is Written.
 */
#include "core/forms/admin_main.h"

#include "core/csfw.h"
#include "core/error_handler_boundary.h"
#include "core/forms/admin_addedituser.h"
#include "core/forms/admin_list_model.h"
#include "core/prompter.h"
#include "platform/os/paths.h"
#include "platform/xbase/data_session.h"
#include "platform/xbase/table_opener.h"
#include "ui/aedtbox.h"
#include "ui/main_toolbar.h"
#include "ui/page_frame.h"
#include "ui/pictures.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace remit {

namespace {

const QString kList = QStringLiteral("ListUsers");
const QString kCaption = QStringLiteral("Настройки системы");

} // namespace

// The widgets start without a parent; the layouts built below give them one. The context is copied
// because its variables pointer may have to be filled in.
admin_main::admin_main(const UiContext &context)
    : baseform(context), PageFrame(new new_pageframe), lblList(new QLabel(QStringLiteral("Список пользователей"))),
      grdListUser(new QTableView), edtNote(new aedtbox), m_model(new AdminListModel(this)), m_dialogContext(context)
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
    // The user dialog exchanges its values with this form through these variables, and vars()
    // dereferences the pointer, so it must not stay null.
    if (!m_dialogContext.vars)
        m_dialogContext.vars = &m_ownVars;

    ToolBar = new main_toolbar(this);
    apage *page = PageFrame->addPage(QStringLiteral("Пользователи"));
    grdListUser->setObjectName(QStringLiteral("grdListUser"));
    // Set before the row signal is connected: setModel gives the view a new selection model, and a
    // connection to the former one would miss this grid's row changes.
    grdListUser->setModel(m_model);
    grdListUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdListUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdListUser->setSelectionMode(QAbstractItemView::SingleSelection);
    grdListUser->horizontalHeader()->setFixedHeight(35);
    grdListUser->horizontalHeader()->setStretchLastSection(true);
    grdListUser->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdListUser->verticalHeader()->setDefaultSectionSize(20);
    grdListUser->setColumnWidth(0, 60);
    grdListUser->setColumnWidth(1, 110);
    grdListUser->setColumnWidth(2, 280);
    grdListUser->setContextMenuPolicy(Qt::CustomContextMenu);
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

    // Keeps the cursor on the row selected in the grid. The isDestroyed test matters because
    // Destroy closes the cursor that list() needs.
    connect(grdListUser->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        ErrorBoundary::run(QStringLiteral("frmAdminMain.grdListUser.AfterRowColChange"), [&] {
            if (!now.isValid() || isDestroyed())
                return;
            const qint64 recno = m_model->recnoAt(now.row());
            // recnoAt gives 0 for a row outside the list, which must not reach go(). When the
            // cursor already stands on the record there is nothing to move or redraw.
            if (recno > 0 && list().recno() != recno) {
                list().go(recno);
                showCurrentRow();
            }
        });
    });
    connect(grdListUser, &QAbstractItemView::doubleClicked, this, [this] {
        if (buttons().edit)
            Edit();
    });
    connect(grdListUser, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = shortcutMenu();
        // exec blocks until the menu closes, so the menu can be deleted right after it.
        menu->exec(grdListUser->viewport()->mapToGlobal(pos));
        delete menu;
    });
}

bool admin_main::open(const UiContext &context, int bar, const QString &popup)
{
    return baseform::open(new admin_main(context), bar, popup);
}

// Needs the cursor that Load creates. Code that may run before Load or after Destroy looks first
// with find, isUsed or isDestroyed.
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
    return context().oapp && context().oapp->User_Role == u"A";
}

// 0 stands for no logged-in user. That is why the tests for the user's own row also ask for a
// nonzero id: a row with id 0 would otherwise count as one's own.
int admin_main::userId() const
{
    return context().oapp ? context().oapp->User_ID : 0;
}

QString admin_main::basePath() const
{
    return context().oapp ? context().oapp->configuration().basePath() : QStringLiteral("BASE\\");
}

UsersAdmin admin_main::admin() const
{
    return UsersAdmin(*session(), basePath());
}

// Goes to the application when there is one, else to the prompter; with neither, the text is
// dropped.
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
    session()->setOpener(tableOpener(Paths(programDir)));
    // GetListUsers, called from Init, loads into this cursor, so it has to exist by then.
    session()->createCursor(kList, listUsersSchema());
    return true;
}

bool admin_main::Init(int lnNumPad, const QString &lcPopUp)
{
    if (!baseform::Init(lnNumPad, lcPopUp)) {
        // Destroy also closes the cursor that Load made, so a failed Init does not leave it open.
        Destroy();
        return false;
    }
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
    // find is used instead of list() because the cursor may not be open; without a cursor or a
    // current row the rights are worked out with hasRow false and an empty role.
    WorkArea *area = session()->find(kList);
    const bool hasRow = area && !area->eof();
    // With user 7 logged in, a row whose v09__01 is 7 is their own and a row with 8 is not.
    const bool own = hasRow && int(area->value(QStringLiteral("v09__01")).number()) == userId() && userId() != 0;
    return adminButtons(isAdministrator(), hasRow, own, hasRow ? area->value(QStringLiteral("v09__07")).text() : QString());
}

void admin_main::RefreshToolBars()
{
    if (isDestroyed() || !session()->isUsed(kList))
        return;
    // The flags are set before the toolbar refreshes, so that it can show the rights for the
    // current row and not those of the row before.
    const AdminButtons b = buttons();
    lAllowNew = b.add;
    lAllowEd = b.edit;
    lAllowDelete = b.del;
    lAllowReload = b.reload;
    if (ToolBar)
        ToolBar->Refresh();
}

// The light refresh for a move between rows: the rows themselves have not changed, so the model is
// not read again.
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
    if (!session()->isUsed(kList))
        return;
    // The model is read again before the row is looked up, since rowOf searches the record numbers
    // gathered by the last reload.
    m_model->reload();
    const int row = m_model->rowOf(list().recno());
    // Selecting the row here only follows the cursor, so the row-change handler must not answer
    // it. The blocker also silences the view's own link to its selection model, which is why the
    // viewport is repainted by hand at the end.
    const QSignalBlocker quiet(grdListUser->selectionModel());
    // rowOf gives -1 when the cursor's record is not among the listed rows, for example in an
    // empty list; the selection is then cleared.
    if (row >= 0)
        grdListUser->setCurrentIndex(m_model->index(row, 0));
    else
        grdListUser->setCurrentIndex({});
    grdListUser->viewport()->update();
}

// The caller deletes the menu after use; the form as parent is only a fallback. Actions the user
// may not take are shown disabled, by the same rights as the toolbar.
QMenu *admin_main::shortcutMenu()
{
    const AdminButtons b = buttons();
    auto *menu = new QMenu(this);
    QAction *add = menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\NEW.BMP")), QStringLiteral("Добавить пользователя"));
    QAction *del = menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\DELETE.BMP")), QStringLiteral("Удалить пользователя"));
    QAction *edit = menu->addAction(pictureIcon(QStringLiteral("BITMAPS\\WZEDIT.BMP")), QStringLiteral("Редактировать пользователя"));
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
    // Unbound while the rows are replaced, so the model does not serve record numbers of the
    // former list. goTop then makes the first user current, and RefreshForm selects that row.
    m_model->bind(nullptr);
    admin().loadList(list());
    list().goTop();
    m_model->bind(&list());
    RefreshForm();
}

void admin_main::ReLoad()
{
    ErrorBoundary::run(QStringLiteral("frmAdminMain.ReLoad"), [this] { GetListUsers(); });
}

// The result is true whether or not a user was added; errors and refusals are reported inside.
bool admin_main::AddNew()
{
    ErrorBoundary::run(QStringLiteral("frmAdminMain.AddNew"), [this] { addNew(); });
    return true;
}

void admin_main::Edit()
{
    ErrorBoundary::run(QStringLiteral("frmAdminMain.Edit"), [this] { edit(); });
}

bool admin_main::Delete()
{
    ErrorBoundary::run(QStringLiteral("frmAdminMain.DelUser"), [this] { DelUser(); });
    return true;
}

void admin_main::addNew()
{
    if (!isAdministrator()) {
        message(QStringLiteral("У вас нет прав добавлять пользователя!"));
        return;
    }
    // The pr variables carry the starting values into the dialog and the typed ones back. The
    // frame has to live until the entry has been read from them.
    PrivateFrame frame(vars());
    frame.set(QStringLiteral("pr01"), Value(0));
    frame.set(QStringLiteral("pr02"), Value(QString()));
    frame.set(QStringLiteral("pr03"), Value(QString()));
    frame.set(QStringLiteral("pr04"), Value(QStringLiteral("Новый пользователь")));
    frame.set(QStringLiteral("pr05"), Value(QString()));
    frame.set(QStringLiteral("pr06"), Value(QStringLiteral("U")));
    frame.set(QStringLiteral("pr03_1"), Value(QString()));
    frame.set(QStringLiteral("pr03_2"), Value(QString()));
    admin_addedituser dialog(m_dialogContext, this, QStringLiteral("ADD"));
    // A false result ends the method before anything is written.
    if (!dialog.run().logical())
        return;

    UserEntry entry;
    entry.kod = int(vars().value(QStringLiteral("pr01")).number());
    entry.login = storedLogin(vars().value(QStringLiteral("pr02")).text());
    // Trimmed before it is cut, so leading blanks do not use up the 40 characters: two blanks
    // followed by 40 letters keep all 40 letters.
    entry.name = vars().value(QStringLiteral("pr04")).text().trimmed().left(40);
    entry.note = vars().value(QStringLiteral("pr05")).text().trimmed().left(200);
    entry.role = vars().value(QStringLiteral("pr06")).text();
    entry.verifier = vars().value(QStringLiteral("pr03")).text();
    const UserWriteResult written = admin().add(entry);
    switch (written.status) {
    case UserWrite::LockFailed:
        message(QStringLiteral("INSERT: Ошибка блокировки v09.dbf!"));
        break;
    case UserWrite::LoginTaken:
        message(QStringLiteral("Логин уже существует!"));
        break;
    case UserWrite::Missing:
        break;
    case UserWrite::Written: {
        // The row is built from what UsersAdmin reports as kept, not from what was typed, so the
        // list agrees with the table. The values go by position, in the field order of
        // listUsersSchema, and the password verifier is not among them.
        const UserEntry &e = written.kept;
        list().append(Record{Value(written.id), Value(e.kod), Value(e.login), Value(0), Value(e.name), Value(e.note),
                             Value(e.role), Value(0)});
        break;
    }
    }
    RefreshForm();
    grdListUser->setFocus();
}

void admin_main::edit()
{
    WorkArea &area = list();
    if (area.eof())
        return;
    // The id and the record number are taken before the dialog opens. The id finds the user in the
    // table, the record number finds the row in the cursor.
    const int id = int(area.value(QStringLiteral("v09__01")).number());
    const bool own = id == userId() && userId() != 0;
    if (!isAdministrator() && !own) {
        message(QStringLiteral("У вас нет прав редактировать пользователя!"));
        return;
    }
    const qint64 recno = area.recno();
    PrivateFrame frame(vars());
    frame.set(QStringLiteral("pr01"), Value(int(area.value(QStringLiteral("v09__02")).number())));
    frame.set(QStringLiteral("pr02"), Value(area.value(QStringLiteral("v09__03")).text().trimmed()));
    // The password starts empty: the list holds no verifier to show, and pr03 is read back as the
    // entry's verifier.
    frame.set(QStringLiteral("pr03"), Value(QString()));
    frame.set(QStringLiteral("pr04"), Value(area.value(QStringLiteral("v09__05")).text().trimmed()));
    frame.set(QStringLiteral("pr05"), Value(area.value(QStringLiteral("v09__06")).text().trimmed()));
    frame.set(QStringLiteral("pr06"), Value(area.value(QStringLiteral("v09__07")).text()));
    frame.set(QStringLiteral("pr03_1"), Value(QString()));
    frame.set(QStringLiteral("pr03_2"), Value(QString()));
    // Only an administrator gives rights: a user editing their own row keeps code and role.
    admin_addedituser dialog(m_dialogContext, this, QStringLiteral("EDIT"), isAdministrator());
    if (!dialog.run().logical())
        return;

    UserEntry entry;
    entry.kod = int(vars().value(QStringLiteral("pr01")).number());
    entry.login = storedLogin(vars().value(QStringLiteral("pr02")).text());
    entry.name = vars().value(QStringLiteral("pr04")).text().trimmed().left(40);
    entry.note = vars().value(QStringLiteral("pr05")).text().trimmed().left(200);
    entry.role = vars().value(QStringLiteral("pr06")).text();
    entry.verifier = vars().value(QStringLiteral("pr03")).text();
    const UserWriteResult written = admin().edit(id, entry, isAdministrator());
    switch (written.status) {
    case UserWrite::LockFailed:
        message(QStringLiteral("EDIT: Ошибка блокировки v09.dbf!"));
        break;
    case UserWrite::LoginTaken:
        message(QStringLiteral("Логин уже существует!"));
        break;
    case UserWrite::Missing:
        break;
    case UserWrite::Written: {
        const UserEntry &e = written.kept;
        // Returns to the edited row in case the cursor moved while the dialog was open; without it
        // the replacements could land on another user.
        area.go(recno);
        area.replace(QStringLiteral("v09__02"), Value(e.kod));
        area.replace(QStringLiteral("v09__03"), Value(e.login));
        area.replace(QStringLiteral("v09__05"), Value(e.name));
        area.replace(QStringLiteral("v09__06"), Value(e.note));
        area.replace(QStringLiteral("v09__07"), Value(e.role));
        // The logged-in user's own name changes only once the row says so.
        if (own && context().oapp) {
            context().oapp->User_Login = e.login;
            context().oapp->User_Name = e.name;
            context().oapp->ShowCaption();
        }
        break;
    }
    }
    grdListUser->setFocus();
    RefreshForm();
}

void admin_main::DelUser()
{
    WorkArea &area = list();
    if (area.eof())
        return;
    const int id = int(area.value(QStringLiteral("v09__01")).number());
    // Rows with role "A" and the user's own row are left alone without a message. The test stands
    // before the question, so the user is not asked about a deletion that will not happen.
    if (area.value(QStringLiteral("v09__07")).text() == u"A" || (id == userId() && userId() != 0))
        return;
    // Without a prompter nobody can confirm, so nothing is deleted.
    if (!context().prompter || !context().prompter->askYesNo(QStringLiteral("Удалить пользователя?"), QStringLiteral("ВНИМАНИЕ!")))
        return;
    switch (admin().remove(id)) {
    case UserWrite::LockFailed:
        message(QStringLiteral("DELETE: Ошибка блокировки v09.dbf!"));
        break;
    case UserWrite::Written:
        area.deleteRecord();
        // Picks the row to stand on after the deletion. With deleted rows hidden and users 1, 2
        // and 3 listed, deleting 2 moves on to 3, while deleting 3 runs off the end and steps back
        // to 2. When no row is left, the cursor stays at the end and RefreshForm clears the
        // selection.
        area.skip(1);
        if (area.eof() && !area.bof())
            area.skip(-1);
        if (area.eof())
            area.goBottom();
        break;
    case UserWrite::Missing:
    case UserWrite::LoginTaken:
        break;
    }
    RefreshForm();
    grdListUser->setFocus();
}

void admin_main::Destroy()
{
    // Makes a second call harmless, as can happen after a failed Init has already called Destroy.
    if (isDestroyed())
        return;
    // The model holds a plain pointer to the cursor, so it lets go before the cursor is closed.
    // The base class comes last because the session is still needed here.
    m_model->bind(nullptr);
    session()->close(kList);
    baseform::Destroy();
}

} // namespace remit
