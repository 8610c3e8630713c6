#pragma once

#include "platform/xbase/schema.h"

#include <QDateTime>
#include <QString>

namespace remit {

// The value a seed cell gives a field. An empty cell is the field's blank value, or a null where
// the field allows nulls; `{today}` and `{now}` are the day and the moment the installation is made.
// Throws std::runtime_error saying what is wrong with a cell the field cannot take as it stands: a
// text longer than the field, a number that does not fit its width, a date that is not one.
Value seedValue(const Field &field, const QString &cell, const QDateTime &now);

} // namespace remit
