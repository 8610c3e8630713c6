#include "app/program.h"

#include "core/app/csfw.h"
#include "core/app/csfw_tables.h"
#include "core/app/lavit_check.h"
#include "core/app/program_globals.h"
#include "core/app/shutdown.h"
#include "core/login/login_users.h"
#include "core/money/helper_procedures.h"
#include "core/money/stored_expressions.h"
#include "core/upgrade/table_upgrade_hook.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "shell/error_box_app.h"
#include "shell/main_window.h"
#include "shell/menu_program.h"
#include "shell/register_shell.h"
#include "shell/startup_refusal.h"
#include "transfers/forms/register_transfers.h"
#include "transfers/lists/list_recovery.h"
#include "ui/dialogs/qt_prompter.h"
#include "ui/window/environment.h"
#include "ui/window/program_parts.h"
#include "ui/window/translations.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPrinterInfo>

#include <exception>

namespace remit {

namespace {

// The ШМО test of the exit routine; the daily export puts its own test here.
bool shmCheckNotBuilt()
{
    return true;
}

} // namespace

int runProgram(int argc, char *argv[])
{
    // The global error handler stands from here on.
    ErrorCatchingApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(REMIT_VERSION));
    loadQtTranslations(&app);

    if (QCoreApplication::applicationFilePath().contains(u' ')) {
        showStartupRefusal(QStringLiteral("В имени каталога программы имеются пробелы!\nЗапуск программы запрещен!"),
                           QStringLiteral("Внимание!"));
        return 1;
    }

    // Everything the program reads and writes lies beside it, and it stays there.
    const QString programDir = QCoreApplication::applicationDirPath();
    QDir::setCurrent(programDir);
    const Paths paths(programDir);
    const QString icon = paths.findExisting(QStringLiteral("LOGO.ICO"));
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));

    SystemClock clock;
    Vars vars;
    ProgramGlobals::initial(programDir, clock.today()).publish(vars);

    MainWindow window;
    QtPrompter qtPrompter(&window);
    // The program's own procedures, which stored expressions, stored tag keys and menu rows call by name.
    FunctionRegistry functions;
    DataSession mainSession(SessionSettings::mainSession(), tableOpener(paths, keyBinderWith(&functions)));
    environment env;
    env.Init(mainSession);

    CsfwServices services;
    // Without boxes every message goes to the error stream and takes its default button.
    services.prompter = guiBoxesDisabled() ? nullptr : &qtPrompter;
    services.clock = &clock;
    services.desktop = &window;
    services.vars = &vars;
    services.installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    CSFW oapp(programDir, services);
    app.attach(&oapp, &vars, &mainSession, services.prompter);

    PendingChecks checks;
    checks.lavit_chk = lavit_chk;
    checks.lavit_check = [&] { return lavit_check(mainSession, vars.value(QStringLiteral("mbasepath")).text()); };
    checks.shm_check = shmCheckNotBuilt;
    const auto exitRoutine = [&]() -> bool {
        try {
            return OnShutdown(&oapp, checks);
        } catch (const std::exception &error) {
            // The operation is abandoned and the program goes on; the windows are back.
            oapp.ErrMessage(QString::fromUtf8(error.what()));
            return false;
        }
    };
    registerHelperProcedures(functions, {services.prompter, {}});
    registerStoredExpressionProcedures(functions);
    registerLoginProcedures(functions);
    installLoginUpgrade(oapp, mainSession, &functions);
    installLoginRecovery(oapp, vars, &functions);
    // The login dialog and, after a good login, the system menu and the user menu.
    ProgramMenus menus(oapp, window, mainSession, vars, functions, services.prompter, &clock);
    menus.attach();
    // Every part of the program hands in its windows and procedures here, and nowhere else.
    ProgramParts parts{menus.dispatcher(), functions, [&menus] { return menus.uiContext(); }};
    registerShell(parts);
    registerTransfers(parts);
    oapp.services().applyEnvironment = [&] { env.Set(mainSession, &window, exitRoutine); };
    oapp.services().openAllTables = [&] { return OpenAllTables(mainSession, programDir, oapp.prompter()); };

    if (!oapp.Init()) {
        env.clearExitBinding();
        return 1;
    }
    window.show();
    int code = 0;
    if (oapp.Do())
        code = app.exec();
    env.clearExitBinding();
    oapp.Destroy();
    return code;
}

} // namespace remit
