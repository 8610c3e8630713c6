#pragma once

#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace remit {

// The active window as the headless code sees it: its base class ("form" for the program's
// windows) and its object name.
struct ActiveWindow {
    QString baseClass;
    QString name;
};

// True when a window is active, its base kind is a form and, when `name` is not empty, its name
// is `name` ignoring case.
bool FormIsObject(const std::optional<ActiveWindow> &active, const QString &name = {});

// Classes that can be created by name, as "CLASS" or "LIBRARY,CLASS". The class libraries are the
// program's own code; naming a library the factory has not seen yet adds it to the loaded ones.
class ObjectFactory {
public:
    using Maker = std::function<XObjectPtr(const QList<Value> &args)>;

    void addClass(const QString &className, Maker maker);
    const QStringList &loadedLibraries() const { return m_libraries; }

    // The library and class a NEWOBJ text names: upper case; a comma that is not the first
    // character splits the trimmed library name from the trimmed class name.
    static std::pair<QString, QString> split(const QString &text);

    // Creates the object with up to four arguments; an unknown class throws XbaseError.
    XObjectPtr NEWOBJ(const QString &text, const QList<Value> &args = {});

private:
    QHash<QString, Maker> m_classes;
    QStringList m_libraries;
};

} // namespace remit
