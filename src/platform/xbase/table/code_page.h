#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace remit {

// A single-byte code page of the tables (1251 by default, 866 for the older copies), with the
// mark the table header carries for it. Conversion goes through tables built once from Qt's own
// codecs, because a table scan converts millions of short texts and a codec object per text costs
// more than the scan itself.
class CodePage {
public:
    // 1251, 866, 1252, 437 or 850; any other number falls back to 1251.
    static const CodePage &forNumber(int number);
    // The code page a header mark stands for; 0 when the mark names none we know.
    static int numberForMark(quint8 mark);
    static quint8 markFor(int number);

    int number() const { return m_number; }
    // The codec name as QStringDecoder and encodeKey() know it.
    const char *codecName() const { return m_codec; }

    QString decode(const char *bytes, qsizetype size) const;
    QString decode(const QByteArray &bytes) const { return decode(bytes.constData(), bytes.size()); }
    // Characters the code page lacks become '?', as the platform stored them.
    QByteArray encode(const QString &text) const;
    void encodeInto(const QString &text, char *out, qsizetype width) const; // pads with blanks
    // True when the byte comes back as itself through Qt's encoder of this code page, so the index
    // key of stored text can be taken from the stored bytes (encodeKey re-encodes with that encoder).
    bool keepsByte(quint8 byte) const { return m_keepsByte[byte]; }

private:
    CodePage(int number, const char *codec);

    int m_number;
    const char *m_codec;
    std::array<char16_t, 256> m_toUnicode{};
    std::array<quint8, 65536> m_fromUnicode{};
    std::array<bool, 256> m_keepsByte{};
    bool m_asciiKept = false; // bytes below 0x80 stand for the same characters
};

// Latin-1 both ways: the text of fields marked binary, never translated.
QString bytesAsText(const char *bytes, qsizetype size);
QByteArray textAsBytes(const QString &text);

} // namespace remit
