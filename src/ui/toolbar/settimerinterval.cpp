/*
 * Asks for a refresh interval through a spinner and a switch-off box, and folds both into one
 * number. The constructor loads the current interval into the controls, offToggled keeps the
 * spinner in step with the box, and choose runs the dialog and reads the answer.
 */
#include "ui/toolbar/settimerinterval.h"

#include "ui/controls/basecheckbox.h"
#include "ui/controls/buttons.h"

#include <QFormLayout>
#include <QSpinBox>

namespace remit {

settimerinterval::settimerinterval(const UiContext &context, int lowest, int highest, int current)
    : formdialiog(context), sprSetInterval(new QSpinBox), chkTimerOff(new basecheckbox), m_lowest(lowest),
      m_highest(highest)
{
    setObjectName(QStringLiteral("frmSetTimerInterval"));
    setCaption(QStringLiteral("Установка интревала обновления"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    sprSetInterval->setObjectName(QStringLiteral("sprSetInterval"));
    chkTimerOff->setObjectName(QStringLiteral("chkTimerOff"));
    chkTimerOff->setText(QStringLiteral("Отключить"));
    // Up to three digits, from the lowest to the highest interval, typed or spun.
    sprSetInterval->setRange(m_lowest, qMin(m_highest, 999));
    auto *layout = new QFormLayout(body());
    layout->addRow(sprSetInterval);
    layout->addRow(chkTimerOff);
    // The base initialisation does not run: the dialog has no caller and stays on the main window.
    if (current == 0) {
        chkTimerOff->setChecked(true);
        // Called by hand because toggled is connected only further down; setChecked alone would
        // leave the spinner enabled.
        offToggled(true);
    } else {
        // With limits 5 and 60, a current of 90 shows as 60, since setValue clamps.
        sprSetInterval->setValue(current);
    }
    connect(chkTimerOff, &QCheckBox::toggled, this, &settimerinterval::offToggled);
}

void settimerinterval::offToggled(bool off)
{
    if (off) {
        // The range must reach down to 0 first, or setValue(0) would be clamped to m_lowest.
        sprSetInterval->setRange(0, qMin(m_highest, 999));
        sprSetInterval->setValue(0);
        sprSetInterval->setEnabled(false);
    } else {
        sprSetInterval->setRange(m_lowest, qMin(m_highest, 999));
        // The interval shown before switching off is not kept.
        sprSetInterval->setValue(m_lowest);
        sprSetInterval->setEnabled(true);
    }
}

int settimerinterval::choose()
{
    run();
    if (!Response.logical())
        return -1;
    return chkTimerOff->isChecked() ? 0 : sprSetInterval->value();
}

} // namespace remit
