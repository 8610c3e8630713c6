// The transfer dialog on the screen, driven by keys: the fees follow what is typed, the widgets
// follow the model's modes, the pages and the lock, and OK refuses with the focus on the box.

#include "../dialogs/dialog_fixture.h"

#include "transfers/dialogs/transfer_dialog.h"
#include "transfers/forms/dialog_view.h"
#include "transfers/forms/per_addedit.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/page_frame.h"
#include "ui/lookup/in_uo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Types text as the keyboard would, one key at a time (keyClicks cannot type Cyrillic).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

// The dialog over the fixture's context, shown and active.
struct Screen {
    Screen(DialogFixture &f, const QString &mode)
        : context{&f.oapp, &f.prompter, nullptr, &f.vars, &f.session, &f.clock}, model(f.env, mode),
          dialog(context, nullptr, model)
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the dialog did not become active");
    }
    template<typename W = QWidget> W *at(const QString &name) const
    {
        return qobject_cast<W *>(dialog.view()->widgetOf(name));
    }
    QLineEdit *box(const QString &name) const
    {
        QWidget *w = at(name);
        if (auto *field = qobject_cast<in_uo *>(w))
            return field->txtUO;
        return qobject_cast<QLineEdit *>(w);
    }
    // Into the box, everything typed replaced, and out again by Tab.
    void typeInto(const QString &name, const QString &text)
    {
        QLineEdit *b = box(name);
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        b->selectAll();
        typeText(b, text);
        QTest::keyClick(b, Qt::Key_Tab);
    }
    void press(const QString &check)
    {
        QWidget *w = at(check);
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Space);
    }

    UiContext context;
    TransferDialogModel model;
    per_addedit dialog;
};

} // namespace

