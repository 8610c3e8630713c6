/*
 * Drives the lookup fields and their selector through a real dialog, by key presses, focus changes
 * and button clicks, and then checks what reached the dialog's variables. A test adds its fields,
 * calls showDialog(), enters a field and types; moving the focus to the dialog's plain text box
 * makes the field store its key and name. The variables, the UI context and the dialog with its
 * private session are built afresh for each test row, so keys, filters and cursor copies do not
 * carry over. Fields must be added and configured before showDialog(), which puts the plain box
 * after them and initialises the dialog.
 */
#include "core/lookups/lookup_fixture.h"
#include "lookup_dialog.h"
#include "platform/xbase/eval/vars.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"
#include "ui/controls/buttons.h"
#include "ui/grid/smart_grid.h"
#include "ui/lookup/in_uo_key.h"
#include "ui/lookup/in_uo_txt.h"
#include "ui/lookup/sel_uo.h"

#include <QLabel>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Types text as the keyboard would, one key at a time (keyClicks cannot type Cyrillic).
void typeText(QWidget *w, const QString &text)
{
    // The key code comes from the capital letter, while the event text keeps the typed case: for
    // "р" the code is that of "Р" and the text is "р". A box that turns input into capitals
    // therefore has to do it itself.
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

// Reads the counter that the UpdateData hook set by addField() keeps in a dynamic property. Until
// the hook has run the property does not exist, and an invalid QVariant converts to 0.
int updatesOf(const in_uo *f)
{
    return f->property("updates").toInt();
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after every data row.
// A slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending.
class TestInUo : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the context points at the variables, the dialog is built from the
    // context, and the sample cursors go into the private session, which must be set up before
    // they are made.
    void init()
    {
        m_vars = std::make_unique<Vars>();
        // Key 0 stands for "nothing chosen", so a test that needs a preset key overwrites pr02
        // before it shows the dialog.
        for (const char *n : {"pr02", "pr03"})
            m_vars->setPublic(QString::fromLatin1(n), Value(0));
        for (const char *n : {"prName02", "prName03"})
            m_vars->setPublic(QString::fromLatin1(n), Value(QString()));
        // Starting from an empty context drops whatever the previous row left in it. It holds
        // plain pointers, so the prompter and the variables must outlive the dialog.
        m_context = UiContext{};
        m_context.prompter = &m_prompter;
        m_context.vars = m_vars.get();
        m_dialog = new lookup_dialog(m_context);
        m_dialog->usePrivateSession();
        makeCurrencies(*m_dialog->session());
        makeBanks(*m_dialog->session());
    }
    void cleanup()
    {
        // The dialog goes first, because its fields are bound to variables that the context
        // reaches through a plain pointer.
        delete m_dialog;
        m_vars.reset();
    }

    // The four rows cover a hit by code, a hit by name, and a miss with and without clearing. With
    // clearValue on, the unmatched "003" leaves an empty box; with it off, "Новая" stays as free
    // text. Both misses end with key 0.
    void typingShowsTheRowAndLeavingStoresIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clearValue");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QString>("nameVar");
        QTest::newRow("a digit finds a code") << "3" << true << 1 << "643  Российский рубль"
                                              << "Российский рубль"
                                              << "Российский рубль";
        QTest::newRow("letters of a name") << "евро" << true << 3 << "978  Евро"
                                           << "Евро"
                                           << "Евро";
        QTest::newRow("nothing found clears the box") << "003" << true << 0 << ""
                                                      << ""
                                                      << "";
        QTest::newRow("free text stays, key 0") << "Новая" << false << 0 << ""
                                                << "Новая"
                                                << "Новая";
    }
    // Follows one field through entry, typing and leaving. The search result must already be there
    // after the last key press; the key and name variables are compared after the focus has moved
    // on.
    void typingShowsTheRowAndLeavingStoresIt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, clearValue);
        QFETCH(int, key);
        QFETCH(QString, nameLine);
        QFETCH(QString, boxAfter);
        QFETCH(QString, nameVar);
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        val->IsClearValue = clearValue;
        showDialog();
        // Taken before the field is entered, because the line with the found row makes the field
        // taller and it has to shrink back to this height at the end.
        const int shortHeight = val->height();
        enter(val);
        QVERIFY(val->lblF2S->isVisible());
        typeText(val->txtUO, typed);
        QCOMPARE(val->UO_ID, key);
        QVERIFY(val->txtName->isVisible());
        QCOMPARE(val->txtName->text(), nameLine);
        // The layout applies a new height when events are processed, so the check retries instead
        // of comparing at once.
        QTRY_VERIFY(val->height() > shortHeight);

        // Taking the focus away is what triggers the store, so the checks on the box and the
        // variables have to come after it.
        m_dialog->other->setFocus(Qt::TabFocusReason);
        QCOMPARE(val->txtUO->text(), boxAfter);
        QVERIFY(!val->txtName->isVisible());
        QVERIFY(!val->lblF2S->isVisible());
        QCOMPARE(int(m_vars->value(QStringLiteral("pr02")).number()), key);
        // The bound box stored the typed text, and the hook then what was chosen.
        QCOMPARE(m_vars->value(QStringLiteral("prName02")).text(), nameVar);
        // A found row runs the hook twice and key 0 runs it once: typing "3" finds key 1 and
        // counts 2, while "003" finds nothing and counts 1.
        QCOMPARE(updatesOf(val), key != 0 ? 2 : 1);
        QTRY_COMPARE(val->height(), shortHeight);
    }

    // Covers the two derived field types side by side: one turns typed letters into capitals, the
    // other finds a row only by its complete code.
    void capitalsAndWholeKeysInTheTextFields()
    {
        makePostalCodes(*m_dialog->session());
        auto *ind =
            m_dialog->addField<in_uo_txt>(QStringLiteral("ListInd"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                          QStringLiteral("Индекс"), QStringLiteral("Выбор индекса"));
        auto *bank = m_dialog->addField<in_uo_key>(QStringLiteral("ListBank"), QStringLiteral("pr03"),
                                                   QStringLiteral("prName03"), QStringLiteral("Банк"),
                                                   QStringLiteral("Выбор банка"));
        showDialog();
        enter(ind);
        // The box shows "ГРОДНО" although the row's name is "Гродно", so the search has to ignore
        // case for key 4 to be found.
        typeText(ind->txtUO, QStringLiteral("гродно"));
        QCOMPARE(ind->txtUO->text(), QStringLiteral("ГРОДНО"));
        QCOMPARE(ind->UO_ID, 4);
        QCOMPARE(ind->txtName->text(), QStringLiteral("230005  Гродно"));
        enter(bank);
        // Seven digits are only the beginning of the bank's code, so the key stays 0. The next two
        // complete 153001108, and key 8 is found.
        typeText(bank->txtUO, QStringLiteral("1530011"));
        QCOMPARE(bank->UO_ID, 0);
        typeText(bank->txtUO, QStringLiteral("08"));
        QCOMPARE(bank->UO_ID, 8);
        QCOMPARE(bank->txtName->text(), QStringLiteral("153001108  Белагропромбанк"));
    }

    // Both fields name ListVal, yet each works on a copy with a numbered alias, so the filter and
    // position of one cannot disturb the other. The same typed text gives key 1 in the first field
    // and key 5 in the second, whose filter demands a code above 900.
    void twoFieldsOverOneCursorHaveTheirOwnCopyAndFilter()
    {
        auto *first =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        auto *second =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr03"), QStringLiteral("prName03"),
                                      QStringLiteral("Валюта счета"), QStringLiteral("Выбор валюты"));
        second->Filter_Str = QStringLiteral("uo_kod > 900");
        showDialog();
        DataSession &s = *m_dialog->session();
        // Makes a cursor that neither field uses the current one, so that a field which fails to
        // restore the selection is noticed below.
        s.select(QStringLiteral("ListBank"));
        enter(first);
        typeText(first->txtUO, QStringLiteral("рубль"));
        enter(second);
        typeText(second->txtUO, QStringLiteral("рубль"));
        QCOMPARE(first->UO_ID, 1);
        QCOMPARE(second->UO_ID, 5);
        QCOMPARE(first->CursorUO, QStringLiteral("ListVal0"));
        QCOMPARE(second->CursorUO, QStringLiteral("ListVal1"));
        QCOMPARE(first->CursorOrg, QStringLiteral("ListVal"));
        // The window's current cursor is left as it was.
        QCOMPARE(s.selected()->alias(), QStringLiteral("ListBank"));
        // The second field's filter has to sit on its copy; on the shared cursor it would hide
        // rows from other users of ListVal.
        QVERIFY(!s.area(QStringLiteral("ListVal")).hasFilter());

        // Closing the dialog releases both copies.
        m_dialog->other->setFocus(Qt::TabFocusReason);
        // Hiding is enough to release the copies; the dialog object itself lives on until
        // cleanup(). The shared cursor must survive, since the fields did not create it.
        m_dialog->hide();
        QVERIFY(!s.isUsed(QStringLiteral("ListVal0")));
        QVERIFY(!s.isUsed(QStringLiteral("ListVal1")));
        QVERIFY(s.isUsed(QStringLiteral("ListVal")));
    }

    void rowsFromTheHookWhenTheCursorIsNotOpen_data()
    {
        QTest::addColumn<bool>("closeCursor");
        QTest::newRow("closed with the window") << true;
        QTest::newRow("only its filter goes") << false;
    }
    // ListCur does not exist when the field is entered, so the hook has to create it. Such rows
    // are used directly: the alias gets no number and CursorOrg stays empty, unlike with a cursor
    // that was already open.
    void rowsFromTheHookWhenTheCursorIsNotOpen()
    {
        QFETCH(bool, closeCursor);
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListCur"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        val->IsNeedCloseCursor = closeCursor;
        val->Filter_Str = QStringLiteral("uo_kod > 900");
        int calls = 0;
        // Replaces the hook installed by addField(), which would just select an existing cursor
        // and move to its top. The counter shows that one entry asks for the rows once.
        val->GetUO = [&calls](in_uo &f) {
            ++calls;
            makeCurrencies(*f.session(), QStringLiteral("ListCur"));
        };
        showDialog();
        enter(val);
        QCOMPARE(calls, 1);
        QCOMPARE(val->CursorUO, QStringLiteral("ListCur"));
        QVERIFY(val->CursorOrg.isEmpty());
        typeText(val->txtUO, QStringLiteral("*"));
        QCOMPARE(val->UO_ID, 3); // the lowest key the filter lets through
        DataSession &s = *m_dialog->session();
        m_dialog->other->setFocus(Qt::TabFocusReason);
        m_dialog->hide();
        // With IsNeedCloseCursor on, the cursor goes when the window hides. With it off, the
        // cursor stays open but must lose the field's filter, so that its next user sees all the
        // rows.
        QCOMPARE(s.isUsed(QStringLiteral("ListCur")), !closeCursor);
        if (!closeCursor)
            QVERIFY(!s.area(QStringLiteral("ListCur")).hasFilter());
    }

    // The filter text names a variable, and its value is looked up when the search runs. With lim
    // at 900 "рубль" finds key 5; once lim is 0, ViewUO() repeats the search for the same text and
    // finds key 1.
    void filterFollowsTheVariablesItNames()
    {
        m_vars->setPublic(QStringLiteral("lim"), Value(900));
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        val->Filter_Str = QStringLiteral("uo_kod > lim");
        showDialog();
        enter(val);
        typeText(val->txtUO, QStringLiteral("рубль"));
        QCOMPARE(val->UO_ID, 5);
        m_vars->setPublic(QStringLiteral("lim"), Value(0));
        val->ViewUO();
        QCOMPARE(val->UO_ID, 1);
    }

    // Key 42 is in none of the rows, as can happen with an old record. Entering the field puts the
    // rows on their first one, key 1, but that position must not replace the stored key while
    // nothing is typed.
    void aKeyTheRowsLackIsKeptWhenTheFieldIsPassedThrough()
    {
        m_vars->setPublic(QStringLiteral("pr02"), Value(42));
        m_vars->setPublic(QStringLiteral("prName02"), Value(QStringLiteral("Старая валюта")));
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        showDialog();
        enter(val);
        QCOMPARE(val->UO_ID, 42);
        QCOMPARE(val->OldValue, 42);
        QCOMPARE(val->rowKey(), 1); // the rows stand on their first row
        m_dialog->other->setFocus(Qt::TabFocusReason);
        // Tabbing through a field changes nothing it holds.
        QCOMPARE(int(m_vars->value(QStringLiteral("pr02")).number()), 42);
        QCOMPARE(m_vars->value(QStringLiteral("prName02")).text(), QStringLiteral("Старая валюта"));
        QCOMPARE(val->txtUO->text(), QStringLiteral("Старая валюта"));
    }

    void theFirstFieldIsEnteredWhenTheDialogOpens()
    {
        m_vars->setPublic(QStringLiteral("pr02"), Value(3));
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        // The dialog opens with the focus in the field: it comes with the window's activation.
        val->txtUO->setFocus();
        // The focus was requested while the window was still hidden, so it arrives with
        // activation. The field has to load its copy and find key 3 then, without enter() being
        // called.
        showDialog();
        QTRY_VERIFY(val->txtUO->hasFocus());
        QCOMPARE(val->UO_ID, 3);
        QCOMPARE(val->CursorUO, QStringLiteral("ListVal0"));
        QCOMPARE(val->rowKey(), 3);
        QVERIFY(val->lblF2S->isVisible());
    }

    void f2PicksARowInTheSelector_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK takes the row") << true;
        QTest::newRow("Cancel changes nothing") << false;
    }
    // Opens the selector from the keyboard and leaves it through OK or Cancel. Only a confirmed
    // pick may change the key, the name and the update counter.
    void f2PicksARowInTheSelector()
    {
        QFETCH(bool, confirm);
        m_vars->setPublic(QStringLiteral("pr02"), Value(3));
        m_vars->setPublic(QStringLiteral("prName02"), Value(QStringLiteral("Евро")));
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        showDialog();
        enter(val);
        int expected = 3;
        QString shownCaption;
        qint64 startRecno = 0;
        // The answer is prepared before F2 is pressed, because the selector is modal and the key
        // press returns after it has closed. The lambda runs meanwhile and writes to the locals it
        // captured by reference.
        ModalAnswerer *answerer = ModalAnswerer::answerDialog<sel_uo>([&](sel_uo *d) {
            shownCaption = d->Caption();
            WorkArea &view = d->session()->area(QStringLiteral("_SelSprav"));
            // Read before the Down key moves the row, since it must show where the selector
            // opened.
            startRecno = view.recno();
            d->grdListUO->setFocus();
            QTest::keyClick(d->grdListUO, Qt::Key_Down);
            if (confirm) {
                // Taken from the row the Down key reached, so the test does not depend on the
                // order in which the selector lists the currencies.
                expected = int(view.value(QStringLiteral("uo_id")).number());
                // Enter in the grid moves on to OK and picks nothing yet; Ctrl+Enter confirms.
                QTest::keyClick(d->grdListUO, Qt::Key_Return);
                QCOMPARE(d->focusWidget(), static_cast<QWidget *>(d->cmdOK));
                QVERIFY(d->isVisible());
                QTest::keyClick(d->cmdOK, Qt::Key_Return, Qt::ControlModifier);
            } else {
                d->cmdCancel->click();
            }
        });
        QTest::keyClick(val->txtUO, Qt::Key_F2);
        QVERIFY(answerer->done());
        delete answerer;
        QCOMPARE(shownCaption, QStringLiteral("Выбор валюты"));
        QCOMPARE(startRecno, 3); // the field's key: Евро, the third record
        QCOMPARE(val->UO_ID, expected);
        // If Down had not moved the row, a confirmed pick would return 3 again and the other
        // checks would pass without proving anything.
        QVERIFY(expected != 3 || !confirm);
        QCOMPARE(int(m_vars->value(QStringLiteral("pr02")).number()), expected);
        // The focus never left the field, so the one update comes from the pick itself; Cancel
        // must not run the hook at all.
        QCOMPARE(updatesOf(val), confirm ? 1 : 0);
        QCOMPARE(val->txtUO->text().trimmed(), m_vars->value(QStringLiteral("prName02")).text());
        QVERIFY(!m_dialog->session()->isUsed(QStringLiteral("_SelSprav")));
        QVERIFY(!val->IsFind);
    }

    // The field takes its copy of the rows on entry, and key 10 is added to ListVal after that.
    // Picking the new row has to renew the copy: rowKey() reads the field's own rows and could not
    // give 10 otherwise.
    void aPickTheCopyLacksTakesTheRowsAfresh()
    {
        auto *val =
            m_dialog->addField<in_uo>(QStringLiteral("ListVal"), QStringLiteral("pr02"), QStringLiteral("prName02"),
                                      QStringLiteral("Валюта"), QStringLiteral("Выбор валюты"));
        showDialog();
        enter(val);
        WorkArea &list = m_dialog->session()->area(QStringLiteral("ListVal"));
        list.append(Record{Value(10), Value(985), Value(QStringLiteral("Злотый"))});
        ModalAnswerer *answerer = ModalAnswerer::answerDialog<sel_uo>([](sel_uo *d) {
            WorkArea &view = d->session()->area(QStringLiteral("_SelSprav"));
            // The appended row is the last one in the selector's view. The grid is refreshed after
            // the move so that it follows the cursor before OK is clicked.
            view.goBottom();
            d->grdListUO->Refresh();
            d->cmdOK->click();
        });
        val->cmdSelUO->click();
        QVERIFY(answerer->done());
        delete answerer;
        QCOMPARE(val->UO_ID, 10);
        QCOMPARE(val->rowKey(), 10);
        QCOMPARE(val->txtUO->text().trimmed(), QStringLiteral("Злотый"));
        QCOMPARE(m_vars->value(QStringLiteral("prName02")).text(), QStringLiteral("Злотый"));
        QCOMPARE(m_dialog->focusWidget(), static_cast<QWidget *>(val->txtUO));
    }

    // The first visible row is not the one with the lowest key. Unfiltered, key 5 comes first;
    // with codes below 900 it is key 2, although key 1 with code 643 passes that filter too.
    void selectorStartsOnTheKeyOrTheFirstVisibleRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("current");
        QTest::newRow("the key's row") << 4 << "" << 4;
        QTest::newRow("no key: the first row") << 0 << "" << 5;
        QTest::newRow("a key the filter hides: the first row") << 5 << "uo_kod < 900" << 2;
    }
    void selectorStartsOnTheKeyOrTheFirstVisibleRow()
    {
        QFETCH(int, key);
        QFETCH(QString, filter);
        QFETCH(int, current);
        m_dialog->finish();
        showDialog();
        // Built directly and not run modally, so its state can be read before OK is clicked. The
        // empty caption makes the selector use its default title.
        sel_uo d(m_context, m_dialog, Value(key), QString(), QStringLiteral("ListVal"), filter);
        QCOMPARE(d.Caption(), QStringLiteral("Выбор учетного объекта"));
        QCOMPARE(d.grdListUO->ColumnCount(), 2);
        QCOMPARE(d.grdListUO->column(0).SHeader1.Caption, QStringLiteral("Код"));
        QVERIFY(!d.grdListUO->IsNeedSaveSize);
        QCOMPARE(d.grdListUO->Filtr_mode, 1);
        QCOMPARE(d.grdListUO->Outer_Filter, filter);
        d.cmdOK->click();
        QCOMPARE(d.result(), current);
        // The selector's view must be gone as soon as OK is handled, while the object itself is
        // still in scope.
        QVERIFY(!m_dialog->session()->isUsed(QStringLiteral("_SelSprav")));
    }

    // A cursor with a v08__15 field gets a third column between number and name, and its first
    // heading changes from "Код" to "Номер счета". The key passed in is the text "x", which
    // matches no row; Cancel returns 0.
    void accountCursorsShowTheBankColumn()
    {
        WorkArea &accounts = m_dialog->session()->createCursor(
            QStringLiteral("ListSchV"),
            Schema{Field::numeric(QStringLiteral("uo_id"), 10), Field::character(QStringLiteral("uo_kod"), 20),
                   Field::character(QStringLiteral("v08__15"), 9), Field::character(QStringLiteral("name"), 40)});
        accounts.append(Record{Value(1), Value(QStringLiteral("3012000001")), Value(QStringLiteral("153001749")),
                               Value(QStringLiteral("Счет"))});
        m_dialog->finish();
        sel_uo d(m_context, m_dialog, Value(QStringLiteral("x")), QStringLiteral("Выбор счета"),
                 QStringLiteral("ListSchV"));
        QStringList captions;
        for (int i = 0; i < d.grdListUO->ColumnCount(); ++i)
            captions << d.grdListUO->column(i).SHeader1.Caption;
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("Номер счета"), QStringLiteral("МФО"), QStringLiteral("Наименование")}));
        d.cmdCancel->click();
        QCOMPARE(d.result(), 0);
    }

private:
    // Call it after the fields are added. It waits for activation because hasFocus() is true only
    // in an active window, and enter() relies on that.
    void showDialog()
    {
        m_dialog->finish();
        m_dialog->Init(nullptr);
        m_dialog->show();
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog));
    }
    // Gives the Tab key as the reason, so the field is entered as it would be from the keyboard.
    void enter(in_uo *field)
    {
        field->txtUO->setFocus(Qt::TabFocusReason);
        QVERIFY(field->txtUO->hasFocus());
    }

    ScriptedPrompter m_prompter;
    std::unique_ptr<Vars> m_vars;
    UiContext m_context;
    // Has no parent widget, so cleanup() must delete it.
    lookup_dialog *m_dialog = nullptr;
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestInUo)
#include "tst_in_uo.moc"
