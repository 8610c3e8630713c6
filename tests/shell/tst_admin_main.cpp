// The users window for real, offscreen: the list and its columns, the buttons and the shortcut menu
// by role and row, adding and editing through the dialog, deleting, the lock failures, and the
// logged-in user's own row.

#include "core/app/csfw.h"
#include "core/login/login_password.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"
#include "shell/admin_addedituser.h"
#include "shell/admin_main.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"
#include "ui/controls/aedtbox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/txtbase.h"
#include "ui/grid/smart_grid.h"
#include "ui/test_host.h"
#include "ui/toolbar/main_toolbar.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using remit::test::ModalAnswerer;
using remit::test::ScriptedPrompter;
using remit::test::TestHost;

namespace {

// Fills the dialog when it comes and presses OK; `act` may press OK itself and check what follows.
ModalAnswerer *answerUserDialog(std::function<void(admin_addedituser *)> act)
{
    // The queued reject lets `act` return first and then ends the dialog's modal loop, so a test
    // whose `act` left the dialog open fails on its own checks and does not hang. If `act` already
    // closed it through OK, Cancel or the close box, nothing is queued. The caller deletes the
    // returned answerer.
    return ModalAnswerer::answer<admin_addedituser>([act](admin_addedituser *d) {
        act(d);
        if (d->isVisible())
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
}

// As typing does: the text, marked as changed by the user.
void type(txtbase *box, const QString &text)
{
    // The order matters: the setText of a Qt line edit clears the modified flag, so setting the
    // flag first would lose it.
    box->setText(text);
    box->setModified(true);
}

} // namespace

// Drives one admin_main per test against a fresh table on disk. Qt Test calls init() before and
// cleanup() after each test slot, and each test begins with openWindow(), since the helpers below
// dereference m_window. Results are checked twice over: in the window's list and grid, and in the
// file through a separate open of the table.
class TstAdminMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listColumnsButtonsAndMenu();
    void addingThroughTheDialog();
    void dialogRefusalKeepsItOpen();
    void deletingMovesToTheNextOrThePrevious();
    void lockFailuresWriteNothing();
    void userEditsOwnRowOnly();

private:
    admin_main *openWindow(int userId, const QString &role);
    QTableView *grid() const { return m_window->grdListUser; }
    bool enabled(ToolButton b) const { return m_window->ToolBar->button(b)->isEnabled(); }
    // Reads the current record of the window's list, not the grid's selection, so comparing it
    // after selectRow() proves that the two move together.
    QString currentLogin() const { return m_window->list().value("v09__03").text().trimmed(); }
    // Rows count from 0 while table records count from 1: grid row 1 is IVANOV, record 2.
    void selectRow(int row);
    Record tableRow(int recno) const;
    // The lock lasts as long as the returned table, so the caller keeps the pointer in a block
    // that ends where the lock should.
    std::unique_ptr<Table> holdRecord(qint64 recno) const;

    // Members are destroyed in reverse order, so the directory goes after the objects that work in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<CSFW> m_oapp;
    ScriptedPrompter m_prompter;
    Vars m_vars;
    // Not owned here: it points into the host's workspace and is valid only while the host lives.
    admin_main *m_window = nullptr;
};

void TstAdminMain::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_dir->path() + "/BASE");
    auto v09 = Table::create(m_dir->path() + "/BASE/v09.dbf", SchemaCatalog::schema("v09"));
    // Value positions are what the tests later read with at(): 1 code, 2 login, 4 name, 5 note, 6
    // role, 7 deletion flag, 8 password verifier. Position 0 is left empty.
    const auto add = [&](int kod, const char *login, const char *name, const char *role, const char *note) {
        v09->append(Record{Value(), Value(kod), Value(login), Value(0), Value(QString::fromUtf8(name)),
                           Value(QString::fromUtf8(note)), Value(role), Value(0),
                           Value(QStringLiteral("$argon2id$x"))});
    };
    // The rows become records 1, 2 and 3, which are not their codes: IVANOV has code 12 but is
    // record 2.
    add(1, "ADMIN", "Администратор", "A", "первый");
    add(12, "IVANOV", "Иванов И.И.", "U", "кассир");
    add(14, "SIDOROV", "Сидоров С.С.", "U", "");
    // Closes the table, so that nothing here still has it open when the window works with it.
    v09.reset();
    // The prompter outlives the single test, and some tests count its messages, so leftovers from
    // the previous one must go.
    m_prompter.clear();
    m_host = std::make_unique<TestHost>();
    m_host->show();
    CsfwServices services;
    services.prompter = &m_prompter;
    m_oapp = std::make_unique<CSFW>(m_dir->path(), services);
    m_oapp->LocalPath = m_dir->path() + "/";
}

