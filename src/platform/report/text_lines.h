#pragma once

#include "platform/report/report_layout.h"

#include <QFont>
#include <QStringList>

namespace remit {

// Text measured in millimetres on a fixed high-resolution reference, so the page count of the
// counting pass is the page count of the preview, the printer and the PDF.
class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure &) = delete;
    TextMeasure &operator=(const TextMeasure &) = delete;

    // The height of one line of the font.
    double lineHeight(const FontSpec &font) const;
    double textWidth(const FontSpec &font, const QString &text) const;
    // The lines `text` prints as in `width`: its own line breaks are kept; with `wrap`, a line too
    // long for the width breaks at blanks (a word longer than the width breaks where it must).
    // Without `keepBlanks` trailing blanks of each line are dropped.
    QStringList lines(const FontSpec &font, const QString &text, double width, bool wrap, bool keepBlanks) const;

    // The QFont a device draws text of this style with.
    static QFont qfont(const FontSpec &font);

private:
    struct Impl;
    Impl *m;
};

} // namespace remit
