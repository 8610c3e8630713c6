/*
 * Reads and writes the contents and formatting of one rectangle of cells through the office's UNO
 * interfaces. Calls to the office run in a lambda passed to unoCall(), usually after a check that
 * the workbook is still open, and the helpers at the top convert values, colours and lengths on
 * the way. Contents travel as whole blocks in one call, and the single-value methods are built on
 * the block methods. The stored rectangle counts from 1 while UNO positions count from 0, so code
 * that passes positions on has to convert them.
 */
#include "platform/sheet/cell_range.h"

#include "platform/sheet/formula_parsers.h"
#include "platform/sheet/sheet_data.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FillDateMode.hpp>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/FillMode.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace remit::sheet {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Day 0 of the date serials: 1 January 1900 is 2 and 1 January 2000 is 36526.
const QDate serialEpoch(1899, 12, 30);

// A cell takes either a number or a text from a data array, so every value is narrowed to one of
// the two. Truth values become 1 or 0, dates become serial numbers, and invalid dates and empty
// variants become an empty text. Integers pass through double, which is exact up to 2^53.
Any toAny(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Any(v.toDouble());
    case QMetaType::Bool: return Any(v.toBool() ? 1.0 : 0.0);
    // Only the serial number is written. The cell shows it as a date only when its number format
    // is a date format.
    case QMetaType::QDate: return v.toDate().isValid() ? Any(double(serialEpoch.daysTo(v.toDate()))) : Any(OUString());
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return Any(OUString());
        // The time is the fraction of a day: noon on 1 January 2000 gives 36526 + 43200000 /
        // 86400000 = 36526.5.
        const double days = double(serialEpoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
        return Any(days);
    }
    default:
        if (v.isNull() || !v.isValid())
            return Any(OUString());
        return Any(toOU(v.toString()));
    }
}

// Not an exact reverse of toAny(): dates and truth values come back as plain numbers. An empty
// text becomes an invalid QVariant, so a blank cell and a formula with an empty result look the
// same to the caller.
QVariant fromAny(const Any &a)
{
    double number = 0;
    if (a >>= number)
        return number;
    OUString text;
    if ((a >>= text) && !text.isEmpty())
        return fromOU(text);
    return {};
}

// Includes the check that the workbook is open, so methods that reach the range through here need
// none of their own.
Reference<css::beans::XPropertySet> props(const RangeData &d)
{
    d.sheet->book->requireOpen();
    return Reference<css::beans::XPropertySet>(d.range, UNO_QUERY_THROW);
}

// Packs the colour as 0xRRGGBB and drops alpha, so pure red is 16711680. The result is never
// negative, which leaves -1 free to mean no colour.
sal_Int32 rgb(const QColor &c)
{
    return sal_Int32((c.red() << 16) | (c.green() << 8) | c.blue());
}

css::table::BorderLine2 line(double widthPt, const QColor &color)
{
    css::table::BorderLine2 l;
    l.Color = rgb(color);
    l.LineStyle = css::table::BorderLineStyle::SOLID;
    // Points become hundredths of a millimetre, 2540 to the inch: 0.5 pt is 17.64 and rounds to
    // 18.
    l.LineWidth = sal_uInt32(std::lround(widthPt * 2540.0 / 72.0));
    // LineWidth belongs to BorderLine2 and OuterLineWidth to the BorderLine it extends; both are
    // given the same width.
    l.OuterLineWidth = sal_Int16(l.LineWidth);
    return l;
}

