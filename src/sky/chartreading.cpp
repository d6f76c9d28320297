#include "sky/chartreading.h"

#include "calc/reading.h"

#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <numbers>

namespace sky {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kRadian = 180 / kPi;

std::optional<Vector> Back(const Chart &chart, Point p, long double scale)
{
    return ToSky(chart.projection, {p.x - chart.centre.x, p.y - chart.centre.y}, scale);
}

std::optional<long double> Between(const Chart &chart, Point a, Point b, long double scale)
{
    const auto u = Back(chart, a, scale), v = Back(chart, b, scale);
    if (!u || !v)
        return std::nullopt;
    return Separation(*u, *v);
}
} // namespace

long double ChartSize(const ChartObject &o)
{
    if (o.stars)
        return std::hypot((*o.stars)[1].x - (*o.stars)[0].x, (*o.stars)[1].y - (*o.stars)[0].y);
    return o.diameter;
}

std::optional<long double> Subtends(const Chart &chart, const ChartObject &o, long double scale)
{
    if (o.stars)
        return Between(chart, (*o.stars)[0], (*o.stars)[1], scale);
    const long double dx = o.centre.x - chart.centre.x, dy = o.centre.y - chart.centre.y;
    const long double r = std::hypot(dx, dy);
    // At the centre every direction is "across".
    const long double ux = r > 0 ? dx / r : 1, uy = r > 0 ? dy / r : 0;
    const long double h = o.diameter / 2;
    const auto across = Between(chart, {o.centre.x - h * ux, o.centre.y - h * uy},
                                {o.centre.x + h * ux, o.centre.y + h * uy}, scale);
    if (!across || Conformal(chart.projection))
        return across;
    const auto along = Between(chart, {o.centre.x + h * uy, o.centre.y - h * ux},
                               {o.centre.x - h * uy, o.centre.y + h * ux}, scale);
    if (!along || !(*across > 0) || !(*along > 0))
        return along ? std::optional(*across) : std::nullopt;
    // The image of a disc is stretched one way: the circle fitted to it has the
    // mean of its across and along diameters, and the disc whose image that is
    // subtends the harmonic mean of the two angles (to the second order in the stretch).
    return 2 / (1 / *across + 1 / *along);
}

