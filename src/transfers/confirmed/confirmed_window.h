#pragma once

#include "transfers/confirmed/confirmed_controls.h"
#include "transfers/window/list_window.h"

#include <QDate>
#include <QString>

namespace remit {

class ConfirmedDialogs;
struct TransferEnv;

// "Подтвержденные переводы" without its widgets: the confirmed and annulled lists of a period in
// ListSpis, the current list's transfers in ListPer, with the cursors, totals and focus every list
// window has (ListWindow). The window's widgets and remitctl drive the same model; the commands
// are ConfirmedCommands.
class ConfirmedWindow : public ListWindow {
public:
    static inline const QString Caption = QStringLiteral("Подтвержденные переводы");

    explicit ConfirmedWindow(TransferEnv &env);

    // Load: the period asked (sel_period over the public mdatain ... mdataout), then the five
    // cursors, empty. False, with nothing made, when the period is cancelled: the window does not
    // open.
    bool Load(ConfirmedDialogs &dialogs);
    // The opening's loads, and the window's caption with the period it opened on, which its boxes
    // carry from then on.
    void Open() override;

    // GetListSpis: the lists of the public period of this moment (another window may have changed
    // it since the opening), marks cleared, in the grid's order, the first row current, the marked
    // totals anew.
    void GetListSpis() override;
    // GetPer: the current list's currencies and its transfers in states below 3, in stored order,
    // with their confirmed amount rows; their totals; the first transfer current.
    void GetPer() override;

    // The period the window opened on, and its caption over it.
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    QString periodCaption() const;

    ConfirmedState state() const;
    ConfirmedFlags RefreshToolBars() const;

private:
    QDate m_from, m_to;
};

// The public working period mdatain ... mdataout, as the period dialogs leave it; a date that is
// not set is an empty date.
QDate periodStart(const TransferEnv &env);
QDate periodEnd(const TransferEnv &env);

} // namespace remit
