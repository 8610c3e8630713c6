#pragma once

#include "core/app/desktop_view.h"

#include <QStringList>

namespace remit::test {

// A main window on paper: records what the application object does to it.
class FakeDesktop : public DesktopView {
public:
    QString caption;
    int mode = 0;
    QRect rect{0, 0, 640, 480};
    qint64 color = 0xC0C0C0;
    QString picture;
    QString active;     // caption of the active window; empty for none
    QStringList events; // "hide", "show"

    void setCaption(const QString &c) override { caption = c; }
    int windowMode() const override { return mode; }
    void setWindowMode(int m) override { mode = m; }
    QRect frame() const override { return rect; }
    void moveTo(int top, int left) override { rect.moveTo(left, top); }
    void resizeTo(int width, int height) override { rect.setSize({width, height}); }
    qint64 backgroundColor() const override { return color; }
    void setBackgroundColor(qint64 rgb) override { color = rgb; }
    QString backgroundPicture() const override { return picture; }
    void setBackgroundPicture(const QString &file) override { picture = file; }
    QString activeWindowCaption() const override { return active; }
    void hideAllWindows() override { events << QStringLiteral("hide"); }
    void showAllWindows() override { events << QStringLiteral("show"); }
};

} // namespace remit::test
