/*
 * Fills the application's table upgrade and index check slots with closures that gather a context
 * from the application object and hand it to dbf_upg or check_index. Installing runs neither of
 * them. The context is built anew at each call, so the base directory comes from the configuration
 * as it stands then, not as it stood at installation.
 */
#include "core/table_upgrade_hook.h"

#include "core/csfw.h"
#include "core/index_service.h"
#include "core/config.h"
#include "core/table_upgrade.h"
#include "platform/xbase/expr_binding.h"

namespace remit {

namespace {

// The base directory as the login step has just read it from the configuration.
QString basePathOf(const CSFW &oapp)
{
    return Configuration::load(oapp.programDir()).basePath();
}

} // namespace

void installLoginUpgrade(CSFW &oapp, DataSession &session, const FunctionRegistry *functions)
{
    CSFW *app = &oapp;
    // The session is captured by reference and the registry as a plain pointer, so both must
    // outlive the stored closures.
    oapp.services().tableUpgrade = [app, &session, functions] {
        UpgradeContext context;
        context.programDir = app->programDir();
        context.basePath = basePathOf(*app);
        context.prompter = &app->prompter();
        context.clock = app->services().clock;
        context.errMessage = [app](const QString &text) { app->ErrMessage(text); };
        context.keyBinder = keyBinderWith(functions);
        context.session = &session;
        return dbf_upg(context);
    };
    oapp.services().indexCheck = [app, functions] {
        IndexServiceContext context;
        context.programDir = app->programDir();
        context.basePath = basePathOf(*app);
        context.prompter = &app->prompter();
        context.errMessage = [app](const QString &text) { app->ErrMessage(text); };
        context.functions = functions;
        return check_index(context);
    };
}

} // namespace remit