void TstAdminMain::cleanup()
{
    // The host goes first, while m_oapp, whose raw pointer the window's context received, still
    // exists. The next init() replaces m_oapp. The window pointer is cleared because it must not
    // be used after this.
    m_host.reset();
    m_window = nullptr;
}

admin_main *TstAdminMain::openWindow(int userId, const QString &role)
{
    // The user is set before the window opens, so that it opens with that user's rights. userId is
    // the record number, not the code: 2 goes with IVANOV, whose code is 12.
    m_oapp->User_ID = userId;
    m_oapp->User_Role = role;
    m_oapp->User_Login = userId == 1 ? "ADMIN" : "IVANOV";
    m_oapp->User_Name = userId == 1 ? "Администратор" : "Иванов И.И.";
    UiContext context;
    context.oapp = m_oapp.get();
    // The same prompter serves the application object and the window, so the tests find the
    // messages of both in one place.
    context.prompter = &m_prompter;
    context.host = m_host.get();
    context.vars = &m_vars;
    if (!admin_main::open(context, 3, "p_Sprav"))
        return nullptr;
    // open() reports just success or failure, so the window is fetched as the workspace's active
    // one.
    m_window = qobject_cast<admin_main *>(m_host->workspace()->activeSubWindow()->widget());
    m_window->session()->settings().lockRetryMs = 50; // another workstation's lock fails at once
    return m_window;
}

void TstAdminMain::selectRow(int row)
{
    // Moves the grid's current cell and leaves it to the window to bring its list, note and
    // buttons along, which is what the tests check.
    grid()->setCurrentIndex(grid()->model()->index(row, 1));
}

Record TstAdminMain::tableRow(int recno) const
{
    // A new open for each read takes the values from the file and not from the window's copy. The
    // table closes when the statement ends, so it holds nothing against the window's next write.
    TableOptions o;
    o.mode = OpenMode::Shared;
    return Table::open(m_dir->path() + "/BASE/v09.dbf", o)->read(recno);
}

std::unique_ptr<Table> TstAdminMain::holdRecord(qint64 recno) const
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    auto t = Table::open(m_dir->path() + "/BASE/v09.dbf", o);
    // A failed lock gives just a warning here; the test then fails where it expects the window's
    // lock error.
    if (!t->lockRecord(recno))
        qWarning("could not hold the record");
    return t;
}

