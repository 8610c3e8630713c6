/*
 * Measures and breaks text against a one-pixel image that only lends its resolution, 1200 dots per
 * inch. Every measurement uses the font built by qfont(), and lineHeight() and textWidth() divide
 * reference pixels by kPxPerMm to return millimetres. lines() first splits at the text's own
 * breaks and then runs a text layout just for the lines that are too wide.
 */
#include "platform/report/text_lines.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace remit {

namespace {
constexpr double kReferenceDpi = 1200;
constexpr double kPxPerMm = kReferenceDpi / 25.4;

QString chopTrailingBlanks(QString line)
{
    qsizetype n = line.size();
    while (n > 0 && line.at(n - 1).isSpace())
        --n;
    line.truncate(n);
    return line;
}
} // namespace

struct TextMeasure::Impl {
    QImage reference{1, 1, QImage::Format_RGB32};
};

TextMeasure::TextMeasure() : m(new Impl)
{
    // Dots per metre: 1200 / 0.0254 is 47244.09, which rounds to 47244.
    const int dpm = int(kReferenceDpi / 0.0254 + 0.5);
    m->reference.setDotsPerMeterX(dpm);
    m->reference.setDotsPerMeterY(dpm);
}

TextMeasure::~TextMeasure()
{
    delete m;
}

QFont TextMeasure::qfont(const FontSpec &style)
{
    QFont font(style.family);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Metrics must not depend on the device's hinting, or the pages would differ between devices.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double TextMeasure::lineHeight(const FontSpec &font) const
{
    return QFontMetricsF(qfont(font), &m->reference).lineSpacing() / kPxPerMm;
}

double TextMeasure::textWidth(const FontSpec &font, const QString &text) const
{
    return QFontMetricsF(qfont(font), &m->reference).horizontalAdvance(text) / kPxPerMm;
}

QStringList TextMeasure::lines(const FontSpec &font, const QString &text, double width, bool wrap,
                               bool keepBlanks) const
{
    QString plain = text;
    // The pair has to go first: replacing lone carriage returns before it would turn one line
    // break into two.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // An empty text splits into one empty line, so it still takes up a line in print.
    const QStringList hard = plain.split(u'\n');
    QStringList out;
    const QFont qf = qfont(font);
    for (const QString &line : hard) {
        // Trailing blanks do not count towards the width, so a line that overflows only by blanks
        // stays whole.
        if (!wrap || textWidth(font, chopTrailingBlanks(line)) <= width) {
            out << (keepBlanks ? line : chopTrailingBlanks(line));
            continue;
        }
        QTextLayout layout(line, qf, &m->reference);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine() returns an invalid line once the text is used up. The width must be set
        // before the line's start and length are read, because it decides where the line ends.
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
            tl.setLineWidth(width * kPxPerMm);
            const QString part = line.mid(tl.textStart(), tl.textLength());
            out << (keepBlanks ? part : chopTrailingBlanks(part));
        }
        layout.endLayout();
    }
    return out;
}

} // namespace remit
