#include "ui/grid/rules/grid_key_bytes.h"

#include "core/money/format_helpers.h"

#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>

namespace remit {

namespace {

// Characters below this are looked up in the tables: Latin, Greek, Cyrillic and the common
// punctuation (dashes, quotes, the numero sign). Any other character sends the key the long way.
constexpr int kTableSize = 0x2200;

int byteOf(const char *codec, std::unique_ptr<QStringEncoder> &encoder, QChar c)
{
    if (c.isSurrogate())
        return -1;
    if (!encoder)
        encoder = std::make_unique<QStringEncoder>(codec);
    encoder->resetState();
    const QByteArray bytes = encoder->encode(QStringView(&c, 1));
    if (encoder->hasError()) {
        // A reset does not clear the error mark: the next character needs a converter of its own.
        encoder.reset();
        return -1;
    }
    return bytes.size() != 1 ? -1 : quint8(bytes[0]);
}

} // namespace

// Each character's byte in the code page, and the byte of its mirror image, or -1 where that is
// not a single byte. Built once per code page and never changed after, so keys may be made on
// any thread.
struct KeyBytes::Table {
    std::array<qint16, kTableSize> plain;
    std::array<qint16, kTableSize> mirrored;

    explicit Table(const char *codec)
    {
        const bool valid = QStringEncoder(codec).isValid();
        std::unique_ptr<QStringEncoder> encoder;
        for (int c = 0; c < kTableSize; ++c)
            plain[size_t(c)] = qint16(valid ? byteOf(codec, encoder, QChar(char16_t(c))) : -1);
        for (int c = 0; c < kTableSize; ++c) {
            const QString image = Revers(Value(QString(QChar(char16_t(c)))));
            int byte = -1;
            if (valid && image.size() == 1)
                byte = image[0].unicode() < kTableSize ? plain[image[0].unicode()] : byteOf(codec, encoder, image[0]);
            mirrored[size_t(c)] = qint16(byte);
        }
    }
};

KeyBytes::KeyBytes(const char *codec)
{
    static std::mutex lock;
    static std::map<QByteArray, std::unique_ptr<Table>> tables;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Table> &table = tables[QByteArray(codec)];
    if (!table)
        table = std::make_unique<Table>(codec);
    m_table = table.get();
}

bool KeyBytes::appendText(QByteArray &out, QStringView text, bool mirrored) const
{
    const auto &bytes = mirrored ? m_table->mirrored : m_table->plain;
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *to = out.data() + start;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const int b = u < kTableSize ? bytes[u] : -1;
        if (b < 0) {
            out.resize(start);
            return false;
        }
        *to++ = char(b);
    }
    return true;
}

bool KeyBytes::appendNumber(QByteArray &out, const Value &value, bool mirrored) const
{
    // A null counts as 0 for the ascending key; the descending key of a null is the empty text,
    // and that of anything but a number the formatter's business.
    if (mirrored && value.isNull())
        return true;
    if (!value.isNull() && !value.isNumeric())
        return false;
    const double n = value.isNull() ? 0.0 : value.number();
    // Written directly when the number is not negative, well within the width, and its shortest
    // decimal form has at most two places: rounding to cents then changes nothing, and the
    // formatted text is those digits with the places filled up.
    if (!(n >= 0) || n >= 1e12)
        return false;
    char digits[48];
    const auto written = std::to_chars(digits, digits + sizeof digits, n == 0 ? 0.0 : n, std::chars_format::fixed);
    if (written.ec != std::errc())
        return false;
    const char *end = written.ptr;
    const char *point = std::find(static_cast<const char *>(digits), end, '.');
    const qsizetype places = point == end ? 0 : end - point - 1;
    if (places > 2)
        return false;
    char text[20];
    std::fill(text, text + sizeof text, ' ');
    text[0] = 'Z';
    // The whole part, the point and the two places, right-aligned in 18 characters after "Z".
    char *to = text + 19 - 3;
    to[0] = '.';
    to[1] = places > 0 ? point[1] : '0';
    to[2] = places > 1 ? point[2] : '0';
    for (const char *d = point; d != digits;)
        *--to = *--d;
    QChar chars[19];
    for (int i = 0; i < 19; ++i)
        chars[i] = QChar(char16_t(quint8(text[i])));
    return appendText(out, QStringView(chars, 19), mirrored);
}

bool KeyBytes::appendDate(QByteArray &out, const Value &value) const
{
    if (value.type() != Value::Type::Date)
        return false;
    const QDate d = value.isNull() ? QDate() : value.date();
    char16_t text[8];
    if (!d.isValid()) {
        std::fill(text, text + 8, u' ');
    } else {
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        // Four-digit years only: other years are the formatter's business.
        if (year < 1000 || year > 9999)
            return false;
        int n = year * 10000 + month * 100 + day;
        for (int i = 7; i >= 0; --i, n /= 10)
            text[i] = char16_t(u'0' + n % 10);
    }
    return appendText(out, QStringView(text, 8));
}

} // namespace remit