void TstAdminMain::listColumnsButtonsAndMenu()
{
    QVERIFY(openWindow(1, "A"));
    QCOMPARE(m_window->Caption(), QStringLiteral("Настройки системы"));
    QVERIFY(!m_host->row->isEnabled()); // one window at a time
    QAbstractItemModel *model = grid()->model();
    QCOMPARE(model->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Код", "Логин", "ФИО", "Роль"}));
    // The grid shows a label for the role, while the table stores the letter: "A" appears here as
    // "Админ" and "U" as "Пользов.".
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Админ"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("12"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Иванов И.И."));
    QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("Пользов."));

    // The administrator's own row: an administrator's row cannot be deleted.
    QCOMPARE(currentLogin(), QStringLiteral("ADMIN"));
    QCOMPARE(m_window->edtNote->toPlainText().trimmed(), QStringLiteral("первый"));
    QVERIFY(enabled(cmdNew) && enabled(cmdEdit) && enabled(cmdReLoad));
    QVERIFY(!enabled(cmdDel));
    // The caller owns the menu. Its actions carry the state of the row that was current when it
    // was built, so a new one is requested after the row changes below.
    std::unique_ptr<QMenu> menu(m_window->shortcutMenu());
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Добавить пользователя"));
    QVERIFY(menu->actions().at(0)->isEnabled());
    QVERIFY(!menu->actions().at(1)->isEnabled());
    QVERIFY(menu->actions().at(2)->isEnabled());

    selectRow(1);
    QCOMPARE(currentLogin(), QStringLiteral("IVANOV"));
    QCOMPARE(m_window->edtNote->toPlainText().trimmed(), QStringLiteral("кассир"));
    QVERIFY(enabled(cmdDel));
    menu.reset(m_window->shortcutMenu());
    QVERIFY(menu->actions().at(1)->isEnabled());

    // A double click on a row runs Edit.
    auto *answer = answerUserDialog([](admin_addedituser *d) {
        QCOMPARE(d->Caption(), QStringLiteral("Редактирование пользователя: IVANOV"));
        d->cmdCancel->click();
    });
    // Item views take mouse events on their viewport, and visualRect() gives coordinates in it.
    // The dialog is modal, so the call returns after it has closed and done() can be checked at
    // once.
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(model->index(1, 1)).center());
    QVERIFY(answer->done());
    delete answer;

    m_window->ReleaseForm();
    // Closing may finish in the event loop, so the toolbar row is polled until it is enabled
    // again.
    QTRY_VERIFY(m_host->row->isEnabled());
}

void TstAdminMain::addingThroughTheDialog()
{
    QVERIFY(openWindow(1, "A"));
    auto *answer = answerUserDialog([](admin_addedituser *d) {
        QCOMPARE(d->Caption(), QStringLiteral("Добавление нового пользователя"));
        QCOMPARE(d->txtFIO->text(), QStringLiteral("Новый пользователь"));
        QVERIFY(!d->TxtKod->isReadOnly());
        // The name is left at its default and no role is picked, so the stored row below also
        // proves the defaults: "Новый пользователь" and "U". The login " ivan " must come out
        // trimmed and in upper case.
        type(d->TxtKod, "21");
        type(d->txtLogin, " ivan ");
        type(d->txtPass, "pass1");
        type(d->txtPass2, "pass1");
        d->cmdOK->click();
    });
    m_window->ToolBar->button(cmdNew)->click();
    QVERIFY(answer->done());
    delete answer;
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(currentLogin(), QStringLiteral("IVAN"));
    // The new user becomes current in the last grid row, 3 counted from 0, which is record 4 in
    // the file.
    QCOMPARE(grid()->currentIndex().row(), 3);
    const Record row = tableRow(4);
    QCOMPARE(row.at(1).number(), 21.0);
    QCOMPARE(row.at(2).text().trimmed(), QStringLiteral("IVAN"));
    QCOMPARE(row.at(4).text().trimmed(), QStringLiteral("Новый пользователь"));
    QCOMPARE(row.at(6).text(), QStringLiteral("U"));
    // The table holds a verifier and not the password, so it is checked with passwordMatches() and
    // not by comparing text.
    QVERIFY(passwordMatches(row.at(8).text(), "pass1"));
    QVERIFY(m_prompter.messages().isEmpty());
}

