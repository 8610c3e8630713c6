#pragma once

#include <QTabWidget>
#include <QWidget>

namespace remit {

class new_pageframe;

// A page of a page frame. When it is activated every page of its frame gets black tab text and
// the window's colour shifted by Color_daPage, and the page itself blue tab text and the window's
// own colour.
class apage : public QWidget {
    Q_OBJECT
public:
    explicit apage(QWidget *parent = nullptr);
    QString Caption = QStringLiteral("Page1");
    // Runs the recolouring; the frame calls it when the page comes to the front.
    void Activate();
};

// The page frame of the windows: pages of class apage, each cleared before it is drawn.
class new_pageframe : public QTabWidget {
    Q_OBJECT
public:
    explicit new_pageframe(QWidget *parent = nullptr);

    // How much darker (negative) or lighter inactive pages are than the window, per colour channel.
    static constexpr int Color_daPage = -24;

    apage *addPage(const QString &caption);
    apage *page(int index) const;
};

} // namespace remit
