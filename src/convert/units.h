#pragma once
// The nine length units and the conversions between them.

#include <QString>
#include <QStringList>
#include <array>

namespace units {

constexpr int kUnitCount = 9;

// The list texts, by unit index.
QString UnitName(int unit);
// All nine, in list order.
QStringList UnitNames();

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
