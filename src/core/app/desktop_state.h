#pragma once

#include <QString>

namespace remit {

class DesktopView;

// The main window's state kept in USER.INI under the main caption: WindowMode, WindowPositions
// ("top,left"), WindowSize ("width,height"), WindowColor (decimal RGB) and WindowPicture.
struct DesktopState {
    int mode = 2; // 0 normal, 1 minimised, 2 maximised
    bool hasPosition = false;
    int top = 0, left = 0;
    bool hasSize = false;
    int width = 0, height = 0;
    qint64 color = 0; // 0: keep the present colour
    QString picture;  // an existing file, or empty for no picture

    // Reads the entries of `key` from USER.INI in `dir`. Missing or malformed entries never fail:
    // they leave the window maximised, its colour unchanged and without a picture.
    static DesktopState read(const QString &dir, const QString &key);
};

// RestoreDeskTop: reads the entries and applies them to the main window.
void restoreDesktop(DesktopView &view, const QString &dir, const QString &key);
// SaveDeskTop: writes the five entries from the main window's present state, in their order.
void saveDesktop(const DesktopView &view, const QString &dir, const QString &key);

} // namespace remit
