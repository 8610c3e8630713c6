/*
 * Drives the demonstration list window the way a user does, from its menu row through toolbar,
 * keys and dialogs to closing. The row's action creates the window and passes it to baseform::open
 * with a bar number and a popup name, and while the window lives the row stays disabled. Windows
 * are deleted some time after they close, so the tests hold guarded pointers and wait for them to
 * become null. The application object keeps window state in USER.INI in a temporary directory.
 * Answers to questions are queued in the prompter beforehand, and the steps for a modal edit
 * dialog are handed to ModalAnswerer before the key or click that opens it.
 */
#include "core/app/csfw.h"
#include "platform/os/ini_file.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"
#include "ui/controls/buttons.h"
#include "ui/controls/txtbase.h"
#include "ui/demo_list_window.h"
#include "ui/test_host.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/menu_wrapper.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Ctrl+Enter as the keyboard sends it.
void ctrlEnter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
}

// Replaces the text of the box, since what was there is selected before typing starts.
void typeInto(txtbase *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    // QTest::keyClicks reduces characters to Latin-1, which would lose the Cyrillic text these
    // tests type. Each event therefore carries the character itself along with a key code made
    // from its upper-case form.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key(ch.toUpper().unicode()), QString(ch), {});
}

} // namespace

class TestListWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new directory for each test, so USER.INI does not exist at the start and no saved
        // position carries over.
        m_dir = std::make_unique<QTemporaryDir>();
        m_host = std::make_unique<TestHost>();
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        m_oapp = std::make_unique<CSFW>(m_dir->path(), CsfwServices{});
        // LocalPath ends with a slash; USER.INI is later looked for directly in this directory.
        m_oapp->LocalPath = m_dir->path() + u'/';
        m_prompter = ScriptedPrompter();
        m_context = UiContext{};
        m_context.oapp = m_oapp.get();
        m_context.prompter = &m_prompter;
        m_context.host = m_host.get();
        // The variables are one object for the whole run, unlike the main window and the
        // application object, which are rebuilt here.
        m_context.vars = &m_vars;
    }
    void cleanup()
    {
        // The main window goes first, because a window that closes saves its place through the
        // application object.
        m_host.reset();
        m_oapp.reset();
    }

    // The menu row plays a row of v02: bar 3 of p_Sprav opens the window with its number and popup.
    demo_list_window *openFromRow(int rows = 5)
    {
        demo_list_window *window = nullptr;
        // A test may call this twice. The earlier handler would open a second window, and it
        // refers to local variables of a call that has ended, so it must be gone before the row is
        // triggered again.
        QObject::disconnect(m_host->row, nullptr, nullptr, nullptr);
        QObject::connect(m_host->row, &QAction::triggered, m_host.get(), [&] {
            window = new demo_list_window(m_context, rows);
            // When open refuses, the pointer must not be used any more, so the caller gets null.
            if (!baseform::open(window, 3, QStringLiteral("p_Sprav")))
                window = nullptr;
        });
        // The handler runs within this call, so the window is set when trigger() returns.
        m_host->row->trigger();
        return window;
    }

    void rowIsDisabledWhileTheWindowLives_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << "close box";
        QTest::newRow("toolbar Close") << "toolbar";
        QTest::newRow("Закрыть форму") << "release";
    }
    // The number and the popup name reach the window as NumPad and MainMenu. Whichever way it is
    // closed, the row must be enabled again and the state saved.
    void rowIsDisabledWhileTheWindowLives()
    {
        QFETCH(QString, how);
        QPointer<demo_list_window> window = openFromRow();
        QVERIFY(window);
        QCOMPARE(window->NumPad, 3);
        QCOMPARE(window->MainMenu, QStringLiteral("p_Sprav"));
        QVERIFY(!m_host->row->isEnabled());
        QVERIFY(window->isVisible());
        QCOMPARE(m_host->workspace()->activeSubWindow(), window->subWindow());
        if (how == u"close box")
            window->subWindow()->close();
        else if (how == u"toolbar")
            window->ToolBar->button(cmdClose)->click();
        else
            window->Release();
        QTRY_VERIFY(!window);
        QVERIFY(m_host->row->isEnabled());
        QVERIFY(m_host->workspace()->subWindowList().isEmpty());
        // The state went to USER.INI under the caption.
        IniFile ini(m_dir->filePath(QStringLiteral("USER.INI")));
        QVERIFY(!ini.value(QStringLiteral("WindowPositions"), QStringLiteral("Демонстрационный список")).isEmpty());
        QVERIFY(!ini.value(QStringLiteral("WindowSize"), QStringLiteral("Демонстрационный список")).isEmpty());
    }

    // A refusal undoes the whole opening: the row is enabled, the workspace is empty and the
    // Window menu, which exists only along with windows, is not there. The test does not delete
    // the window itself.
    void refusingToOpenGivesTheRowBack()
    {
        auto *window = new demo_list_window(m_context);
        window->refuseToOpen = true;
        QVERIFY(!baseform::open(window, 3, QStringLiteral("p_Sprav")));
        QVERIFY(m_host->row->isEnabled());
        QVERIFY(m_host->workspace()->subWindowList().isEmpty());
        QVERIFY(!m_host->windowMenu()->exists());
    }

    // An error in Init passes through open to the caller, but open first clears up as it does
    // after a refusal.
    void failingInitLeavesNothingBehind()
    {
        auto *window = new demo_list_window(m_context);
        window->failInInit = true;
        QVERIFY_THROWS_EXCEPTION(XbaseError, baseform::open(window, 3, QStringLiteral("p_Sprav")));
        QVERIFY(m_host->row->isEnabled());
        QVERIFY(m_host->workspace()->subWindowList().isEmpty());
        QVERIFY(!m_host->windowMenu()->exists());
    }

    // Yes closes only if the save succeeds, No drops the changes and closes, and dismissing the
    // question keeps the window open with its changes.
    void saveCheckBeforeClosing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("undos");
        QTest::newRow("yes, saved") << int(MsgResult::Yes) << true << true << 0;
        QTest::newRow("yes, save failed: stays") << int(MsgResult::Yes) << false << false << 0;
        QTest::newRow("no: changes dropped") << int(MsgResult::No) << true << true << 1;
        QTest::newRow("box dismissed: stays") << int(MsgResult::Cancel) << true << false << 0;
    }
    void saveCheckBeforeClosing()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, closes);
        QFETCH(int, undos);
        QPointer<demo_list_window> window = openFromRow();
        window->lAllowEdits = false; // holds unsaved changes
        window->saveSucceeds = saveSucceeds;
        // Queued before the close, because the question is asked and answered inside close().
        m_prompter.answer(MsgResult(answer));
        window->subWindow()->close();
        QCOMPARE(m_prompter.messages(), QStringList{QStringLiteral("Записать изменения?")});
        QCOMPARE(m_prompter.shown().first().caption, QStringLiteral("Демонстрационный список"));
        QCOMPARE(m_prompter.shown().first().type, 36);
        if (closes) {
            // A closed window is deleted, so its undo count can be read only in the rows where it
            // stays open.
            QTRY_VERIFY(!window);
            QVERIFY(m_host->row->isEnabled());
            return;
        }
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->undos, undos);
        QVERIFY(!m_host->row->isEnabled());
        // "Закрыть форму" does not ask.
        m_prompter.clear();
        // Release closes the same window that has just stayed open with its unsaved changes, and
        // the prompter, cleared above, must stay empty.
        window->Release();
        QTRY_VERIFY(!window);
        QVERIFY(m_prompter.messages().isEmpty());
        QVERIFY(m_host->row->isEnabled());
    }

    // Moving to another record goes through the same check as closing. The answer is Yes but the
    // save fails, so Next returns FILE_CANCEL and the cursor stays on record 1.
    void navigationRunsTheSaveCheck()
    {
        QPointer<demo_list_window> window = openFromRow(3);
        window->lAllowEdits = false;
        m_prompter.answer(MsgResult::Yes);
        window->saveSucceeds = false;
        QCOMPARE(window->Next(), FILE_CANCEL);
        QCOMPARE(window->cursor().recno(), qint64(1));
        // An untouched new record is dropped without a question.
        window->lAllowEdits = true;
        // With lAllowEdits true and lAllowNew false the record is new but unchanged. Next undoes
        // it once and moves on without asking.
        window->lAllowNew = false;
        m_prompter.clear();
        QCOMPARE(window->Next(), FILE_OK);
        QCOMPARE(window->undos, 1);
        QVERIFY(m_prompter.messages().isEmpty());
    }

    void windowPadNumbersItsBars()
    {
        // Opened with number 0 and no popup name, so these windows do not occupy the menu row and
        // several can be open together.
        auto open = [&] {
            auto *w = new demo_list_window(m_context);
            baseform::open(w, 0, {});
            return QPointer<demo_list_window>(w);
        };
        QVERIFY(!m_host->windowMenu()->exists());
        QPointer<demo_list_window> a = open();
        QVERIFY(m_host->windowMenu()->exists());
        // The pad for windows is inserted between the two fixed ones and goes away with the last
        // window.
        QCOMPARE(m_host->padTitles(), (QStringList{"Справочники", "Окно", "Помощь"}));
        QPointer<demo_list_window> b = open();
        // The bars for windows start at 6.
        QCOMPARE(a->PadOfWindow, 6);
        QCOMPARE(b->PadOfWindow, 7);
        // The active window's bar carries the check mark.
        QVERIFY(m_host->windowMenu()->bar(7)->isChecked());
        QVERIFY(!m_host->windowMenu()->bar(6)->isChecked());
        // Choosing a bar brings its window to the front.
        m_host->windowMenu()->bar(6)->trigger();
        QCOMPARE(m_host->workspace()->activeSubWindow(), a->subWindow());
        QVERIFY(m_host->windowMenu()->bar(6)->isChecked());
        b->Release();
        QTRY_VERIFY(!b);
        QPointer<demo_list_window> c = open();
        // With the second window gone, 6 is the highest bar in use and the next one is 7 again.
        QCOMPARE(c->PadOfWindow, 7);
        a->Release();
        QTRY_VERIFY(!a);
        QPointer<demo_list_window> d = open();
        // Now 6 is free but 7 is taken, and the new window gets 8: numbering goes on from the
        // highest bar and does not fill the gap below it.
        QCOMPARE(d->PadOfWindow, 8);
        c->Release();
        d->Release();
        QTRY_VERIFY(!c && !d);
        QVERIFY(!m_host->windowMenu()->exists());
        QCOMPARE(m_host->padTitles(), (QStringList{"Справочники", "Помощь"}));
    }

    // Place, size and colour are written when the window closes and applied at the next opening,
    // under the caption as the key. The window must be gone before the file is read.
    void stateComesBackAtTheNextOpening()
    {
        QPointer<demo_list_window> window = openFromRow();
        window->subWindow()->move(40, 30);
        window->subWindow()->resize(window->subWindow()->size() + QSize(100, 50));
        const QSize client = window->size();
        window->setBackColor(QColor(10, 20, 30));
        window->Release();
        QTRY_VERIFY(!window);
        IniFile ini(m_dir->filePath(QStringLiteral("USER.INI")));
        // The top comes first and the left second: the window moved to x = 40, y = 30 is stored as
        // "30,40".
        QCOMPARE(ini.value(QStringLiteral("WindowPositions"), QStringLiteral("Демонстрационный список")),
                 QStringLiteral("30,40"));
        // The colour is one number with red lowest: 10 + 256 * 20 + 65536 * 30 = 1971210.
        QCOMPARE(ini.value(QStringLiteral("WindowColor"), QStringLiteral("Демонстрационный список")),
                 QString::number(10 + 256 * 20 + 65536 * 30));
        window = openFromRow();
        QCOMPARE(window->subWindow()->pos(), QPoint(40, 30));
        QCOMPARE(window->size(), client);
        QCOMPARE(window->BackColor(), QColor(10, 20, 30));
    }

    // Without the application object the window gets no bar in the Window menu (its number stays
    // 0) and no file is written, but the menu row is still disabled and enabled as usual.
    void withoutApplicationObjectNothingIsStored()
    {
        m_context.oapp = nullptr;
        QPointer<demo_list_window> window = openFromRow();
        QCOMPARE(window->PadOfWindow, 0);
        QVERIFY(!m_host->windowMenu()->exists());
        QVERIFY(!m_host->row->isEnabled());
        window->Release();
        QTRY_VERIFY(!window);
        QVERIFY(m_host->row->isEnabled());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("USER.INI"))));
    }

    void toolbarFollowsTheCursor()
    {
        QPointer<demo_list_window> window = openFromRow(3);
        main_toolbar *bar = window->ToolBar;
        // One digit for each button in the order First, Prior, Next, Last, Edit, Delete, with 1
        // for enabled.
        auto states = [&] {
            QString s;
            for (ToolButton b : {cmdFirst, cmdPrior, cmdNext, cmdLast, cmdEdit, cmdDel})
                s += bar->button(b)->isEnabled() ? u'1' : u'0';
            return s;
        };
        QCOMPARE(window->session()->selected()->alias(), QStringLiteral("ListDemo"));
        // On the first of three records First and Prior are off. In the middle the whole string is
        // 1, and on the last record Next and Last are off, giving 110011.
        QCOMPARE(states(), QStringLiteral("001111"));
        bar->button(cmdNext)->click();
        QCOMPARE(window->cursor().recno(), qint64(2));
        QCOMPARE(states(), QStringLiteral("111111"));
        bar->button(cmdLast)->click();
        QCOMPARE(window->cursor().recno(), qint64(3));
        QCOMPARE(states(), QStringLiteral("110011"));
        bar->button(cmdPrior)->click();
        QCOMPARE(window->cursor().recno(), qint64(2));
        bar->button(cmdFirst)->click();
        QCOMPARE(window->cursor().recno(), qint64(1));
        // The grid follows the cursor.
        QCOMPARE(window->grid->currentIndex().row(), 0);
        // The navigation keys of the window class, seen before the grid that has the focus.
        window->grid->setFocus();
        // Ctrl with End, PageUp, Home and PageDown stands for last, previous, first and next: from
        // record 1 the cursor goes to 3, 2, 1 and 2.
        QTest::keyClick(window->grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window->cursor().recno(), qint64(3));
        QTest::keyClick(window->grid, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(window->cursor().recno(), qint64(2));
        QTest::keyClick(window->grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(window->cursor().recno(), qint64(1));
        QTest::keyClick(window->grid, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window->cursor().recno(), qint64(2));
        QCOMPARE(bar->button(cmdReLoad)->toolTip(), QStringLiteral("Перечитать с сервера  (Ctrl + R)"));
        QVERIFY(!bar->button(cmdReLoad)->icon().isNull());
        bar->button(cmdReLoad)->click();
        QCOMPARE(window->reloads, 2);
        // Delete asks, and on Yes the row goes; the window stays on a row.
        m_prompter.answer(MsgResult::Yes);
        // The question is answered from the queue while this key is handled, so the message can be
        // checked straight after it.
        QTest::keyClick(window->grid, Qt::Key_Delete);
        QCOMPARE(m_prompter.messages().last(), QStringLiteral("Удалить запись?"));
        // This is the menu row, not the deleted record: it stays disabled because the window is
        // still open.
        QCOMPARE(m_host->row->isEnabled(), false);
    }

    // With no records there is nothing to move to, edit, delete or mark, but New stays available
    // so that the first record can be added.
    void emptyCursorDisablesMovesAndMarking()
    {
        QPointer<demo_list_window> window = openFromRow(0);
        for (ToolButton b : {cmdFirst, cmdPrior, cmdNext, cmdLast, cmdEdit, cmdDel})
            QVERIFY(!window->ToolBar->button(b)->isEnabled());
        QVERIFY(window->ToolBar->button(cmdNew)->isEnabled());
        QVERIFY(!window->SelStrip->button(cmdselrecord::cmdSelAll)->isEnabled());
    }

    // Space marks the current record, plus marks all, minus clears all, the asterisk inverts, and
    // Shift+Down marks the current record and moves down. The buttons of the strip act on the same
    // marks.
    void markingKeysAndStrip()
    {
        QPointer<demo_list_window> window = openFromRow(5);
        window->grid->setFocus();
        QVERIFY(window->SelStrip->button(cmdselrecord::cmdSel)->isEnabled());
        QTest::keyClick(window->grid, Qt::Key_Space);
        QCOMPARE(window->marked, 1);
        QTest::keyClick(window->grid, Qt::Key_Plus, Qt::NoModifier);
        QCOMPARE(window->marked, 5);
        QTest::keyClick(window->grid, Qt::Key_Minus);
        QCOMPARE(window->marked, 0);
        QTest::keyClick(window->grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(window->grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(window->marked, 2);
        // Two steps down end on record 3, which also shows that Space, plus and minus left the
        // cursor on record 1.
        QCOMPARE(window->cursor().recno(), qint64(3));
        QTest::keyClick(window->grid, Qt::Key_Asterisk);
        // Records 1 and 2 were marked, so inverting five records leaves 5 - 2 = 3.
        QCOMPARE(window->marked, 3);
        QCOMPARE(window->lblMarked->text(), QStringLiteral("Отмечено: 3"));
        window->SelStrip->button(cmdselrecord::cmdUnSelAll)->click();
        QCOMPARE(window->marked, 0);
        window->SelStrip->button(cmdselrecord::cmdRevAll)->click();
        QCOMPARE(window->marked, 5);
        // Marking keys count only while the grid has the focus.
        window->ToolBar->setFocus();
        window->setFocus();
        // Minus would clear the five marks if it were handled here; the count of 5 shows that it
        // was not.
        QTest::keyClick(window, Qt::Key_Minus);
        QCOMPARE(window->marked, 5);
    }

    // The window's method puts the record into private variables, the dialog edits those, and only
    // a confirmed dialog has them written back to the cursor.
    void editDialogEditsTheCallersVariables()
    {
        QPointer<demo_list_window> window = openFromRow(3);
        window->grid->setFocus();
        QString caption;
        auto *answer = ModalAnswerer::answerDialog<demo_edit_dialog>([&](demo_edit_dialog *d) {
            caption = d->Caption();
            // A failed comparison returns from the function it stands in, here the lambda. The
            // remaining steps in the dialog are then skipped, but the test function itself goes
            // on.
            QCOMPARE(d->txtName->text(), QStringLiteral("Строка 1"));
            QCOMPARE(d->txtAmount->text(), QStringLiteral("100.00"));
            // The dialog works in its caller's data session.
            QCOMPARE(d->session(), window->session());
            QVERIFY(d->P_Form == window);
            typeInto(d->txtName, QStringLiteral("Новое имя"));
            // Enter moves on and never confirms.
            QTest::keyClick(d->txtName, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(d->focusWidget(), d->txtAmount);
            typeInto(d->txtAmount, QStringLiteral("250.5"));
            ctrlEnter(d->txtAmount);
        });
        // Does not return until the dialog has closed, so the checks below see the finished edit.
        QTest::keyClick(window->grid, Qt::Key_F4);
        QVERIFY(answer->done());
        delete answer;
        QCOMPARE(caption, QStringLiteral("Редактирование записи: Строка 1"));
        QCOMPARE(window->cursor().value(QStringLiteral("name")).text().trimmed(), QStringLiteral("Новое имя"));
        QCOMPARE(window->cursor().value(QStringLiteral("amount")).number(), 250.5);
        // The dialog's variables were the method's own privates: gone with it.
        QVERIFY(!m_vars.exists(QStringLiteral("pr01")));

        // Esc cancels: nothing is written.
        answer = ModalAnswerer::answerDialog<demo_edit_dialog>([&](demo_edit_dialog *d) {
            typeInto(d->txtName, QStringLiteral("Не запишется"));
            QTest::keyClick(d->txtName, Qt::Key_Escape);
        });
        // The toolbar button leads to the same dialog as F4.
        window->ToolBar->button(cmdEdit)->click();
        QVERIFY(answer->done());
        delete answer;
        // Still the name from the first edit, so cancelling left the record as it was.
        QCOMPARE(window->cursor().value(QStringLiteral("name")).text().trimmed(), QStringLiteral("Новое имя"));
    }

    void addDialogRefusesAnEmptyName()
    {
        QPointer<demo_list_window> window = openFromRow(2);
        auto *answer = ModalAnswerer::answerDialog<demo_edit_dialog>([&](demo_edit_dialog *d) {
            QCOMPARE(d->Caption(), QStringLiteral("Добавление записи"));
            ctrlEnter(d->txtName); // refused: the name is empty
            QVERIFY(d->isVisible());
            // Response is already true although the dialog was kept open, because OK sets it
            // before the closing check runs.
            QVERIFY(d->Response.logical());
            typeInto(d->txtName, QStringLiteral("Третья"));
            d->cmdOK->click();
        });
        // Insert opens the dialog on an empty name. It is refused once and then confirmed with a
        // name, so exactly one message is recorded.
        QTest::keyClick(window->grid, Qt::Key_Insert);
        QVERIFY(answer->done());
        delete answer;
        QCOMPARE(m_prompter.messages(), QStringList{QStringLiteral("Введите наименование!")});
        // Two records and the added one make three, and the cursor stands on the new record.
        QCOMPARE(window->cursor().recordCount(), qint64(3));
        QCOMPARE(window->cursor().value(QStringLiteral("name")).text().trimmed(), QStringLiteral("Третья"));
    }

    void standardSizeShrinksToTheMinimum()
    {
        QPointer<demo_list_window> window = openFromRow();
        window->setMinimumSize(0, 0); // the grid's layout would hold the window up
        // Lifting the minimum size is not enough, since the layout could enforce its own again.
        window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        window->ChangeSize();
        // With nothing holding it up, the window goes down to 60 by 50.
        QCOMPARE(window->size(), QSize(60, 50));
        // The caller owns the menu it gets, so it is deleted at the end of the test.
        std::unique_ptr<QMenu> menu(window->backgroundMenu());
        const QList<QAction *> bars = menu->actions();
        // Separators count as entries too: the six include the one at index 3.
        QCOMPARE(bars.size(), 6);
        QCOMPARE(bars[0]->text(), QStringLiteral("Дата, Время..."));
        QVERIFY(bars[3]->isSeparator());
        QCOMPARE(bars[5]->text(), QStringLiteral("Штатный размер"));
        QVERIFY(bars[5]->isEnabled());
    }

    // On opening, the window keeps the old switch in Old_AutoYield and turns the switch on; on
    // closing it puts the old value back. Starting from false makes both changes visible.
    void activationHandsOverTheYieldSwitch()
    {
        m_host->autoYield = false;
        QPointer<demo_list_window> window = openFromRow();
        QCOMPARE(window->Old_AutoYield, false);
        QCOMPARE(m_host->autoYield, true);
        const int refreshes = m_host->menuRefreshes;
        QVERIFY(refreshes > 0);
        window->Release();
        QTRY_VERIFY(!window);
        QCOMPARE(m_host->autoYield, false);
    }

    void menuWrapperRunsItsProcedureAndVanishes()
    {
        // The starting values are the opposite of what is expected, so a procedure that was not
        // run would fail the checks below.
        bool rowDuringRun = true;
        bool padDuringRun = false;
        DataSession *sessionSeen = nullptr;
        // The procedure runs inside this call, in a window that stays invisible but takes the menu
        // row and a place in the Window menu like any other. When run returns, both have been
        // given back.
        QVERIFY(!menu_wrapper::run(m_context, 3, QStringLiteral("p_Sprav"), [&](menu_wrapper &w) {
            rowDuringRun = m_host->row->isEnabled();
            padDuringRun = m_host->windowMenu()->exists();
            sessionSeen = w.session();
            QVERIFY(!w.isVisible());
        }));
        QVERIFY(!rowDuringRun);
        QVERIFY(padDuringRun);
        QVERIFY(sessionSeen);
        QVERIFY(m_host->row->isEnabled());
        QVERIFY(!m_host->windowMenu()->exists());
        QVERIFY(m_host->workspace()->subWindowList().isEmpty());
        IniFile ini(m_dir->filePath(QStringLiteral("USER.INI")));
        // Even this invisible window saves its position on closing, under its own caption, and it
        // is the only entry.
        QCOMPARE(ini.keys(QStringLiteral("WindowPositions")), QStringList{QStringLiteral("Базовая форма")});
    }

private:
    // Declared first and so destroyed last, which keeps the directory in place while the
    // application object that stores files there still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<CSFW> m_oapp;
    ScriptedPrompter m_prompter;
    Vars m_vars;
    UiContext m_context;
};

QTEST_MAIN(TestListWindow)
#include "tst_list_window.moc"
