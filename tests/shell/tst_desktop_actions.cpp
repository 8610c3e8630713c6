/*
 * Drives the desktop menu actions against a real main window and a CSFW application rooted in a
 * temporary directory. Each test builds its own Fixture, passes the window or application from it
 * to an action, and reads the outcome back from the window, the settings or the messages kept by
 * the scripted prompter. User choices come from callbacks passed to the action or from a modal
 * answerer, so no test waits for a person.
 */
#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "shell/about_window.h"
#include "shell/desktop_actions.h"
#include "shell/main_window.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

class TestDesktopActions : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order: app goes first, while the prompter and window
        // whose addresses it was given still exist, and the directory goes last.
        QTemporaryDir dir;
        MainWindow main;
        test::ScriptedPrompter prompter;
        std::unique_ptr<CSFW> app;
        Fixture()
        {
            CsfwServices s;
            s.prompter = &prompter;
            s.desktop = &main;
            app = std::make_unique<CSFW>(dir.path(), s);
            // QTemporaryDir::path() has no trailing slash, so one is added here.
            app->LocalPath = dir.path() + "/";
        }
        // QImage::save picks the format from the suffix, so the name needs an extension such as
        // .png.
        QString picture(const QString &name)
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(dir.filePath(name));
            return dir.filePath(name);
        }
    };

private slots:
    void colour()
    {
        Fixture f;
        const qint64 before = f.main.backgroundColor();
        // An invalid QColor is what a cancelled colour dialog returns, so the old number must
        // stay.
        ChangeColor(f.main, [](const QColor &) { return QColor(); });
        QCOMPARE(f.main.backgroundColor(), before);
        ChangeColor(f.main, [&](const QColor &current) {
            // QCOMPARE leaves the enclosing function with a bare return, which a lambda returning
            // QColor does not allow. The inner void lambda takes that return, and a failure is
            // still recorded.
            [&] { QCOMPARE(MainWindow::toRgbNumber(current), before); }();
            return QColor(10, 20, 30);
        });
        // Red sits in the low byte: 10 + 5120 + 1966080 = 1971210.
        QCOMPARE(f.main.backgroundColor(), qint64(10 + 20 * 256 + 30 * 65536));
    }

    void picture()
    {
        Fixture f;
        const QString file = f.picture("back.png");
        const QString elsewhere = QDir::tempPath();
        ChangePict(*f.app, f.main, 1, [&] {
            QDir::setCurrent(elsewhere); // the dialog wandered off
            return file;
        });
        QCOMPARE(f.main.backgroundPicture(), file);
        // The action has to put the current directory back after the callback moved it. The
        // expected side is canonical because currentPath() can report a temporary path with its
        // symbolic links resolved.
        QCOMPARE(QDir::currentPath(), QDir(f.dir.path()).canonicalPath());

        ChangePict(*f.app, f.main, 1, [&] { return f.dir.filePath("gone.png"); });
        QCOMPARE(f.main.backgroundPicture(), file); // a missing file is not taken
        ChangePict(*f.app, f.main, 1, [] { return QString(); });
        QCOMPARE(f.main.backgroundPicture(), file); // cancelled

        // Mode 2 clears the picture and needs no file callback.
        ChangePict(*f.app, f.main, 2);
        QVERIFY(f.main.backgroundPicture().isEmpty());
        // Sets a picture again, so that the empty result below comes from the nullopt call and not
        // from the mode 2 call.
        ChangePict(*f.app, f.main, 1, [&] { return file; });
        ChangePict(*f.app, f.main, std::nullopt); // not a number
        QVERIFY(f.main.backgroundPicture().isEmpty());
    }

    void printerSetupRefusesAnUnknownPrinter()
    {
        Fixture f;
        saveIniValue(f.dir.path(), "PrinterName", "Options", "No Such Printer 9", SQLINIFILE);
        SetUp_Printer(*f.app, &f.main);
        QCOMPARE(f.prompter.messages(), QStringList{"Принтер \"No Such Printer 9\" не установлен."});
        QCOMPARE(f.prompter.shown().first().caption, QStringLiteral("ВНИМАНИЕ!"));
        // The refused name stays in the settings; the action reports it but does not erase it.
        QCOMPARE(readIniValue(f.dir.path(), "PrinterName", "Options", SQLINIFILE), QStringLiteral("No Such Printer 9"));
    }

    void printerSetupCancelledWritesNothing()
    {
        Fixture f;
        f.main.show();
        saveIniValue(f.dir.path(), "PrinterCodePage", "Options", "1251", SQLINIFILE);
        // The answerer is set up before the call because a modal dialog holds SetUp_Printer until
        // it is closed.
        auto *answerer = test::ModalAnswerer::answer<QPrintDialog>([](QPrintDialog *d) { d->reject(); });
        SetUp_Printer(*f.app, &f.main);
        QVERIFY(answerer->done());
        delete answerer;
        QVERIFY(f.prompter.messages().isEmpty());
        QFile config(f.dir.filePath("CONFIG.INI"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        // An empty value and a missing key could both read back as an empty string, so the raw
        // bytes are searched for the key name as well.
        QVERIFY(!config.readAll().contains("PrinterName"));
        QCOMPARE(readIniValue(f.dir.path(), "PrinterName", "Options", SQLINIFILE), QString());
    }

    void aboutWindow()
    {
        Fixture f;
        f.main.show();
        AboutWindow *about = AboutWindow::open(f.main, f.dir.path());
        QCOMPARE(about->windowTitle(), QStringLiteral("О программе..."));
        QCOMPARE(AboutWindow::open(f.main, f.dir.path()), about); // one at a time
        QCOMPARE(f.main.workspace()->subWindowList().size(), 1);
        QVERIFY(QRegularExpression("^Версия \\S+ от \\d\\d\\.\\d\\d\\.\\d{4}$")
                    .match(AboutWindow::versionLine())
                    .hasMatch());
        QCOMPARE(about->okButton()->toolTip(), QStringLiteral("Завершить ввод (Ctrl + ENTER)"));
        QVERIFY(!about->okButton()->isDefault());
        auto *sub = qobject_cast<QMdiSubWindow *>(about->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->minimumSize(), sub->maximumSize()); // not resizable
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        // QPointer turns null when the subwindow is destroyed. Deletion may wait for the event
        // loop, so the check after the click polls.
        QPointer<QMdiSubWindow> guard(sub);
        about->okButton()->click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(f.main.workspace()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestDesktopActions)
#include "tst_desktop_actions.moc"
