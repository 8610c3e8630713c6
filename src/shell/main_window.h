#pragma once

#include "core/app/desktop_view.h"

#include <QMainWindow>

class QMdiArea;

namespace remit {

// The program's main window: the menus above, the child windows inside its workspace. Its caption,
// state, place, background colour and picture are the desktop the application object keeps.
class MainWindow : public QMainWindow, public DesktopView {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    QMdiArea *workspace() const { return m_workspace; }

    void setCaption(const QString &caption) override;
    int windowMode() const override;
    void setWindowMode(int mode) override;
    QRect frame() const override;
    void moveTo(int top, int left) override;
    void resizeTo(int width, int height) override;
    qint64 backgroundColor() const override;
    void setBackgroundColor(qint64 rgb) override;
    QString backgroundPicture() const override { return m_picture; }
    void setBackgroundPicture(const QString &file) override;
    QString activeWindowCaption() const override;
    void hideAllWindows() override;
    void showAllWindows() override;

    // The platform's decimal RGB number of a colour and back.
    static qint64 toRgbNumber(const QColor &color);
    static QColor fromRgbNumber(qint64 rgb);

private:
    void paintBackground();

    QMdiArea *m_workspace;
    QColor m_color;
    QString m_picture;
};

} // namespace remit
