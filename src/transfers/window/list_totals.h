#pragma once

#include <QString>

namespace remit {

class DataSession;
class LookupRows;

// The currencies of a list window's current list as its panes and dialogs use them: the
// letter codes of the transfer and fee currencies (pr_10, pr_12), their nominals (Nomin1, Nomin2,
// the rounding units of totals), precisions (Tochn1, Tochn2, of fees) and the transfer currency's
// type (TypeVal, 1 for the national currency).
struct ListCurrencies {
    double currency = 0;    // v20__10
    double feeCurrency = 0; // v20__12
    QString pr_10, pr_12;
    double Nomin1 = 0, Tochn1 = 0, Nomin2 = 0, Tochn2 = 0, TypeVal = 0;

    // From ListVal; a currency it lacks gives an empty code and zeros.
    static ListCurrencies of(LookupRows &lookups, double currency, double feeCurrency);
};

// GetPerItog: ListSum1 anew from every row of ListPer: one row of the transfer currency with the
// count, the four sums and their total when both currencies are one; otherwise a row of the
// transfer currency with the count and the amounts, and a row of the fee currency with the charges
// when they add up to more than 0. Empty without transfers. ListPer keeps its current row.
void GetPerItog(DataSession &session, const ListCurrencies &currencies);

// GetSelSpis: ListSum anew from the marked rows of ListSpis (Flag_Sel above 0): per currency
// letter code (ListVal), the marked lists of that transfer currency, their transfers and the sum of
// their amounts plus the charges of the lists whose fee currency it is; only currencies whose total
// is above 0, in ascending order of the code. ListSpis keeps its current row.
void GetSelSpis(DataSession &session);

} // namespace remit
