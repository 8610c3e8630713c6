#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace remit {

// What the two list windows of the transfers ("Подготовка переводов" and "Подтвержденные переводы")
// share in the rules of their keys, menus and commands: the two grids, the keys the windows take
// before their controls, the commands those keys, the mouse and the menus start, and how a
// command ends. Each window keeps its own tables over these.

// The grid that last had the focus (CursorTek; empty at opening counts as the lists grid).
enum class ListGrid { Lists, Transfers };

// The commands the keys, the mouse and the menus start.
struct ListCommand {
    enum Kind {
        None, // not the window's: the framework's keys and the grid's typing go on
        FocusLists,
        FocusTransfers,
        AddNew,
        Edit,
        Delete,
        AddPer,
        EditPer, // `mode`: the window's own modes of the transfer dialog
        DelPer,
        Mark,  // `mode`: the marking mode 1 ... 8 on Flag_Sel of ListSpis, then GetSelSpis
        Taken, // the window takes the key and does nothing with it
    };
    Kind kind = None;
    int mode = 0;
    bool operator==(const ListCommand &) const = default;
};

// The keys the windows take before their controls; the widgets name the key codes behind them.
enum class ListKey {
    GridSwitch,
    Insert,
    Delete,
    F4,
    Enter,
    Space,     // mark or unmark
    Plus,      // mark all
    Minus,     // unmark all
    Star,      // invert
    ShiftUp,   // toggle and up
    ShiftDown, // toggle and down
    MarkToTop, // mark from the top to here
    MarkToEnd, // mark from here to the end
    Other,
};

// The marking mode of a marking key (1 ... 8), nothing for another key. Both windows mark only in
// the lists grid and only on a current list.
std::optional<int> markingMode(ListKey key);

// One bar of a shortcut menu.
struct ListMenuBar {
    int bar = 0;
    QString prompt;
    bool available = false;
    ListCommand command;
};

// The toolbar buttons the list windows label in their own words.
struct ListToolbarLabels {
    static inline const QString Save = QStringLiteral("Оплатить");
    static inline const QString Import = QStringLiteral("Прием информации");
    static inline const QString Export = QStringLiteral("Передача информации");
};

// How a command of a list window ended, and which grid takes the focus afterwards.
struct ListOutcome {
    enum End {
        Done,      // written, the cursors brought up to date in place
        Cancelled, // the first dialog cancelled, or a question answered No: nothing written
        Refused,   // the program's own refusal (its message shown): nothing written
        Nothing,   // started without what it needs: nothing happened
    };
    End end = Nothing;
    // Where the focus goes; none leaves it where it is.
    enum Focus { Stay, Lists, Transfers } focus = Stay;
};

} // namespace remit
