#include "core/app/ini_access.h"

#include "platform/os/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>

namespace remit {

namespace {

// The platform's profile buffer holds 100 characters of the value.
constexpr int kValueLimit = 100;

} // namespace

QString readIniValue(const QString &dir, const QString &key, const QString &section, const QString &file)
{
    const QString path = Paths(dir).findExisting(file);
    if (path.isEmpty())
        return {};
    return IniFile::read(path, section, key).left(kValueLimit).trimmed();
}

bool saveIniValue(const QString &dir, const QString &key, const QString &section, const QString &value,
                  const QString &file)
{
    // An existing file keeps its name whatever its case; a new one gets the name as written.
    IniFile::write(Paths(dir).native(file), section, key, value);
    return true;
}

QString ReadFromINIFile(const QString &key, const QString &section, const QString &file)
{
    return readIniValue(QDir::currentPath(), key, section, file);
}

bool SaveToINIFile(const QString &key, const QString &section, const QString &value, const QString &file)
{
    return saveIniValue(QDir::currentPath(), key, section, value, file);
}

} // namespace remit
