/*
 * Converts window position, size and colour between Qt types and short profile texts, and moves
 * them through a pair of reader and writer functions. WindowStateStore::read fetches three texts
 * and hands them to parse, which fills in just the parts that have text; write formats the values
 * and stores them one by one. Both directions put the vertical number first, so the swap to Qt's
 * x,y order has to stay the same in parse and write.
 */
#include "ui/window/window_state.h"

#include "platform/os/ini_file.h"
#include "platform/os/paths.h"

#include <cmath>

namespace remit {

namespace {
const QString kPositions = QStringLiteral("WindowPositions");
const QString kSize = QStringLiteral("WindowSize");
const QString kColor = QStringLiteral("WindowColor");
} // namespace

namespace window_state {

// Takes blanks, one sign, digits and an optional fraction, then stops: " -12.7abc" is cut to
// "-12.7" and truncated towards zero to -12. A sign or a point with no digit before it gives 0.
int leadingNumber(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const int digitsStart = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i == digitsStart)
        return 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Pixels: a value too large for the screen is no reason to overflow.
    return int(std::clamp(std::trunc(value), -1.0e9, 1.0e9));
}

std::pair<int, int> parsePair(const QString &text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return {0, leadingNumber(text)};
    // The second part ends at its first foreign character, so "1,2,3" gives (1, 2).
    return {leadingNumber(text.left(comma)), leadingNumber(text.mid(comma + 1))};
}

QString formatPair(int first, int second)
{
    // A window partly off the screen at (-8, 40) is stored as "0,40".
    return QString::number(std::max(0, first)) + u',' + QString::number(std::max(0, second));
}

QColor parseColor(const QString &text)
{
    const int value = leadingNumber(text);
    // Red sits in the lowest byte: 255 is pure red and 65280 (255 * 256) pure green.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString formatColor(const QColor &color)
{
    return QString::number(color.red() + 256 * color.green() + 65536 * color.blue());
}

WindowState parse(const QString &position, const QString &size, const QString &color, bool sizable)
{
    WindowState state;
    // The cut comes before the split, so "12345,67890" becomes "12345,6789" and its second number
    // reads 6789.
    const QString pos = position.left(kReadLimit);
    const QString sz = size.left(kReadLimit);
    const QString col = color.left(kReadLimit);
    if (!pos.isEmpty()) {
        const auto [top, left] = parsePair(pos);
        state.topLeft = QPoint(left, top);
    }
    if (sizable && !sz.isEmpty()) {
        const auto [height, width] = parsePair(sz);
        state.size = QSize(width, height);
    }
    if (!col.isEmpty())
        state.color = parseColor(col);
    return state;
}

} // namespace window_state

WindowStateStore WindowStateStore::userIni(const QString &localPath)
{
    const QString path = Paths(localPath).native(QStringLiteral("USER.INI"));
    // The lambdas hold their own copy of the path, since the store outlives this function.
    return WindowStateStore(
        [path](const QString &section, const QString &key) { return IniFile::read(path, section, key); },
        [path](const QString &section, const QString &key, const QString &value) {
            // A failed write loses a window position, nothing more; the
            // profile functions report nothing either.
            IniFile::write(path, section, key, value);
        });
}

WindowState WindowStateStore::read(const QString &entry, bool sizable) const
{
    return window_state::parse(m_read(kPositions, entry), m_read(kSize, entry), m_read(kColor, entry), sizable);
}

void WindowStateStore::write(const QString &entry, const QPoint &topLeft, const QSize &size, const QColor &color,
                             bool sizable) const
{
    // y goes first: QPoint(35, 120) is written as "120,35".
    m_write(kPositions, entry, window_state::formatPair(topLeft.y(), topLeft.x()));
    m_write(kColor, entry, window_state::formatColor(color));
    if (sizable)
        m_write(kSize, entry, window_state::formatPair(size.height(), size.width()));
}

} // namespace remit
