#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

namespace remit {

// A report layout as read from its file in REPORTS\ (docs/formats/report-layout.md). Lengths are
// millimetres; expressions are the evaluator's text, evaluated with the report's cursor selected.

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class ElementKind { Text, Field, Line, Box, Picture };
enum class TextAlign { Left, Center, Right };

struct ReportElement {
    ElementKind kind = ElementKind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;       // Text: a fixed text, used when there is no expression
    QString expression; // Text and Field: what to print
    QString picture;    // Field: the picture the value is formatted with
    QString file;       // Picture: the image, relative to the program directory
    QString printWhen;  // printed only while this is true (empty: always)
    FontSpec font;
    TextAlign align = TextAlign::Left;
    bool wrap = false;       // long texts break into lines inside the width
    bool stretch = false;    // the element (and its band) grows to hold every line
    bool keepBlanks = false; // lines printed exactly, blanks and all (a fixed-layout text)
    double pen = 0.2;        // line and box width
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 0;
    QString printWhen;
    bool newPage = false; // starts on a fresh page (title, group header, summary)
    QList<ReportElement> elements;
};

// A group prints its header when the value of its expression changes from one row to the next
// (rows of one group are adjacent in the cursor's order) and its footer after its last row.
struct ReportGroup {
    QString expression;
    ReportBand header;
    ReportBand footer;
    bool hasHeader = false;
    bool hasFooter = false;
    bool repeatHeader = false; // the header is printed again at the top of every following page
};

enum class Calculation { None, Sum, Count, Min, Max };
enum class ResetAt { Report, Page, Group };

// A report variable: a private variable of the run, updated after each detail row.
struct ReportVariable {
    QString name;
    QString value;   // the expression taken on every row
    QString initial; // the value at the start and at every reset (empty: 0)
    Calculation calculation = Calculation::None;
    ResetAt reset = ResetAt::Report;
    int resetGroup = 0; // for ResetAt::Group: 1 = the outermost group
};

struct PageSetup {
    QSizeF size = QSizeF(210, 297); // portrait size
    bool landscape = false;
    QMarginsF margins = QMarginsF(15, 10, 10, 10);
    QString sizeName = QStringLiteral("A4");

    QSizeF orientedSize() const { return landscape ? size.transposed() : size; }
};

struct ReportLayout {
    QString name;
    QString cursor; // the alias the report walks; empty: the selected area
    PageSetup page;
    FontSpec font;
    QList<ReportVariable> variables;
    QList<ReportGroup> groups; // outermost first
    QList<ReportBand> bands;   // title, page header, detail, summary, page footer (each at most once)

    const ReportBand *band(BandKind kind) const;

    // Reads a layout from its JSON text; `source` names it in errors. Throws XbaseError with the
    // place and cause for anything that is not a valid layout.
    static ReportLayout fromJson(const QByteArray &json, const QString &source);
    // Reads the file; a missing file is the platform's "File ... does not exist." error.
    static ReportLayout load(const QString &path);
};

// The error number of a layout file that cannot be read as one.
inline constexpr int kInvalidLayoutError = 1228;

} // namespace remit