std::optional<long double> SolveScale(const Chart &chart, const ChartObject &base, long double baseRadians)
{
    const long double size = ChartSize(base);
    if (!(size > 0) || !(baseRadians > 0) || !(baseRadians < kPi))
        return std::nullopt;
    // A larger scale makes the same pixels a smaller angle. A scale too small
    // to reach the object counts as "too large an angle", so the bracket closes.
    const auto excess = [&](long double scale) {
        const auto a = Subtends(chart, base, scale);
        return a ? *a - baseRadians : 2 * kPi;
    };
    boost::math::tools::eps_tolerance<long double> tolerance(std::numeric_limits<long double>::digits - 3);
    std::uintmax_t iterations = 200;
    try {
        const auto [lo, hi] = boost::math::tools::bracket_and_solve_root(excess, size / baseRadians, 2.0L, false,
                                                                           tolerance, iterations);
        const long double scale = (lo + hi) / 2;
        // A bracket across the edge of the reach is no root.
        const auto a = Subtends(chart, base, scale);
        if (!a || std::fabs(*a - baseRadians) > 1e-9L * baseRadians)
            return std::nullopt;
        return scale;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<long double> Measured(const Chart &chart, const ChartObject &base, long double baseDegrees,
                                    const ChartObject &measure)
{
    const auto scale = SolveScale(chart, base, baseDegrees / kRadian);
    if (!scale)
        return std::nullopt;
    const auto a = Subtends(chart, measure, *scale);
    if (!a)
        return std::nullopt;
    return *a * kRadian;
}

std::optional<Reading> Read(const Chart &chart, const ChartObject &base, long double baseDegrees,
                            const ChartObject &measure, long double plainDegrees,
                            std::optional<long double> plainUncertainty)
{
    const auto m = Measured(chart, base, baseDegrees, measure);
    if (!m)
        return std::nullopt;
    Reading r{*m, 0, std::nullopt};
    for (int i = 0; i < 8; ++i) {
        const long double a = i * kPi / 4;
        Chart moved = chart;
        moved.centre.x += kCentreSway * std::cos(a);
        moved.centre.y += kCentreSway * std::sin(a);
        if (const auto there = Measured(moved, base, baseDegrees, measure))
            r.centreChange = std::max(r.centreChange, std::fabs(*there - *m));
    }
    if (plainUncertainty) {
        // The same pixels' errors weigh as much of the corrected reading as of the plain one.
        const long double pixels = plainDegrees > 0 ? *plainUncertainty * *m / plainDegrees : *plainUncertainty;
        r.uncertainty = pixels + r.centreChange;
    }
    return r;
}

std::optional<long double> SolvedUncertainty(long double degrees, long double pixels, long double pixelError,
                                             bool starPair, double rmsPx, int stars, double fieldPx)
{
    if (!(pixels > 0) || stars < 1 || !(fieldPx > 0))
        return std::nullopt;
    // Each star's drawn place scatters by the residual; a separation takes
    // one axis of each of its two stars.
    const long double object = starPair ? std::hypot(pixelError, static_cast<long double>(rmsPx)) : pixelError;
    // Matches spread over the field lie about a quarter of its side from its
    // middle: a scale fitted to them is known to rms / (√N · that).
    const long double scale = rmsPx / (std::sqrt(static_cast<long double>(stars)) * fieldPx / 4);
    return degrees * std::hypot(object / pixels, scale);
}

std::optional<long double> ProjectionSpread(Point centre, const ChartObject &base, long double baseDegrees,
                                            const ChartObject &measure, long double plainDegrees)
{
    if (!(plainDegrees > 0))
        return std::nullopt;
    std::optional<long double> spread;
    for (int p = 0; p < kProjectionCount; ++p) {
        if (const auto m = Measured({Projection(p), centre}, base, baseDegrees, measure))
            spread = std::max(spread.value_or(0), std::fabs(*m - plainDegrees) / plainDegrees);
    }
    return spread;
}

// ---- texts

QStringList ProjectionItems()
{
    return {QStringLiteral("Photo (no correction)"), QStringLiteral("Stereographic"), QStringLiteral("Gnomonic"),
            QStringLiteral("Equidistant"), QStringLiteral("Equal-area"), QStringLiteral("Orthographic")};
}

std::optional<Projection> ProjectionOfItem(int item)
{
    if (item < 1 || item > kProjectionCount)
        return std::nullopt;
    return Projection(item - 1);
}

QString ProjectionName(Projection p)
{
    return ProjectionItems().at(int(p) + 1).toLower();
}

QString CentreCaption(QPoint centre, CentreSource source)
{
    static const char *const sources[] = {"window beneath", "screen centre", "set by hand", "from the solution"};
    return QStringLiteral("Chart centre: %1, %2 (%3)")
        .arg(centre.x())
        .arg(centre.y())
        .arg(QString::fromLatin1(sources[int(source)]));
}

bool CentreHolds(CentreSource source)
{
    return source == CentreSource::ByHand || source == CentreSource::Solved;
}

QString ProjectionSpreadLine(long double spread, QChar decimalSymbol)
{
    // Two significant figures, as a chart reading's own percentage.
    return QStringLiteral("A chart's projection could change this by up to %1 %; choose it above")
        .arg(reading::TwoSignificant(spread * 100, decimalSymbol));
}

QString ClipboardLine(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol,
                      Projection p, QPoint centre)
{
    return reading::ClipboardLine(measured, uncertainty, decimalSymbol) +
           QStringLiteral(", %1 chart, centre %2, %3").arg(ProjectionName(p)).arg(centre.x()).arg(centre.y());
}

} // namespace sky
