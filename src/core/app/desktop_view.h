#pragma once

#include <QRect>
#include <QString>

namespace remit {

// What the application object needs of the main window: its caption, state, place, background and
// the windows inside it. The main window implements it; headless tests use a fake.
class DesktopView {
public:
    virtual ~DesktopView() = default;

    virtual void setCaption(const QString &caption) = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual int windowMode() const = 0;
    virtual void setWindowMode(int mode) = 0;
    // The main window's frame in screen pixels.
    virtual QRect frame() const = 0;
    virtual void moveTo(int top, int left) = 0;
    virtual void resizeTo(int width, int height) = 0;
    // The background colour as the platform's decimal RGB number (red + 256 * green + 65536 * blue).
    virtual qint64 backgroundColor() const = 0;
    virtual void setBackgroundColor(qint64 rgb) = 0;
    // The background picture's file; empty for none.
    virtual QString backgroundPicture() const = 0;
    virtual void setBackgroundPicture(const QString &file) = 0;

    // The caption of the active window or dialog inside the program; empty when none is active.
    virtual QString activeWindowCaption() const = 0;
    virtual void hideAllWindows() = 0;
    // Shows every window, also those that were hidden before they were all hidden.
    virtual void showAllWindows() = 0;
};

} // namespace remit
