#pragma once

#include "platform/sheet/cell_address.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace remit::sheet {

struct RangeData;

// A row-major block of values: double, int, QString, QDate, QDateTime, or null for an empty cell.
using Block = QList<QVariantList>;

struct Font {
    std::optional<QString> name;
    std::optional<double> size; // points
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<QColor> color;
};

enum class HAlign { General, Left, Center, Right, Justify };
enum class VAlign { Standard, Top, Center, Bottom };

enum BorderEdge {
    EdgeLeft = 1,
    EdgeTop = 2,
    EdgeRight = 4,
    EdgeBottom = 8,
    EdgeInnerHorizontal = 16,
    EdgeInnerVertical = 32,
    EdgeOutline = 15,
    EdgeAll = 63
};

class CellRange {
public:
    explicit CellRange(std::shared_ptr<RangeData> data) : d(std::move(data)) {}

    CellRect rect() const;
    QString address() const;

    // --- contents, always one call for the whole block
    // Puts `rows` in from the top-left cell; the block must fit the range. Text is never taken
    // for a formula (text the office could read as a number or a date keeps the text format
    // "@"); dates become date serial numbers (give the cells a date format).
    void setValues(const Block &rows);
    // The values as shown, formulas as their results; empty cells are null, numbers double.
    Block values() const;
    QVariant value() const;               // the top-left cell
    void setValue(const QVariant &value); // every cell of the range gets it
    // An Excel formula in A1 notation with English function names and "," between arguments
    // (the leading "=" optional), written into every cell of the range with its relative
    // references moving along, as a formula typed into a whole range does.
    void setFormula(const QString &formula);
    // The same in R1C1 notation ("=SUBTOTAL(9,R[-3]C:R[-1]C)"): one text for the whole range.
    void setFormulaR1C1(const QString &formula);
    // The top-left cell's formula in the office's own notation (A1, ";" between arguments),
    // empty when it holds none.
    QString formula() const;
    void clearContents(); // values and formulas; formats stay
    void clear();         // everything, formats and comments too
    // A linear series down each column from its first cell, step `step`.
    void fillSeries(double step = 1);

    // --- formats, each one call for the whole range
    void setNumberFormat(const QString &code); // office format codes: "0.00", "DD.MM.YYYY", "@"
    QString numberFormat() const;
    void setFont(const Font &font);
    Font font() const;                       // of the top-left cell
    void setBackground(const QColor &color); // invalid colour: none
    void setBorders(int edges, double widthPt = 0.75, const QColor &color = Qt::black);
    void clearBorders();
    void setAlignment(HAlign horizontal, VAlign vertical = VAlign::Standard);
    void setWrap(bool on);
    void setShrinkToFit(bool on);
    void setIndent(int level);
    void setRotation(int degrees);
    void merge(bool on = true);
    bool isMerged() const;

private:
    friend class Worksheet;
    std::shared_ptr<RangeData> d;
};

} // namespace remit::sheet
