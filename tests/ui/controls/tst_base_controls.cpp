/*
 * Drives the window controls with key and mouse events inside a real shown form and checks what
 * reaches the variables, the cursor, the marks and the focus. Each test starts from a fresh form
 * with the five-row cursor ListTest in its session; add() puts controls into it, and the order of
 * adding is the order in which Enter moves the focus. The prompter collects messages for the tests
 * to read. The variables outlive the form, so tests that need some set them through a PrivateFrame
 * of their own.
 */
#include "platform/xbase/eval/vars.h"
#include "support/scripted_prompter.h"
#include "ui/controls/aedtbox.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/basecombobox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/listboxcheck.h"
#include "ui/controls/page_frame.h"
#include "ui/controls/plain_controls.h"
#include "ui/controls/txtbase.h"
#include "ui/cursor_fixture.h"
#include "ui/window/baseform.h"
#include "ui/window/key_preview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace remit;
using remit::test::makeListCursor;

namespace {

// Five items from the test cursor: text "row n", key id, row 3 not to be changed by the user.
QString marksOf(const listboxcheck &list)
{
    // One character per item, x for marked: "..x.." means the third of five alone.
    QString s;
    for (int i = 0; i < list.NumLstItm(); ++i)
        s += list.marks().isChecked(i) ? u'x' : u'.';
    return s;
}

} // namespace

