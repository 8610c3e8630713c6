#pragma once

#include <QString>

namespace remit {

// The program's directory and the run-time folders beside it. Paths arrive written the Windows way
// (`BASE\v03.dbf`, `TEMP\`); they become native paths here, and an existing file or folder is found
// whatever the case of its name, because administrators drop in files such as `NEWINDEX.DBF`.
class Paths {
public:
    // Uses the directory of the running executable.
    Paths();
    explicit Paths(const QString &programDir);

    const QString &programDir() const { return m_programDir; }

    // The native form of `path`: separators turned, relative paths taken from the program directory,
    // and every component that exists under another case replaced by its real name. Components that
    // do not exist keep the name as written, so new files get the names the program gives them.
    QString native(const QString &path) const;
    // The native path of an existing file or folder, or empty when there is none.
    QString findExisting(const QString &path) const;
    bool exists(const QString &path) const { return !findExisting(path).isEmpty(); }

    QString base() const { return native(m_base); }
    QString data() const { return native(QStringLiteral("DATA")); }
    QString log() const { return native(QStringLiteral("LOG")); }
    QString temp() const { return native(QStringLiteral("TEMP")); }
    QString reports() const { return native(QStringLiteral("REPORTS")); }
    QString bitmaps() const { return native(QStringLiteral("BITMAPS")); }

    // The base directory as configured (`BASE\` unless the configuration names another).
    const QString &basePath() const { return m_base; }
    void setBasePath(const QString &base) { m_base = base; }

    // Backslashes to slashes; nothing else changes.
    static QString toSlashes(const QString &path);
    // The real name of `name` inside `dir`, ignoring case; empty when there is none.
    static QString findEntry(const QString &dir, const QString &name);

private:
    QString resolve(const QString &path, bool mustExist) const;

    QString m_programDir;
    QString m_base = QStringLiteral("BASE\\");
};

} // namespace remit
