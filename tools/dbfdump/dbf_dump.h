#pragma once

#include "platform/xbase/table/table.h"

#include <QByteArray>
#include <QJsonValue>

namespace remit {

// The lines dbfdump prints. The first describes the table:
//   {"version":48,"codepage":1251,"fields":[{"name":..,"type":..,"width":..,"decimals":..,"nullable":..,"autoinc":..}]}
// then one object per record in record order, holding every field's value and "_deleted".
QByteArray dumpStructure(const Table &table);
QByteArray dumpRecord(const Table &table, qint64 recno);

// A value as dbfdump shows it: null as null, dates "YYYY-MM-DD", date-times "YYYY-MM-DDTHH:MM:SS"
// (empty ones as ""), numbers and currency as numbers, logicals as true/false, text and memos as
// text, binary memos as {"base64": ...}.
QJsonValue dumpValue(const Value &value);

} // namespace remit
