#pragma once
// Fitting a measuring circle to the image beneath it: the edge of a disc (the
// limb of the Moon, the Sun, a planet, a crater) or a pair of stars. Pure code
// on a grey image lent by the caller; the caller reads the screen.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace fit {

// A grey image owned by the caller: pixel (x, y) has the value
// values[y * stride + x] and covers [x, x + 1) × [y, y + 1), so its centre is
// at (x + 0.5, y + 0.5). Brighter is larger; the scale is arbitrary.
struct GreyImage {
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    const float *values = nullptr;
    // Image pixels to a pixel of the picture as drawn: a screen read at a
    // scale factor of 2 holds everything drawn at twice the size, a star and
    // a crater alike, and the star-pair fit judges its sources at that size.
    // 1 (and anything not above 1) for a picture at its own pixels.
    double pixelRatio = 1;
};

// A circle in the image's continuous coordinates (pixels).
struct Circle {
    double cx = 0, cy = 0, diameter = 0;
};

struct Point { double x = 0, y = 0; };

struct Result {
    Circle circle;             // the fitted circle; for a star pair: centre at their midpoint, diameter their separation
    double diameterError = 0;  // standard error of the fitted diameter, pixels
    std::array<Point, 2> stars{}; // a star pair's two centres (image pixels); unused for a disc
    // An oblate disc (an ellipse): circle.diameter is its equatorial diameter,
    // which almanacs give, and this its polar one. 0 for a round disc.
    double polarDiameter = 0;
};

// Why a fit gave no result.
struct Refusal {
    enum Reason {
        NothingFound,  // no disc edge, or no star pair, near the circle
        EdgeUncertain, // an edge, too uncertain to measure (error: its error, px)
        StarMerged,    // a star of the pair is saturated without a profile, or merged with another
    };
    Reason reason = NothingFound;
    double error = 0;
};

// The edge of a disc brighter (or darker) than its ground. The start circle
// searches: the disc's centre within 0.45 of its radius of the start's
// centre, and its radius 0.6 to 1.5 times the start's. The fitted circle
// lies within half the start's radius of its centre, its radius 0.5 to 1.7
// times the start's. Nothing when no such edge is found.
std::optional<Result> FitDiscEdge(const GreyImage &image, const Circle &start, Refusal *why = nullptr);

// Two stars (compact, round point sources) within a quarter of the start
// circle's radius (at least 4 px) of its ring, on roughly opposite sides (at
// least 143 degrees apart seen from its centre), their midpoint within 0.3
// of its radius (plus 2 px) of its centre: of the pairs that match the
// circle in place and size as a rough start would, the brightest. A start
// placed with care (within about 1.5 % of the pair's size and midpoint) also
// fits a fainter pair among brighter ones that match it only roughly.
// Nothing when there is no such pair, or the best cannot be measured.
std::optional<Result> FitStarPair(const GreyImage &image, const Circle &start, Refusal *why = nullptr);
// The pairs offered for the start, best first (FitStarPair's first): where
// several rival the best in weight, those too (at most 9), for the user to
// choose among; pairs among them that cannot be measured are left out. Empty
// when FitStarPair gives nothing.
std::vector<Result> FitStarPairs(const GreyImage &image, const Circle &start, Refusal *why = nullptr);

} // namespace fit
