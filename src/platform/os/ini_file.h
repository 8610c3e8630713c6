#pragma once

#include <QString>
#include <QStringList>

namespace remit {

// A profile file (CONFIG.INI, USER.INI) read and written the way the Windows profile functions do:
// sections and keys match ignoring case, the first match wins, values are trimmed (and lose one pair
// of surrounding quotes), anything missing reads as empty. A write touches only the line of its key
// and keeps every other line, comment and the order. The text is code page 1251 with CRLF line ends,
// as in existing installations.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    // Reads the file again; a missing or unreadable file reads as empty.
    void load();
    // Writes the lines back atomically. Returns false when the file cannot be written.
    bool save() const;

    const QString &path() const { return m_path; }
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key) const;
    // The keys of a section in file order, as they are written.
    QStringList keys(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    // One read or one write-and-save, the way a profile-string call works.
    static QString read(const QString &path, const QString &section, const QString &key);
    static bool write(const QString &path, const QString &section, const QString &key, const QString &value);

private:
    struct KeyLine {
        int line = -1;
        QString key;
        QString value;
    };
    // Index of the header line of the first section called `section`, or -1.
    int findSection(const QString &section) const;
    KeyLine findKey(const QString &section, const QString &key) const;
    static bool parseKeyLine(const QString &line, QString *key, QString *value);
    static bool parseSectionLine(const QString &line, QString *name);

    QString m_path;
    QStringList m_lines;
    bool m_endsWithNewline = true;
};

} // namespace remit
