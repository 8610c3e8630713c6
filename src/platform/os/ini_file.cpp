/*
 * Keeps a profile file as a list of lines and answers each lookup by scanning them from the top,
 * so there is no index to keep in step with edits. Loading decodes and splits the bytes, setValue
 * changes or adds lines in memory, and only save puts them on disk. Reads and writes share the
 * same two line parsers, so they agree on which line holds a key.
 */
#include "platform/os/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace remit {

namespace {

// Takes off one matching pair only. The length check matters for a value that is a single quote
// mark, which would otherwise count as both ends of a pair.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Only a semicolon at the start of the line makes a comment; in a=1 ;x the value is 1 ;x.
bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u';');
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

void IniFile::load()
{
    // Reset before the file is opened, so a failed reload leaves no lines of the earlier contents.
    m_lines.clear();
    m_endsWithNewline = true;
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return;
    QStringDecoder decode("windows-1251");
    QString text = decode(bytes);
    m_endsWithNewline = text.endsWith(u'\n');
    // The last line end is taken off before the split, or the text would gain an empty line at its
    // end; the flag lets save put it back.
    if (m_endsWithNewline)
        text.chop(1);
    m_lines = text.split(u'\n');
    for (QString &line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

bool IniFile::save() const
{
    QString text = m_lines.join(QStringLiteral("\r\n"));
    if (!m_lines.isEmpty() && m_endsWithNewline)
        text += QStringLiteral("\r\n");
    QStringEncoder encode("windows-1251");
    const QByteArray bytes = encode(text);
    // The old file stays as it is until commit, so the early returns below do not harm it.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool IniFile::parseSectionLine(const QString &line, QString *name)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    // Text after the bracket is ignored: [ Main ] x names the section Main. A line without the
    // closing bracket is neither a header nor a key.
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return false;
    *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

bool IniFile::parseKeyLine(const QString &line, QString *key, QString *value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith(u'['))
        return false;
    // Split at the first equals sign, so a=b=c has the key a and the value b=c.
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = trimmed.left(eq).trimmed();
    *value = unquote(trimmed.mid(eq + 1).trimmed());
    return true;
}

int IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (parseSectionLine(m_lines[i], &name) && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

IniFile::KeyLine IniFile::findKey(const QString &section, const QString &key) const
{
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool inSection = false;
    QString name, k, v;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (parseSectionLine(m_lines[i], &name)) {
            // Decided anew at each header, so a section that appears in two places is searched in
            // both.
            inSection = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && parseKeyLine(m_lines[i], &k, &v) && k.compare(wantedKey, Qt::CaseInsensitive) == 0)
            return {i, k, v};
    }
    return {};
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key).line >= 0;
}

// A missing key and an empty value both read as empty; hasKey tells them apart.
QString IniFile::value(const QString &section, const QString &key) const
{
    return findKey(section, key).value;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    const QString wanted = section.trimmed();
    bool inSection = false;
    QString name, k, v;
    for (const QString &line : m_lines) {
        if (parseSectionLine(line, &name)) {
            inSection = name.compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && parseKeyLine(line, &k, &v)) {
            bool seen = false;
            // A repeated key is listed once, in its first spelling, because value finds only the
            // first one.
            for (const QString &r : result)
                seen = seen || r.compare(k, Qt::CaseInsensitive) == 0;
            if (!seen)
                result << k;
        }
    }
    return result;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const KeyLine found = findKey(section, key);
    if (found.line >= 0) {
        // Keep the key as the file spells it and whatever stood before it on the line.
        const QString &line = m_lines[found.line];
        // The sign is there, since findKey accepts no line without it. Spaces and quotes after it
        // go with the old value: Name = "old" becomes Name =new.
        const qsizetype eq = line.indexOf(u'=');
        m_lines[found.line] = line.left(eq + 1) + value;
        return;
    }
    const int header = findSection(section);
    const QString newLine = key.trimmed() + u'=' + value;
    if (header < 0) {
        m_lines << u'[' + section.trimmed() + u']' << newLine;
        m_endsWithNewline = true;
        return;
    }
    // After the last non-blank line of the section, so blank separators stay between sections.
    int insertAt = header + 1;
    QString name;
    // With the lines [A], x=1, a blank one and [B], a new key of A goes in at index 2, ahead of
    // the blank line.
    for (int i = header + 1; i < m_lines.size(); ++i) {
        if (parseSectionLine(m_lines[i], &name))
            break;
        if (!m_lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, newLine);
}

QString IniFile::read(const QString &path, const QString &section, const QString &key)
{
    return IniFile(path).value(section, key);
}

// Loads, changes and saves the whole file in one call; another IniFile on the same path keeps its
// old lines until its own load.
bool IniFile::write(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save();
}

} // namespace remit
