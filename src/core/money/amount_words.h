#pragma once

#include <QString>

namespace remit {

// The word forms of a currency's unit for amounts written in words: after one, after two to four,
// after five or more (and after a zero count), and its nominal, the smallest amount of the currency.
// The default is no currency: no unit word and no kopecks.
struct CurrencyWords {
    QString one;
    QString few;
    QString many;
    double nominal = 1;
};

// An amount in Russian words: "Двадцать один рубль 99 коп.". The amount is rounded to 4 places and
// must lie in 0 <= amount < 10^12, or InvalidArgument is thrown. Kopecks are written as two digits
// when the nominal is below 1.
QString p025(double amount, const CurrencyWords &currency = {});

// One line of `text` cut into lines of `width` characters at blanks, padded to the width; line
// numbers count from 1. A width below 15 gives the message "p025: Ширина поля < 15" instead.
QString p_str_r(const QString &text, int line, int width = 30);

} // namespace remit
