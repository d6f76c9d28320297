#pragma once
// A chart identified by its own stars: each azimuthal projection fitted to the
// stars solve-field matched, the best kept, and the sky read off the chart
// through it.

#include "sky/projection.h"
#include "sky/solvefield.h"

#include <optional>
#include <variant>
#include <vector>

namespace sky {

// How a chart lies on the picture: `projection` around the sky place
// (ra, dec) drawn at (centreX, centreY), `scale` pixels a radian, turned by
// `rotation` (radians; 0: north up) and, with parity -1, mirrored (east right).
struct ChartModel {
    Projection projection = Projection::Stereographic;
    double ra = 0, dec = 0; // degrees
    double centreX = 0, centreY = 0;
    double scale = 1;
    double rotation = 0;
    int parity = 1;
};

struct Solution {
    ChartModel model;
    bool centreAtWindowMiddle = false;
    int stars = 0;   // matches kept (within 1 px)
    double rms = 0;  // px of the picture, over those
    // Another projection that fits about as well, if any.
    std::optional<Projection> alike;
    double ratio = 1;   // the picture's pixels a desktop's logical one
    double fieldPx = 0; // the picture's shorter side, desktop logical pixels
};

// The largest residual a solution may have.
constexpr double kMaxRmsPx = 0.5;
// The most matches a fit is made from.
constexpr int kFitStars = 1000;

// The chart's projection fitted to `matches`; (`middleX`, `middleY`) is where a
// planetarium keeps its view's centre, in the picture's pixels.
std::variant<Solution, Refusal> SolveChart(const std::vector<Match> &matches, double middleX, double middleY);

// The pixel of a sky place (degrees); nothing where the projection draws nothing.
std::optional<std::pair<double, double>> PixelOf(const ChartModel &m, double ra, double dec);
// The sky place (ra, dec degrees, ra in [0, 360)) of a pixel; nothing off the chart.
std::optional<std::pair<double, double>> SkyOf(const ChartModel &m, double x, double y);
// The position angle of b seen from a, degrees north through east in [0, 360).
double PositionAngle(double raA, double decA, double raB, double decB);

} // namespace sky
