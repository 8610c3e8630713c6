#pragma once

#include "core/app/user_menu.h"

#include <QKeySequence>
#include <QString>

#include <exception>
#include <functional>

namespace remit {

class CSFW;
class MainMenuHost;
class MenuDispatcher;
struct EvalContext;

// Errors of the installation data found while the bars are built (a popup that does not exist yet,
// a key or picture that cannot be had); the row is left out and the menu goes on.
using MenuBuildError = std::function<void(const QString &prompt, const std::exception &error)>;

// Runs a chosen bar's work at the event boundary, as the system menu's bars do.
using MenuBoundary = std::function<void(const QString &routine, const std::function<void()> &work)>;

// CreateUserMenu: adds the bars of the used rows of v02 to the popups of the system menu and to the
// sub-popups that earlier rows defined, in their order. A kind-0 bar opens a new empty sub-popup;
// a command bar runs what TypeCmd makes of its command, through `dispatcher`, with its bar number
// and popup name; a CR_ROUNDING bar carries the check mark of cr_rounding. The clauses give the
// bar its key, a condition that disables it (tested when its popup opens), its picture and its
// status text; expressions in them are evaluated in `context`.
void CreateUserMenu(MainMenuHost &host, const QList<UserMenuBar> &bars, CSFW &app, const MenuDispatcher &dispatcher,
                    const EvalContext &context, const MenuBoundary &boundary, const MenuBuildError &onError);

// "CTRL+R" of the menu notation as a key sequence; throws XbaseError for a key it cannot name.
QKeySequence menuKey(const QString &key);

} // namespace remit
