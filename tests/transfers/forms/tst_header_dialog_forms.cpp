// The list header and copy-list dialogs on the screen, driven by keys.

#include "../dialogs/dialog_fixture.h"

#include "transfers/dialogs/copy_list_dialog.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/forms/dialog_view.h"
#include "transfers/forms/spis_add.h"
#include "transfers/forms/spis_addedit.h"
#include "ui/lookup/in_uo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// The key code comes from the uppercase character, while the character itself travels as the
// event's text. The text is what a line edit inserts, so case is kept and Cyrillic letters arrive
// as well.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

// An in_uo is a composite field, so its inner txtUO is returned; other widgets must themselves be
// a QLineEdit. Anything else gives null, which the callers here dereference unchecked.
QLineEdit *boxOf(DialogView *view, const QString &name)
{
    QWidget *w = view->widgetOf(name);
    if (auto *field = qobject_cast<in_uo *>(w))
        return field->txtUO;
    return qobject_cast<QLineEdit *>(w);
}

// The box must be enabled and visible to take the focus. A failed QVERIFY2 returns from this
// helper only: the test is marked failed, but its slot runs on.
void typeInto(DialogView *view, const QString &name, const QString &text)
{
    QLineEdit *b = boxOf(view, name);
    b->setFocus(Qt::TabFocusReason);
    QVERIFY2(b->hasFocus(), qPrintable(name));
    // With the old text selected, the first typed character replaces it instead of adding to it.
    b->selectAll();
    typeText(b, text);
    QTest::keyClick(b, Qt::Key_Tab);
}

// Keyboard focus needs an active window: without the wait, the hasFocus checks could fail.
template<typename D> void showActive(D &dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

} // namespace

// Qt Test runs each private slot as a separate test. Both build their own fixture, so neither
// depends on the other's variables or tables.
class TestHeaderDialogForms : public QObject {
    Q_OBJECT

private slots:
    // The fee group follows the transfer currency as it is typed.
    void theListHeaderByKeys()
    {
        DialogFixture f;
        // Declared after the fixture, the frame is destroyed before the f.vars it refers to.
        PrivateFrame frame(f.vars, listHeaderVariables());
        const Record row = f.listRow(f.list);
        const Schema schema = SchemaCatalog::schema(QStringLiteral("v20_"));
        showListToDialogs(f.env, row, schema);
        const ContextList from = ContextList::fromRow(row, schema);
        setListHeaderVariables(f.env, &from, false);
        ListHeaderDialogModel model(f.env, "ADD");
        const UiContext context{&f.oapp, &f.prompter, nullptr, &f.vars, &f.session, &f.clock};
        spis_addedit dialog(context, nullptr, model);
        showActive(dialog);
        DialogView *view = dialog.view();
        QCOMPARE(dialog.Caption(), QStringLiteral("Добавление нового списка переводов"));
        QVERIFY(!view->widgetOf("chkDog")->isVisible());
        QVERIFY(!view->widgetOf("TxtDate")->isEnabled());
        QVERIFY(!view->widgetOf("SelSch1")->isEnabled());
        QCOMPARE(boxOf(view, "SelSch1")->text(), kIban1);

        typeInto(view, "selval", "840");
        QCOMPARE(boxOf(view, "selval")->text(), QStringLiteral("840"));
        QVERIFY(view->widgetOf("SelSch1")->isEnabled());
        // With 840 entered, the two accounts are independent: SelSch takes kIban2 while SelSch1
        // stays at kIban1. Going back to 933 locks SelSch1 again and makes it follow SelSch, hence
        // kIban2 below.
        typeInto(view, "SelSch", kIban2);
        QCOMPARE(f.vars.value("pr06").number(), 2.0);
        QCOMPARE(boxOf(view, "SelSch1")->text(), kIban1);
        typeInto(view, "selval", "933");
        QVERIFY(!view->widgetOf("SelSch1")->isEnabled());
        QCOMPARE(boxOf(view, "SelSch1")->text(), kIban2);

        // Digits only go into the УНП; a wrong one warns and opens the name.
        typeInto(view, "SelUNN", "12а345б678");
        // Of the ten characters typed, the two Cyrillic letters are dropped and eight digits
        // remain.
        QCOMPARE(boxOf(view, "SelUNN")->text(), QStringLiteral("12345678"));
        QCOMPARE(f.prompter.messages().last(), QStringLiteral("Контрольный разряд УНП не верен!"));
        QVERIFY(view->widgetOf("Txtbase2")->isEnabled());
        // Leaving the box only warned; confirming with the same number is refused, with another
        // message, and the cursor returns to the box. The key goes to whichever widget Tab has
        // moved to.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.prompter.messages().last(), QStringLiteral("УНП неправильно заполнен!"));
        QVERIFY(boxOf(view, "SelUNN")->hasFocus());
        QVERIFY(dialog.isVisible());
        typeInto(view, "SelUNN", "190000018");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.Unload().logical());
    }

    void theCopyListByKeys()
    {
        DialogFixture f;
        const double key =
            f.add("v20", {{"v20__03", Value(QDate(2024, 3, 5))}, {"v20__04", Value(10)}, {"v20__99", Value(1)}})
                .at(0)
                .number();
        f.session.use(QStringLiteral("BASE\\v20.dbf"), QStringLiteral("v20"), UseMode::Shared);
        PrivateFrame frame(f.vars, {"pr01", "pr02"});
        // The zero in pr01 shows as an empty number box, and pr02 fills the date box with the
        // fixture's today, 15.03.2024.
        f.vars.assign("pr01", Value(0));
        f.vars.assign("pr02", Value(f.clock.today()));
        CopyListDialogModel model(f.env);
        const UiContext context{&f.oapp, &f.prompter, nullptr, &f.vars, &f.session, &f.clock};
        spis_add dialog(context, nullptr, model);
        showActive(dialog);
        DialogView *view = dialog.view();
        QCOMPARE(dialog.Caption(), QStringLiteral("Создать новый список как ..."));
        QCOMPARE(boxOf(view, "TxtNomer")->text(), QString());
        QCOMPARE(boxOf(view, "TxtSum")->text(), QStringLiteral("15.03.2024"));
        typeInto(view, "TxtNomer", "1x0");
        QCOMPARE(boxOf(view, "TxtNomer")->text(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        // List 10 exists, but dated 05.03.2024, and the box still holds 15.03.2024. Number and
        // date must both match, so correcting the date alone makes the next attempt succeed.
        QCOMPARE(f.prompter.messages().last(), QStringLiteral("Указанный список не найден!"));
        QVERIFY(boxOf(view, "TxtNomer")->hasFocus());
        typeInto(view, "TxtSum", "05.03.2024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(model.found(), key);
        // The search also leaves the v20 area standing on the matching record.
        QCOMPARE(f.session.area("v20").recno(), qint64(1));
    }
};

QTEST_MAIN(TestHeaderDialogForms)
#include "tst_header_dialog_forms.moc"
