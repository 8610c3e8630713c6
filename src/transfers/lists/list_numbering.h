#pragma once

#include "core/money/params_counters.h"

#include <QString>

#include <memory>

namespace remit {

struct TransferEnv;

// The counters of v12 that number confirmed lists (newspis), confirmed transfers (newperev,
// within the station's bounds) and receipts (newkvit), and the month's control digit kontrolraz.
// Every number is taken under the lock of its counter's row, so no two workstations get the same.
class ListNumbering {
public:
    explicit ListNumbering(TransferEnv &env);
    ~ListNumbering();
    ListNumbering(const ListNumbering &) = delete;
    ListNumbering &operator=(const ListNumbering &) = delete;

    // Keeps v12 open until the object goes, for a run that takes a number per transfer.
    void hold();

    double nextList();
    // The next transfer number; a number past OrderNumberMax starts again at OrderNumberMin.
    double nextTransfer();
    // newperev held for a run of transfer numbers (one list's), taken by the same rule.
    std::unique_ptr<CounterHold> holdTransfers() const;
    double nextReceipt();
    // newspis back to 0 and newperev to one below OrderNumberMin (not below 0), so that the next
    // list is number 1 and the next transfer number OrderNumberMin.
    void restart();

    // The station's bounds of the transfer numbers: 1 and 9999 where missing or below 1.
    double orderNumberMin() const;
    double orderNumberMax() const;

    ParamsAccess access() const;

private:
    TransferEnv &m_env;
    std::unique_ptr<HeldParams> m_held;
};

// The names of the counters in v12.
namespace Counter {
inline const QString ControlDigit = QStringLiteral("kontrolraz");
inline const QString Lists = QStringLiteral("newspis");
inline const QString Transfers = QStringLiteral("newperev");
inline const QString Receipts = QStringLiteral("newkvit");
} // namespace Counter

// find_krz: the month's control digit, computed from [Office] Nomer_ob and the month, and whether
// the counters start again. Post office: a stored digit that differs is replaced and restarts the
// counters; an equal one restarts them only when this month comes after the month of the newest
// confirmed list (annulled ones too), since for one office months five apart give the same digit;
// no digit stored: it is computed, stored and the counters restart. Client installation: the digit
// is stored and the counters restart at every call, and with no digit stored nothing happens and
// the result is empty. Returns the digit in force.
QString find_krz(TransferEnv &env);

} // namespace remit
