#include "core/errors/error_handler_trace.h"

#include <exception>
#include <vector>

namespace remit {

namespace {

struct Level {
    QString name;
    QString statement;
    QString file;
    int line = 0;
};

struct TraceState {
    std::vector<Level> levels;
    RoutineTrace escaped; // taken by the innermost scope an unwinding error passed
    bool armed = false;
};

TraceState &state()
{
    thread_local TraceState s;
    return s;
}

RoutineTrace traceOf(const std::vector<Level> &levels)
{
    RoutineTrace t;
    for (const Level &l : levels)
        t.stack << l.name;
    if (!levels.empty()) {
        const Level &inner = levels.back();
        t.routine = inner.name;
        t.statement = inner.statement;
        t.file = inner.file;
        t.line = inner.line;
    }
    return t;
}

QString fileName(const std::source_location &where)
{
    const QString path = QString::fromUtf8(where.file_name());
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

RoutineScope::RoutineScope(const QString &name, std::source_location where)
    : m_uncaught(std::uncaught_exceptions()), m_level(state().levels.size())
{
    TraceState &s = state();
    // A routine that starts normally means the last escaped error was dealt with by someone.
    if (m_uncaught == 0)
        s.armed = false;
    s.levels.push_back(Level{name, QString(), fileName(where), int(where.line())});
}

RoutineScope::~RoutineScope()
{
    TraceState &s = state();
    if (std::uncaught_exceptions() > m_uncaught) {
        // The first scope an error unwinds is the innermost: the stack is still whole here.
        if (!s.armed) {
            s.escaped = traceOf(s.levels);
            s.armed = true;
        }
    } else if (m_uncaught == 0) {
        s.armed = false;
    }
    s.levels.pop_back();
}

void RoutineScope::step(const QString &statement, std::source_location where)
{
    Level &l = state().levels[m_level];
    l.statement = statement;
    l.file = fileName(where);
    l.line = int(where.line());
}

RoutineTrace RoutineScope::current()
{
    return traceOf(state().levels);
}

RoutineTrace RoutineScope::takeEscaped()
{
    TraceState &s = state();
    if (!s.armed)
        return {};
    s.armed = false;
    return std::move(s.escaped);
}

} // namespace remit
