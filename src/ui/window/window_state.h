#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace remit {

// A window's place, size and background colour as USER.INI keeps them, under the window's caption:
// "WindowPositions" = "top,left", "WindowSize" = "height,width" (height first), "WindowColor" =
// red + 256 * green + 65536 * blue. A missing or empty entry leaves the window as designed.
struct WindowState {
    std::optional<QPoint> topLeft; // x = left, y = top
    std::optional<QSize> size;
    std::optional<QColor> color;
};

namespace window_state {

inline constexpr int kReadLimit = 10;

// The leading decimal number of a text, as the platform's VAL reads it; 0 when there is none.
int leadingNumber(const QString &text);
// "a,b" split at the first comma into two leading numbers; a text without a comma is (0, the text).
std::pair<int, int> parsePair(const QString &text);
// Two numbers joined by a comma, each at least 0.
QString formatPair(int first, int second);
QColor parseColor(const QString &text);
QString formatColor(const QColor &color);

// Reads the three entries with the platform's 10-character buffer; `sizable` says whether the
// window's border lets a stored size apply.
WindowState parse(const QString &position, const QString &size, const QString &color, bool sizable);

} // namespace window_state

// Reads and writes window state in a profile file. The key is the caption or an entry name; two
// windows with one caption share their entries.
class WindowStateStore {
public:
    using Reader = std::function<QString(const QString &section, const QString &key)>;
    using Writer = std::function<void(const QString &section, const QString &key, const QString &value)>;

    WindowStateStore(Reader reader, Writer writer) : m_read(std::move(reader)), m_write(std::move(writer)) {}
    // USER.INI in the program's local directory.
    static WindowStateStore userIni(const QString &localPath);

    WindowState read(const QString &entry, bool sizable) const;
    // Writes the position, then the colour, then (for a sizable border) the size.
    void write(const QString &entry, const QPoint &topLeft, const QSize &size, const QColor &color, bool sizable) const;

private:
    Reader m_read;
    Writer m_write;
};

} // namespace remit
