#pragma once

#include <QList>
#include <QString>

#include <array>

namespace remit {

// The fourteen buttons of the form toolbar, in their declared order.
enum ToolButton {
    cmdNew,
    cmdNewCopy,
    cmdReLoad,
    CmdPrint,
    cmdFirst,
    cmdExport,
    cmdEdit,
    cmdClose,
    cmdSave,
    cmdImport,
    cmdPrior,
    cmdNext,
    cmdLast,
    cmdDel,
    ToolButtonCount
};

struct ToolButtonSpec {
    ToolButton id;
    QString name;
    QString picture; // by the name the window gives it
    QString toolTip;
    QString statusText; // empty: none
};

// Names, pictures, tooltips and status texts of the toolbar's buttons.
const QList<ToolButtonSpec> &toolButtonSpecs();

// What the toolbar reads of its window.
struct ToolbarFlags {
    bool lAllowNew = true;
    bool lAllowNewCopy = false;
    bool lAllowReload = true;
    bool PrintEnabled = false;
    bool lAllowExport = false;
    bool lAllowEd = false;
    bool Closable = true;
    bool lAllowSave = false;
    bool lAllowImport = false;
    bool lAllowDelete = false;
};

// Where the window's main cursor stands. `usable`: SourceTable is set, open and not at its end; then
// `current`, `first` and `last` are record numbers in the cursor's order and filter. `currentAtEnd`
// is about the session's current cursor, which Edit looks at.
struct CursorPlace {
    bool usable = false;
    qint64 current = 0;
    qint64 first = 0;
    qint64 last = 0;
    bool currentAtEnd = true;
};

using ToolbarEnabled = std::array<bool, ToolButtonCount>;

ToolbarEnabled toolbarEnabled(const ToolbarFlags &flags, const CursorPlace &place);

} // namespace remit
