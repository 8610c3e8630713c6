/*
 * Checks the two ways tests stand in for a person at a message box. MessageSpec::fromType has to
 * split a numeric box type into icon, buttons and default button and rebuild the same number.
 * ScriptedPrompter answers such requests without a window, while ModalAnswerer clicks a button of
 * a real QMessageBox from a timer running in the box's own event loop.
 */
#include "core/app/build_constants.h"
#include "core/app/prompter.h"
#include "shell/main_window.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"

#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace remit;

class TestPrompter : public QObject {
    Q_OBJECT
private slots:
    void decodesBoxType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("ok") << 0 << int(MsgIcon::None) << int(MsgButtons::Ok) << 0;
        QTest::newRow("stop ok") << 16 << int(MsgIcon::Stop) << int(MsgButtons::Ok) << 0;
        QTest::newRow("question yes/no") << 36 << int(MsgIcon::Question) << int(MsgButtons::YesNo) << 0;
        QTest::newRow("question yes/no default no") << 292 << int(MsgIcon::Question) << int(MsgButtons::YesNo) << 1;
        QTest::newRow("exclamation ok/cancel") << 49 << int(MsgIcon::Exclamation) << int(MsgButtons::OkCancel) << 0;
        // The type is a sum, so 64 + 3 + 512 = 579 must come apart as Information, YesNoCancel and
        // the third button, whose zero-based index is 2.
        QTest::newRow("info yes/no/cancel third")
            << 64 + 3 + 512 << int(MsgIcon::Information) << int(MsgButtons::YesNoCancel) << 2;
    }
    void decodesBoxType()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        const MessageSpec request = MessageSpec::fromType(QStringLiteral("t"), type, QStringLiteral("c"));
        QCOMPARE(int(request.icon), icon);
        QCOMPARE(int(request.buttons), buttons);
        QCOMPARE(request.defaultButton, defaultButton);
        QCOMPARE(request.type(), type);
    }

    void scriptedAnswersThenDefaults()
    {
        test::ScriptedPrompter p;
        p.answer(MsgResult::No);
        QVERIFY(!p.askYesNo(QStringLiteral("Завершить работу?"), QStringLiteral("ВНИМАНИЕ!")));
        // The queued No is used up, so this answer falls back to the default button, index 0 of
        // Yes/No, which is Yes; passing true below moves the default to No.
        QVERIFY(p.askYesNo(QStringLiteral("again"), QStringLiteral("ВНИМАНИЕ!")));
        QVERIFY(!p.askYesNo(QStringLiteral("default no"), QStringLiteral("ВНИМАНИЕ!"), true));
        QCOMPARE(p.messages().first(), QStringLiteral("Завершить работу?"));
        QCOMPARE(p.shown().first().type, 36);
    }

    void mainWindowAndModalAnswerer()
    {
        MainWindow window;
        window.show();
        QCOMPARE(window.windowTitle(), NAME_MAIN_WINDOW);
        QVERIFY(window.workspace() != nullptr);
        auto *answerer =
            test::ModalAnswerer::answer<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
        const int result =
            QMessageBox::question(&window, QStringLiteral("ВНИМАНИЕ!"), QStringLiteral("Завершить работу?"));
        // Tells a click made by the callback from a box rejected on timeout, which would set
        // failed() instead.
        QVERIFY(answerer->done());
        QCOMPARE(result, int(QMessageBox::No));
        delete answerer;
    }
};

QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
