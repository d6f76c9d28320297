/*
 * Builds the texts that tell how a fit of either circle went: fitted, one of several pairs,
 * refused or unreadable. The functions keep no state. A star pair's line is made by Fitted and
 * then passed through Offered, which adds the pair's place among those found.
 */
#include "measure/fitreport.h"

#include "calc/reading.h"

#include <algorithm>
#include <cmath>

namespace fitreport {

namespace {
QString Circle(bool base)
{
    return base ? QStringLiteral("Base circle") : QStringLiteral("Measure circle");
}

// "194.80 ± 0.03 px"
QString WithError(double value, double error, QChar decimalSymbol)
{
    return reading::Fixed(value, 2, decimalSymbol) + QStringLiteral(" \u00b1 ") + reading::Fixed(error, 2, decimalSymbol) +
           QStringLiteral(" px");
}
} // namespace

QString Fitted(bool base, Target target, double diameter, double error, QChar decimalSymbol)
{
    return Circle(base) +
           (target == Target::DiscEdge ? QStringLiteral(": disc edge, diameter ") : QStringLiteral(": star pair, separation ")) +
           WithError(diameter, error, decimalSymbol);
}

QString FittedOblate(bool base, double equatorial, double error, double polar, QChar decimalSymbol)
{
    return Circle(base) + QStringLiteral(": disc edge, equatorial diameter ") + WithError(equatorial, error, decimalSymbol) +
           QStringLiteral(", polar ") + reading::Fixed(polar, 2, decimalSymbol) + QStringLiteral(" px");
}

QString Offered(const QString &fitted, int index, int count)
{
    if (count < 2)
        return fitted;
    // The arg calls bind to the literal before the + joins it, so a percent sign in the fitted
    // text is never taken for a marker. Index 0 of 3 reads "1 of 3".
    return fitted + QStringLiteral(" (%1 of %2; Next pair for another)").arg(index + 1).arg(count);
}

int NextOffered(int index, int count)
{
    // With 3 pairs, index 1 gives 2 and index 2 gives 3 % 3 = 0. The test on count keeps an empty
    // list from dividing by zero.
    return count > 0 ? (index + 1) % count : 0;
}

QString NothingFound(bool base, Target target)
{
    return Circle(base) + (target == Target::DiscEdge ? QStringLiteral(": no disc edge found near the circle.")
                                                      : QStringLiteral(": no star pair found near the circle."));
}

QString Refused(bool base, Target target, fit::Refusal::Reason reason, double error, QChar decimalSymbol)
{
    // Only NothingFound depends on the target; it leaves the switch for the shared text below, as
    // would a value without a case.
    switch (reason) {
    case fit::Refusal::EdgeUncertain:
        return Circle(base) + QStringLiteral(": the edge is too uncertain (\u00b1 ") +
               reading::Fixed(error, 1, decimalSymbol) + QStringLiteral(" px); zoom in.");
    case fit::Refusal::StarMerged:
        return Circle(base) + QStringLiteral(": a star is saturated or merged with another.");
    case fit::Refusal::NothingFound:
        break;
    }
    return NothingFound(base, target);
}

QString Unreadable(const QString &reason)
{
    // Names no circle, as the read failed before either target was looked for.
    return QStringLiteral("The screen could not be read: ") + reason;
}

} // namespace fitreport
