#pragma once
// Sky geometry of a planetarium's chart: the azimuthal projections a chart is
// drawn in around its centre, taking a point of the chart back onto the sky,
// and the angle between two places on the sky.

#include <array>
#include <optional>

namespace sky {

// The projections in the order the Measure page lists them after "Photo".
enum class Projection { Stereographic, Gnomonic, Equidistant, EqualArea, Orthographic };
constexpr int kProjectionCount = 5;

// A place on the sky as a unit vector; the chart's centre is (0, 0, 1).
using Vector = std::array<long double, 3>;

// A point of the chart relative to its centre, in pixels (x right, y down).
struct Offset {
    long double x = 0, y = 0;
};

// ρ(θ) of a unit-scale chart: 2 tan(θ/2), tan θ, θ, 2 sin(θ/2), sin θ.
long double Rho(Projection p, long double theta);
// θ(ρ); nothing where the projection does not reach (ρ > 2 for equal-area,
// ρ > 1 for orthographic, ρ < 0).
std::optional<long double> Theta(Projection p, long double rho);
// The largest θ the projection draws: beyond it the chart holds nothing.
long double ReachTheta(Projection p);
// Whether a small circle on the sky stays a circle on the chart.
bool Conformal(Projection p);

// A chart point `scale` pixels a radian (ρ = 1) back onto the sky; nothing
// off the projection's reach.
std::optional<Vector> ToSky(Projection p, Offset point, long double scale);
// A place on the sky onto the chart; nothing for a place it does not draw.
std::optional<Offset> ToChart(Projection p, const Vector &place, long double scale);

// The great-circle angle between two places, radians, in the atan2 form that
// holds for tiny and for nearly opposite places alike.
long double Separation(const Vector &a, const Vector &b);

// A unit vector at `theta` from the centre, `azimuth` from the chart's x axis.
Vector FromPolar(long double theta, long double azimuth);

} // namespace sky