class TestTransferDialogForm : public QObject {
    Q_OBJECT

private slots:
    void theWidgetsFollowTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("edit") << "EDIT" << QStringList{"txtKod", "TxtKod1", "TxtSum", "SelKat", "TxtFam", "cmdOK"}
                              << QStringList{"SelCountry", "chkDog"};
        QTest::newRow("view") << "VIEW" << QStringList{"cmdCancel"}
                              << QStringList{"txtKod", "TxtSum", "SelKat", "Txtbase1", "TxtFam", "chkRash", "cmdOK"};
        QTest::newRow("message") << "MESS" << QStringList{"Txtbase1", "Txtbase4", "cmdOK"}
                                 << QStringList{"TxtSum", "SelKat", "TxtFam", "SelInd", "chkPen"};
        QTest::newRow("category") << "KATEG" << QStringList{"SelKat", "cmdOK"}
                                  << QStringList{"TxtSum", "Txtbase1", "SelNapr", "SelPol"};
    }
    void theWidgetsFollowTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        DialogFixture f;
        f.editing(f.transfer);
        Screen s(f, mode);
        QCOMPARE(s.dialog.Caption(), s.model.caption());
        for (const QString &name : enabled)
            QVERIFY2(s.at(name)->isEnabled(), qPrintable(name));
        for (const QString &name : disabled)
            QVERIFY2(!s.at(name)->isEnabled(), qPrintable(name));
        // The boxes shown only never take the focus.
        for (const char *name : {"TxtDate", "Txtbase3", "TxtTarif", "TxtDopUsl", "TxtNDS", "Txtbase2"})
            QCOMPARE(s.at(QString::fromLatin1(name))->focusPolicy(), Qt::NoFocus);
        QCOMPARE(s.box("TxtSum")->text(), QStringLiteral("100.00"));
        QCOMPARE(s.box("Txtbase3")->text(), QStringLiteral("ООО \"Торговый дом Северный\""));
    }

    // The fee boxes follow the amount typed, the flags pressed and the look-ups left.
    void theFeesFollowTheKeys()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        Screen s(f, "ADD");
        QCOMPARE(s.box("TxtTarif")->text(), QStringLiteral("2.00"));
        s.typeInto("TxtSum", "1500");
        QCOMPARE(f.vars.value("pr05").number(), 1500.0);
        QCOMPARE(s.box("TxtSum")->text(), QStringLiteral("1 500.00"));
        QCOMPARE(s.box("TxtTarif")->text(), QStringLiteral("30.00"));
        QCOMPARE(s.box("TxtDopUsl")->text(), QString());
        QCOMPARE(s.box("TxtNDS")->text(), QStringLiteral("6.00"));
        s.press("chkDost");
        QVERIFY(f.vars.value("pr13").logical());
        QCOMPARE(s.box("TxtDopUsl")->text(), QStringLiteral("1.50"));
        QCOMPARE(s.box("TxtNDS")->text(), QStringLiteral("6.30"));
        QCOMPARE(s.dialog.findChild<QLabel *>("LabelBase6")->text(), QStringLiteral("BYN"));
        // The amount takes the nominal of the currency as the box is left.
        f.vars.assign("mNomin1", Value(100.0, 2));
        s.typeInto("TxtSum", "249,99");
        QCOMPARE(s.box("TxtSum")->text(), QStringLiteral("200.00"));
        s.typeInto("SelKat", "пенс");
        QCOMPARE(f.vars.value("pr10").number(), 7.0);
        QCOMPARE(s.box("SelKat")->text(), QStringLiteral("Пенсия"));
    }

    // The recipient kind brings its page to the front; a known account fills the page.
    void thePagesAndTheirLookups()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        Screen s(f, "ADD");
        QCOMPARE(s.dialog.Frames()->currentIndex(), 0);
        s.typeInto("TxtFam", "петрова");
        QCOMPARE(f.vars.value("pr22").text(), QStringLiteral("ПЕТРОВА"));
        s.press("chkAlim");
        QCOMPARE(s.box("page1.SelPol")->text(), QStringLiteral("женский"));
        s.typeInto("page1.SelInd", "220099");
        QVERIFY(s.at("page1.SelCountry")->isEnabled());
        QVERIFY(!s.at("page2.SelCountry")->isEnabled());
        s.typeInto("page1.SelStreet", "просп");
        QCOMPARE(s.dialog.findChild<QWidget *>("page1")->findChild<QLabel *>("Labelbase11")->text(),
                 QStringLiteral("проспект"));

        s.press("chkRash");
        QCOMPARE(s.dialog.Frames()->currentIndex(), 1);
        QVERIFY(!s.at("page2.SelPlat")->isEnabled());
        s.typeInto("page2.SelSch", kIban3);
        QCOMPARE(s.box("page2.SelBank")->text(), QStringLiteral("AKRBBY2X"));
        QCOMPARE(s.box("page2.SelUnn")->text(), QStringLiteral("010000035"));
        QCOMPARE(s.box("page2.Txtbase5")->text(), QStringLiteral("Инспекция по налогам и сборам"));
        QVERIFY(s.at("page2.SelPlat")->isEnabled());
        // The address of the owner shows on both pages.
        QCOMPARE(s.box("page1.SelInd")->text(), QStringLiteral("220030"));
        s.typeInto("page2.SelBank", "nosuch");
        QCOMPARE(s.box("page2.SelBank")->text(), QString());
    }

    // A transfer read from a text list: amount and recipient locked, the rest open.
    void theLockOnTheScreen()
    {
        DialogFixture f;
        f.editing(f.transfer, 1);
        Screen s(f, "EDIT");
        for (const char *name : {"TxtSum", "page1.TxtFam", "page1.SelStreet", "page1.TxtDom"})
            QVERIFY2(!s.at(QString::fromLatin1(name))->isEnabled(), name);
        for (const char *name : {"SelKat", "Txtbase1", "page1.SelInd", "page1.SelPol"})
            QVERIFY2(s.at(QString::fromLatin1(name))->isEnabled(), name);
    }

    // Ctrl+Enter runs OK: a refusal keeps the dialog with the focus on the box to correct.
    void okByKeys()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        Screen s(f, "ADD");
        s.typeInto("TxtSum", "0");
        s.box("page1.TxtFam")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.prompter.messages().last(), QStringLiteral("Сумма перевода не может быть нулевой!"));
        QVERIFY(s.dialog.isVisible());
        QVERIFY(s.box("TxtSum")->hasFocus());
        typeText(s.box("TxtSum"), "150");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!s.dialog.isVisible());
        QCOMPARE(s.dialog.result(), int(QDialog::Accepted));
        QVERIFY(s.dialog.Unload().logical());
        QCOMPARE(f.vars.value("pr05").number(), 150.0);
        QCOMPARE(f.vars.value("pr06").number(), 3.0);
    }

    // A No to the postal code question keeps the dialog, the focus on the code.
    void aNoKeepsTheDialog()
    {
        DialogFixture f;
        f.addingTo(f.list);
        f.aPerson();
        Screen s(f, "ADD");
        s.typeInto("page1.SelInd", "220099");
        f.prompter.answer(MsgResult::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.prompter.messages().last(), QStringLiteral("Занести почтовый код в справочник?"));
        QVERIFY(s.dialog.isVisible());
        QVERIFY(s.box("page1.SelInd")->hasFocus());
        QTest::keyClick(s.box("page1.SelInd"), Qt::Key_Escape);
        QVERIFY(!s.dialog.isVisible());
        QVERIFY(!s.dialog.Unload().logical());
    }
};

QTEST_MAIN(TestTransferDialogForm)
#include "tst_transfer_dialog_form.moc"
