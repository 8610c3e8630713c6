#pragma once

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"

#include <QString>

namespace remit::test {

// A cursor "ListTest" of `rows` rows (id 1..rows, Flag_Sel, name) in its own session, on the first
// row; `marks` gives the starting Flag_Sel values, one digit per row.
inline WorkArea &makeListCursor(DataSession &session, int rows, const QString &marks = {})
{
    WorkArea &area = session.createCursor(QStringLiteral("ListTest"),
                                          Schema{Field::numeric(QStringLiteral("id"), 5),
                                                 Field::numeric(QStringLiteral("Flag_Sel"), 1),
                                                 Field::character(QStringLiteral("name"), 10)});
    for (int i = 1; i <= rows; ++i) {
        const int mark = i <= marks.size() ? marks[i - 1].digitValue() : 0;
        area.append(Record{Value(i), Value(mark), Value(QStringLiteral("row %1").arg(i))});
    }
    area.source().addTag(QStringLiteral("id"), [](const Record &r) { return encodeKey(r.at(0)); });
    area.goTop();
    return area;
}

// The Flag_Sel values of every row in record order, one digit per row.
inline QString marksOf(WorkArea &area)
{
    QString s;
    for (qint64 r = 1; r <= area.recordCount(); ++r)
        s += QString::number(int(area.source().value(r, 1).number()));
    return s;
}

} // namespace remit::test
