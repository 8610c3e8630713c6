#pragma once

#include <QString>

namespace remit {

// Variable and field names are kept upper-cased. Nearly all are ASCII, which needs none of the
// Unicode tables, and most arrive upper-cased already: those are given back shared, uncopied.
inline QString upperName(const QString &name)
{
    bool lower = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toUpper();
        lower = lower || (c >= u'a' && c <= u'z');
    }
    if (!lower)
        return name;
    QString upper(name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(upper.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    return upper;
}

} // namespace remit
