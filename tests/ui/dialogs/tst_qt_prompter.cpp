/*
 * Puts the message, wait, notice and progress windows of QtPrompter over a real main window, works
 * them with simulated keys and clicks, and checks what the caller gets back. message() and
 * waitNotice() return once their window has closed, so a ModalAnswerer is set up before the call;
 * its lambda acts on the open window, and the test then checks done() and deletes the answerer.
 * Notices and progress windows leave control with the test, which looks at them directly between
 * calls.
 */
#include "support/modal_answerer.h"
#include "ui/dialogs/notice_window.h"
#include "ui/dialogs/progress_window.h"
#include "ui/dialogs/qt_prompter.h"
#include "ui/dialogs/wait_window.h"
#include "ui/window/translations.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace remit;
using remit::test::ModalAnswerer;

class TestQtPrompter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The message tests expect Russian button texts, and Qt draws the texts of its standard
        // buttons from the installed translators.
        QVERIFY(loadQtTranslations(QCoreApplication::instance()));
        m_main.resize(800, 600);
        m_main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_main));
    }

    void messageBoxShowsWhatTheTypeSays_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // The type is a sum of a button set, an icon and a default button. 48 gives the warning
        // icon and a lone OK.
        QTest::newRow("warning ok") << 48 << int(QMessageBox::Warning) << QStringList{"OK"} << "OK"
                                    << "OK" << int(MsgResult::Ok);
        // 36 is 4 + 32: Yes and No with the question icon. Nothing is added for the default, so it
        // falls to the first button.
        QTest::newRow("delete question, yes") << 36 << int(QMessageBox::Question) << QStringList{"Да", "Нет"} << "Да"
                                              << "Да" << int(MsgResult::Yes);
        QTest::newRow("question, default no, no")
            << 4 + 32 + 256 << int(QMessageBox::Question) << QStringList{"Да", "Нет"} << "Нет"
            << "Нет" << int(MsgResult::No);
        QTest::newRow("error ok/cancel, cancel")
            << 1 + 16 << int(QMessageBox::Critical) << QStringList{"OK", "Отмена"} << "OK"
            << "Отмена" << int(MsgResult::Cancel);
        // Adding 512 moves the default to the third button, as 256 moves it to the second. The
        // test presses No, so the result has to come from the button pressed and not from the
        // default.
        QTest::newRow("yes/no/cancel third default")
            << 3 + 64 + 512 << int(QMessageBox::Information) << QStringList{"Да", "Нет", "Отмена"} << "Отмена"
            << "Нет" << int(MsgResult::No);
    }
    void messageBoxShowsWhatTheTypeSays()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultText);
        QFETCH(QString, press);
        QFETCH(int, result);
        QtPrompter prompter(&m_main);
        QString seenCaption, seenText, seenDefault;
        QStringList seenButtons;
        int seenIcon = -1;
        // The lambda writes into locals by reference, which holds because message() keeps this
        // function on the stack until the box is closed.
        auto *answerer = ModalAnswerer::answer<QMessageBox>([&](QMessageBox *box) {
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            // Qt may mark a shortcut letter with an ampersand inside the text, so it is stripped
            // before comparing.
            seenDefault = box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString();
            QAbstractButton *toPress = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                seenButtons << b->text().remove(u'&');
                if (b->text().remove(u'&') == press)
                    toPress = b;
            }
            // If the wanted button is missing, reject() still closes the box; the call returns and
            // the comparisons below fail, where an open box would block the run.
            if (toPress)
                toPress->click();
            else
                box->reject();
        });
        const MsgResult got = prompter.message(QStringLiteral("Удалить запись?"), type, QStringLiteral("ВНИМАНИЕ!"));
        QVERIFY(answerer->done());
        delete answerer;
        QCOMPARE(seenCaption, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(seenText, QStringLiteral("Удалить запись?"));
        QCOMPARE(seenIcon, icon);
        // The order of the buttons is not part of the check, so both lists are sorted first.
        seenButtons.sort();
        buttons.sort();
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenDefault, defaultText);
        QCOMPARE(int(got), result);
    }

    void escapeAnswersCancelWhereThereIsOne()
    {
        QtPrompter prompter(&m_main);
        auto *answerer =
            ModalAnswerer::answer<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        // 3 + 32 brings Yes, No and Cancel; Escape has to come back as Cancel and not as the
        // default button.
        QCOMPARE(prompter.message(QStringLiteral("Продолжить?"), 3 + 32, QStringLiteral("ВНИМАНИЕ!")),
                 MsgResult::Cancel);
        QVERIFY(answerer->done());
        delete answerer;
    }

    void waitWindowEndsOnAKey()
    {
        QtPrompter prompter(&m_main);
        QString seen;
        auto *answerer = ModalAnswerer::answer<WaitWindow>([&](WaitWindow *w) {
            seen = w->text();
            QTest::keyClick(w, Qt::Key_Shift); // a modifier alone does not end it
            QVERIFY(w->isVisible());
            QTest::keyClick(w, Qt::Key_A);
        });
        prompter.waitNotice(QStringLiteral("Переменная newspis не определена в системе"));
        QVERIFY(answerer->done());
        delete answerer;
        QCOMPARE(seen, QStringLiteral("Переменная newspis не определена в системе"));
    }

    void waitWindowEndsOnAClick()
    {
        QtPrompter prompter(&m_main);
        QRect where;
        auto *answerer = ModalAnswerer::answer<WaitWindow>([&](WaitWindow *w) {
            where = w->frameGeometry();
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        });
        prompter.waitNotice(QStringLiteral("Форма x не описана"));
        QVERIFY(answerer->done());
        delete answerer;
        // It stands in the main window's top right corner.
        const QRect mainRect(m_main.mapToGlobal(QPoint(0, 0)), m_main.size());
        // topRight() minus (1, -1) is one pixel left and one pixel down, for example (799, 0)
        // becomes (798, 1), so a window flush with the corner still counts as inside.
        QVERIFY(mainRect.contains(where.topRight() - QPoint(1, -1)));
        QVERIFY(where.right() > mainRect.center().x());
    }

    void noticeStaysUntilCleared()
    {
        QtPrompter prompter(&m_main);
        prompter.showNotice(QStringLiteral("Идет пересчет тарифов..."));
        QVERIFY(prompter.notice());
        QVERIFY(prompter.notice()->isVisible());
        QCOMPARE(prompter.notice()->text(), QStringLiteral("Идет пересчет тарифов..."));
        QVERIFY(!prompter.notice()->isActiveWindow());
        prompter.showNotice(QStringLiteral("Создаю объект класса EXCEL..."));
        QCOMPARE(prompter.notice()->text(), QStringLiteral("Создаю объект класса EXCEL..."));
        prompter.clearNotice();
        // clearNotice() hides the window but keeps the object, so notice() can still be
        // dereferenced here.
        QVERIFY(!prompter.notice()->isVisible());
    }

    void progressCancelReachesTheWork()
    {
        QtPrompter prompter(&m_main);
        auto progress = prompter.progress(QStringLiteral("Архивирование ..."), 4, true);
        auto *window = m_main.findChild<ProgressWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Архивирование ..."));
        progress->setValue(2);
        // 2 of 4 is half. The comparison is against the bar's own maximum, so the bar's scale is
        // free to differ from the total.
        QCOMPARE(window->bar()->value(), window->bar()->maximum() / 2);
        QVERIFY(!progress->cancelled());
        QVERIFY(window->cancelButton());
        QCOMPARE(window->cancelButton()->text(), QStringLiteral("Отмена"));
        window->cancelButton()->click();
        QVERIFY(progress->cancelled());
        progress->setValue(10); // past the total: a full bar, no failure
        QCOMPARE(window->bar()->value(), window->bar()->maximum());
        // Dropping the handle must remove the window at once: one that was merely hidden or queued
        // for deletion would still be found as a child.
        progress.reset();
        QVERIFY(!m_main.findChild<ProgressWindow *>());
    }

    void progressWithoutCancelIgnoresEscAndZeroTotal()
    {
        QtPrompter prompter(&m_main);
        auto progress = prompter.progress(QStringLiteral("Заполняю таблицу EXCEL..."), 0, false);
        auto *window = m_main.findChild<ProgressWindow *>();
        QVERIFY(window);
        QVERIFY(!window->cancelButton());
        progress->setValue(3);
        // With a total of 0 there is no share to show, so a value of 3 leaves the bar at 0.
        QCOMPARE(window->bar()->value(), 0);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!progress->cancelled());
    }

private:
    QMainWindow m_main;
};

QTEST_MAIN(TestQtPrompter)
#include "tst_qt_prompter.moc"
