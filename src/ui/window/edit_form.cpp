/*
 * Rearranges the layout built by formdialiog into a picture frame, a button frame and a status
 * bar, and blanks the status text whenever the mouse moves over the form, the picture or the bar.
 * Text set through ShowStatus therefore lasts until the next such move.
 */
#include "ui/window/edit_form.h"

#include "ui/window/pictures.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace remit {

edit_form::edit_form(const UiContext &context, QWidget *parent)
    : formdialiog(context, parent), Baseshapes2(new QFrame), BASESHAPES1(new QFrame), Vimg1(new QLabel),
      Status(new QStatusBar), m_panel(new QLabel)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    Icon = QStringLiteral("bitmaps\\edit.ico");
    setWindowIcon(pictureIcon(QStringLiteral("bitmaps\\edit.bmp")));
    Baseshapes2->setObjectName(QStringLiteral("Baseshapes2"));
    BASESHAPES1->setObjectName(QStringLiteral("BASESHAPES1"));
    Vimg1->setObjectName(QStringLiteral("Vimg1"));
    Status->setObjectName(QStringLiteral("Status"));
    for (QFrame *shape : {Baseshapes2, BASESHAPES1})
        shape->setFrameShape(QFrame::StyledPanel);
    Vimg1->setPixmap(picture(QStringLiteral("bitmaps\\edit.bmp")));
    Vimg1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Without tracking, move events arrive only while a mouse button is held down.
    Vimg1->setMouseTracking(true);
    Vimg1->installEventFilter(this);
    Status->setSizeGripEnabled(false);
    Status->addWidget(m_panel, 1);
    Status->setMouseTracking(true);
    Status->installEventFilter(this);
    setMouseTracking(true);

    // The picture stands beside the dialog's own controls inside the first frame; the buttons
    // sit in the second frame; the status bar runs along the bottom.
    QVBoxLayout *outer = mainLayout();
    // The base constructor has already placed the body and the button row in this layout. Both
    // must leave it first: a layout that still has a parent cannot be added to another one.
    outer->removeWidget(body());
    outer->removeItem(buttonRow());
    auto *top = new QHBoxLayout(BASESHAPES1);
    top->addWidget(Vimg1);
    // The stretch gives spare width to the body, while the picture keeps its own.
    top->addWidget(body(), 1);
    auto *bottom = new QHBoxLayout(Baseshapes2);
    bottom->setContentsMargins(6, 4, 6, 4);
    bottom->addLayout(buttonRow());
    outer->addWidget(BASESHAPES1, 1);
    outer->addWidget(Baseshapes2);
    outer->addWidget(Status);
    outer->setContentsMargins(6, 6, 6, 0);
}

void edit_form::setMode(const QString &mode)
{
    // " edit " becomes "EDIT". Other words are not checked, so an unknown mode is stored as given.
    const QString m = mode.trimmed().toUpper();
    Mode = m.isEmpty() ? QStringLiteral("ADD") : m;
}

QString edit_form::ShowStatus(const QString &text)
{
    // Called without an argument, this clears the panel.
    m_panel->setText(text);
    return {};
}

QString edit_form::statusText() const
{
    return m_panel->text();
}

bool edit_form::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && (watched == Vimg1 || watched == Status))
        ShowStatus();
    // The move is only observed here, and the base class still decides whether the event goes on.
    return formdialiog::eventFilter(watched, event);
}

void edit_form::mouseMoveEvent(QMouseEvent *event)
{
    ShowStatus();
    formdialiog::mouseMoveEvent(event);
}

} // namespace remit
