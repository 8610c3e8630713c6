// A demonstration of the window classes for looking at them: the test host's main window with the
// demonstration list window opened from its menu row. It quits after REMIT_DEMO_SECONDS (5).
#include "core/app/csfw.h"
#include "demo_list_window.h"
#include "platform/xbase/eval/vars.h"
#include "test_host.h"
#include "ui/dialogs/qt_prompter.h"
#include "ui/window/translations.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>

using namespace remit;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadQtTranslations(&app);
    test::TestHost host;
    host.setWindowTitle(QStringLiteral("Массовые переводы"));
    QtPrompter prompter(&host);
    Vars vars;
    CSFW oapp(QDir::tempPath(), CsfwServices{});
    oapp.LocalPath = QDir::tempPath() + u'/';
    UiContext context;
    context.oapp = &oapp;
    context.prompter = &prompter;
    context.host = &host;
    context.vars = &vars;
    host.show();
    QObject::connect(host.row, &QAction::triggered, &host, [&] {
        auto *window = new test::demo_list_window(context, 8);
        if (baseform::open(window, 3, QStringLiteral("p_Sprav"))) {
            window->subWindow()->setGeometry(20, 20, 720, 420);
            window->cursor().go(3);
            window->RefreshForm();
            window->grid->setFocus();
        }
    });
    host.row->trigger();
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("REMIT_DEMO_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 5) * 1000, &app, &QApplication::quit);
    const int code = app.exec();
    // Closing a window saves its place through the application object: close them while it lives.
    baseform::releaseAll(host.workspace());
    return code;
}
