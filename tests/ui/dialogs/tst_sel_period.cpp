/*
 * Opens the period dialogs, types dates or picks a folder, closes them and checks what ended up in
 * the variables. The dialogs take their start values from variables in Init() and write back to
 * the same ones, so the tests set these up first and read them after cmdOKClick() or
 * cmdCancelClick(). init() provides the two dates anew for each test; title, file name and disk
 * settings are added by a PrivateFrame where a test needs them.
 */
#include "platform/xbase/eval/vars.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/buttons.h"
#include "ui/controls/txtbase.h"
#include "ui/dialogs/sel_period.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace remit;

namespace {

// Selecting first makes the typed text replace the old date instead of being mixed into it.
void typeInto(txtbase *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestSelPeriod : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_vars = std::make_unique<Vars>();
        m_vars->setPublic(QStringLiteral("mdatain"), Value(QDate(2026, 12, 1)));
        m_vars->setPublic(QStringLiteral("mdataout"), Value(QDate(2026, 12, 27)));
        m_context = UiContext{};
        m_context.vars = m_vars.get();
    }

    void okStoresThePeriodUnchecked()
    {
        sel_period dialog(m_context);
        dialog.Init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Caption(), QStringLiteral("Подтвержденные переводы"));
        QCOMPARE(dialog.objectName(), QStringLiteral("frmInDataCurs"));
        QCOMPARE(dialog.txtDataIn->text(), QStringLiteral("01.12.2026"));
        QCOMPARE(dialog.txtDataOut->text(), QStringLiteral("27.12.2026"));
        // A start after the end is stored as entered.
        typeInto(dialog.txtDataIn, QStringLiteral("15.01.2027"));
        typeInto(dialog.txtDataOut, QStringLiteral("10.01.2027"));
        // The end date's box still has the focus when OK is called, so its text has to be stored
        // without the box being left.
        dialog.cmdOKClick();
        QVERIFY(dialog.Response.logical());
        QCOMPARE(m_vars->value(QStringLiteral("mdatain")).date(), QDate(2027, 1, 15));
        QCOMPARE(m_vars->value(QStringLiteral("mdataout")).date(), QDate(2027, 1, 10));
    }

    void cancelLeavesThePeriodAsItWas()
    {
        // Declared before the dialog so that it is destroyed after it; the dialog's variables stay
        // available for its whole life.
        PrivateFrame frame(*m_vars);
        frame.set(QStringLiteral("WinTitle"), Value(QStringLiteral("Передача информации в ЛАВИТ")));
        sel_period dialog(m_context);
        dialog.Init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Caption(), QStringLiteral("Передача информации в ЛАВИТ"));
        typeInto(dialog.txtDataIn, QStringLiteral("15.01.2027"));
        dialog.txtDataOut->setFocus(); // leaving the box stores it
        QCOMPARE(m_vars->value(QStringLiteral("mdatain")).date(), QDate(2027, 1, 15));
        dialog.cmdCancelClick();
        QVERIFY(!dialog.Response.logical());
        // The typed start date was already stored, so Cancel has to put the old value back and not
        // merely skip the saving.
        QCOMPARE(m_vars->value(QStringLiteral("mdatain")).date(), QDate(2026, 12, 1));
    }

    void titleMustBeText()
    {
        PrivateFrame frame(*m_vars);
        // A number instead of a text is passed over and the default title is used, as when
        // WinTitle is not set at all.
        frame.set(QStringLiteral("WinTitle"), Value(5));
        sel_period dialog(m_context);
        dialog.Init();
        QCOMPARE(dialog.Caption(), QStringLiteral("Подтвержденные переводы"));
    }

    void folderPicker()
    {
        PrivateFrame frame(*m_vars);
        frame.set(QStringLiteral("prName_File"), Value(QStringLiteral("C:\\SHM\\")));
        sel_perioddir dialog(m_context);
        dialog.Init();
        QCOMPARE(dialog.txtNameFile->text(), QStringLiteral("C:\\SHM\\"));
        QCOMPARE(dialog.cmdGetFile->toolTip(), QStringLiteral("Выбор файла отчета"));
        QCOMPARE(dialog.txtNameFile->maxLength(), 200);
        QString title, start;
        // An empty string from the folder dialog leaves the text as it is, backslashes included.
        // The start folder, in contrast, is handed over with forward slashes.
        dialog.pickFolder = [&](QWidget *, const QString &t, const QString &s) {
            title = t;
            start = s;
            return QString(); // cancelled
        };
        dialog.cmdGetFileClick();
        QCOMPARE(title, QStringLiteral("Выберите директорию"));
        QCOMPARE(start, QStringLiteral("C:/SHM/"));
        QCOMPARE(dialog.txtNameFile->text(), QStringLiteral("C:\\SHM\\"));
        dialog.pickFolder = [](QWidget *, const QString &, const QString &) { return QStringLiteral("/srv/export"); };
        dialog.cmdGetFileClick();
        // A text that ends in a separator has no file name, so just the new folder with a slash at
        // its end remains.
        QCOMPARE(dialog.txtNameFile->text(), QStringLiteral("/srv/export/"));
        // A text with a file name keeps the name behind the new folder.
        dialog.txtNameFile->setText(QStringLiteral("/old/report.txt"));
        dialog.cmdGetFileClick();
        QCOMPARE(dialog.txtNameFile->text(), QStringLiteral("/srv/export/report.txt"));
        dialog.cmdOKClick();
        QCOMPARE(m_vars->value(QStringLiteral("prName_File")).text(), QStringLiteral("/srv/export/report.txt"));
    }

    void diskBox_data()
    {
        QTest::addColumn<QString>("onlyDir");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("not Y: hidden") << "N" << 0 << false << "N";
        // mOnlyDir is both input and output: Y shows the box, and OK then writes back Y for a
        // ticked box and N for an empty one. Without a click Y therefore turns into N.
        QTest::newRow("Y, no click") << "Y" << 0 << true << "N";
        QTest::newRow("Y, one click") << "Y" << 1 << true << "Y";
        QTest::newRow("Y, two clicks") << "Y" << 2 << true << "N";
    }
    void diskBox()
    {
        QFETCH(QString, onlyDir);
        QFETCH(int, clicks);
        QFETCH(bool, shown);
        QFETCH(QString, after);
        PrivateFrame frame(*m_vars);
        frame.set(QStringLiteral("WinTitle"), Value(QStringLiteral("Передача информации в ШМО")));
        frame.set(QStringLiteral("prName_File"), Value(QStringLiteral("C:\\SHM\\")));
        frame.set(QStringLiteral("pchkDisk"), Value(false));
        frame.set(QStringLiteral("mOnlyDir"), Value(onlyDir));
        sel_periodshm dialog(m_context);
        dialog.Init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.chkDisk->isVisible(), shown);
        QCOMPARE(dialog.chkDisk->text(), QStringLiteral("дискета"));
        QVERIFY(!dialog.chkDisk->isChecked());
        // Clicks aim near the left edge at half height, where a check box has its tick square.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(dialog.chkDisk, Qt::LeftButton, {}, QPoint(6, dialog.chkDisk->height() / 2));
        dialog.cmdOKClick();
        QVERIFY(dialog.Response.logical());
        QCOMPARE(m_vars->value(QStringLiteral("mOnlyDir")).text(), after);
        // An odd number of clicks leaves the box ticked; two clicks bring back the start state.
        QCOMPARE(m_vars->value(QStringLiteral("pchkDisk")).logical(), clicks % 2 == 1);
    }

private:
    std::unique_ptr<Vars> m_vars;
    UiContext m_context;
};

QTEST_MAIN(TestSelPeriod)
#include "tst_sel_period.moc"
