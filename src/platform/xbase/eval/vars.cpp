/*
 * Keeps dynamically scoped variables. A lookup upper-cases the name, takes the top of that name's
 * stack of private bindings and turns to the publics only when there is none. Each frame lists the
 * names it bound, and popFrame() walks that list to uncover the callers' variables again. Opening
 * or closing a frame, or adding or removing a variable, takes a new layout stamp, so that a kept
 * Variable pointer can be recognised as stale; code that turns a variable into an array or back
 * reports it to countArray(). Frames must nest, which PrivateFrame ties to C++ scopes.
 */
#include "platform/xbase/eval/vars.h"

#include "platform/xbase/eval/upper_name.h"
#include "platform/xbase/xbase_error.h"

#include <atomic>

namespace remit {

namespace {

[[noreturn]] void notFound(const QString &name)
{
    throw XbaseError(XbaseError::VariableNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
}

[[noreturn]] void badSubscript(const QString &name)
{
    throw XbaseError(XbaseError::InvalidSubscript,
                     QStringLiteral("Invalid subscript reference: %1.").arg(name.toUpper()));
}

int elementIndex(const Variable &var, const QString &name, int row, int column)
{
    if (!var.isArray)
        throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("'%1' is not an array.").arg(name.toUpper()));
    qint64 index;
    if (column == 0) {
        index = row;
    } else {
        const int columns = var.columns == 0 ? 1 : var.columns;
        // The column needs its own check: with 3 columns, (1,4) would otherwise land on element
        // (2,1).
        if (column < 1 || column > columns || row < 1 || row > var.rows)
            badSubscript(name);
        // With 4 columns, (2,3) is 1 * 4 + 3 = 7, the list's index 6. The product is 64-bit so
        // that large subscripts cannot overflow int.
        index = qint64(row - 1) * columns + column;
    }
    if (index < 1 || index > var.elements.size())
        badSubscript(name);
    return int(index - 1);
}

// Keeps an array's shape and fills it, so the array count needs no update. Setting `defined` is
// what makes a declared private readable.
void store(Variable &var, const Value &value)
{
    var.object.reset();
    var.defined = true;
    if (var.isArray) {
        for (Value &e : var.elements)
            e = value;
        return;
    }
    var.value = value;
}

} // namespace

// One counter for the whole process, so no two Vars share a stamp. Relaxed order is enough because
// only the numbers' uniqueness matters.
quint64 Vars::nextStamp()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

char Variable::typeLetter() const
{
    if (object)
        return 'O';
    if (isArray)
        return elements.isEmpty() ? 'L' : elements.first().typeLetter();
    return value.typeLetter();
}

const Value *Locals::find(const QString &key) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? nullptr : &*it;
}

Value *Locals::find(const QString &key)
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &*it;
}

const Variable *Vars::find(const QString &name) const
{
    const QString key = upperName(name);
    const auto p = m_privates.constFind(key);
    if (p != m_privates.cend() && !p->empty()) {
        const Variable &var = p->back().var;
        // A declared but unassigned private ends the search; falling through would expose the
        // public it hides.
        return var.defined ? &var : nullptr;
    }
    const auto g = m_publics.constFind(key);
    return g == m_publics.cend() ? nullptr : &*g;
}

// Unlike find(), also returns a private not yet assigned, so that assign() fills the declaration
// instead of adding a binding. Callers that read must test `defined` themselves. `key` must be
// upper-cased already.
Variable *Vars::findMutable(const QString &key)
{
    const auto p = m_privates.find(key);
    if (p != m_privates.end() && !p->empty())
        return &p->back().var;
    const auto g = m_publics.find(key);
    return g == m_publics.end() ? nullptr : &*g;
}

// Adds a binding without looking for one, so callers search first. The name also goes into the
// frame's list; without that popFrame() would leave the binding behind.
Variable &Vars::create(const QString &key)
{
    changed();
    if (m_frames.empty())
        return m_publics[key];
    std::vector<Binding> &stack = m_privates[key];
    stack.push_back(Binding{int(m_frames.size()) - 1, Variable()});
    m_frames.back().append(key);
    return stack.back().var;
}

Value Vars::value(const QString &name) const
{
    const Variable *var = find(name);
    if (!var)
        notFound(name);
    if (var->object)
        throw XbaseError(XbaseError::OperandTypeMismatch,
                         QStringLiteral("Operator/operand type mismatch: '%1' is an object.").arg(name.toUpper()));
    if (var->isArray)
        return var->elements.isEmpty() ? Value(false) : var->elements.first();
    return var->value;
}

XObjectPtr Vars::object(const QString &name) const
{
    const Variable *var = find(name);
    return var ? var->object : XObjectPtr();
}

// If a caller's frame holds the name, that variable changes in place and the layout stamp stands;
// only create() moves it on.
void Vars::assign(const QString &name, const Value &value)
{
    const QString key = upperName(name);
    Variable *var = findMutable(key);
    if (!var)
        var = &create(key);
    store(*var, value);
}

void Vars::assignObject(const QString &name, XObjectPtr object)
{
    const QString key = upperName(name);
    Variable *var = findMutable(key);
    if (!var)
        var = &create(key);
    // Copied before the reset because countArray() has to know whether an array is being replaced.
    const Variable before = *var;
    *var = Variable();
    var->object = std::move(object);
    countArray(before, *var);
}

void Vars::setPublic(const QString &name, const Value &value)
{
    changed();
    store(m_publics[upperName(name)], value);
}

