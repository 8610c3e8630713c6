/*
 * Tests whether the active window is a form of a given name, and creates objects from class names
 * held as text. ObjectFactory keeps makers under trimmed upper-case class names; addClass fills
 * that table, and NEWOBJ splits its text, notes the library and runs the maker it finds.
 */
#include "core/app/form_helpers.h"

#include "platform/xbase/xbase_error.h"

namespace remit {

bool FormIsObject(const std::optional<ActiveWindow> &active, const QString &name)
{
    if (!active || active->baseClass.compare(QStringLiteral("form"), Qt::CaseInsensitive) != 0)
        return false;
    return name.trimmed().isEmpty() || active->name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

void ObjectFactory::addClass(const QString &className, Maker maker)
{
    m_classes.insert(className.trimmed().toUpper(), std::move(maker));
}

std::pair<QString, QString> ObjectFactory::split(const QString &text)
{
    const QString upper = text.toUpper();
    const qsizetype comma = upper.indexOf(u',');
    // A comma at index 0 does not split: ",ABC" is looked up as a class called ",ABC".
    if (comma > 0)
        return {upper.left(comma).trimmed(), upper.mid(comma + 1).trimmed()};
    return {QString(), upper.trimmed()};
}

XObjectPtr ObjectFactory::NEWOBJ(const QString &text, const QList<Value> &args)
{
    if (args.size() > 4)
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Function argument value, type, or count is invalid."));
    const auto [library, className] = split(text);
    // Noted before the class lookup, so the library stays listed even when the class is unknown
    // and the call throws.
    if (!library.isEmpty() && !m_libraries.contains(library))
        m_libraries << library;
    const auto it = m_classes.constFind(className);
    if (it == m_classes.constEnd())
        throw XbaseError(1733, QStringLiteral("Class definition %1 is not found.").arg(className));
    return it.value()(args);
}

} // namespace remit
