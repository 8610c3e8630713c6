/*
 * Builds the start values of the program's globals and hands them to the evaluator as public
 * variables. initial fills the struct, and publish then creates one variable for each field under
 * the field's own name.
 */
#include "core/app/program_globals.h"

#include "platform/xbase/eval/vars.h"

namespace remit {

const QStringList &genitiveMonthNames()
{
    static const QStringList names = {
        QStringLiteral("января"),   QStringLiteral("февраля"), QStringLiteral("марта"),  QStringLiteral("апреля"),
        QStringLiteral("мая"),      QStringLiteral("июня"),    QStringLiteral("июля"),   QStringLiteral("августа"),
        QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря"),
    };
    return names;
}

ProgramGlobals ProgramGlobals::initial(const QString &programDir, const QDate &today)
{
    ProgramGlobals g;
    QString dir = programDir;
    // Both "C:/app" and "C:/app/" give "C:/app/BASE\", so table names can be appended directly.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    g.mbasepath = dir + QStringLiteral("BASE\\");
    g.mdatain = today;
    g.mdataout = today;
    g.mes_text = genitiveMonthNames();
    return g;
}

void ProgramGlobals::publish(Vars &vars) const
{
    vars.setPublic(QStringLiteral("mbasepath"), Value(mbasepath));
    vars.setPublic(QStringLiteral("mdatain"), Value(mdatain));
    vars.setPublic(QStringLiteral("mdataout"), Value(mdataout));
    vars.setPublic(QStringLiteral("mkontrlraz"), Value(mkontrlraz));
    // The order of mes_text is kept, January first. The names come from initial; a
    // default-constructed struct would hand over an empty list.
    QList<Value> months;
    for (const QString &name : mes_text)
        months << Value(name);
    vars.setPublicArray(QStringLiteral("mes_text"), months);
    vars.setPublic(QStringLiteral("mcheckfull"), Value(mcheckfull));
    vars.setPublic(QStringLiteral("ghserver"), Value(ghserver));
}

} // namespace remit
