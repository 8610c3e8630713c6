#pragma once

#include <QString>

namespace remit {

// Check digits of identifiers. The callers only warn; the messages are theirs.

// The check digit of a taxpayer number УНП: nine characters, the first two digits or two of the
// listed Latin capitals, the rest digits. An empty number passes.
bool check_unn(const QString &number);

// The check digit of an old-style 16-digit account (3-digit bank code and 13-digit account).
bool check_sch(const QString &account);

// The control digit "0".."9" of a month for an office, from the digits of the office number.
QString find_no(const QString &number, int month);

} // namespace remit
