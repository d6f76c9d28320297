/*
 * Converts between a place's angle from the chart's centre and its radius on the chart, and
 * between pixel offsets and unit vectors. At unit scale Theta undoes Rho within the projection's
 * reach. ToSky divides the pixel radius by the scale before Theta, and ToChart multiplies by it
 * after Rho. The azimuth passes through unchanged both ways, so only the radius depends on the
 * projection. Angles are in radians, and no state is kept between calls.
 */
#include "sky/projection.h"

#include <cmath>
#include <numbers>

namespace sky {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
} // namespace

long double Rho(Projection p, long double theta)
{
    switch (p) {
    case Projection::Stereographic:
        return 2 * std::tan(theta / 2);
    case Projection::Gnomonic:
        return std::tan(theta);
    case Projection::Equidistant:
        return theta;
    case Projection::EqualArea:
        return 2 * std::sin(theta / 2);
    case Projection::Orthographic:
        return std::sin(theta);
    }
    return theta;
}

std::optional<long double> Theta(Projection p, long double rho)
{
    // Written as a negation so that NaN fails too. An infinite radius would otherwise come back
    // from atan as a real angle, π/2 for gnomonic.
    if (!(rho >= 0) || !std::isfinite(rho))
        return std::nullopt;
    switch (p) {
    case Projection::Stereographic:
        return 2 * std::atan(rho / 2);
    case Projection::Gnomonic:
        return std::atan(rho);
    case Projection::Equidistant:
        return rho <= kPi ? std::optional(rho) : std::nullopt;
    case Projection::EqualArea:
        // The rim ρ = 2 gives 2·asin(1) = π, the point opposite the centre; beyond it asin would
        // give NaN.
        return rho <= 2 ? std::optional(2 * std::asin(rho / 2)) : std::nullopt;
    case Projection::Orthographic:
        return rho <= 1 ? std::optional(std::asin(rho)) : std::nullopt;
    }
    return std::nullopt;
}

long double ReachTheta(Projection p)
{
    switch (p) {
    case Projection::Gnomonic:
    case Projection::Orthographic:
        return kPi / 2;
    default:
        return kPi;
    }
}

bool Conformal(Projection p)
{
    return p == Projection::Stereographic;
}

Vector FromPolar(long double theta, long double azimuth)
{
    const long double s = std::sin(theta);
    return {s * std::cos(azimuth), s * std::sin(azimuth), std::cos(theta)};
}

std::optional<Vector> ToSky(Projection p, Offset point, long double scale)
{
    if (!(scale > 0))
        return std::nullopt;
    const auto theta = Theta(p, std::hypot(point.x, point.y) / scale);
    if (!theta)
        return std::nullopt;
    return FromPolar(*theta, std::atan2(point.y, point.x));
}

std::optional<Offset> ToChart(Projection p, const Vector &v, long double scale)
{
    // atan2 stays precise near the centre, where acos of v[2] would not, and needs no exact unit
    // length.
    const long double theta = std::atan2(std::hypot(v[0], v[1]), v[2]);
    // Gnomonic and orthographic draw one hemisphere; gnomonic not even its rim.
    if (theta > ReachTheta(p) || (p == Projection::Gnomonic && !(theta < ReachTheta(p))))
        return std::nullopt;
    const long double r = scale * Rho(p, theta), azimuth = std::atan2(v[1], v[0]);
    return Offset{r * std::cos(azimuth), r * std::sin(azimuth)};
}

long double Separation(const Vector &a, const Vector &b)
{
    const Vector cross{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const long double sine = std::hypot(cross[0], cross[1], cross[2]);
    return std::atan2(sine, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

} // namespace sky
