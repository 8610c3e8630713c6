/*
 * Hooks the table upgrade and the index check into the application object as two closures, each of
 * which builds its context afresh when called and returns the result of the step.
 */
#include "core/upgrade/table_upgrade_hook.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/upgrade/index_service.h"
#include "core/upgrade/table_upgrade.h"
#include "platform/xbase/eval/expr_binding.h"

namespace remit {

namespace {

// The base directory as the login step has just read it from the configuration.
QString basePathOf(const CSFW &oapp)
{
    // Loaded on each call, so a base path changed after installation takes effect at the next run.
    return Configuration::load(oapp.programDir()).basePath();
}

} // namespace

void installLoginUpgrade(CSFW &oapp, DataSession &session, const FunctionRegistry *functions)
{
    // The closures outlive this function and keep bare pointers and a reference, so the
    // application object, the session and a non-null registry must last as long as the closures
    // may be called.
    CSFW *app = &oapp;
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
