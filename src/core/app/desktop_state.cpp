/*
 * Saves the main window's mode, place, size, colour and picture as five text values under one key,
 * and puts them back at the next login. Reading checks each value and falls back when it is
 * missing or unusable, so a damaged entry costs only itself. saveDesktop and DesktopState::read
 * must agree on the names and on the order inside each pair.
 */
#include "core/app/desktop_state.h"

#include "core/app/config.h"
#include "core/app/desktop_view.h"
#include "core/app/ini_access.h"
#include "platform/os/paths.h"

#include <QFileInfo>

#include <algorithm>

namespace remit {

namespace {

const QString kMode = QStringLiteral("WindowMode");
const QString kPositions = QStringLiteral("WindowPositions");
const QString kSize = QStringLiteral("WindowSize");
const QString kColor = QStringLiteral("WindowColor");
const QString kPicture = QStringLiteral("WindowPicture");

// "a,b" as two numbers; false when there is no comma.
bool readPair(const QString &text, int *first, int *second)
{
    // "12,34" gives 12 and 34. Without a comma the two outputs are left untouched.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return false;
    *first = int(leadingNumber(text.left(comma)));
    *second = int(leadingNumber(text.mid(comma + 1)));
    return true;
}

} // namespace

DesktopState DesktopState::read(const QString &dir, const QString &key)
{
    DesktopState state;
    bool ok = false;
    const QString modeText = readIniValue(dir, key, kMode);
    const int mode = modeText.toInt(&ok);
    const bool stored = !modeText.isEmpty();
    // Text that is no number and numbers outside 0 to 2 all become 2: both "7" and an empty entry
    // do.
    state.mode = (ok && mode >= 0 && mode <= 2) ? mode : 2;

    // In mode 2 the stored place and size are not even read, so both flags stay false.
    if (stored && state.mode != 2) {
        // The order is top, left here but width, height in the size, just as saveDesktop writes
        // them.
        state.hasPosition = readPair(readIniValue(dir, key, kPositions), &state.top, &state.left);
        int width = 0, height = 0;
        // A pair such as "0,0" is ignored, and the window keeps its present size.
        if (readPair(readIniValue(dir, key, kSize), &width, &height) && width > 0 && height > 0) {
            state.hasSize = true;
            state.width = width;
            state.height = height;
        }
    }

    const double color = leadingNumber(readIniValue(dir, key, kColor));
    // Zero stands for no stored colour, and restoreDesktop then leaves the view's own.
    state.color = color > 0 ? qint64(color) : 0;

    const QString picture = readIniValue(dir, key, kPicture);
    if (!picture.isEmpty()) {
        const QString found = Paths(dir).findExisting(picture);
        // A picture that is gone, or a path that names a folder, leaves the picture empty.
        if (!found.isEmpty() && QFileInfo(found).isFile())
            state.picture = found;
    }
    return state;
}

void restoreDesktop(DesktopView &view, const QString &dir, const QString &key)
{
    const DesktopState state = DesktopState::read(dir, key);
    if (state.mode != 2) {
        // Place and size belong to the normal window: apply them before the state.
        if (state.hasPosition)
            view.moveTo(state.top, state.left);
        if (state.hasSize)
            view.resizeTo(state.width, state.height);
    }
    view.setWindowMode(state.mode);
    if (state.color > 0)
        view.setBackgroundColor(state.color);
    // Unlike the colour, the picture is passed on even when it is empty.
    view.setBackgroundPicture(state.picture);
}

void saveDesktop(const DesktopView &view, const QString &dir, const QString &key)
{
    const QRect frame = view.frame();
    saveIniValue(dir, key, kMode, QString::number(view.windowMode()));
    // Negative coordinates are stored as 0: a frame at top -4, left 10 is written as "0,10".
    saveIniValue(dir, key, kPositions,
                 QString::number(std::max(0, frame.top())) + u',' + QString::number(std::max(0, frame.left())));
    saveIniValue(dir, key, kSize,
                 QString::number(std::max(0, frame.width())) + u',' + QString::number(std::max(0, frame.height())));
    saveIniValue(dir, key, kColor, QString::number(view.backgroundColor()));
    saveIniValue(dir, key, kPicture, view.backgroundPicture());
}

} // namespace remit
