/*
 * Converts a length between nine units by looking up the pair of unit indexes in a table and
 * applying up to three multiplications or divisions. Convert gets its steps from StepsFor and runs
 * them under fpu::Checked, whose faults reach the caller as ESigFpe; CopyDecision then judges
 * whether a result can go into an entry box with three decimals. The same index selects a unit's
 * name, so the names, the table and any list filled from them must keep one order. The functions
 * share constants only and keep nothing between calls.
 */
#include "convert/units.h"

#include "convert/factors.h"
#include "fault/sigfpe.h"

namespace units {

namespace {

using namespace factors;

constexpr Step::Kind M = Step::Multiply;
constexpr Step::Kind D = Step::Divide;

struct Row {
    int from, to;
    Steps steps;
};

// The program's own table. Some pairs are not reverses of each other
// (kMillionKilometresPerAuShort one way, kMillionKilometresPerAu the other;
// kMilesPerKilometre and kKilometresPerMile), and the results depend on that.
constexpr Row kTable[] = {
    {0, 1, {1, {{{M, kMilesPerKilometre}}}}},
    {0, 2, {1, {{{D, kMillion}}}}},
    {0, 3, {2, {{{M, kMilesPerKilometre}, {D, kMillion}}}}},
    {0, 4, {1, {{{D, kKilometresPerAu}}}}},
    {0, 5, {1, {{{D, kKilometresPerLightYear}}}}},
    {0, 6, {2, {{{D, kKilometresPerLightYear}, {D, kLightYearsPerParsec}}}}},
    {0, 7, {3, {{{D, kKilometresPerLightYear}, {D, kLightYearsPerParsec}, {D, kThousand}}}}},
    {0, 8, {1, {{{D, kKilometresPerMillionLightYears}}}}},

    {1, 0, {1, {{{M, kKilometresPerMile}}}}},
    {1, 2, {2, {{{M, kKilometresPerMile}, {D, kMillion}}}}},
    {1, 3, {1, {{{D, kMillion}}}}},
    {1, 4, {1, {{{D, kMilesPerAu}}}}},
    {1, 5, {1, {{{D, kMilesPerLightYear}}}}},
    {1, 6, {2, {{{D, kMilesPerLightYear}, {D, kLightYearsPerParsec}}}}},
    {1, 7, {3, {{{D, kMilesPerLightYear}, {D, kLightYearsPerParsec}, {D, kThousand}}}}},
    {1, 8, {1, {{{D, kMilesPerMillionLightYears}}}}},

    {2, 0, {1, {{{M, kMillion}}}}},
    {2, 1, {2, {{{M, kMillion}, {M, kMilesPerKilometre}}}}},
    {2, 3, {1, {{{M, kMilesPerKilometre}}}}},
    {2, 4, {1, {{{D, kMillionKilometresPerAuShort}}}}},
    {2, 5, {1, {{{D, kMillionKilometresPerLightYear}}}}},
    {2, 6, {2, {{{D, kMillionKilometresPerLightYear}, {D, kLightYearsPerParsec}}}}},
    {2, 7, {2, {{{D, kMillionKilometresPerKiloLightYear}, {D, kLightYearsPerParsec}}}}},
    {2, 8, {1, {{{D, kKilometresPerLightYear}}}}},

    {3, 0, {2, {{{M, kMillion}, {M, kKilometresPerMile}}}}},
    {3, 1, {1, {{{M, kMillion}}}}},
    {3, 2, {1, {{{M, kKilometresPerMile}}}}},
    {3, 4, {1, {{{D, kMillionMilesPerAu}}}}},
    {3, 5, {1, {{{D, kMillionMilesPerLightYear}}}}},
    {3, 6, {2, {{{D, kMillionMilesPerLightYear}, {D, kLightYearsPerParsec}}}}},
    {3, 7, {2, {{{D, kMillionMilesPerKiloLightYear}, {D, kLightYearsPerParsec}}}}},
    {3, 8, {1, {{{D, kMilesPerLightYear}}}}},

    {4, 0, {1, {{{M, kKilometresPerAu}}}}},
    {4, 1, {1, {{{M, kMilesPerAu}}}}},
    {4, 2, {1, {{{M, kMillionKilometresPerAu}}}}},
    {4, 3, {1, {{{M, kMillionMilesPerAu}}}}},
    {4, 5, {1, {{{D, kAuPerLightYear}}}}},
    {4, 6, {1, {{{D, kAuPerParsec}}}}},
    {4, 7, {2, {{{D, kAuPerParsec}, {D, kThousand}}}}},
    {4, 8, {2, {{{D, kAuPerLightYear}, {D, kMillion}}}}},

    {5, 0, {1, {{{M, kKilometresPerLightYear}}}}},
    {5, 1, {1, {{{M, kMilesPerLightYear}}}}},
    {5, 2, {1, {{{M, kMillionKilometresPerLightYear}}}}},
    {5, 3, {1, {{{M, kMillionMilesPerLightYear}}}}},
    {5, 4, {1, {{{M, kAuPerLightYear}}}}},
    {5, 6, {1, {{{D, kLightYearsPerParsec}}}}},
    {5, 7, {2, {{{D, kLightYearsPerParsec}, {D, kThousand}}}}},
    {5, 8, {1, {{{D, kMillion}}}}},

    {6, 0, {2, {{{M, kKilometresPerLightYear}, {M, kLightYearsPerParsec}}}}},
    {6, 1, {2, {{{M, kMilesPerLightYear}, {M, kLightYearsPerParsec}}}}},
    {6, 2, {2, {{{M, kMillionKilometresPerLightYear}, {M, kLightYearsPerParsec}}}}},
    {6, 3, {2, {{{M, kMillionMilesPerLightYear}, {M, kLightYearsPerParsec}}}}},
    {6, 4, {1, {{{M, kAuPerParsec}}}}},
    {6, 5, {1, {{{M, kLightYearsPerParsec}}}}},
    {6, 7, {1, {{{D, kThousand}}}}},
    {6, 8, {2, {{{M, kLightYearsPerParsec}, {D, kMillion}}}}},

    {7, 0, {3, {{{M, kKilometresPerLightYear}, {M, kLightYearsPerParsec}, {M, kThousand}}}}},
    {7, 1, {3, {{{M, kMilesPerLightYear}, {M, kLightYearsPerParsec}, {M, kThousand}}}}},
    {7, 2, {2, {{{M, kMillionKilometresPerKiloLightYear}, {M, kLightYearsPerParsec}}}}},
    {7, 3, {2, {{{M, kMillionMilesPerKiloLightYear}, {M, kLightYearsPerParsec}}}}},
    {7, 4, {2, {{{M, kAuPerParsec}, {M, kThousand}}}}},
    {7, 5, {2, {{{M, kLightYearsPerParsec}, {M, kThousand}}}}},
    {7, 6, {1, {{{M, kThousand}}}}},
    {7, 8, {2, {{{M, kLightYearsPerKiloParsec}, {D, kMillion}}}}},

    {8, 0, {1, {{{M, kKilometresPerMillionLightYears}}}}},
    {8, 1, {1, {{{M, kMilesPerMillionLightYears}}}}},
    {8, 2, {1, {{{M, kKilometresPerLightYear}}}}},
    {8, 3, {1, {{{M, kMilesPerLightYear}}}}},
    {8, 4, {2, {{{M, kAuPerLightYear}, {M, kMillion}}}}},
    {8, 5, {1, {{{M, kMillion}}}}},
    {8, 6, {2, {{{D, kLightYearsPerParsec}, {M, kMillion}}}}},
    {8, 7, {3, {{{D, kLightYearsPerParsec}, {M, kMillion}, {D, kThousand}}}}},
};

// Nine units give 9 * 8 = 72 ordered pairs, as equal units have no row. The check counts rows and
// does not compare the pairs, so a new unit needs a row to and from each of the others.
static_assert(std::size(kTable) == kUnitCount * (kUnitCount - 1));

// The position is the unit index used in the table: 0 is kilometers, 8 is million light years.
const char *const kNames[kUnitCount] = {
    "Kilometers",  "Miles",   "Million kilometers", "Million miles",       "Astronomical units",
    "Light years", "Parsecs", "Kilo parsecs",       "Million light years",
};

} // namespace

// An index outside 0 to 8, such as the -1 of a list with no choice, gives an empty text instead of
// reading past the array.
QString UnitName(int unit)
{
    return unit >= 0 && unit < kUnitCount ? QString::fromLatin1(kNames[unit]) : QString();
}

QStringList UnitNames()
{
    QStringList names;
    for (int u = 0; u < kUnitCount; ++u)
        names << UnitName(u);
    return names;
}

// Searches the rows in order and returns a copy of the first match. Equal units and indexes
// outside the table match nothing and give a count of 0, which Convert treats as no change.
Steps StepsFor(int from, int to)
{
    for (const Row &row : kTable)
        if (row.from == from && row.to == to)
            return row.steps;
    return {};
}

long double Convert(long double a, int from, int to)
{
    // Equal units return the amount itself, with no arithmetic to round it.
    if (from == to)
        return a;
    const Steps s = StepsFor(from, to);
    // The whole chain runs inside the check, so an overflow in a middle step is reported even if a
    // later division would bring the value back into range.
    return fpu::Checked([&] {
        long double r = a;
        // Each step rounds on its own, so merging factors or changing their order can alter the
        // last digits. For 2 million light years to kilo parsecs: 2 / 3.263797626 is about
        // 0.61278, times 1000000 is about 612783, divided by 1000 is about 612.78.
        for (int i = 0; i < s.count; ++i)
            r = s.step[i].kind == Step::Multiply ? r * s.step[i].factor : r / s.step[i].factor;
        return r;
    });
}

Copy CopyDecision(long double r)
{
    // An exact zero has to be let through here, because the test for a positive rounded value
    // below would call it too small.
    if (r == 0)
        return Copy::Allowed;
    try {
        // Counts whole thousandths: 0.0004 gives 0.4, rounds to 0 and is too small, while 0.0006
        // gives 0.6, rounds to 1 and is allowed. A negative result is not above 0 either, so it
        // also ends as too small.
        const long double thousandths = fpu::Checked([&] { return r * 1000; });
        return fpu::RoundToInt64(thousandths) > 0 ? Copy::Allowed : Copy::TooSmall;
    } catch (const ESigFpe &) {
        // Reached when the product leaves the extended range or the rounded count cannot be held
        // in 64 bits, which puts the limit for r near 9.22E15.
        return Copy::TooLarge;
    }
}

} // namespace units