// Parses the formula once, for the top left cell, and spreads it from there. For B5:D9 the tokens
// go into B5, the first fill covers C5:D5 and the second copies row 5 down to row 9. The fill
// across must come first, or the fill down would find only one column of formulas to copy.
void writeFormula(RangeData &d, const QString &formula, bool r1c1)
{
    d.sheet->book->requireOpen();
    QString text = formula.trimmed();
    // Callers may write the equals sign or leave it out; the parser gets the text without it.
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    auto parser = excelParser(*d.sheet->book, r1c1);
    // Relative references are read as seen from this cell. The address counts from 0, so B5 is
    // column 1, row 4.
    css::table::CellAddress at;
    at.Sheet = sheetIndex(*d.sheet);
    at.Column = d.rect.column - 1;
    at.Row = d.rect.row - 1;
    auto tokens = parser->parseFormula(toOU(text), at);
    auto first = d.range->getCellByPosition(0, 0);
    Reference<css::sheet::XFormulaTokens>(first, UNO_QUERY_THROW)->setTokens(tokens);
    // The rest of the range gets the same formula the way a fill does, with relative
    // references moving: one call across, one call down.
    if (d.rect.columns > 1) {
        auto row = officeRange(*d.sheet, CellRect{d.rect.row, d.rect.column, 1, d.rect.columns});
        // The 1 is the number of leading cells taken as the source, here just the top left one.
        Reference<css::sheet::XCellSeries>(row, UNO_QUERY_THROW)->fillAuto(css::sheet::FillDirection_TO_RIGHT, 1);
    }
    if (d.rect.rows > 1)
        Reference<css::sheet::XCellSeries>(d.range, UNO_QUERY_THROW)->fillAuto(css::sheet::FillDirection_TO_BOTTOM, 1);
}

} // namespace

CellRect CellRange::rect() const
{
    return d->rect;
}

QString CellRange::address() const
{
    return a1Address(d->rect);
}

// Writes from the top left corner; a block smaller than the range leaves the remaining cells as
// they were. An empty block or an empty first row does nothing. A block that is too large, or
// whose rows differ in length, throws SheetError before any cell has changed.
void CellRange::setValues(const Block &rows)
{
    if (rows.isEmpty())
        return;
    const int width = int(rows.first().size());
    if (width == 0)
        return;
    if (rows.size() > d->rect.rows || width > d->rect.columns)
        throw SheetError(
            QStringLiteral("setValues: a block of %1x%2 does not fit %3").arg(rows.size()).arg(width).arg(address()));
    unoCall("setValues", [&] {
        d->sheet->book->requireOpen();
        Sequence<Sequence<Any>> data(sal_Int32(rows.size()));
        auto *out = data.getArray();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariantList &row = rows[r];
            if (row.size() != width)
                throw SheetError(
                    QStringLiteral("setValues: row %1 has %2 values, not %3").arg(r + 1).arg(row.size()).arg(width));
            Sequence<Any> line(width);
            auto *cells = line.getArray();
            for (int c = 0; c < width; ++c)
                cells[c] = toAny(row[c]);
            out[r] = line;
        }
        // setDataArray() accepts only an array of exactly the range's size, so the target is cut
        // down to the block.
        auto target = officeRange(*d->sheet, CellRect{d->rect.row, d->rect.column, int(rows.size()), width});
        Reference<css::sheet::XCellRangeData>(target, UNO_QUERY_THROW)->setDataArray(data);
    });
}

Block CellRange::values() const
{
    return unoCall("values", [&] {
        d->sheet->book->requireOpen();
        const auto data = Reference<css::sheet::XCellRangeData>(d->range, UNO_QUERY_THROW)->getDataArray();
        Block block;
        block.reserve(data.getLength());
        for (const auto &row : data) {
            QVariantList line;
            line.reserve(row.getLength());
            for (const Any &cell : row)
                line << fromAny(cell);
            block << line;
        }
        return block;
    });
}

// Wraps the top left cell in a temporary one-cell range and reads it through values(), so single
// and block reads convert in the same way.
QVariant CellRange::value() const
{
    return unoCall("value", [&] {
        d->sheet->book->requireOpen();
        auto cell = d->range->getCellByPosition(0, 0);
        const Block b =
            CellRange(std::make_shared<RangeData>(RangeData{d->sheet, CellRect{d->rect.row, d->rect.column, 1, 1},
                                                            Reference<css::table::XCellRange>(cell, UNO_QUERY_THROW)}))
                .values();
        return b.isEmpty() || b.first().isEmpty() ? QVariant() : b.first().first();
    });
}