class TestBaseControls : public QObject {
    Q_OBJECT
public:
    // The form is the parent and so deletes the control with itself. show() is needed because the
    // form is already visible, and a child added after that stays hidden until shown.
    template<typename T> T *add()
    {
        auto *w = new T(m_form.get());
        m_layout->addWidget(w);
        w->show();
        return w;
    }

private slots:
    void init()
    {
        // Assigning a new prompter in place drops the messages of the test before while its
        // address stays valid.
        m_prompter = test::ScriptedPrompter();
        m_context = UiContext{};
        m_context.prompter = &m_prompter;
        m_context.vars = &m_vars;
        // The form is built from the context, so the prompter and the variables have to be in it
        // by now.
        m_form = std::make_unique<baseform>(m_context);
        m_layout = new QVBoxLayout(m_form.get());
        makeListCursor(*m_form->session(), 5);
        m_form->resize(400, 400);
        m_form->show();
        m_form->activateWindow();
        // Without an active window QApplication::focusWidget() gives null, so the checks of the
        // focus below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // A test may already have destroyed the form, as the one that closes it under a paused control
    // does; resetting an empty pointer then does nothing.
    void cleanup() { m_form.reset(); }

    void controlsDeclareTheirAnchoring()
    {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 add<labelbase>(), add<txtbase>(), add<basecombobox>(), add<listboxcheck>(), add<vspn>(), add<vcnt>(),
                 add<vimg>(), add<button>(), add<basecheckbox>(), add<aedtbox>(), add<cmdformtoolbar>()}) {
            QCOMPARE(w->property("lock_pos"), QVariant(0));
            QCOMPARE(w->property("lock_size"), QVariant(0));
        }
        // An invalid QVariant means the property was not set at all, which differs from the 0 the
        // first group declares.
        for (QWidget *w :
             std::initializer_list<QWidget *>{add<aoptiongroup>(), add<baseshapes>(), add<stbar>(), add<export_>()})
            QVERIFY(!w->property("lock_pos").isValid());
        QCOMPARE(add<vlbl>()->text(), QStringLiteral("Label1"));
        QCOMPARE(add<button>()->text(), QStringLiteral("Кнопка"));
        QCOMPARE(add<export_>()->text(), QStringLiteral("Check1"));
        auto *group = add<aoptiongroup>();
        QCOMPARE(group->value(), 1);
        QCOMPARE(group->option(2)->text(), QStringLiteral("Option2"));
    }

    void disabledTextBoxShowsTheMenuColour()
    {
        auto *box = add<txtbase>();
        QPalette design = box->palette();
        // A disabled colour of the box's own is set first, so that the test shows the menu's
        // colour winning over it.
        design.setColor(QPalette::Disabled, QPalette::Base, Qt::red);
        box->setPalette(design);
        box->setEnabled(false);
        const QColor menu = QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
        QCOMPARE(box->palette().color(QPalette::Disabled, QPalette::Base), menu);
        QCOMPARE(box->DisabledBackColor(), menu);
        box->setEnabled(true);
        QCOMPARE(box->DisabledBackColor(), QApplication::palette().color(QPalette::Active, QPalette::Base));
    }

    void textBoxBindsToVariablesAndFields()
    {
        PrivateFrame frame(m_vars);
        frame.set(QStringLiteral("pr01"), Value(QStringLiteral("Минск")));
        // The cursor has a field called name as well, so this variable tells which of the two a
        // source finds first.
        frame.set(QStringLiteral("name"), Value(QStringLiteral("variable")));
        auto *byVariable = add<txtbase>();
        auto *byField = add<txtbase>();
        auto *forcedVariable = add<txtbase>();
        auto *missing = add<txtbase>();
        byVariable->setControlSource(QStringLiteral("pr01"));
        byField->setControlSource(QStringLiteral("name")); // a field of the selected cursor comes first
        forcedVariable->setControlSource(QStringLiteral("m.name"));
        missing->setControlSource(QStringLiteral("pr99"));
        QCOMPARE(byVariable->text(), QStringLiteral("Минск"));
        QCOMPARE(byField->text(), QStringLiteral("row 1"));
        QCOMPARE(byField->maxLength(), 10);
        QCOMPARE(forcedVariable->text(), QStringLiteral("variable"));
        QCOMPARE(missing->text(), QString());

        byVariable->setFocus();
        byVariable->selectAll();
        QTest::keyClicks(byVariable, "Brest");
        QTest::keyClick(byVariable, Qt::Key_Return); // stores and moves on
        QCOMPARE(m_vars.value(QStringLiteral("pr01")), Value(QStringLiteral("Brest")));
        QCOMPARE(QApplication::focusWidget(), byField);
        byField->selectAll();
        QTest::keyClicks(byField, "changed");
        missing->setFocus();
        WorkArea &area = m_form->session()->area(QStringLiteral("ListTest"));
        QCOMPARE(area.value(QStringLiteral("name")).text().trimmed(), QStringLiteral("changed"));
        // A control never creates a variable.
        QTest::keyClicks(missing, "x");
        // Leaving the box is the moment it would store, so the check for pr99 comes after it.
        byVariable->setFocus();
        QVERIFY(!m_vars.exists(QStringLiteral("pr99")));
    }

    void textBoxKeepsTheSourceType()
    {
        PrivateFrame frame(m_vars);
        // The second argument gives two decimals, which is why 12.5 is shown as 12.50.
        frame.set(QStringLiteral("pr02"), Value(12.5, 2));
        frame.set(QStringLiteral("pr03"), Value(QDate(2024, 1, 31)));
        auto *amount = add<txtbase>();
        auto *date = add<txtbase>();
        amount->setControlSource(QStringLiteral("pr02"));
        date->setControlSource(QStringLiteral("pr03"));
        QCOMPARE(amount->text(), QStringLiteral("12.50"));
        QCOMPARE(date->text(), QStringLiteral("31.01.2024"));
        amount->setText(QStringLiteral("7.25"));
        // setText() clears QLineEdit's modified flag, which typing would have set, so the test
        // sets it by hand to stand for a user's edit.
        amount->setModified(true);
        date->setText(QStringLiteral("01.02.2024"));
        date->setModified(true);
        amount->storeToSource();
        date->storeToSource();
        QCOMPARE(m_vars.value(QStringLiteral("pr02")).number(), 7.25);
        // Day first: 01.02.2024 is read as 1 February.
        QCOMPARE(m_vars.value(QStringLiteral("pr03")), Value(QDate(2024, 2, 1)));
    }

    // A box whose validator rewrites what is typed (into capitals, say) still stores it when left.
    void textRewrittenAsTypedIsStored()
    {
        class Capitals : public QValidator {
        public:
            using QValidator::QValidator;
            State validate(QString &input, int &) const override
            {
                // Changing the input inside validate() makes QLineEdit replace its text, so the
                // box goes through more than the plain typing that the other tests cover.
                input = input.toUpper();
                return Acceptable;
            }
        };
        PrivateFrame frame(m_vars);
        frame.set(QStringLiteral("pr02"), Value(QStringLiteral("ИВАНОВ")));
        auto *box = add<txtbase>();
        auto *next = add<txtbase>();
        box->setValidator(new Capitals(box));
        box->setControlSource(QStringLiteral("m.pr02"));
        box->setFocus();
        box->selectAll();
        for (const QChar ch : QStringLiteral("петров")) {
            // keyClicks() handles Latin-1 characters, so Cyrillic letters are sent as key events
            // that carry their text themselves.
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        }
        QCOMPARE(box->text(), QStringLiteral("ПЕТРОВ"));
        next->setFocus();
        QCOMPARE(m_vars.value(QStringLiteral("pr02")).text(), QStringLiteral("ПЕТРОВ"));
    }

    void fieldWithoutARowRefusesAndSays()
    {
        WorkArea &area = m_form->session()->area(QStringLiteral("ListTest"));
        auto *box = add<txtbase>();
        box->setControlSource(QStringLiteral("ListTest.name"));
        // From row 1 of five, five steps lead past the last row, where there is no record to store
        // into.
        area.skip(5);
        QVERIFY(area.eof());
        box->setText(QStringLiteral("lost?"));
        box->setModified(true);
        box->storeToSource();
        QCOMPARE(m_prompter.messages().size(), 1);
        QCOMPARE(m_prompter.shown().first().caption, QStringLiteral("ОШИБКА!"));
    }

    void editBoxApostropheAndEnter_data()
    {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << false << "a\"b";
        QTest::newRow("numeric") << true << "a'b";
    }
    void editBoxApostropheAndEnter()
    {
        QFETCH(bool, numeric);
        QFETCH(QString, expected);
        PrivateFrame frame(m_vars);
        // The type of the variable's value is what tells the two cases apart: with a text the
        // apostrophe turns into a double quote, with a number it stays.
        frame.set(QStringLiteral("pr05"), numeric ? Value(0) : Value(QString()));
        auto *box = add<aedtbox>();
        auto *next = add<txtbase>();
        box->setControlSource(QStringLiteral("pr05"));
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, "a'b");
        QCOMPARE(box->toPlainText(), expected);
        QTest::keyClick(box, Qt::Key_Return);
        // Return is taken as a move to the next control, so it leaves no line break in the text.
        QCOMPARE(box->toPlainText(), expected);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    void checkBoxEnterMovesOnAndStoresNumbers()
    {
        PrivateFrame frame(m_vars);
        frame.set(QStringLiteral("pr06"), Value(0));
        auto *box = add<basecheckbox>();
        auto *next = add<txtbase>();
        QCOMPARE(box->text(), QString());
        box->setControlSource(QStringLiteral("pr06"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        // The variable has its number 1 at once, while the box still has the focus.
        QCOMPARE(m_vars.value(QStringLiteral("pr06")), Value(1));
        // Return moves on without toggling, so the mark made by Space stays.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->isChecked());
        QCOMPARE(QApplication::focusWidget(), next);
    }

    void dropDownListTakesTheKeysWhileFocused()
    {
        auto *list = add<basecombobox>();
        auto *other = add<txtbase>();
        list->addItems({QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")});
        QVERIFY(list->ON_OFF_ESC); // it stands on a list window
        QVERIFY(m_form->KeyPreview());
        // Focus switches off both the form's key preview and its ESC_Enabled, so Return and Esc
        // are left to the list. After Return ESC_Enabled is on again, and Esc leaves IsChangedItem
        // false.
        list->setFocus();
        QVERIFY(!m_form->KeyPreview());
        QVERIFY(!m_form->ESC_Enabled);
        // The first item is current after addItems(), index 0 to Qt; Old_Value counts from 1.
        QCOMPARE(list->Old_Value, 1);
        list->setCurrentIndex(2);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(list->IsChangedItem);
        QVERIFY(m_form->ESC_Enabled);
        other->setFocus();
        QVERIFY(m_form->KeyPreview());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!list->IsChangedItem);
    }

    void dropDownListGoesQuietly()
    {
        // Its window is half gone when the list goes: a change of item then reaches nobody alive.
        auto *list = add<basecombobox>();
        list->addItems({QStringLiteral("один"), QStringLiteral("два")});
        int told = 0;
        QObject listener;
        // The listener outlives the list, so the connection holds during the delete and a late
        // signal would be counted.
        connect(list, &QComboBox::currentIndexChanged, &listener, [&told] { ++told; });
        delete list;
        QCOMPARE(told, 0);
    }

    void windowSeesAKeyOnceBeforeItsControls()
    {
        struct Counting : public baseform {
            using baseform::baseform;
            int seen = 0;
            bool KeyPress(QKeyEvent *event) override
            {
                ++seen;
                // F9 is the one key this form takes itself; the rest go by what baseform answers.
                return event->key() == Qt::Key_F9 || baseform::KeyPress(event);
            }
        } form(m_context);
        auto *outer = new QWidget(&form);
        auto *label = new QLabel(QStringLiteral("x"), outer); // ignores keys: they travel up
        auto *edit = new QLineEdit(outer);
        form.show();
        // The label leaves F8 alone, so the event goes up through outer to the form; the count of
        // 1 shows that the form does not handle it a second time there.
        QTest::keyClick(label, Qt::Key_F8);
        QCOMPARE(form.seen, 1);
        QTest::keyClick(edit, Qt::Key_F9); // taken by the window: the line edit never sees it
        QCOMPARE(form.seen, 2);
        edit->setText(QStringLiteral("ab"));
        edit->setCursorPosition(2);
        QTest::keyClick(edit, Qt::Key_Backspace); // seen, not taken: the control gets it next
        QCOMPARE(form.seen, 3);
        QCOMPARE(edit->text(), QStringLiteral("a"));
        form.setKeyPreview(false);
        // With the preview off the form is not asked, so the count stays at 3.
        QTest::keyClick(edit, Qt::Key_F9);
        QCOMPARE(form.seen, 3);
    }

    void pausedKeyPreviewComesBack()
    {
        auto *finder = add<QLineEdit>();
        auto *other = add<txtbase>();
        pauseKeyPreviewWhileFocused(finder);
        // Set while finder has no focus, so the preview that comes back later is known to have
        // been on.
        m_form->setKeyPreview(true);
        finder->setFocus();
        QVERIFY(!m_form->KeyPreview());
        other->setFocus();
        QVERIFY(m_form->KeyPreview());
    }

    void windowClosedWhileAPausedControlHasTheFocus()
    {
        // The focus leaves the control while the window is half torn down: nothing of the window may
        // be touched then (the sanitizer build sees it).
        auto *finder = add<QLineEdit>();
        pauseKeyPreviewWhileFocused(finder);
        finder->setFocus();
        QVERIFY(!m_form->KeyPreview());
        m_form.reset();
    }

    void checkListFromACursor()
    {
        auto *list = add<listboxcheck>();
        list->SrcAlias = QStringLiteral("ListTest");
        // These are expressions worked out for each row, and they have to be set before Init(),
        // which reads them.
        list->SrcField = QStringLiteral("ALLTRIM(name) + '!'");
        list->KeyF = QStringLiteral("id * 10");
        list->FieldReadOnly = QStringLiteral("IIF(id = 3, 1, 0)");
        WorkArea &area = m_form->session()->area(QStringLiteral("ListTest"));
        // A new cursor becomes the selected one, so together with go(4) this gives Init() a state
        // it must leave unchanged.
        m_form->session()->createCursor(QStringLiteral("Other"), Schema{Field::numeric(QStringLiteral("x"), 1)});
        area.go(4);
        list->Init();
        QCOMPARE(list->NumLstItm(), 5);
        QCOMPARE(list->item(0)->text(), QStringLiteral("row 1!"));
        QCOMPARE(list->ItemSel()[1].key, Value(20.0));
        QCOMPARE(list->ItemSel()[2].readOnly, 1);
        // The pointer and the selected cursor are as they were.
        QCOMPARE(area.recno(), qint64(4));
        QCOMPARE(m_form->session()->selected()->alias(), QStringLiteral("Other"));
        // SetItem() goes by key, not by position: 30 is id 3 times 10. It marks the item although
        // the user cannot change it.
        list->SetItem(Value(30));
        QCOMPARE(marksOf(*list), QStringLiteral("..x.."));
        QVERIFY(!list->item(2)->icon().isNull());
    }

    void checkListAtTheEndComesUpEmpty()
    {
        auto *list = add<listboxcheck>();
        list->SrcAlias = QStringLiteral("ListTest");
        list->SrcField = QStringLiteral("name");
        m_form->session()->area(QStringLiteral("ListTest")).skip(5);
        list->Init();
        QCOMPARE(list->NumLstItm(), 0);
        QCOMPARE(list->count(), 0);
        // One entry remains even with no items, so the size of ItemSel() is no measure of the
        // count; NumLstItm() is.
        QCOMPARE(list->ItemSel().size(), 1);
    }

    void checkListKeysAndClicks()
    {
        auto *list = add<listboxcheck>();
        auto *next = add<txtbase>();
        list->SrcAlias = QStringLiteral("ListTest");
        list->SrcField = QStringLiteral("name");
        list->KeyF = QStringLiteral("id");
        list->FieldReadOnly = QStringLiteral("IIF(id = 3, 1, 0)");
        list->Init();
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(marksOf(*list), QStringLiteral("....."));
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Space); // read-only: unchanged
        QCOMPARE(marksOf(*list), QStringLiteral("....."));
        list->setCurrentRow(3);
        // Insert marks the item and steps down, from index 3 to 4.
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(marksOf(*list), QStringLiteral("...x."));
        QCOMPARE(list->currentRow(), 4);
        QTest::keyClick(list, Qt::Key_Insert); // on the last item it stays there
        QCOMPARE(marksOf(*list), QStringLiteral("...xx"));
        QCOMPARE(list->currentRow(), 4);
        // Inverts all five, the read-only one included: "...xx" becomes "xxx..". Minus then clears
        // the marks except the read-only one's.
        QTest::keyClick(list, Qt::Key_Asterisk);
        QCOMPARE(marksOf(*list), QStringLiteral("xxx.."));
        QTest::keyClick(list, Qt::Key_Minus);
        QCOMPARE(marksOf(*list), QStringLiteral("..x.."));
        QTest::keyClick(list, Qt::Key_Plus);
        QCOMPARE(marksOf(*list), QStringLiteral("xxxxx"));
        // A click toggles; with click_or_dblclick only a double click does.
        const QRect first = list->visualItemRect(list->item(0));
        // visualItemRect() is in viewport coordinates, so the clicks go to the viewport.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(marksOf(*list), QStringLiteral(".xxxx"));
        list->click_or_dblclick = true;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(marksOf(*list), QStringLiteral(".xxxx"));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(marksOf(*list), QStringLiteral("xxxxx"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
        std::unique_ptr<QMenu> menu(list->shortcutMenu());
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Снять выделение"));
        QCOMPARE(menu->actions()[1]->statusTip(), QStringLiteral("Снять выделение со всех элементов списка"));
        menu->actions()[1]->trigger();
        QCOMPARE(marksOf(*list), QStringLiteral("..x.."));
    }

    void pageColoursFollowTheActivePage()
    {
        auto *frame = add<new_pageframe>();
        apage *one = frame->addPage(QStringLiteral("Общие"));
        apage *two = frame->addPage(QStringLiteral("Счета"));
        m_form->setBackColor(QColor(200, 200, 200));
        // The first page added was current, so this switch changes the colours of both.
        frame->setCurrentIndex(1);
        QCOMPARE(frame->tabBar()->tabTextColor(1), QColor(0, 0, 255));
        QCOMPARE(frame->tabBar()->tabTextColor(0), QColor(Qt::black));
        QCOMPARE(two->palette().color(QPalette::Window), QColor(200, 200, 200));
        // The inactive page differs from the form's colour by the same step in each channel.
        const int shade = 200 + new_pageframe::Color_daPage;
        QCOMPARE(one->palette().color(QPalette::Window), QColor(shade, shade, shade));
    }

private:
    // Members are destroyed in reverse order, so the form goes before the context, variables and
    // prompter it works with. The layout belongs to the form; its pointer is stale between
    // cleanup() and the next init().
    test::ScriptedPrompter m_prompter;
    Vars m_vars;
    UiContext m_context;
    std::unique_ptr<baseform> m_form;
    QVBoxLayout *m_layout = nullptr;
};

QTEST_MAIN(TestBaseControls)
#include "tst_base_controls.moc"
