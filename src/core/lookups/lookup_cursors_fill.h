#pragma once

// Shared by the lookup-cursor builders; not for other code.

#include "platform/xbase/record_source.h"
#include "platform/xbase/session/data_session.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace remit::lookup {

using Values = QList<QPair<QString, Value>>;

// The rows of a reference table, as the builders read them: every row not marked deleted, in
// record order, that passes `keep`.
std::vector<Record> liveRows(const RecordSource &source, const std::function<bool(const Record &)> &keep = {});
// The value of a named field of a row of `source`; throws FieldNotFound.
Value field(const RecordSource &source, const Record &row, const QString &name);

// Fills the cursor `name` with `rows`: an open one is emptied and keeps its layout, else one is
// created with `layout`. Each row names its columns; columns the cursor lacks are left out, those
// not named stay blank. The cursor is left selected.
void fillCursor(DataSession &session, const QString &name, const Schema &layout, const std::vector<Values> &rows);

// Rows sorted by a key, equal keys keeping their order, as ORDER BY gives them.
void sortByText(std::vector<Values> &rows, const QString &column);
void sortByNumber(std::vector<Values> &rows, const QString &column);

} // namespace remit::lookup
