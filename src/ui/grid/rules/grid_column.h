#pragma once

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace remit {

// A column's font as the layout table and the property dialog see it.
struct ColumnFont {
    QString name = QStringLiteral("Arial");
    int size = 8;
    bool bold = false;
    bool italic = false;

    // "Arial,8,B": name, size and the style letters B and I, each only when set.
    QString text() const;
    // The reverse: the name before the first comma, the size before the second, bold and italic
    // when "B" or "I" occur after the first comma. Missing parts keep `fallback`'s values.
    static ColumnFont parse(const QString &text, const ColumnFont &fallback);
    bool operator==(const ColumnFont &) const = default;
};

// The header of a grid column: what it shows and the state of a press on it.
class SHeader {
public:
    QString Caption = QStringLiteral("Заголовок");
    QColor ForeColor = Qt::black;
    QString Picture;     // "bitmaps\sortup.bmp" and the like; empty for none
    bool IsSort = false; // armed by a press, consumed by the click
    int lnMouseX = 0;
    int lnMouseY = 0;
};

// One column of the smart grid. The grid's widgets show it; everything the sort, the filters, the
// totals and the stored layout decide lives here, so those rules work without a window.
class SColumn {
public:
    QString Name;          // the column object's name: SColumn1, SColumn2, ... in design order
    QString ControlSource; // a field of the record source, with the cursor's name in front
    SHeader SHeader1;

    // Layout as shown.
    int Width = 75;
    bool Visible = true;
    int ColumnOrder = 0; // display place, from 1
    ColumnFont Font;
    bool ReadOnly = true;

    bool FontChangeAllow = true;
    QString Default_Font;
    bool Default_Visible = true;
    int Default_Width = 0;
    int Default_Order = 0;
    QString Default_Caption;
    int Grouped = 0;
    QString Aggregate; // SUM AVG COUNT MIN MAX, empty for none
    QString Filtr_Column;
    QString Filtr_Value;
    int Order_Number = 0;
    QString Caption_Original;
    QString Order_Direct; // "A", "D" or empty
    QString Key_Order_Asc;
    QString Key_Order_Desc;
    bool IsNotHide = false;
    bool IsOrdered = true;
    bool IsFiltred = true;
    QString Caption_Default;
    int IsAggregate = 1;
    QString ColumnControl = QStringLiteral("SText1");
    // A picture numbers are shown through ("9,999,999.99"), zero included; empty: the grid's own
    // text, which leaves zero blank.
    QString InputMask;

    bool hasSource() const { return !ControlSource.trimmed().isEmpty(); }
    // The field the filters name: the data source without the cursor's name in front.
    QString fieldName() const;
    // The caption as a user sees it: the place in the sort after it, when sorted.
    QString shownCaption() const;
    void setCaption(const QString &caption)
    {
        SHeader1.Caption = caption;
        Caption_Original = caption;
    }
};

using GridColumns = std::vector<std::unique_ptr<SColumn>>;

} // namespace remit
