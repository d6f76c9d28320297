/*
 * Carries a circle fit between desktop and image coordinates and words its outcome. FitReadSquare
 * picks the area to capture, ToImage moves the starting circle into that image, and ToDesktop
 * brings the result back, so both mappings need the same square and pixel ratio. BarsForDiameter
 * then turns a whole-pixel size into track bar positions. No function keeps state; the fitreport
 * half only builds strings from the values it is given and does no scaling.
 */
#include "overlay/fitplace.h"

#include "calc/reading.h"

#include <algorithm>
#include <cmath>

namespace overlay {

double RingCentreOffset(int windowSize, int diameter, double dpr)
{
    const int device = ToDevice(diameter, dpr);
    // An odd device diameter has its middle half a pixel further on, so the integer half comes off
    // and the exact half goes back. At ratio 1, window 900 and diameter 201 give 450 - 100 + 100.5
    // = 450.5; diameter 200 gives 450.
    return (ToDevice(windowSize / 2, dpr) - device / 2 + device / 2.0) / dpr;
}

Rect FitReadSquare(double cx, double cy, int diameter)
{
    // Two thirds of the diameter is the radius and a third more, rounded up so that the reach is
    // not cut short: diameter 100 gives 67 + 12 = 79, a square 158 wide.
    const int half = int(std::ceil(diameter * 2.0 / 3.0)) + 12;
    return {int(std::floor(cx)) - half, int(std::floor(cy)) - half, 2 * half, 2 * half};
}

fit::Circle ToDesktop(const fit::Circle &c, const Rect &square, double dpr)
{
    return {square.left + c.cx / dpr, square.top + c.cy / dpr, c.diameter / dpr};
}

fit::Point ToDesktop(const fit::Point &p, const Rect &square, double dpr)
{
    const fit::Circle c = ToDesktop(fit::Circle{p.x, p.y, 0}, square, dpr);
    return {c.cx, c.cy};
}

fit::Circle ToImage(const fit::Circle &c, const Rect &square, double dpr)
{
    return {(c.cx - square.left) * dpr, (c.cy - square.top) * dpr, c.diameter * dpr};
}

Bars BarsForDiameter(int diameter, int scale)
{
    Bars best{0, -10};
    int bestMiss = -1;
    for (int coarse = 0; coarse <= 100; ++coarse) {
        const int fine = std::clamp(diameter - CircleDiameter(coarse, 0, scale), -10, 10);
        const int miss = std::abs(CircleDiameter(coarse, fine, scale) - diameter);
        // Of equal misses the smallest fine step: the bars then read as the size.
        if (bestMiss < 0 || miss < bestMiss || (miss == bestMiss && std::abs(fine) < std::abs(best.fine))) {
            best = {coarse, fine};
            bestMiss = miss;
        }
    }
    return best;
}

} // namespace overlay

namespace fitreport {

namespace {
QString Circle(bool base)
{
    return base ? QStringLiteral("Base circle") : QStringLiteral("Measure circle");
}
} // namespace

QString Fitted(bool base, Target target, double diameter, double error, QChar decimalSymbol)
{
    return Circle(base) +
           (target == Target::DiscEdge ? QStringLiteral(": disc edge, diameter ") : QStringLiteral(": star pair, separation ")) +
           reading::Fixed(diameter, 2, decimalSymbol) + QStringLiteral(" \u00b1 ") +
           reading::Fixed(error, 2, decimalSymbol) + QStringLiteral(" px");
}

QString NothingFound(bool base, Target target)
{
    return Circle(base) + (target == Target::DiscEdge ? QStringLiteral(": no disc edge found near the circle.")
                                                      : QStringLiteral(": no star pair found near the circle."));
}

QString Refused(bool base, Target target, fit::Refusal::Reason reason, double error, QChar decimalSymbol)
{
    switch (reason) {
    case fit::Refusal::EdgeUncertain:
        return Circle(base) + QStringLiteral(": the edge is too uncertain (\u00b1 ") +
               reading::Fixed(error, 1, decimalSymbol) + QStringLiteral(" px); zoom in.");
    case fit::Refusal::TwoPairs:
        return Circle(base) + QStringLiteral(": two star pairs fit the circle; put it closer to the one you mean.");
    case fit::Refusal::StarMerged:
        return Circle(base) + QStringLiteral(": a star is saturated or merged with another.");
    case fit::Refusal::NothingFound:
        // Leaves the switch for the plain not-found text, which also serves a value without a
        // case; error matters only to EdgeUncertain.
        break;
    }
    return NothingFound(base, target);
}

QString Unreadable(const QString &reason)
{
    return QStringLiteral("The screen could not be read: ") + reason;
}

} // namespace fitreport
