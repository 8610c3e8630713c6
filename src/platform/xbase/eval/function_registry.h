#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/value.h"

#include <QString>

#include <functional>
#include <map>

namespace remit {

// The evaluated arguments of one call, with typed access that fails the way the platform does:
// a wrong type or a missing argument is "Function argument value, type, or count is invalid."
class Args {
public:
    Args(const Value *values, int count, const QString &function)
        : m_values(values), m_count(count), m_function(function)
    {}

    int size() const { return m_count; }
    bool has(int i) const { return i < m_count; }
    const Value &operator[](int i) const { return m_values[i]; }
    const Value &at(int i) const;
    const QString &function() const { return m_function; }

    QString text(int i) const;  // C or M
    double number(int i) const; // N or Y
    int integer(int i) const;   // N or Y, truncated
    bool logical(int i) const;
    QDate date(int i) const;         // D or T
    QDateTime dateTime(int i) const; // T or D
    // Optional arguments: the fallback when the argument is absent.
    QString text(int i, const QString &fallback) const { return has(i) ? text(i) : fallback; }
    double number(int i, double fallback) const { return has(i) ? number(i) : fallback; }
    int integer(int i, int fallback) const { return has(i) ? integer(i) : fallback; }
    bool logical(int i, bool fallback) const { return has(i) ? logical(i) : fallback; }

    QList<Value> toList() const;
    [[noreturn]] void invalid() const;

private:
    const Value *m_values;
    int m_count;
    QString m_function;
};

using XFunction = std::function<Value(EvalContext &, const Args &)>;

// The functions that expressions can call by name: the platform's built-ins and the program's own
// procedures, which later code registers under their names (`check_unn`, `fun02`, `P031`, ...).
// Names ignore case; a built-in may also be called by the first four or more letters of its name.
// The evaluator reaches nothing but what is registered here.
class FunctionRegistry {
public:
    struct Entry {
        QString name;
        int minArgs = 0;
        int maxArgs = 0; // -1: any number
        XFunction function;
        bool builtin = false;
        // A null argument makes the result a null of this type without calling the function;
        // 0 when the function looks at nulls itself.
        char nullResult = 0;
    };

    // Starts with the platform's built-in functions.
    FunctionRegistry();
    struct Empty {};
    explicit FunctionRegistry(Empty);
    FunctionRegistry(const FunctionRegistry &other);
    FunctionRegistry &operator=(const FunctionRegistry &other);

    // The built-in functions alone, shared by every context that names no registry.
    static const FunctionRegistry &builtins();

    // Adds a procedure, or replaces the function of that name. `maxArgs` -1 takes any number.
    void add(const QString &name, int minArgs, int maxArgs, XFunction function);
    void addBuiltin(const QString &name, int minArgs, int maxArgs, XFunction function, char nullResult = 0);
    // The entry called `name` (upper or lower case), else the built-in it abbreviates; null if none.
    const Entry *find(const QString &name) const;
    bool contains(const QString &name) const { return find(name) != nullptr; }

    // Changes with every addition, so compiled calls know when to look their function up again.
    quint64 stamp() const { return m_stamp; }

private:
    void touch();

    std::map<QString, Entry> m_entries; // node-based: entries stay where they are
    quint64 m_stamp = 0;
};

} // namespace remit
