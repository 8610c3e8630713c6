/*
 * Carries a date from a calendar to a text box. Init() names the box, Show() puts the calendar on
 * the held date, and SaveDate() stores the picked day and passes it on. Enter and Esc act through
 * buttons found by name, which this class does not create itself.
 */
#include "ui/controls/f_calendar.h"

#include "platform/os/clock.h"
#include "ui/controls/control_text.h"
#include "ui/controls/txtbase.h"
#include "ui/window/key_codes.h"
#include "ui/window/pictures.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace remit {

f_calendar::f_calendar(const UiContext &context, QWidget *parent)
    : baseform(context, parent), oleCalendar(new QCalendarWidget), cmdToDay(new QPushButton(QStringLiteral("Сегодня")))
{
    setObjectName(QStringLiteral("f_calendar"));
    setCaption(QStringLiteral("Календарь"));
    Icon = QStringLiteral("bitmaps\\dbgrid.ico");
    setWindowIcon(pictureIcon(Icon));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    oleCalendar->setObjectName(QStringLiteral("oleCalendar"));
    oleCalendar->setFirstDayOfWeek(Qt::Monday);
    oleCalendar->setGridVisible(true);
    cmdToDay->setObjectName(QStringLiteral("cmdToDay"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(oleCalendar);
    layout->addWidget(cmdToDay, 0, Qt::AlignRight);
    connect(cmdToDay, &QPushButton::clicked, this, [this] {
        const SystemClock system;
        // The clock of the context wins over the system's. The cast gives both branches one type,
        // so the reference binds to the chosen clock itself.
        const Clock &clock = this->context().clock ? *this->context().clock : static_cast<const Clock &>(system);
        oleCalendar->setSelectedDate(clock.now().date());
        RefreshForm();
    });
}

bool f_calendar::Init(txtbase *control, aform *)
{
    oControl = control;
    return baseform::Init(0, QString());
}

void f_calendar::Show()
{
    // Without a valid Value the calendar stays on the date it already has.
    if (Value.isValid())
        oleCalendar->setSelectedDate(Value.date());
    show();
}

void f_calendar::SaveDate()
{
    const QDate day = oleCalendar->selectedDate();
    Value = QDateTime(day, QTime(0, 0));
    if (oControl) {
        // Inside this class the member Value hides the type of that name, hence the qualified
        // remit::Value.
        const remit::Value held = oControl->value();
        // The value now in the box decides the form: for 5 March a date box gets the day alone, a
        // date-time box gets 5 March at 0:00. A box holding another type is left as it is.
        const bool isDate = held.type() == remit::Value::Type::Date;
        if (isDate || held.type() == remit::Value::Type::DateTime) {
            oControl->setText(controlText(isDate ? remit::Value(day) : remit::Value(Value)));
            // Text set from code does not count as typed, so the box is marked as edited before it
            // is asked to store.
            oControl->setModified(true);
            oControl->storeToSource();
        }
    }
    // Hidden and not destroyed, so the caller can still read Value.
    hide();
}

void f_calendar::pressButton(const char *name)
{
    if (auto *b = findChild<QPushButton *>(QString::fromLatin1(name)))
        b->click();
}

bool f_calendar::KeyPress(QKeyEvent *event)
{
    // The window sees the calendar's keys first, so this stands for the calendar's own as well.
    if (isKey(event, KL_OPEN)) {
        pressButton("cmdOK");
        // The key counts as handled even when the window has no such button, so it does not go on
        // to baseform.
        return true;
    }
    if (isKey(event, KL_ROLLBACK)) {
        pressButton("cmdCancel");
        return true;
    }
    return baseform::KeyPress(event);
}

} // namespace remit
