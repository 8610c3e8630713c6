#pragma once

#include "ui/window/baseform.h"

#include <functional>

namespace remit {

// A menu row that runs one procedure as if it opened a window: an invisible list window whose Init
// disables the row and lists it in "Окно", runs the procedure in its own data session, then cleans
// up (row enabled, state stored under "Базовая форма", entry removed) and refuses to open, so the
// window is never shown.
class menu_wrapper : public baseform {
    Q_OBJECT
public:
    using Procedure = std::function<void(menu_wrapper &)>;
    menu_wrapper(const UiContext &context, Procedure procedure);

    bool Init(int lnNumPad, const QString &lcPopUp) override;

    // Opens a wrapper for `procedure` as a menu row does; always false (nothing stays open).
    static bool run(const UiContext &context, int lnNumPad, const QString &lcPopUp, Procedure procedure);

private:
    Procedure m_procedure;
};

} // namespace remit
