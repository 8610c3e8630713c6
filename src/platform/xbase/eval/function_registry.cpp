/*
 * Holds functions by upper-case name together with their argument limits, and gives functions
 * checked access to their arguments. A registry starts as a copy of one shared built-in set and
 * can then add to it or override it without touching that set. Changes to the entries renew the
 * registry's stamp, drawn from one process-wide counter, so a stamp remembered from an earlier
 * moment shows whether the entries may have changed since.
 */
#include "platform/xbase/eval/function_registry.h"

#include "platform/xbase/eval/builtin_functions.h"
#include "platform/xbase/xbase_error.h"

#include <atomic>

namespace remit {

namespace {

quint64 nextStamp()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace

// The typed readers below go through here, so a missing argument and one of the wrong type raise
// the same error.
const Value &Args::at(int i) const
{
    if (i < 0 || i >= m_count)
        invalid();
    return m_values[i];
}

void Args::invalid() const
{
    throw XbaseError(XbaseError::InvalidArgument,
                     QStringLiteral("Function argument value, type, or count is invalid: %1().").arg(m_function));
}

QString Args::text(int i) const
{
    const Value &v = at(i);
    if (!v.isText())
        invalid();
    return v.text();
}

double Args::number(int i) const
{
    const Value &v = at(i);
    if (!v.isNumeric())
        invalid();
    return v.number();
}

int Args::integer(int i) const
{
    const double n = number(i);
    // Checked before the cast, since converting an out-of-range double to int is undefined. The
    // cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (n > 2147483647.0 || n < -2147483648.0)
        invalid();
    return int(n);
}

bool Args::logical(int i) const
{
    const Value &v = at(i);
    if (v.type() != Value::Type::Logical)
        invalid();
    return v.logical();
}

QDate Args::date(int i) const
{
    const Value &v = at(i);
    if (v.type() != Value::Type::Date && v.type() != Value::Type::DateTime)
        invalid();
    return v.date();
}

QDateTime Args::dateTime(int i) const
{
    const Value &v = at(i);
    if (v.type() != Value::Type::Date && v.type() != Value::Type::DateTime)
        invalid();
    return v.dateTime();
}

QList<Value> Args::toList() const
{
    QList<Value> list;
    list.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        list.append(m_values[i]);
    return list;
}

FunctionRegistry::FunctionRegistry() : FunctionRegistry(builtins()) {}

FunctionRegistry::FunctionRegistry(Empty) : m_stamp(nextStamp()) {}

FunctionRegistry::FunctionRegistry(const FunctionRegistry &other) : m_entries(other.m_entries), m_stamp(nextStamp()) {}

FunctionRegistry &FunctionRegistry::operator=(const FunctionRegistry &other)
{
    m_entries = other.m_entries;
    touch();
    return *this;
}

const FunctionRegistry &FunctionRegistry::builtins()
{
    static const FunctionRegistry registry = [] {
        // Must start from Empty: the default constructor calls builtins() and would re-enter this
        // static while it is being initialized.
        FunctionRegistry r{Empty{}};
        registerTextFunctions(r);
        registerNumberFunctions(r);
        registerDateFunctions(r);
        registerGeneralFunctions(r);
        registerTableFunctions(r);
        return r;
    }();
    return registry;
}

void FunctionRegistry::touch()
{
    m_stamp = nextStamp();
}

void FunctionRegistry::add(const QString &name, int minArgs, int maxArgs, XFunction function)
{
    const QString key = name.trimmed().toUpper();
    Entry &e = m_entries[key];
    e.name = key;
    e.minArgs = minArgs;
    e.maxArgs = maxArgs;
    e.function = std::move(function);
    e.builtin = false;
    // Set explicitly, because the entry may be a built-in being overridden and would otherwise
    // keep its old value.
    e.nullResult = 0;
    touch();
}

void FunctionRegistry::addBuiltin(const QString &name, int minArgs, int maxArgs, XFunction function, char nullResult)
{
    const QString key = name.toUpper();
    Entry &e = m_entries[key];
    e.name = key;
    e.minArgs = minArgs;
    e.maxArgs = maxArgs;
    e.function = std::move(function);
    e.builtin = true;
    e.nullResult = nullResult;
    touch();
}

const FunctionRegistry::Entry *FunctionRegistry::find(const QString &name) const
{
    const QString key = name.toUpper();
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        return &it->second;
    if (key.size() < 4)
        return nullptr;
    // The platform accepts a built-in's name cut to four or more letters (ALLT, SUBS, TRAN).
    for (it = m_entries.lower_bound(key); it != m_entries.end() && it->first.startsWith(key); ++it) {
        // Keys sharing a prefix are adjacent in the ordered map, so the scan starts at the first
        // one and the alphabetically first built-in wins. Functions put in by add() are skipped:
        // they need their full name.
        if (it->second.builtin)
            return &it->second;
    }
    return nullptr;
}

} // namespace remit
