#pragma once
// The digit patterns with which labels show numbers.

#include <QChar>
#include <QString>

namespace pattern {

// A digit pattern: grouped whole part in threes, the least number of digits
// before the decimal symbol (0 or 1) and the number of decimals kept; trailing
// zeros of the decimals and then the decimal symbol are dropped.
struct Pattern {
    int minWholeDigits;
    int decimals;
};

constexpr Pattern kSize{1, 3};    // ",#0.,###"
constexpr Pattern kWhole{0, 0};   // ",#,###"
constexpr Pattern kResult{1, 13}; // ",#0.,#############"

// value written by the pattern, with the given decimal symbol and the user's
// regional thousands separator. Values of 10^18 and more in size are written
// in the general exponent form.
QString Format(long double value, Pattern p, QChar decimalSymbol, const QString &groupSeparator);

// A shown number made readable again: the user's regional thousands separator
// and the grouping symbol of the decimal symbol removed.
QString Ungroup(const QString &text, QChar decimalSymbol, const QString &groupSeparator);

} // namespace pattern