void TstAdminMain::dialogRefusalKeepsItOpen()
{
    QVERIFY(openWindow(1, "A"));
    auto *answer = answerUserDialog([this](admin_addedituser *d) {
        // The stored login is IVANOV, so the refusal also shows that the comparison ignores case.
        type(d->txtLogin, "Ivanov");
        type(d->txtPass, "p");
        type(d->txtPass2, "p");
        d->cmdOK->click();
        QVERIFY(d->isVisible());
        QCOMPARE(m_prompter.shown().last().text, QStringLiteral("Логин уже существует!"));
        QCOMPARE(m_prompter.shown().last().caption, QStringLiteral("Добавление нового пользователя"));
        // The cursor is put into the field at fault.
        QCOMPARE(d->focusWidget(), d->txtLogin);
        // The close box after a refused OK cancels.
        d->close();
    });
    m_window->AddNew();
    QVERIFY(answer->done());
    delete answer;
    QCOMPARE(grid()->model()->rowCount(), 3);
    // One message in all: the refusal. Closing the dialog afterwards asks and reports nothing.
    QCOMPARE(m_prompter.messages().size(), 1);
}

void TstAdminMain::deletingMovesToTheNextOrThePrevious()
{
    QVERIFY(openWindow(1, "A"));
    selectRow(2); // SIDOROV, the last
    // The reply is set up beforehand because the question is asked, and answered, inside Delete().
    m_prompter.answer(MsgResult::No);
    m_window->Delete();
    QCOMPARE(grid()->model()->rowCount(), 3);
    m_prompter.answer(MsgResult::Yes);
    m_window->ToolBar->button(cmdDel)->click();
    QCOMPARE(m_prompter.shown().last().text, QStringLiteral("Удалить пользователя?"));
    QCOMPARE(m_prompter.shown().last().caption, QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(m_prompter.shown().last().type, 36); // Yes/No, question
    QCOMPARE(grid()->model()->rowCount(), 2);
    // No row follows the deleted one, so the previous becomes current.
    QCOMPARE(currentLogin(), QStringLiteral("IVANOV"));
    // Deleting sets the flag in the row and leaves the record in the file, so record 3 can still
    // be read.
    QCOMPARE(tableRow(3).at(7).number(), 1.0);

    // The administrator's row is left alone without a word.
    selectRow(0);
    const int shown = m_prompter.shown().size();
    m_window->Delete();
    QCOMPARE(m_prompter.shown().size(), shown);

    // Deleting a row that is not the last makes the next one current.
    m_window->ReLoad();
    QCOMPARE(grid()->model()->rowCount(), 2);
    // A third user is needed so that IVANOV has a neighbour on each side. ZUEV takes the last grid
    // row.
    auto *answer = answerUserDialog([](admin_addedituser *d) {
        type(d->txtLogin, "ZUEV");
        type(d->txtPass, "p");
        type(d->txtPass2, "p");
        d->cmdOK->click();
    });
    m_window->AddNew();
    delete answer;
    selectRow(1);
    QCOMPARE(currentLogin(), QStringLiteral("IVANOV"));
    m_prompter.answer(MsgResult::Yes);
    m_window->Delete();
    QCOMPARE(currentLogin(), QStringLiteral("ZUEV"));
}

void TstAdminMain::lockFailuresWriteNothing()
{
    QVERIFY(openWindow(1, "A"));
    selectRow(1);
    {
        auto held = holdRecord(2);
        // Yes carries Delete() past its question to the lock, which is where it must fail.
        m_prompter.answer(MsgResult::Yes);
        m_window->Delete();
        QCOMPARE(m_prompter.messages().last(), QStringLiteral("DELETE: Ошибка блокировки v09.dbf!"));
        QCOMPARE(m_prompter.shown().last().caption, QStringLiteral("Настройки системы"));
        QCOMPARE(grid()->model()->rowCount(), 3);

        auto *answer = answerUserDialog([](admin_addedituser *d) {
            type(d->txtLogin, "NEW1");
            type(d->txtPass, "p");
            type(d->txtPass2, "p");
            d->cmdOK->click();
        });
        // Adding touches no existing row, yet it fails as well while another open holds record 2.
        m_window->AddNew();
        delete answer;
        QCOMPARE(m_prompter.messages().last(), QStringLiteral("INSERT: Ошибка блокировки v09.dbf!"));
        QCOMPARE(grid()->model()->rowCount(), 3);
    }
    // Checked in the file after the lock is gone: the flag is still 0 and, below, no fourth record
    // was appended. The grid's count alone would not show that.
    QCOMPARE(tableRow(2).at(7).number(), 0.0);
    TableOptions o;
    o.mode = OpenMode::Shared;
    QCOMPARE(Table::open(m_dir->path() + "/BASE/v09.dbf", o)->recordCount(), 3);
}

void TstAdminMain::userEditsOwnRowOnly()
{
    QVERIFY(openWindow(2, "U"));
    QCOMPARE(currentLogin(), QStringLiteral("ADMIN"));
    QVERIFY(!enabled(cmdNew) && !enabled(cmdEdit) && !enabled(cmdDel));
    QVERIFY(enabled(cmdReLoad));
    // Called directly, past the disabled button: the method checks the rights itself and answers
    // with a message.
    m_window->Edit();
    QCOMPARE(m_prompter.messages().last(), QStringLiteral("У вас нет прав редактировать пользователя!"));
    m_window->AddNew();
    QCOMPARE(m_prompter.messages().last(), QStringLiteral("У вас нет прав добавлять пользователя!"));

    selectRow(1);
    QVERIFY(enabled(cmdEdit) && !enabled(cmdDel));
    // The row is held elsewhere: nothing is written and the logged-in user stays as they were.
    const auto edit = [this](const QString &name) {
        auto *answer = answerUserDialog([name](admin_addedituser *d) {
            QCOMPARE(d->Caption(), QStringLiteral("Редактирование пользователя: IVANOV"));
            QVERIFY(d->TxtKod->isReadOnly()); // a user gives themself no other code
            QVERIFY(!d->txtLogin->isReadOnly());
            // The password box opens empty, as the table has just a verifier to offer.
            QCOMPARE(d->txtPass->text(), QString());
            // This is the row's own login in lower case, so it is no duplicate and is stored as
            // IVANOV again.
            type(d->txtLogin, "ivanov");
            type(d->txtFIO, name);
            type(d->txtPass, "new");
            type(d->txtPass2, "new");
            d->cmdOK->click();
        });
        m_window->Edit();
        QVERIFY(answer->done());
        delete answer;
    };
    {
        auto held = holdRecord(2);
        edit("Иванов Иван");
    }
    QCOMPARE(m_prompter.messages().last(), QStringLiteral("EDIT: Ошибка блокировки v09.dbf!"));
    QCOMPARE(m_oapp->User_Name, QStringLiteral("Иванов И.И."));
    QCOMPARE(tableRow(2).at(4).text().trimmed(), QStringLiteral("Иванов И.И."));

    edit("Иванов Иван");
    // After a successful write the application's record of the logged-in user follows the table;
    // the failed attempt above left it alone.
    QCOMPARE(m_oapp->User_Name, QStringLiteral("Иванов Иван"));
    QCOMPARE(m_oapp->User_Login, QStringLiteral("IVANOV"));
    QCOMPARE(m_oapp->User_Role, QStringLiteral("U"));
    const Record row = tableRow(2);
    QCOMPARE(row.at(4).text().trimmed(), QStringLiteral("Иванов Иван"));
    QCOMPARE(row.at(1).number(), 12.0);
    QCOMPARE(row.at(6).text(), QStringLiteral("U"));
    QVERIFY(passwordMatches(row.at(8).text(), "new"));
    // The grid shows the new name without a call to ReLoad().
    QCOMPARE(grid()->model()->index(1, 2).data().toString(), QStringLiteral("Иванов Иван"));
}

QTEST_MAIN(TstAdminMain)
#include "tst_admin_main.moc"
