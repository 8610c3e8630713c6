/*
 * Implements what windows and dialogs share by working on the QWidget handed to the constructor
 * instead of deriving from one. Whatever concerns the outer place goes through the virtual
 * frame(), so the same routines serve a window inside a workspace frame and a free-standing
 * dialog. backgroundMenu binds the date, colour, centring and size commands to the window, and
 * RightClick runs it. Activate puts the window's yield switch into the shared host, and Deactivate
 * puts the remembered one back.
 */
#include "ui/window/aform.h"

#include "core/app/program_globals.h"
#include "core/app/prompter.h"
#include "platform/os/clock.h"
#include "ui/controls/bound_control.h"
#include "ui/window/key_preview.h"
#include "ui/window/pictures.h"
#include "ui/window/window_host.h"

#include <QApplication>
#include <QColorDialog>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace remit {

aform::aform(QWidget *self, const UiContext &context) : m_self(self), m_context(context)
{
    KeyPreviewFilter::ensureInstalled();
    // The body already calls into the widget, so a derived class must list its Qt base before
    // aform.
    m_self->setAutoFillBackground(true);
    m_self->setWindowTitle(QStringLiteral("Form2"));
    // Icon is read once, here, with its default value; assigning it later does not by itself
    // change the window's icon.
    m_self->setWindowIcon(pictureIcon(Icon));
}

aform::~aform() = default;

QString aform::Caption() const
{
    return m_self->windowTitle();
}

void aform::setCaption(const QString &caption)
{
    m_self->setWindowTitle(caption);
}

QColor aform::BackColor() const
{
    return m_self->palette().color(QPalette::Window);
}

void aform::setBackColor(const QColor &color)
{
    QPalette pal = m_self->palette();
    pal.setColor(QPalette::Window, color);
    m_self->setPalette(pal);
}

QRect aform::globalGeometry() const
{
    const QWidget *outer = frame();
    return QRect(outer->mapToGlobal(QPoint(0, 0)), outer->size());
}

void aform::initForm()
{
    // Remembered here too, so that Destroy on a window that was never activated writes back the
    // host's own value and not the default false.
    if (m_context.host)
        Old_AutoYield = m_context.host->autoYield;
    if (HelpContextID != 0) {
        // The search covers nested children, but controls created after this call do not get the
        // topic.
        for (QWidget *child : m_self->findChildren<QWidget *>())
            child->setProperty("HelpContextID", HelpContextID);
    }
    const int dpiX = m_self->logicalDpiX();
    const int dpiY = m_self->logicalDpiY();
    // An inch has 1440 twips: 96 dpi gives 15 per pixel and 120 dpi gives 12. The division drops
    // any fraction, and 15 stands in when no resolution is known.
    nTwipX = dpiX > 0 ? 1440 / dpiX : 15;
    nTwipY = dpiY > 0 ? 1440 / dpiY : 15;
}

void aform::ReleaseForm()
{
    if (QueryUnload())
        closeWindow();
}

void aform::closeWindow()
{
    frame()->close();
}

QString aform::dateText(const QDateTime &now)
{
    const QStringList &months = genitiveMonthNames();
    const QDate day = now.date();
    // Months count from 1 and the list from 0, so March (3) reads entry 2.
    return QStringLiteral("Сегодня ") + QString::number(day.day()) + u' ' + months.value(day.month() - 1) + u' '
        + QString::number(day.year()) + QStringLiteral(" года") + QStringLiteral("\n\n") + QStringLiteral("Сейчас ")
        + now.time().toString(QStringLiteral("HH:mm:ss"));
}

void aform::ShowDate()
{
    if (!m_context.prompter)
        return;
    const SystemClock system;
    const Clock &clock = m_context.clock ? *m_context.clock : static_cast<const Clock &>(system);
    MessageSpec request;
    request.text = dateText(clock.now());
    m_context.prompter->message(request);
}

