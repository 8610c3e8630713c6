#pragma once

#include "core/app/form_helpers.h"

#include <functional>
#include <optional>

namespace remit {

class FunctionRegistry;
class Prompter;

// What the shared procedures need beyond the evaluation context: the prompter for GetVar's notice
// and a view of the active window for FormIsObject. The tables are found through the context's
// session, in the base directory the public variable `mbasepath` names ("BASE\" without it).
struct HelperServices {
    Prompter *prompter = nullptr;
    std::function<std::optional<ActiveWindow>()> activeWindow;
};

// Registers the shared procedures under their names, so stored expressions and pasted text call
// them: parameters and counters, formatting, rounding, check digits, masks, transfer messages and
// look-ups. The account look-ups find_sch and fnd_sch, which answer through arguments passed by
// reference, and NEWOBJ, which returns an object, are for C++ callers only.
void registerHelperProcedures(FunctionRegistry &registry, HelperServices services = {});

// The built-in functions with the shared procedures, for expressions evaluated where no window
// registry is at hand (grid keys, lookup filters); the procedures there ask nobody.
const FunctionRegistry &sharedHelperFunctions();

} // namespace remit
