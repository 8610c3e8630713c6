/*
 * Builds the about window and keeps it to one copy per workspace. open() searches the MDI area for
 * a subwindow that already holds such a widget and activates it; failing that, it builds a new
 * one, wraps it in a subwindow, fixes its size and centres it. The constructor lays out the
 * content and sends both the button and the keyboard through one closing lambda.
 */
#include "shell/about_window.h"

#include "platform/os/paths.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace remit {

namespace {

const char *const kObjectName = "about";

} // namespace

AboutWindow::AboutWindow(const QString &programDir, QWidget *parent)
    : QWidget(parent), m_ok(new QPushButton("OK", this))
{
    setObjectName(kObjectName);
    setWindowTitle(QStringLiteral("О программе..."));
    auto *layout = new QVBoxLayout(this);

    const QString logo = Paths(programDir).findExisting(QStringLiteral("BITMAPS\\korvand.bmp"));
    // The picture is optional: with no file found no label is added, and the window comes out
    // shorter because open() sizes it from its contents.
    if (!logo.isEmpty()) {
        auto *picture = new QLabel(this);
        picture->setPixmap(QPixmap(logo).scaled(240, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    auto *title = new QLabel(QStringLiteral("Варента"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    for (const QString &line : {versionLine(), QStringLiteral("Программа массовых почтовых переводов"),
                                QStringLiteral("для отделений связи и организаций-клиентов")}) {
        auto *label = new QLabel(line, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    m_ok->setToolTip(QStringLiteral("Завершить ввод (Ctrl + ENTER)"));
    m_ok->setAutoDefault(false);
    m_ok->setDefault(false);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    // The window closes through its own close request, so whatever guards that request agrees first.
    const auto closeWindow = [this] {
        // Inside the workspace the parent is the QMdiSubWindow, and closing that is what sets off
        // its WA_DeleteOnClose. The other branch serves a widget built without a subwindow.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    };
    connect(m_ok, &QPushButton::clicked, this, closeWindow);
    // Qt tells the main Enter key (Key_Return) from the keypad one (Key_Enter), so each needs its
    // own shortcut.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, closeWindow);
    }
}

QString AboutWindow::versionLine()
{
    return QStringLiteral("Версия ") + QStringLiteral(REMIT_VERSION) + QStringLiteral(" от ")
        + QStringLiteral(REMIT_RELEASE_DATE);
}

AboutWindow *AboutWindow::open(MainWindow &main, const QString &programDir)
{
    for (QMdiSubWindow *sub : main.workspace()->subWindowList()) {
        if (auto *about = qobject_cast<AboutWindow *>(sub->widget())) {
            main.workspace()->setActiveSubWindow(sub);
            return about;
        }
    }
    // Made without a parent because addSubWindow() takes it over. The returned pointer therefore
    // dies with the subwindow once that is closed.
    auto *about = new AboutWindow(programDir);
    QMdiSubWindow *sub = main.workspace()->addSubWindow(
        about, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
    const QSize area = main.workspace()->size();
    // The size is fixed first because centring needs it. In an area 300 wide a window of 400 would
    // land at -50; the floor of 0 keeps its left edge in view.
    sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
    sub->show();
    return about;
}

} // namespace remit