void aform::ChangeColor()
{
    const QColor chosen = QColorDialog::getColor(BackColor(), m_self);
    if (chosen.isValid())
        setBackColor(chosen);
}

void aform::RefreshForm()
{
    for (QWidget *child : m_self->findChildren<QWidget *>()) {
        // The cast goes from QWidget to an interface beside it, so it needs run-time type
        // information; plain labels and panels yield null and are skipped.
        if (auto *bound = dynamic_cast<BoundControl *>(child))
            bound->refreshFromSource();
    }
    m_self->update();
}

void aform::ChangeSize()
{
    QSize size = m_self->size();
    if (StWidth > 0)
        size.setWidth(StWidth);
    else if (MinWidth > 0)
        size.setWidth(MinWidth);
    if (StHeight > 0)
        size.setHeight(StHeight);
    else if (MinHeight > 0)
        size.setHeight(MinHeight);
    // A workspace window's frame grows by what its client area needs.
    QWidget *outer = frame();
    // The difference must be taken before m_self is resized. A 400x300 client in a 410x330 frame
    // with a standard width of 500 makes the frame 510x330, then the client 500x300.
    if (outer != m_self)
        outer->resize(outer->size() + (size - m_self->size()));
    m_self->resize(size);
}

void aform::Activate()
{
    if (m_context.host) {
        Old_AutoYield = m_context.host->autoYield;
        m_context.host->autoYield = AutoYield;
    }
}

void aform::Deactivate()
{
    if (m_context.host)
        m_context.host->autoYield = Old_AutoYield;
}

void aform::Destroy()
{
    if (m_context.host)
        m_context.host->autoYield = Old_AutoYield;
}

void aform::centre()
{
    QWidget *outer = frame();
    QRect area;
    // A child's move() takes its parent's coordinates, so the parent's rect is used here; a
    // top-level window needs screen coordinates, which the other two branches supply.
    if (QWidget *parent = outer->parentWidget(); parent && !outer->isWindow())
        area = parent->rect();
    else if (m_context.host && m_context.host->mainWindow())
        area = m_context.host->mainWindow()->geometry();
    else if (QScreen *screen = outer->screen())
        area = screen->availableGeometry();
    outer->move(area.center() - QPoint(outer->width() / 2, outer->height() / 2));
}

void aform::RightClick(const QPoint &globalPos)
{
    QMenu *menu = backgroundMenu();
    // exec returns only once the menu has closed, so it can be deleted right after.
    menu->exec(globalPos);
    delete menu;
}

QMenu *aform::backgroundMenu()
{
    auto *menu = new QMenu(m_self);
    menu->addAction(pictureIcon(QStringLiteral("BitMaps\\Watch.bmp")), QStringLiteral("Дата, Время..."),
                    [this] { ShowDate(); });
    menu->addAction(pictureIcon(QStringLiteral("BitMaps\\ColorUser.bmp")), QStringLiteral("Изменить цвет фона окна"),
                    [this] { ChangeColor(); });
    menu->addAction(pictureIcon(QStringLiteral("BitMaps\\ColorSystem.bmp")), QStringLiteral("Вернуть системный фон"),
                    [this] { setBackColor(QApplication::palette().color(QPalette::Button)); });
    menu->addSeparator();
    menu->addAction(pictureIcon(QStringLiteral("BitMaps\\Center.bmp")), QStringLiteral("Центровать окно"),
                    [this] { centre(); });
    QAction *size = menu->addAction(pictureIcon(QStringLiteral("BitMaps\\FormSize.bmp")),
                                    QStringLiteral("Штатный размер"), [this] { ChangeSize(); });
    // Each direction needs a standard or a minimum size. With StWidth 500 but both heights at -1,
    // the command stays disabled.
    size->setEnabled(isSizable() && !(StWidth == -1 && MinWidth == -1) && !(StHeight == -1 && MinHeight == -1));
    return menu;
}

bool aform::KeyPress(QKeyEvent *)
{
    return false;
}

} // namespace remit
