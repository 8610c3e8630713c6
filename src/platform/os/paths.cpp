/*
 * Turns a path written with either kind of slash into a native one by walking it a component at a
 * time from "/" or the program directory. At each step the folder reached so far is searched for
 * the component's real name, so a wrong case in one folder is mended before the next is looked up.
 * native() and findExisting() share this walk and differ only in what a missing component means.
 */
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace remit {

Paths::Paths() : Paths(QCoreApplication::applicationDirPath()) {}

Paths::Paths(const QString &programDir) : m_programDir(QDir::cleanPath(QDir(programDir).absolutePath())) {}

QString Paths::toSlashes(const QString &path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

QString Paths::findEntry(const QString &dir, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString direct = dir + u'/' + name;
    if (QFileInfo::exists(direct))
        return name;
    // Sorted by name, so when several entries differ only in case the same one is picked each
    // time.
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QString Paths::resolve(const QString &path, bool mustExist) const
{
    QString slashed = toSlashes(path);
    QString root;
    if (slashed.startsWith(u'/')) {
        root = QStringLiteral("/");
    } else {
        root = m_programDir;
    }
    const QStringList parts = slashed.split(u'/', Qt::SkipEmptyParts);
    QString current = root;
    bool existing = true;
    for (const QString &part : parts) {
        QString name = part;
        if (part == u".") {
            continue;
        }
        if (part == u"..") {
            current = QFileInfo(current).path();
            continue;
        }
        // After the first missing component the rest is appended as written: with only `temp`
        // there, `TEMP\New\A.txt` becomes `temp/New/A.txt` under the program directory, or empty
        // when it must exist.
        if (existing) {
            const QString found = findEntry(current, part);
            if (found.isEmpty())
                existing = false;
            else
                name = found;
        }
        current = current.endsWith(u'/') ? current + name : current + u'/' + name;
    }
    if (mustExist && !existing)
        return {};
    return current;
}

QString Paths::native(const QString &path) const
{
    return resolve(path, false);
}

QString Paths::findExisting(const QString &path) const
{
    return resolve(path, true);
}

} // namespace remit
