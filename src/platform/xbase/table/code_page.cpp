#include "platform/xbase/table/code_page.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace remit {

namespace {

struct Known {
    int number;
    const char *codec;
    quint8 mark;
};

// The marks the dBASE family writes at byte 29 of the header. 866 has two: 0x65 from the FoxPro
// side and 0x26 from dBASE; we write 0x65 and read both.
constexpr Known known[] = {
    {1251, "windows-1251", 0xC9}, {866, "IBM866", 0x65}, {1252, "windows-1252", 0x03},
    {437, "IBM437", 0x01},        {850, "IBM850", 0x02},
};

} // namespace

CodePage::CodePage(int number, const char *codec) : m_number(number), m_codec(codec)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QStringDecoder decoder(codec);
    const QString text = decoder(all);
    m_fromUnicode.fill(quint8('?'));
    for (int i = 0; i < 256; ++i) {
        const char16_t c = i < text.size() ? text.at(i).unicode() : char16_t(i);
        m_toUnicode[size_t(i)] = c;
        // Undefined bytes decode to U+FFFD; they must not claim that character for themselves.
        if (c != 0xFFFD && m_fromUnicode[c] == quint8('?'))
            m_fromUnicode[c] = quint8(i);
    }
    m_asciiKept = true;
    for (int i = 0; i < 0x80; ++i)
        m_asciiKept = m_asciiKept && m_toUnicode[size_t(i)] == char16_t(i);
    QStringEncoder encoder(codec);
    for (int i = 0; i < 256; ++i) {
        const QByteArray back = encoder(QStringView(&m_toUnicode[size_t(i)], 1));
        m_keepsByte[size_t(i)] = back.size() == 1 && quint8(back[0]) == i;
        encoder.resetState();
    }
}

const CodePage &CodePage::forNumber(int number)
{
    static const CodePage cp1251(1251, "windows-1251");
    static const CodePage cp866(866, "IBM866");
    static const CodePage cp1252(1252, "windows-1252");
    static const CodePage cp437(437, "IBM437");
    static const CodePage cp850(850, "IBM850");
    switch (number) {
    case 866: return cp866;
    case 1252: return cp1252;
    case 437: return cp437;
    case 850: return cp850;
    default: return cp1251;
    }
}

int CodePage::numberForMark(quint8 mark)
{
    if (mark == 0x26)
        return 866;
    for (const Known &k : known) {
        if (k.mark == mark)
            return k.number;
    }
    return 0;
}

quint8 CodePage::markFor(int number)
{
    for (const Known &k : known) {
        if (k.number == number)
            return k.mark;
    }
    return 0;
}

QString CodePage::decode(const char *bytes, qsizetype size) const
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype i = 0;
    if (m_asciiKept) {
        // Codes, numbers in text and the blanks that pad every field are ASCII: runs without a
        // high bit go straight across, sixteen bytes at a time where the processor has the
        // instructions for it, eight at a time elsewhere.
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= size; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            if (_mm_movemask_epi8(chunk)) {
                for (qsizetype j = i; j < i + 16; ++j)
                    out[j] = m_toUnicode[quint8(bytes[j])];
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
            }
        }
        // Under sixteen left: eight, then the last eight, some of them again (with the same
        // characters), as long as they are ASCII.
        const auto across = [&](qsizetype at) {
            const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + at));
            if (_mm_movemask_epi8(chunk) & 0xFF)
                return false;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(chunk, zero));
            i = at + 8;
            return true;
        };
        const bool ascii = size - i < 8 || across(i);
        if (ascii && i < size && size >= 8)
            across(size - 8);
#else
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ULL) {
                for (qsizetype j = i; j < i + 8; ++j)
                    out[j] = m_toUnicode[quint8(bytes[j])];
            } else {
                for (qsizetype j = i; j < i + 8; ++j)
                    out[j] = char16_t(quint8(bytes[j]));
            }
        }
#endif
    }
    for (; i < size; ++i)
        out[i] = m_toUnicode[quint8(bytes[i])];
    return text;
}

QByteArray CodePage::encode(const QString &text) const
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(m_fromUnicode[in[i]]);
    return out;
}

void CodePage::encodeInto(const QString &text, char *out, qsizetype width) const
{
    const qsizetype n = qMin(width, text.size());
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(m_fromUnicode[in[i]]);
    for (qsizetype i = n; i < width; ++i)
        out[i] = ' ';
}

QString bytesAsText(const char *bytes, qsizetype size)
{
    return QString::fromLatin1(bytes, size);
}

QByteArray textAsBytes(const QString &text)
{
    return text.toLatin1();
}

} // namespace remit
