/*
 * Makes an empty table with the fields of an open source, as a cursor or as a file, and opens it
 * in the session under a name taken from the target.
 */
#include "transfers/create_dbf.h"

#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table_copy.h"
#include "platform/xbase/xbase_error.h"

#include <QFileInfo>

namespace remit {

WorkArea &create_dbf(DataSession &session, const Paths &paths, const QString &source, const QString &target, int mode)
{
    // Restores the caller's selected area on every way out, exceptions included.
    SelectGuard keepSelection(session);
    const WorkArea &from = session.area(source);
    if (mode > 0)
        return session.openCursor(Cursor::create(target, withoutAutoincrement(from.schema())), target, false);

    QString file = target;
    if (QFileInfo(Paths::toSlashes(file)).suffix().isEmpty())
        file += QStringLiteral(".dbf");
    // For a target "tmp/list" the file is "tmp/list.dbf" and the alias "list".
    const QString alias = QFileInfo(Paths::toSlashes(file)).completeBaseName();
    // Tested before the file is created, so a taken alias stops the call with nothing written.
    if (session.isUsed(alias))
        throw XbaseError(XbaseError::AliasInUse, QStringLiteral("Alias name is already in use: %1.").arg(alias));
    TableOptions options;
    options.mode = OpenMode::Exclusive;
    options.lockTimeoutMs = session.settings().lockRetryMs;
    options.keyBinder = expressionKeyBinder;
    std::shared_ptr<RecordSource> table = createEmptyCopy(from.source(), paths.native(file), options);
    return session.use(std::move(table), alias, false);
}

} // namespace remit