// Repeats the value over the full rectangle and writes it as one block. The block is built in
// memory first, which counts for a whole column with its 1048576 rows.
void CellRange::setValue(const QVariant &value)
{
    Block block;
    block.reserve(d->rect.rows);
    const QVariantList row(d->rect.columns, value);
    for (int r = 0; r < d->rect.rows; ++r)
        block << row;
    setValues(block);
}

void CellRange::setFormula(const QString &formula)
{
    unoCall("setFormula", [&] { writeFormula(*d, formula, false); });
}

void CellRange::setFormulaR1C1(const QString &formula)
{
    unoCall("setFormulaR1C1", [&] { writeFormula(*d, formula, true); });
}

// Looks at the top left cell only. The text is in the office's own notation, with semicolons
// between arguments, so it need not equal what setFormula() was given.
QString CellRange::formula() const
{
    return unoCall("formula", [&] {
        d->sheet->book->requireOpen();
        auto cell = d->range->getCellByPosition(0, 0);
        // For a constant, getFormula() would return the content itself as text, so the type has to
        // be tested first.
        if (cell->getType() != css::table::CellContentType_FORMULA)
            return QString();
        return fromOU(cell->getFormula());
    });
}

void CellRange::clearContents()
{
    unoCall("clearContents", [&] {
        d->sheet->book->requireOpen();
        using namespace css::sheet::CellFlags;
        // Formatting, notes and merging stay. Dates have a flag of their own apart from other
        // numbers, and without it they would be left in place.
        Reference<css::sheet::XSheetOperation>(d->range, UNO_QUERY_THROW)
            ->clearContents(VALUE | DATETIME | STRING | FORMULA);
    });
}

void CellRange::clear()
{
    unoCall("clear", [&] {
        d->sheet->book->requireOpen();
        using namespace css::sheet::CellFlags;
        Reference<css::sheet::XSheetOperation>(d->range, UNO_QUERY_THROW)
            ->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES | EDITATTR
                            | FORMATTED);
        // Merging is not covered by the clear flags and has to be undone separately.
        Reference<css::util::XMergeable>(d->range, UNO_QUERY_THROW)->merge(false);
    });
}

void CellRange::fillSeries(double step)
{
    unoCall("fillSeries", [&] {
        d->sheet->book->requireOpen();
        // Each column continues from its own first row: 10 on top of four rows with step 5 gives
        // 15, 20 and 25 below. A single row has nothing to fill and stays as it is.
        if (d->rect.rows > 1)
            Reference<css::sheet::XCellSeries>(d->range, UNO_QUERY_THROW)
                ->fillSeries(css::sheet::FillDirection_TO_BOTTOM, css::sheet::FillMode_LINEAR,
                             css::sheet::FillDateMode_FILL_DATE_DAY, step, 2147483647.0);
    });
}

void CellRange::setNumberFormat(const QString &code)
{
    unoCall("setNumberFormat", [&] {
        d->sheet->book->requireOpen();
        auto formats =
            Reference<css::util::XNumberFormatsSupplier>(d->sheet->book->doc, UNO_QUERY_THROW)->getNumberFormats();
        // An empty locale keeps the code as written (en-US would put a [$-409] prefix on it).
        const css::lang::Locale locale;
        // A cell refers to its format by a key in this document's table. queryKey() returns -1
        // when the code is not there yet, and addNew() then enters it. Since the key belongs to
        // one document, it must not be reused in another.
        sal_Int32 key = formats->queryKey(toOU(code), locale, false);
        if (key < 0)
            key = formats->addNew(toOU(code), locale);
        props(*d)->setPropertyValue("NumberFormat", Any(key));
    });
}

