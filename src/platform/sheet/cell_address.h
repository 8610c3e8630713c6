#pragma once

#include <QString>

namespace remit::sheet {

// A block of cells by row and column, counted from 1 as spreadsheet users count them.
struct CellRect {
    int row = 1;
    int column = 1;
    int rows = 1;
    int columns = 1;

    int lastRow() const { return row + rows - 1; }
    int lastColumn() const { return column + columns - 1; }
    bool operator==(const CellRect &) const = default;
};

// Column letters: 1 is A, 26 Z, 27 AA, 52 AZ, 256 IV; empty for 0 or less.
QString columnLetters(int column);
// The reverse, ignoring case; 0 when the text is not made of letters.
int columnNumber(const QString &letters);
// "B5" for one cell, "B5:D9" for a block.
QString a1Address(const CellRect &rect);
// Parses "B5", "B5:D9", "$B$5:$D$9", "B:D" (whole columns) or "5:9" (whole rows); false when the
// text is not an address. Whole columns and rows run to the office's last row or column.
bool parseA1(const QString &text, CellRect &rect);

// The largest sheet the office and the .xls format share.
constexpr int maxXlsRows = 65536;
constexpr int maxXlsColumns = 256;
constexpr int maxSheetRows = 1048576;
constexpr int maxSheetColumns = 16384;

} // namespace remit::sheet
