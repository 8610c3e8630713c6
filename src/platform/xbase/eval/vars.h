#pragma once

#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

namespace remit {

// One memory variable: a value, an array of values (1-based, one or two dimensions) or an object.
struct Variable {
    Value value;
    XObjectPtr object;
    bool isArray = false;
    int rows = 0;
    int columns = 0; // 0 for a one-dimensional array
    QList<Value> elements;
    // A PRIVATE declaration that nothing has assigned yet: it hides the callers' variable of that
    // name, but reading it fails until it is assigned.
    bool defined = true;

    char typeLetter() const;
};

// The memory variables of the program: public variables and the PRIVATE variables of every
// procedure on the call chain, dynamically scoped as on the original platform. A PrivateFrame is a
// procedure's scope: names it declares, and names first assigned while it is innermost, live until
// it ends. Lookup finds the innermost private of a name, else the public one. Names ignore case.
class Vars {
public:
    Vars() = default;
    Vars(const Vars &) = delete;
    Vars &operator=(const Vars &) = delete;

    // The visible variable, or null (a declared but unassigned private counts as missing).
    const Variable *find(const QString &name) const;
    bool exists(const QString &name) const { return find(name) != nullptr; }
    // The value; an array gives its first element. Throws VariableNotFound, or NotAnObject-style
    // type errors for an object variable.
    Value value(const QString &name) const;
    // The object a variable holds, or null.
    XObjectPtr object(const QString &name) const;

    // Assigns the visible variable (an array gets the value in every element, as the platform does).
    // When none is visible it creates a private of the innermost frame, or a public when no frame is
    // open: a procedure that assigns a name it did not declare makes it its own.
    void assign(const QString &name, const Value &value);
    void assignObject(const QString &name, XObjectPtr object);

    // Public variables (the globals of the program): created when missing, then assigned.
    void setPublic(const QString &name, const Value &value);
    void setPublicObject(const QString &name, XObjectPtr object);
    void setPublicArray(const QString &name, const QList<Value> &elements, int columns = 0);
    void releasePublic(const QString &name);

    // DIMENSION: an array of the innermost frame (public without a frame), elements .F.
    void declareArray(const QString &name, int rows, int columns = 0);
    // Array elements, 1-based; a two-dimensional array read with one subscript counts row by row.
    // Throws InvalidSubscript outside the bounds and VariableNotFound for a missing array.
    Value element(const QString &name, int row, int column = 0) const;
    void setElement(const QString &name, const Value &value, int row, int column = 0);
    bool isArray(const QString &name) const;

    int frameDepth() const { return int(m_frames.size()); }
    // Every variable, for listings: the publics with frame 0, then each private with the number of
    // the frame that holds it (1 = outermost), also those hidden by an inner one. Names upper-cased.
    void forEach(const std::function<void(const QString &name, int frame, const Variable &var)> &visit) const;
    // True while some variable is an array, so a call like name(1) need look for one only then.
    bool hasArrays() const { return m_arrays > 0; }
    // Changes whenever a variable comes or goes or a frame opens or ends, never when one is only
    // assigned, and is never the same for two Vars: while it stands, a Variable that find() gave
    // stays where it is and is still the one a name finds, so a compiled name may keep it.
    quint64 layoutStamp() const { return m_stamp; }

private:
    friend class PrivateFrame;
    struct Binding {
        int frame;
        Variable var;
    };

    Variable *findMutable(const QString &key);
    Variable &create(const QString &key);
    void pushFrame();
    void popFrame();
    void declare(const QString &key);
    void countArray(const Variable &before, const Variable &after);

    QHash<QString, std::vector<Binding>> m_privates; // back() is the innermost
    std::vector<QStringList> m_frames;               // the names each frame bound
    QHash<QString, Variable> m_publics;
    int m_arrays = 0;
    quint64 m_stamp = nextStamp();

    static quint64 nextStamp();
    void changed() { m_stamp = nextStamp(); }
};

// A procedure's PRIVATE scope for the lifetime of a C++ scope. Names listed are declared (hidden
// from the callers' variables, unreadable until assigned); set() declares and assigns in one go.
// Frames end in the reverse order of their creation.
class PrivateFrame {
public:
    explicit PrivateFrame(Vars &vars, std::initializer_list<QString> names = {});
    PrivateFrame(Vars &vars, const QStringList &names);
    ~PrivateFrame();
    PrivateFrame(const PrivateFrame &) = delete;
    PrivateFrame &operator=(const PrivateFrame &) = delete;

    void declare(const QString &name);
    void set(const QString &name, const Value &value);

private:
    Vars &m_vars;
    int m_depth;
};

// The LOCAL variables and parameters of a procedure that runs pasted text. Stored expressions never
// see them; pasted text does, and an assignment in it to one of these names changes it here.
class Locals {
public:
    void set(const QString &name, const Value &value) { m_values.insert(name.toUpper(), value); }
    bool contains(const QString &name) const { return m_values.contains(name.toUpper()); }
    Value value(const QString &name) const { return m_values.value(name.toUpper()); }
    // By upper-cased name.
    const Value *find(const QString &key) const;
    Value *find(const QString &key);

private:
    QHash<QString, Value> m_values;
};

} // namespace remit
