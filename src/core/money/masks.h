#pragma once

#include <QString>
#include <QStringList>

namespace remit {

// Masks of postal codes and budget accounts, kept in the coded lists: "#" stands for a digit, "$"
// for a Latin capital A..Z, any other character for itself. Both sides are trimmed and must have
// the same length; letter case counts.
bool matchesMask(const QString &value, const QString &mask);

// A postal code against its country's mask: no mask (empty) accepts every code.
bool postalCodeFitsMask(const QString &code, const QString &mask);

// An account is a budget account when it matches one of the masks, tried in order; empty masks
// are skipped and an empty account never is one.
bool matchesBudgetMask(const QString &account, const QStringList &masks);

} // namespace remit
