/*
 * Answers whether the exit may go on as far as the lists in v20 are concerned. lavit_check finds
 * or opens the table and hands its records to countListsNotPassed, which reads them by number, so
 * the area's record pointer is not moved.
 */
#include "core/app/lavit_check.h"

#include "platform/xbase/record_source.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

qint64 countListsNotPassed(const RecordSource &v20, bool deletedHidden)
{
    const Schema &schema = v20.schema();
    const int state = schema.indexOf(QStringLiteral("v20__99"));
    const int stamp = schema.indexOf(QStringLiteral("v20__15"));
    // Without both columns nothing counts as pending, and lavit_check answers true.
    if (state < 0 || stamp < 0)
        return 0;
    qint64 count = 0;
    const qint64 rows = v20.recordCount();
    for (qint64 recno = 1; recno <= rows; ++recno) {
        if (deletedHidden && v20.isDeleted(recno))
            continue;
        const Value s = v20.value(recno, state);
        const Value p = v20.value(recno, stamp);
        // A null stamp compares as null, never as 0.
        if (!s.isNull() && !p.isNull() && s.number() == 1 && p.number() == 0)
            ++count;
    }
    return count;
}

bool lavit_check(DataSession &session, const QString &basePath)
{
    const QString alias = QStringLiteral("v20");
    SelectGuard keepSelection(session);
    WorkArea *area = session.find(alias);
    // Decides who closes the table: one the session already had open must stay open for its user.
    const bool openedHere = area == nullptr;
    if (openedHere)
        area = &session.use(basePath + QStringLiteral("v20.dbf"), alias, UseMode::Shared, false);
    qint64 pending = 0;
    try {
        pending = countListsNotPassed(area->source(), area->deletedHidden());
    } catch (...) {
        // A failed read must not leave the table open in the session.
        if (openedHere)
            session.close(alias);
        throw;
    }
    if (openedHere)
        session.close(alias);
    return pending == 0;
}

} // namespace remit
