#pragma once

#include "platform/xbase/value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace remit {

struct EvalContext;
class XObject;
using XObjectPtr = std::shared_ptr<XObject>;

// An object that expressions reach by name with properties and methods: the application object
// `oapp`, a window, the report engine. Names ignore case. A property holds either a value or another
// object (a form's control, say). Unknown names throw XbaseError (PropertyNotFound).
class XObject {
public:
    virtual ~XObject() = default;

    virtual QString className() const { return QStringLiteral("Custom"); }
    virtual bool hasMember(const QString &name) const = 0;
    // A value property; throws when there is none or when it holds an object.
    virtual Value property(const QString &name) const = 0;
    // An object property, or null when the property holds a value.
    virtual XObjectPtr objectProperty(const QString &name) const;
    virtual void setProperty(const QString &name, const Value &value) = 0;
    // Calls a method; a method that returns nothing returns .T., as the platform's do.
    virtual Value callMethod(const QString &name, EvalContext &context, const QList<Value> &args);
};

// An XObject whose members are kept in tables: values, child objects and methods given as
// functions. The program builds its objects from it (or derives its own from XObject).
class PropertyObject : public XObject {
public:
    using Method = std::function<Value(EvalContext &, const QList<Value> &)>;

    explicit PropertyObject(const QString &className = QStringLiteral("Custom")) : m_className(className) {}

    QString className() const override { return m_className; }
    bool hasMember(const QString &name) const override;
    Value property(const QString &name) const override;
    XObjectPtr objectProperty(const QString &name) const override;
    void setProperty(const QString &name, const Value &value) override;
    Value callMethod(const QString &name, EvalContext &context, const QList<Value> &args) override;

    // Adds or replaces members.
    void addProperty(const QString &name, const Value &value);
    void addObject(const QString &name, XObjectPtr object);
    void addMethod(const QString &name, Method method);

private:
    QString m_className;
    QHash<QString, Value> m_values;
    QHash<QString, XObjectPtr> m_objects;
    QHash<QString, Method> m_methods;
};

} // namespace remit
