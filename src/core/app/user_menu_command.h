#pragma once

#include "platform/xbase/eval/eval_context.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace remit {

class CSFW;

// What a chosen bar of the user menu does, read from its command by the first character.
struct MenuCommand {
    enum class Kind {
        None,      // an empty command: the bar does nothing
        Status,    // "#name": change_status(bar, popup, name)
        Procedure, // "@name": the procedure `name` with the arguments bar and popup
        Command,   // "=text": the text as a command of the closed grammar, without arguments
        Window,    // anything else: the window of that name, with the arguments bar and popup
    };
    Kind kind = Kind::None;
    QString target; // the text after the first character; the whole text for a window

    bool operator==(const MenuCommand &) const = default;
};

MenuCommand TypeCmd(const QString &text);

// Sets or clears the check mark of a bar, named by its popup and number.
using BarMarker = std::function<void(const QString &popup, int bar, bool checked)>;

// The switch bars: a name that begins with CR_ROUNDING (in any case) toggles the fee calculation's
// rounding switch cr_rounding between 0 and 1, writes it to CONFIG.INI ([Options] Rounding, "0"
// or "1") and marks the bar to match. Any other name does nothing.
void change_status(CSFW &app, int bar, const QString &popup, const QString &name, const BarMarker &marker);

// Runs the commands of chosen bars: the windows the program registers by name, the procedures of
// the evaluation context's registry, the commands of the closed grammar, and the switches. Each
// part of the program registers the windows its menu rows open as it is built.
class MenuDispatcher {
public:
    using WindowOpener = std::function<void(int bar, const QString &popup)>;

    explicit MenuDispatcher(CSFW &app) : m_app(app) {}

    // Where "@" procedures and "=" commands run: the main session, the variables, the program's
    // procedures and the application object.
    EvalContext context;
    BarMarker marker;

    void registerWindow(const QString &name, WindowOpener opener);
    bool hasWindow(const QString &name) const { return m_windows.contains(name.trimmed().toUpper()); }
    // Opens the window named `name` (ignoring case); throws XbaseError when none has that name.
    void openWindow(const QString &name, int bar, const QString &popup) const;

    // Throws XbaseError: an unknown window or procedure, a procedure that takes other arguments, a
    // command the grammar refuses or one that fails.
    void run(const MenuCommand &command, int bar, const QString &popup) const;

private:
    CSFW &m_app;
    QHash<QString, WindowOpener> m_windows;
};

} // namespace remit
