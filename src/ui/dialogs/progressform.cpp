/*
 * Builds the plain progress form and its variant with a cancel button. The constructor stacks the
 * meter above an empty body, which the variant fills with its button, and Init then picks the
 * window to stand over. The RefreshDisplay overloads all end in the one with two numbers, which
 * updates the meter and repaints at once, so progress shows even while the caller's loop keeps the
 * event queue from running.
 */
#include "ui/dialogs/progressform.h"

#include "ui/controls/buttons.h"
#include "ui/dialogs/notice_placement.h"
#include "ui/dialogs/progressmeter.h"
#include "ui/window/baseform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace remit {

namespace {

// The list window among `w` and the widgets that hold it, if any.
baseform *listWindowOf(QWidget *w)
{
    // The climb starts at `w` itself, and a null `w` falls straight through to null.
    for (; w; w = w->parentWidget()) {
        if (auto *form = dynamic_cast<baseform *>(w))
            return form;
    }
    return nullptr;
}

} // namespace

progressform::progressform(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      Progress(new progressmeter), m_body(new QWidget(this))
{
    setWindowIcon(QIcon(QStringLiteral(":/bitmaps/watch.png")));
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Progress);
    layout->addWidget(m_body);
    m_body->setLayout(new QVBoxLayout);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    Progress->setMinimumWidth(320);
    Progress->setObjectName(QStringLiteral("Progress"));
    Init(parent);
}

void progressform::Init(QWidget *parent)
{
    if (!parent) {
        QWidget *active = QApplication::activeWindow();
        // A form that is already the active window must not become its own P_Form, for instance
        // when Init runs again after it is shown.
        parent = active && active != this ? active : nullptr;
    }
    P_Form = parent;
    if (P_Form && ToCentr)
        placeOverParent(this, P_Form);
    if (baseform *list = listWindowOf(P_Form))
        list->IsNeedActivate = false;
}

void progressform::RefreshDisplay()
{
    // With pCount 4, the third call draws 3 of 4, which is 75 percent.
    pStep += 1;
    RefreshDisplay(pStep, pCount);
}

void progressform::RefreshDisplay(double current, double total)
{
    Progress->RefreshDisplay(current, total);
    repaint();
}

void progressform::RefreshDisplay(double current, double total, const Value &caption)
{
    if (caption.isText() && !caption.isNull())
        setWindowTitle(caption.text());
    RefreshDisplay(current, total);
}

void progressform::closeEvent(QCloseEvent *event)
{
    // The caller owns the window; the user has no way to close it.
    event->ignore();
}

progressformcancel::progressformcancel(QWidget *parent) : progressform(parent), Buttoncancel1(new buttoncancel)
{
    Buttoncancel1->setObjectName(QStringLiteral("Buttoncancel1"));
    Buttoncancel1->setText(QStringLiteral("Отмена"));
    Buttoncancel1->setAutoDefault(false);
    body()->layout()->addWidget(Buttoncancel1);
    body()->layout()->setAlignment(Buttoncancel1, Qt::AlignHCenter);
    connect(Buttoncancel1, &QPushButton::clicked, this, [this] { lIsAborted = true; });
    // The button makes the form taller after Init has placed it, so it is sized and placed once
    // more.
    adjustSize();
    if (P_Form && ToCentr)
        placeOverParent(this, P_Form);
}

void progressformcancel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Going through the button keeps one path for cancelling: Esc runs the same handler as a
        // click, and a disabled button ignores both.
        Buttoncancel1->click();
        event->accept();
        return;
    }
    progressform::keyPressEvent(event);
}

} // namespace remit
