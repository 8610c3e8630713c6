/*
 * Looks up object members by name. The base class answers for objects without child objects or
 * methods: a null object, and an error for a call. PropertyObject keeps values, child objects and
 * methods in separate tables under upper-cased names, so code that adds a member and code that
 * looks one up must fold names alike.
 */
#include "platform/xbase/eval/xobject.h"

#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

[[noreturn]] void memberNotFound(const QString &name)
{
    throw XbaseError(XbaseError::PropertyNotFound, QStringLiteral("Property %1 is not found.").arg(name.toUpper()));
}

} // namespace

XObjectPtr XObject::objectProperty(const QString &) const
{
    return {};
}

Value XObject::callMethod(const QString &name, EvalContext &, const QList<Value> &)
{
    throw XbaseError(XbaseError::PropertyNotFound, QStringLiteral("Unknown member %1.").arg(name.toUpper()));
}

// True for a name in any table, so it does not promise that property() succeeds: a name held only
// as a child object or method throws there.
bool PropertyObject::hasMember(const QString &name) const
{
    const QString key = name.toUpper();
    return m_values.contains(key) || m_objects.contains(key) || m_methods.contains(key);
}

Value PropertyObject::property(const QString &name) const
{
    const auto it = m_values.constFind(name.toUpper());
    if (it == m_values.cend())
        memberNotFound(name);
    return *it;
}

XObjectPtr PropertyObject::objectProperty(const QString &name) const
{
    return m_objects.value(name.toUpper());
}

void PropertyObject::setProperty(const QString &name, const Value &value)
{
    const QString key = name.toUpper();
    // Assignment never creates a member, so a misspelt name fails; addProperty() is what adds one.
    if (!m_values.contains(key))
        memberNotFound(name);
    m_values[key] = value;
}

Value PropertyObject::callMethod(const QString &name, EvalContext &context, const QList<Value> &args)
{
    const auto it = m_methods.constFind(name.toUpper());
    // Falls back to the base class, which throws PropertyNotFound.
    if (it == m_methods.cend())
        return XObject::callMethod(name, context, args);
    return (*it)(context, args);
}

void PropertyObject::addProperty(const QString &name, const Value &value)
{
    m_values.insert(name.toUpper(), value);
}

void PropertyObject::addObject(const QString &name, XObjectPtr object)
{
    m_objects.insert(name.toUpper(), std::move(object));
}

void PropertyObject::addMethod(const QString &name, Method method)
{
    m_methods.insert(name.toUpper(), std::move(method));
}

} // namespace remit
