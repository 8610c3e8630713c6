/*
 * Turns one band of a layout into draw operations, placed relative to the band's own top left
 * corner, with the height the band needs for the current row. Texts are laid out first because
 * they can make the band grow; stretching lines and boxes follow once the height is final. The
 * engine may call make() just to measure a band and again to print it, so expressions can be
 * evaluated more than once per row.
 */
#include "platform/report/band_maker.h"

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/picture_format.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/xbase_error.h"

#include <QImageReader>

#include <algorithm>

namespace remit {

Value BandMaker::evaluate(const QString &text)
{
    return evaluateExpression(text, m_ctx);
}

// A blank condition means print; a result that is not logical is an error, not false.
bool BandMaker::condition(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    const Value v = evaluate(text);
    if (v.type() != Value::Type::Logical)
        throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("Data type mismatch."));
    return v.logical();
}

MadeBand BandMaker::make(const ReportBand &band)
{
    MadeBand made;
    made.height = band.height;
    QList<const ReportElement *> stretching;
    for (const ReportElement &e : band.elements) {
        if (!condition(e.printWhen))
            continue;
        switch (e.kind) {
        case ElementKind::Text:
        case ElementKind::Field: makeText(e, made); break;
        case ElementKind::Picture: made.ops.append(picture(e)); break;
        case ElementKind::Line:
        case ElementKind::Box:
            if (e.stretch)
                stretching << &e;
            else
                made.ops.append(shape(e, e.height));
            break;
        }
    }
    // Lines and boxes that stretch reach the bottom of the band as it grew.
    for (const ReportElement *e : stretching)
        made.ops.append(shape(*e, std::max(e->height, made.height - e->y)));
    std::sort(made.cuts.begin(), made.cuts.end());
    return made;
}

QString BandMaker::textOf(const ReportElement &e)
{
    if (e.expression.isEmpty())
        return e.text;
    const Value v = evaluate(e.expression);
    // The picture comes before the null check, so a null in a field with a picture is left to
    // formatPicture().
    if (e.kind == ElementKind::Field && !e.picture.isEmpty())
        return formatPicture(v, e.picture, m_ctx.effectiveSettings());
    if (v.isNull())
        return QString();
    if (v.isText())
        return v.text();
    return defaultText(v);
}

void BandMaker::makeText(const ReportElement &e, MadeBand &made)
{
    const double lineHeight = m_measure.lineHeight(e.font);
    QStringList lines = m_measure.lines(e.font, textOf(e), e.width, e.wrap || e.stretch, e.keepBlanks);
    if (!e.stretch) {
        // The small addition keeps a rounding error from losing a line that fits exactly; one line
        // is kept even when the element is lower than that.
        const int fits = std::max(1, int((e.height + 1e-6) / lineHeight));
        if (lines.size() > fits)
            lines = lines.mid(0, fits);
    }
    for (int i = 0; i < lines.size(); ++i) {
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.rect = QRectF(e.x, e.y + i * lineHeight, e.width, lineHeight);
        op.text = lines[i];
        op.font = e.font;
        op.align = e.align;
        made.ops.append(op);
        if (e.stretch)
            made.cuts << e.y + (i + 1) * lineHeight;
    }
    if (e.stretch)
        made.height = std::max(made.height, e.y + lines.size() * lineHeight);
}

DrawOp BandMaker::shape(const ReportElement &e, double height)
{
    DrawOp op;
    op.kind = e.kind == ElementKind::Line ? DrawOp::Kind::Line : DrawOp::Kind::Box;
    op.rect = QRectF(e.x, e.y, e.width, height);
    op.pen = e.pen;
    return op;
}

DrawOp BandMaker::picture(const ReportElement &e)
{
    // Only an evaluated name is trimmed, since character fields are padded with blanks.
    QString path = e.expression.isEmpty() ? e.file : evaluate(e.expression).text().trimmed();
    const QString found = m_paths.findExisting(path);
    if (found.isEmpty())
        throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1' does not exist.").arg(path));
    QImageReader reader(found);
    DrawOp op;
    op.kind = DrawOp::Kind::Picture;
    op.image = reader.read();
    if (op.image.isNull())
        throw XbaseError(kInvalidLayoutError,
                         QStringLiteral("Picture '%1' cannot be read: %2.").arg(path, reader.errorString()));
    op.rect = QRectF(e.x, e.y, e.width, e.height);
    return op;
}

} // namespace remit
