/*
 * Turns a current and a total count into a bar and a percentage label. A refresh gives both
 * numbers to the bar, which clamps and scales them for its int range, and separately to
 * percentText, which works on the raw values.
 */
#include "ui/dialogs/progressmeter.h"

#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/value.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <climits>

namespace remit {

QString percentText(double current, double total, int decimals)
{
    decimals = std::max(decimals, 0);
    // Written as a negation so that a NaN total also takes the zero form instead of reaching the
    // division.
    if (!(total > 0))
        return zeroPercentText(decimals);
    const double percent = roundHalfAway(current / total * 100.0, decimals);
    // For 1 of 3 with 2 decimals the field is 6 wide: 33.33 gets one blank in front, and 100.00
    // fills it exactly.
    const int width = 4 + decimals;
    return fixedNumber(percent, decimals).rightJustified(width, u' ') + QStringLiteral(" %");
}

QString zeroPercentText(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("0%");
    return QStringLiteral("0.") + QString(decimals, u'0') + u'%';
}

oleprogress::oleprogress(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
    Init();
}

void oleprogress::Init()
{
    m_upper = 100;
    m_current = 0;
    setRange(0, 100);
    setValue(0);
}

void oleprogress::RefreshDisplay(double current, double total)
{
    m_current = std::max(current, 0.0);
    // QProgressBar ignores a value outside its range, so the bound grows with the count: 12 of 10
    // gives 0..12 and a full bar.
    m_upper = std::max(total, m_current);
    // A range of 0..0 would turn QProgressBar into a busy indicator, so an empty count gets 0..100
    // at 0.
    if (!(m_upper > 0)) {
        setRange(0, 100);
        setValue(0);
        return;
    }
    // QProgressBar counts in int: scale counts beyond its range down, keeping the proportion.
    const double scale = m_upper > INT_MAX ? double(INT_MAX) / m_upper : 1.0;
    // A total of 4294967294 is twice INT_MAX, so scale is 0.5 and a current of 2147483647 shows as
    // 1073741823.
    setRange(0, int(m_upper * scale));
    setValue(int(m_current * scale));
}

progressmeter::progressmeter(QWidget *parent)
    : QFrame(parent), lblPctComplete(new QLabel(this)), OleProgress(new oleprogress(this))
{
    setFrameShape(QFrame::NoFrame);
    lblPctComplete->setObjectName(QStringLiteral("lblPctComplete"));
    OleProgress->setObjectName(QStringLiteral("OleProgress"));
    // The running text is right-aligned in a fixed field: a fixed-pitch face keeps it from jumping.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    lblPctComplete->setFont(mono);
    lblPctComplete->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(OleProgress, 1);
    layout->addWidget(lblPctComplete);
    Init();
}

void progressmeter::RefreshDisplay(double current, double total)
{
    OleProgress->RefreshDisplay(current, total);
    lblPctComplete->setText(percentText(current, total, Decimals));
    repaint();
}

void progressmeter::Reset()
{
    OleProgress->Init();
    ResetLabelToZero();
}

void progressmeter::ResetLabelToZero()
{
    lblPctComplete->setText(zeroPercentText(Decimals));
}

void progressmeter::Init()
{
    // A later change of lPctVisible takes effect when Init runs again, which also sets the label
    // back to zero.
    lblPctComplete->setVisible(lPctVisible);
    ResetLabelToZero();
}

} // namespace remit
