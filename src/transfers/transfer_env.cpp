/*
 * Gives transfer operations their surroundings: the base folder, the evaluation context for stored
 * expressions, the clock, the amount cursor and message boxes. The folder is worked out from the
 * program's variables at each call, so a changed setting counts from the next one.
 */
#include "transfers/transfer_env.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

QString TransferEnv::basePath() const
{
    const Variable *base = vars.find(QStringLiteral("mbasepath"));
    QString path = base ? base->value.text().trimmed() : QString();
    // A missing, empty or blank variable ends up here alike.
    if (path.isEmpty())
        path = QStringLiteral("BASE\\");
    // basePathOf appends the table name directly, so "D:\DATA" must become "D:\DATA\" to give
    // "D:\DATA\v13.dbf"; a closing "/" also counts.
    if (!path.endsWith(u'\\') && !path.endsWith(u'/'))
        path += u'\\';
    return path;
}

EvalContext TransferEnv::evalContext() const
{
    EvalContext context(&session, &vars, functions);
    context.app = oapp.asObject();
    context.clock = &clock;
    return context;
}

QDate TransferEnv::today() const
{
    return clock.today();
}

QDateTime TransferEnv::now() const
{
    return clock.now();
}

WorkArea &TransferEnv::amountCursor() const
{
    static const QString alias = QStringLiteral("ListPerSum");
    // One number serves all sessions, so it is only a hint: the alias check rejects an area
    // holding another cursor, and the search by alias then renews it.
    static int lastNumber = 0;
    if (WorkArea *area = session.areaAt(lastNumber); area && area->hasAlias(alias))
        return *area;
    WorkArea &area = session.area(alias);
    lastNumber = area.number();
    return area;
}

void TransferEnv::errMessage(const QString &text) const
{
    MessageSpec request;
    request.text = text;
    request.caption = windowCaption.isEmpty() ? QStringLiteral("ВНИМАНИЕ!") : windowCaption;
    request.icon = MsgIcon::Exclamation;
    prompter.message(request);
}

void TransferEnv::infoMessage(const QString &text, const QString &caption) const
{
    MessageSpec request;
    request.text = text;
    request.caption = caption;
    request.icon = MsgIcon::Information;
    prompter.message(request);
}

} // namespace remit