QString CellRange::numberFormat() const
{
    return unoCall("numberFormat", [&] {
        sal_Int32 key = 0;
        // The property holds just the key; the code itself comes from the document's format table.
        props(*d)->getPropertyValue("NumberFormat") >>= key;
        auto formats =
            Reference<css::util::XNumberFormatsSupplier>(d->sheet->book->doc, UNO_QUERY_THROW)->getNumberFormats();
        OUString code;
        formats->getByKey(key)->getPropertyValue("FormatString") >>= code;
        return fromOU(code);
    });
}

// Each attribute is optional, and one that is not set keeps its present state in the cells.
// Turning on bold alone therefore leaves name, size and colour untouched.
void CellRange::setFont(const Font &font)
{
    unoCall("setFont", [&] {
        auto p = props(*d);
        if (font.name) {
            p->setPropertyValue("CharFontName", Any(toOU(*font.name)));
            // Complex scripts such as Arabic and Hebrew have their own font property and would
            // otherwise keep the old font.
            p->setPropertyValue("CharFontNameComplex", Any(toOU(*font.name)));
        }
        if (font.size)
            p->setPropertyValue("CharHeight", Any(float(*font.size)));
        if (font.bold)
            p->setPropertyValue("CharWeight",
                                Any(*font.bold ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
        if (font.italic)
            p->setPropertyValue("CharPosture",
                                Any(*font.italic ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
        if (font.underline)
            p->setPropertyValue("CharUnderline",
                                Any(*font.underline ? css::awt::FontUnderline::SINGLE : css::awt::FontUnderline::NONE));
        if (font.color)
            p->setPropertyValue("CharColor", Any(rgb(*font.color)));
    });
}

// Describes the top left cell alone, even when the range mixes several fonts.
Font CellRange::font() const
{
    return unoCall("font", [&] {
        Reference<css::beans::XPropertySet> p(d->range->getCellByPosition(0, 0), UNO_QUERY_THROW);
        Font f;
        OUString name;
        float height = 0, weight = 0;
        css::awt::FontSlant slant = css::awt::FontSlant_NONE;
        sal_Int16 underline = 0;
        sal_Int32 color = 0;
        p->getPropertyValue("CharFontName") >>= name;
        p->getPropertyValue("CharHeight") >>= height;
        p->getPropertyValue("CharWeight") >>= weight;
        p->getPropertyValue("CharPosture") >>= slant;
        p->getPropertyValue("CharUnderline") >>= underline;
        p->getPropertyValue("CharColor") >>= color;
        f.name = fromOU(name);
        f.size = height;
        // Weights are a scale with NORMAL at 100 and BOLD at 150, so anything heavier also counts
        // as bold, while a semi-bold 110 does not.
        f.bold = weight >= css::awt::FontWeight::BOLD;
        f.italic = slant == css::awt::FontSlant_ITALIC;
        f.underline = underline != css::awt::FontUnderline::NONE;
        // A negative value is the automatic colour, which has no RGB of its own and is reported as
        // black.
        f.color = color < 0 ? QColor(Qt::black) : QColor::fromRgb(QRgb(color));
        return f;
    });
}

void CellRange::setBackground(const QColor &color)
{
    unoCall("setBackground", [&] {
        auto p = props(*d);
        // An invalid colour takes the background away: the colour becomes -1 and the cell is
        // marked transparent.
        p->setPropertyValue("CellBackColor", Any(color.isValid() ? rgb(color) : sal_Int32(-1)));
        p->setPropertyValue("IsCellBackgroundTransparent", Any(!color.isValid()));
    });
}

// `edges` is a set of bits that can be combined. All six lines are filled in, but the office
// applies just those whose valid flag is set, so an edge left out of `edges` keeps the border it
// has.
void CellRange::setBorders(int edges, double widthPt, const QColor &color)
{
    unoCall("setBorders", [&] {
        const auto l = line(widthPt, color);
        css::table::TableBorder2 b;
        b.TopLine = l;
        b.BottomLine = l;
        b.LeftLine = l;
        b.RightLine = l;
        b.HorizontalLine = l;
        b.VerticalLine = l;
        b.IsTopLineValid = (edges & EdgeTop) != 0;
        b.IsBottomLineValid = (edges & EdgeBottom) != 0;
        b.IsLeftLineValid = (edges & EdgeLeft) != 0;
        b.IsRightLineValid = (edges & EdgeRight) != 0;
        b.IsHorizontalLineValid = (edges & EdgeInnerHorizontal) != 0;
        b.IsVerticalLineValid = (edges & EdgeInnerVertical) != 0;
        props(*d)->setPropertyValue("TableBorder2", Any(b));
    });
}

void CellRange::clearBorders()
{
    unoCall("clearBorders", [&] {
        css::table::TableBorder2 b;
        // The lines keep their default width of zero, and marking them valid makes the office
        // replace the existing borders with nothing. Without the flags the call would change
        // nothing.
        b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = true;
        b.IsHorizontalLineValid = b.IsVerticalLineValid = true;
        props(*d)->setPropertyValue("TableBorder2", Any(b));
    });
}

void CellRange::setAlignment(HAlign horizontal, VAlign vertical)
{
    unoCall("setAlignment", [&] {
        using css::table::CellHoriJustify;
        // Any other value falls through to STANDARD, where the content decides: texts go left and
        // numbers right.
        const CellHoriJustify h = horizontal == HAlign::Left ? css::table::CellHoriJustify_LEFT
            : horizontal == HAlign::Center                   ? css::table::CellHoriJustify_CENTER
            : horizontal == HAlign::Right                    ? css::table::CellHoriJustify_RIGHT
            : horizontal == HAlign::Justify                  ? css::table::CellHoriJustify_BLOCK
                                                             : css::table::CellHoriJustify_STANDARD;
        // The vertical settings are integer constants, not a UNO enum like the horizontal ones, so
        // the two properties receive different types.
        const sal_Int32 v = vertical == VAlign::Top ? css::table::CellVertJustify2::TOP
            : vertical == VAlign::Center            ? css::table::CellVertJustify2::CENTER
            : vertical == VAlign::Bottom            ? css::table::CellVertJustify2::BOTTOM
                                                    : css::table::CellVertJustify2::STANDARD;
        auto p = props(*d);
        p->setPropertyValue("HoriJustify", Any(h));
        p->setPropertyValue("VertJustify", Any(v));
    });
}

void CellRange::setWrap(bool on)
{
    unoCall("setWrap", [&] { props(*d)->setPropertyValue("IsTextWrapped", Any(on)); });
}

void CellRange::setShrinkToFit(bool on)
{
    unoCall("setShrinkToFit", [&] { props(*d)->setPropertyValue("ShrinkToFit", Any(on)); });
}

// The indent is passed in hundredths of a millimetre, 353 for each level, so level 2 gives 706.
// The product must fit 16 bits, which holds up to level 92 (32476).
void CellRange::setIndent(int level)
{
    // One indent step is about three characters, 10 points.
    unoCall("setIndent", [&] { props(*d)->setPropertyValue("ParaIndent", Any(sal_Int16(level * 353))); });
}

void CellRange::setRotation(int degrees)
{
    // The office takes hundredths of a degree: 90 becomes 9000.
    unoCall("setRotation", [&] { props(*d)->setPropertyValue("RotateAngle", Any(sal_Int32(degrees * 100))); });
}

// Passing false splits the range into single cells again.
void CellRange::merge(bool on)
{
    unoCall("merge", [&] {
        d->sheet->book->requireOpen();
        Reference<css::util::XMergeable>(d->range, UNO_QUERY_THROW)->merge(on);
    });
}

bool CellRange::isMerged() const
{
    return unoCall("isMerged", [&] {
        d->sheet->book->requireOpen();
        return bool(Reference<css::util::XMergeable>(d->range, UNO_QUERY_THROW)->getIsMerged());
    });
}

} // namespace remit::sheet
