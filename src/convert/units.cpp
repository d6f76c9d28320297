#include "convert/units.h"

#include "fault/sigfpe.h"

namespace units {

namespace {

constexpr Step::Kind M = Step::Multiply;
constexpr Step::Kind D = Step::Divide;

struct Row {
    int from, to;
    Steps steps;
};

// The program's own table. Some pairs are not reverses of each other
// (149.59787 one way, 149.59787069 the other; 0.62137119224 and 1.609344),
// and the results depend on that.
constexpr Row kTable[] = {
    {0, 1, {1, {{{M, 0.62137119224L}}}}},
    {0, 2, {1, {{{D, 1000000.0L}}}}},
    {0, 3, {2, {{{M, 0.62137119224L}, {D, 1000000.0L}}}}},
    {0, 4, {1, {{{D, 149597870.69L}}}}},
    {0, 5, {1, {{{D, 9454254955500.0L}}}}},
    {0, 6, {2, {{{D, 9454254955500.0L}, {D, 3.263797626L}}}}},
    {0, 7, {3, {{{D, 9454254955500.0L}, {D, 3.263797626L}, {D, 1000.0L}}}}},
    {0, 8, {1, {{{D, 9.4542549555e18L}}}}},

    {1, 0, {1, {{{M, 1.609344L}}}}},
    {1, 2, {2, {{{M, 1.609344L}, {D, 1000000.0L}}}}},
    {1, 3, {1, {{{D, 1000000.0L}}}}},
    {1, 4, {1, {{{D, 92955807.267L}}}}},
    {1, 5, {1, {{{D, 5874601673400.0L}}}}},
    {1, 6, {2, {{{D, 5874601673400.0L}, {D, 3.263797626L}}}}},
    {1, 7, {3, {{{D, 5874601673400.0L}, {D, 3.263797626L}, {D, 1000.0L}}}}},
    {1, 8, {1, {{{D, 5.8746016734e18L}}}}},

    {2, 0, {1, {{{M, 1000000.0L}}}}},
    {2, 1, {2, {{{M, 1000000.0L}, {M, 0.62137119224L}}}}},
    {2, 3, {1, {{{M, 0.62137119224L}}}}},
    {2, 4, {1, {{{D, 149.59787L}}}}},
    {2, 5, {1, {{{D, 9454254.9555L}}}}},
    {2, 6, {2, {{{D, 9454254.9555L}, {D, 3.263797626L}}}}},
    {2, 7, {2, {{{D, 9454254955.5L}, {D, 3.263797626L}}}}},
    {2, 8, {1, {{{D, 9454254955500.0L}}}}},

    {3, 0, {2, {{{M, 1000000.0L}, {M, 1.609344L}}}}},
    {3, 1, {1, {{{M, 1000000.0L}}}}},
    {3, 2, {1, {{{M, 1.609344L}}}}},
    {3, 4, {1, {{{D, 92.955807267L}}}}},
    {3, 5, {1, {{{D, 5874601.6734L}}}}},
    {3, 6, {2, {{{D, 5874601.6734L}, {D, 3.263797626L}}}}},
    {3, 7, {2, {{{D, 5874601673.4L}, {D, 3.263797626L}}}}},
    {3, 8, {1, {{{D, 5874601673400.0L}}}}},

    {4, 0, {1, {{{M, 149597870.69L}}}}},
    {4, 1, {1, {{{M, 92955807.267L}}}}},
    {4, 2, {1, {{{M, 149.59787069L}}}}},
    {4, 3, {1, {{{M, 92.955807267L}}}}},
    {4, 5, {1, {{{D, 63197.79093L}}}}},
    {4, 6, {1, {{{D, 206264.8L}}}}},
    {4, 7, {2, {{{D, 206264.8L}, {D, 1000.0L}}}}},
    {4, 8, {2, {{{D, 63197.79093L}, {D, 1000000.0L}}}}},

    {5, 0, {1, {{{M, 9454254955500.0L}}}}},
    {5, 1, {1, {{{M, 5874601673400.0L}}}}},
    {5, 2, {1, {{{M, 9454254.9555L}}}}},
    {5, 3, {1, {{{M, 5874601.6734L}}}}},
    {5, 4, {1, {{{M, 63197.79093L}}}}},
    {5, 6, {1, {{{D, 3.263797626L}}}}},
    {5, 7, {2, {{{D, 3.263797626L}, {D, 1000.0L}}}}},
    {5, 8, {1, {{{D, 1000000.0L}}}}},

    {6, 0, {2, {{{M, 9454254955500.0L}, {M, 3.263797626L}}}}},
    {6, 1, {2, {{{M, 5874601673400.0L}, {M, 3.263797626L}}}}},
    {6, 2, {2, {{{M, 9454254.9555L}, {M, 3.263797626L}}}}},
    {6, 3, {2, {{{M, 5874601.6734L}, {M, 3.263797626L}}}}},
    {6, 4, {1, {{{M, 206264.8L}}}}},
    {6, 5, {1, {{{M, 3.263797626L}}}}},
    {6, 7, {1, {{{D, 1000.0L}}}}},
    {6, 8, {2, {{{M, 3.263797626L}, {D, 1000000.0L}}}}},

    {7, 0, {3, {{{M, 9454254955500.0L}, {M, 3.263797626L}, {M, 1000.0L}}}}},
    {7, 1, {3, {{{M, 5874601673400.0L}, {M, 3.263797626L}, {M, 1000.0L}}}}},
    {7, 2, {2, {{{M, 9454254955.5L}, {M, 3.263797626L}}}}},
    {7, 3, {2, {{{M, 5874601673.4L}, {M, 3.263797626L}}}}},
    {7, 4, {2, {{{M, 206264.8L}, {M, 1000.0L}}}}},
    {7, 5, {2, {{{M, 3.263797626L}, {M, 1000.0L}}}}},
    {7, 6, {1, {{{M, 1000.0L}}}}},
    {7, 8, {2, {{{M, 3263.797626L}, {D, 1000000.0L}}}}},

    {8, 0, {1, {{{M, 9.4542549555e18L}}}}},
    {8, 1, {1, {{{M, 5.8746016734e18L}}}}},
    {8, 2, {1, {{{M, 9454254955500.0L}}}}},
    {8, 3, {1, {{{M, 5874601673400.0L}}}}},
    {8, 4, {2, {{{M, 63197.79093L}, {M, 1000000.0L}}}}},
    {8, 5, {1, {{{M, 1000000.0L}}}}},
    {8, 6, {2, {{{D, 3.263797626L}, {M, 1000000.0L}}}}},
    {8, 7, {3, {{{D, 3.263797626L}, {M, 1000000.0L}, {D, 1000.0L}}}}},
};

static_assert(std::size(kTable) == kUnitCount * (kUnitCount - 1));

const char *const kNames[kUnitCount] = {
    "Kilometers",  "Miles",   "Million kilometers", "Million miles",       "Astronomical units",
    "Light years", "Parsecs", "Kilo parsecs",       "Million light years",
};

} // namespace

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

Steps StepsFor(int from, int to)
{
    for (const Row &row : kTable)
        if (row.from == from && row.to == to)
            return row.steps;
    return {};
}

long double Convert(long double a, int from, int to)
{
    if (from == to)
        return a;
    const Steps s = StepsFor(from, to);
    return fpu::Checked([&] {
        long double r = a;
        for (int i = 0; i < s.count; ++i)
            r = s.step[i].kind == Step::Multiply ? r * s.step[i].factor : r / s.step[i].factor;
        return r;
    });
}

Copy CopyDecision(long double r)
{
    if (r == 0)
        return Copy::Allowed;
    try {
        const long double thousandths = fpu::Checked([&] { return r * 1000; });
        return fpu::RoundToInt64(thousandths) > 0 ? Copy::Allowed : Copy::TooSmall;
    } catch (const ESigFpe &) {
        return Copy::TooLarge;
    }
}

} // namespace units
