#pragma once

#include "platform/xbase/value.h"

#include <QByteArray>
#include <QStringView>

namespace remit {

// The bytes of the grid's own sort keys, written straight into the key instead of through a text
// that is then converted: a sort of a million rows makes a million keys, and the texts, the
// conversions and the number formatting were most of its time.
//
// Every function here either appends exactly what the key text would turn into in the code page
// or returns false having appended nothing the caller keeps; the caller then takes the long way.
// They are exact by construction: characters are converted one at a time through the code page's
// own converter (and remembered), and numbers and dates are written directly only where their
// text cannot differ from the formatted one.
class KeyBytes {
public:
    // `codec`: a single-byte code page ("windows-1251", "IBM866").
    explicit KeyBytes(const char *codec);

    // The text in the code page; `mirrored`: each character as the descending keys mirror it.
    bool appendText(QByteArray &out, QStringView text, bool mirrored = false) const;
    // NumToStr(value, 18, 2), mirrored for the descending key.
    bool appendNumber(QByteArray &out, const Value &value, bool mirrored) const;
    // DTOS(NVL(value, {})) of a date (not a date-time).
    bool appendDate(QByteArray &out, const Value &value) const;

private:
    struct Table;
    Table *m_table;
};

} // namespace remit
