/*
 * Decides whether a catalogue entry can be drawn to scale beside a measured object, and words the
 * result. Compare takes the ratio from ScaleRatio, which looks it up through Formula, multiplies
 * it by the width of the measure circle and checks the diameter against the screen limits. The
 * remaining functions only build texts, and no state is kept between calls.
 */
#include "compare/comparison.h"

#include "convert/factors.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"

namespace comparison {

namespace {

using factors::kLightYearsPerParsec;
using factors::kMillion;
using factors::kThousand;

// Light years of the entries drawn from a light-year scale (3 to 8).
constexpr long double kLightYears[kEntryCount] = {0, 0, 0, 4, 145, 120, 14000, 100000, 10000000};

// The position is the entry number. Formula, kLightYears and kAlphaCentauri rely on the same
// order, so entries cannot be moved in one place alone.
const char *const kEntryTexts[kEntryCount] = {
    "Olympic Marathon (26 miles, 42 kilometers)",
    "Diameter of Earth (7,972 miles, 12,756 kilometers)",
    "Diameter of Solar System (100 astronomical units)",
    "Distance to Alpha Centauri (4 light years)",
    "Diameter of M13 - GC in Hercules (145 light years)",
    "Diameter of 47 Tuc - GC in Tucana (120 light years)",
    "Size of LMC (14,000 light years)",
    "Size of Milky Way galaxy (100,000 light years)",
    "Size of Local Group (10,000,000 light years)",
};

// Brings the entry and s to a common unit and divides. Pairs too far apart in scale get a reason
// and a ratio of 0 instead of a division.
Ratio Formula(int u, int c, long double s)
{
    const auto small = Ratio{0, Reason::MuchTooSmall};
    const auto large = Ratio{0, Reason::MuchTooLarge};
    switch (u) {
    case 0: // kilometres
        if (c == 0)
            return {42 / s};
        if (c == 1)
            return {12756 / s};
        // The entry is given in million kilometres, so s is scaled down to match: 14,959,800,000
        // km gives a ratio of 1.
        if (c == 2)
            return {14959.8L / (s / kMillion)};
        return large;
    case 1: // miles
        if (c == 0)
            return {26 / s};
        if (c == 1)
            return {7972 / s};
        if (c == 2)
            return {9295.5807L / (s / kMillion)};
        return large;
    case 2: // million kilometres
        if (c == 0)
            return small;
        if (c == 1)
            return {12756 / (s * kMillion)};
        if (c == 2)
            return {14959.787L / s};
        return large;
    case 3: // million miles
        if (c == 0)
            return small;
        if (c == 1)
            return {7972 / (s * kMillion)};
        if (c == 2)
            return {9295.5807L / s};
        return large;
    case 4: // astronomical units
        if (c == 0)
            return small;
        if (c == 1)
            return {7972 / (s * factors::kMilesPerAuWhole)};
        if (c == 2)
            return {100 / s};
        return large;
    case 5: // light years
        if (c <= 2)
            return small;
        // The zeros in the first three places of the table are not reached, because those entries
        // are refused above. A size of 2 light years against Alpha Centauri gives 4 / 2 = 2.
        return {kLightYears[c] / s};
    case 6: // parsecs
        if (c <= 2)
            return small;
        return {kLightYears[c] / (s * kLightYearsPerParsec)};
    case 7: // kilo parsecs
        if (c <= 2)
            return small;
        return {kLightYears[c] / (s * kLightYearsPerParsec * kThousand)};
    case 8: // million light years
        // Alpha Centauri is refused here as well, unlike with the smaller light-year and parsec
        // units.
        if (c <= 3)
            return small;
        if (c == 8)
            return {10 / s};
        return {kLightYears[c] / (s * kMillion)};
    }
    // A unit outside 0 to 8 ends with ratio 0 and no reason; Compare then finds a diameter of 0
    // and reports it as too small.
    return {};
}

} // namespace

QString EntryText(int entry, QChar decimalSymbol)
{
    if (entry < 0 || entry >= kEntryCount)
        return QString();
    QString text = QString::fromLatin1(kEntryTexts[entry]);
    // Only a comma between two digits groups thousands. "7,972" becomes "7.972", while the comma
    // in "miles, 42" is followed by a space and stays. The loop bounds keep both neighbours inside
    // the text.
    if (decimalSymbol == QLatin1Char(','))
        for (qsizetype i = 1; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char(',') && text[i - 1].isDigit() && text[i + 1].isDigit())
                text[i] = QLatin1Char('.');
    return text;
}

QString ReasonText(Reason reason)
{
    switch (reason) {
    case Reason::MuchTooSmall:
        return QStringLiteral("much too small");
    case Reason::MuchTooLarge:
        return QStringLiteral("much too large");
    case Reason::TooSmall:
        return QStringLiteral("too small");
    case Reason::TooLarge:
        return QStringLiteral("too large");
    case Reason::None:
        break;
    }
    return QString();
}

Ratio ScaleRatio(int unit, int entry, long double s, bool asRadius)
{
    // The doubling sits inside the checked call too, so an overflow it causes is raised like one
    // from the division.
    return fpu::Checked([&] {
        Ratio r = Formula(unit, entry, s);
        if (r.reason == Reason::None && entry == kAlphaCentauri && asRadius)
            r.r = r.r * 2;
        return r;
    });
}

// With w = 300 and 2 light years against Alpha Centauri as radius, r = 4 and p = 1200. That passes
// for h = 700, where the limit is 1400, and is too large for h = 500.
Outcome Compare(int unit, int entry, long double s, bool asRadius, int w, int h)
{
    // Every catalogue size is positive, so an overflow leaves a circle of the
    // sign of s that is either immense (s tiny) or vanishing (s immense).
    const Outcome overflow{0, 0, s > 0 && s < 1 ? Reason::TooLarge : Reason::TooSmall};
    Ratio ratio;
    try {
        ratio = ScaleRatio(unit, entry, s, asRadius);
    } catch (const ESigFpe &) {
        return overflow;
    }
    Outcome o{ratio.r, 0, ratio.reason};
    if (o.reason != Reason::None)
        return o;
    try {
        o.p = fpu::Checked([&] { return w * o.r; });
    } catch (const ESigFpe &) {
        return overflow;
    }
    // A negative size gives a negative diameter and is refused here as well.
    if (o.p <= 10)
        o.reason = Reason::TooSmall;
    // The cast makes the doubling happen in long double, so it cannot overflow an int.
    if (o.p > 2 * static_cast<long double>(h))
        o.reason = Reason::TooLarge;
    return o;
}

QString RefusalSentence(const QString &entryText, Reason reason, long double s, const QString &unitName,
                        QChar decimalSymbol, const QString &groupSeparator)
{
    return QStringLiteral("The ") + entryText + QStringLiteral(" is ") + ReasonText(reason) +
           QStringLiteral(" to compare on screen against the measured size of ") +
           pattern::Format(s, pattern::kSize, decimalSymbol, groupSeparator) + QLatin1Char(' ') + unitName +
           QLatin1Char('.');
}

QString ZeroSizeSentence()
{
    return QStringLiteral("No value has yet been entered for the size of the object");
}

QString ObjectSizeText(const QString &sizeText, const QString &unitName)
{
    // The overlay fits the label to this text, so the outer spaces become a margin in the label's
    // background.
    return QStringLiteral(" Size of object : ") + sizeText + QLatin1Char(' ') + unitName + QLatin1Char(' ');
}

QString DescriptionText(const QString &entryText, int entry, bool asRadius)
{
    QString t = QLatin1Char(' ') + entryText + QLatin1Char(' ');
    if (entry == kAlphaCentauri)
        t += (asRadius ? QStringLiteral("(as radius)") : QStringLiteral("(as diameter)")) + QLatin1Char(' ');
    return t;
}

bool SunMarkerShown(int entry, bool asRadius)
{
    // Entry 2 is the Solar System. With Alpha Centauri as diameter the centre of the circle is
    // midway along the distance, not at the Sun.
    return entry == 2 || (entry == kAlphaCentauri && asRadius);
}

} // namespace comparison
