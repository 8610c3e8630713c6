#pragma once

#include <QFrame>
#include <QProgressBar>
#include <QString>

class QLabel;

namespace remit {

// The percentage text of the progress meter: current ÷ total × 100 rounded to `decimals` places,
// right-aligned in 4 + decimals characters (the point included, when there is one), a blank and
// "%". A total of 0 or less, outside the meter's contract, shows the zero form.
QString percentText(double current, double total, int decimals);
// "0%", or "0." and `decimals` zeros and "%": no blank before the sign.
QString zeroPercentText(int decimals);

// The embedded progress bar: bounds 0..100 at first; RefreshDisplay grows the upper bound to the
// larger of total and current, then shows current. Large counts (bytes of an archive) are scaled
// into the bar's range.
class oleprogress : public QProgressBar {
    Q_OBJECT
public:
    explicit oleprogress(QWidget *parent = nullptr);
    void Init();
    void RefreshDisplay(double current, double total);
    // The bounds and value as the caller gave them, before scaling.
    double upperBound() const { return m_upper; }
    double current() const { return m_current; }

private:
    double m_upper = 100;
    double m_current = 0;
};

// The bar with its percentage label, in a frame without a border.
class progressmeter : public QFrame {
    Q_OBJECT
public:
    explicit progressmeter(QWidget *parent = nullptr);

    int Decimals = 0;
    bool lPctVisible = true;
    QLabel *lblPctComplete;
    oleprogress *OleProgress;

    void RefreshDisplay(double current, double total);
    void Reset();
    void ResetLabelToZero();
    void Init();
};

} // namespace remit
