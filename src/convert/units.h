#pragma once
// The nine length units and the conversions between them, and the digit
// patterns with which labels show numbers.

#include <QChar>
#include <QString>
#include <array>

namespace units {

constexpr int kUnitCount = 9;

// The list texts, by unit index.
QString UnitName(int unit);

// One step of a conversion: the running value multiplied or divided by a factor.
struct Step {
    enum Kind { Multiply, Divide } kind;
    long double factor;
};

// The steps of one conversion, applied left to right. Empty for equal units.
struct Steps {
    int count = 0;
    std::array<Step, 3> step{};
};

// The program's own steps for from -> to (both 0..8).
Steps StepsFor(int from, int to);

// a converted from one unit to another by StepsFor, in extended precision.
// Raises ESigFpe when the result leaves the extended range.
long double Convert(long double a, int from, int to);

// Whether a converted result may be copied into the distance or size box:
// rounded to three decimals it must be positive (or the result exactly zero),
// and it must be small enough for that rounding to be computed at all.
enum class Copy { Allowed, TooSmall, TooLarge };
Copy CopyDecision(long double r);

} // namespace units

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