void Vars::setPublicObject(const QString &name, XObjectPtr object)
{
    changed();
    Variable &var = m_publics[upperName(name)];
    const Variable before = var;
    var = Variable();
    var.object = std::move(object);
    countArray(before, var);
}

void Vars::setPublicArray(const QString &name, const QList<Value> &elements, int columns)
{
    changed();
    Variable &var = m_publics[upperName(name)];
    const Variable before = var;
    var = Variable();
    var.isArray = true;
    var.columns = columns;
    // Rounds up to whole rows, padded with .F. below: 7 elements in 3 columns make (7 + 2) / 3 = 3
    // rows and 9 elements.
    var.rows = columns > 0 ? int((elements.size() + columns - 1) / columns) : int(elements.size());
    var.elements = elements;
    if (columns > 0) {
        while (var.elements.size() < qsizetype(var.rows) * columns)
            var.elements.append(Value(false));
    }
    countArray(before, var);
}

void Vars::releasePublic(const QString &name)
{
    changed();
    const auto it = m_publics.find(upperName(name));
    if (it == m_publics.end())
        return;
    // Counted before the erase, which destroys the variable `it` points to.
    countArray(*it, Variable());
    m_publics.erase(it);
}

void Vars::forEach(const std::function<void(const QString &name, int frame, const Variable &var)> &visit) const
{
    for (auto it = m_publics.cbegin(); it != m_publics.cend(); ++it)
        visit(it.key(), 0, it.value());
    for (int frame = 0; frame < int(m_frames.size()); ++frame) {
        for (const QString &key : m_frames[frame]) {
            const auto p = m_privates.constFind(key);
            if (p == m_privates.cend())
                continue;
            for (const Binding &b : *p) {
                // A name's stack may hold bindings of several frames; the test gives each to its
                // own frame, so it is visited once.
                if (b.frame == frame)
                    visit(key, frame + 1, b.var);
            }
        }
    }
}

void Vars::declareArray(const QString &name, int rows, int columns)
{
    changed();
    if (rows < 1 || columns < 0)
        badSubscript(name);
    const QString key = upperName(name);
    Variable *var = nullptr;
    const auto p = m_privates.find(key);
    // Only a binding of the innermost frame is redimensioned in place; a caller's array of the
    // same name is left alone and hidden by a new one.
    if (!m_frames.empty() && p != m_privates.end() && !p->empty() && p->back().frame == int(m_frames.size()) - 1)
        var = &p->back().var;
    else if (m_frames.empty())
        var = &m_publics[key];
    else
        var = &create(key);
    const Variable before = *var;
    *var = Variable();
    var->isArray = true;
    var->rows = rows;
    var->columns = columns;
    var->elements = QList<Value>(qsizetype(rows) * (columns == 0 ? 1 : columns), Value(false));
    countArray(before, *var);
}

Value Vars::element(const QString &name, int row, int column) const
{
    const Variable *var = find(name);
    if (!var)
        notFound(name);
    return var->elements.at(elementIndex(*var, name, row, column));
}

void Vars::setElement(const QString &name, const Value &value, int row, int column)
{
    Variable *var = findMutable(upperName(name));
    if (!var || !var->defined)
        notFound(name);
    var->elements[elementIndex(*var, name, row, column)] = value;
}

bool Vars::isArray(const QString &name) const
{
    const Variable *var = find(name);
    return var && var->isArray;
}

void Vars::countArray(const Variable &before, const Variable &after)
{
    m_arrays += (after.isArray ? 1 : 0) - (before.isArray ? 1 : 0);
}

void Vars::pushFrame()
{
    changed();
    m_frames.emplace_back();
}

void Vars::popFrame()
{
    changed();
    const int frame = int(m_frames.size()) - 1;
    for (const QString &key : m_frames.back()) {
        const auto it = m_privates.find(key);
        if (it == m_privates.end() || it->empty() || it->back().frame != frame)
            continue;
        countArray(it->back().var, Variable());
        it->pop_back();
        if (it->empty())
            m_privates.erase(it);
    }
    // Last, because the loop above reads the list being removed here.
    m_frames.pop_back();
}

void Vars::declare(const QString &key)
{
    changed();
    const int frame = int(m_frames.size()) - 1;
    std::vector<Binding> &stack = m_privates[key];
    // Declaring a name again in the same frame keeps its value and avoids a second entry in the
    // frame's list.
    if (!stack.empty() && stack.back().frame == frame)
        return;
    Variable var;
    var.defined = false;
    stack.push_back(Binding{frame, var});
    m_frames.back().append(key);
}

PrivateFrame::PrivateFrame(Vars &vars, std::initializer_list<QString> names)
    : m_vars(vars), m_depth(vars.frameDepth() + 1)
{
    m_vars.pushFrame();
    for (const QString &name : names)
        declare(name);
}

PrivateFrame::PrivateFrame(Vars &vars, const QStringList &names) : m_vars(vars), m_depth(vars.frameDepth() + 1)
{
    m_vars.pushFrame();
    for (const QString &name : names)
        declare(name);
}

PrivateFrame::~PrivateFrame()
{
    // popFrame() ends whichever frame is innermost, so ending out of order would drop another
    // scope's variables; builds with assertions stop here.
    Q_ASSERT(m_vars.frameDepth() == m_depth);
    m_vars.popFrame();
}

void PrivateFrame::declare(const QString &name)
{
    Q_ASSERT(m_vars.frameDepth() == m_depth);
    m_vars.declare(upperName(name));
}

void PrivateFrame::set(const QString &name, const Value &value)
{
    // Without the declaration, assign() would overwrite a caller's variable of that name.
    declare(name);
    m_vars.assign(name, value);
}

} // namespace remit
