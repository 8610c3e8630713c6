#pragma once

#include "ui/controls/source_binding.h"
#include "ui/controls/txtbase.h"

namespace remit {

// The box of an amount: two decimals, the thousands set apart by blanks, up to 13 digits before the
// point, blank while the amount is 0. Typed text may group the thousands and use either decimal mark.
class money_box : public txtbase {
    Q_OBJECT
public:
    explicit money_box(QWidget *parent = nullptr);
    void bindTo(const QString &source);
    void refreshFromSource() override;
    void storeToSource() override;

    // How an amount is shown.
    static QString textOf(double amount);

private:
    SourceBinding m_source;
    bool m_refreshing = false;
};

// The box of a whole number typed in digits alone, blank while the number is 0.
class number_box : public txtbase {
    Q_OBJECT
public:
    explicit number_box(QWidget *parent = nullptr);
    void bindTo(const QString &source);
    void refreshFromSource() override;
    void storeToSource() override;

private:
    SourceBinding m_source;
    bool m_refreshing = false;
};

} // namespace remit
