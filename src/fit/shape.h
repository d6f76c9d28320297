#pragma once
// The limb's shape from points on it (ellipse.cpp finds them in the pixels):
// a circle or an ellipse fitted to their distances from its centre, robustly,
// its errors from the points' scatter and from leaving out arcs of the ring.

#include "fit/image.h"

#include <Eigen/Dense>

#include <array>
#include <optional>
#include <vector>

namespace fit::detail {

struct LimbPoint {
    Point p;
    double angle, contrast, width;
    Point last;   // the centre of the last pixel that stands off the ground
    double share; // how far it stands off, of the contrast
};

// The shape: centre, and 1/R(θ)² = P + Q cos 2θ + S sin 2θ, an ellipse
// (a circle when Q = S = 0) without the axis angle's singularity at a circle;
// then the phase's cut, t and θt: a disc a few degrees from full is lit to the
// limb on one side, and on the other to the terminator, an ellipse inside
// the limb by t R(θ) cos²(θ - θt) where the cosine is positive.
using Shape = Eigen::Matrix<double, 7, 1>;
inline Shape Round(double cx, double cy, double r)
{
    Shape q;
    q << cx, cy, 1 / (r * r), 0, 0, 0, 0;
    return q;
}

// The ring is looked at by eighths: where the limb is seen, and the arcs the
// error leaves out in turn.
constexpr int kArcs = 8;

// The shape's radius towards angle th from its centre, and a point's
// distance outside the shape.
double Radius(const Shape &q, double th);
double Residual(const Shape &q, const Point &p);

// Semi-axes, the major first.
std::array<double, 2> Axes(const Shape &q);

// The parameters a fit frees: the centre and the size always, the ellipse's
// two, the depth of the phase's cut (its direction stays).
struct Model {
    bool oblate = false, cut = false;
};

// Gauss-Newton on the points' radial distances. The residuals' variance and
// the free parameters' unscaled covariance on request.
bool FitShape(const std::vector<Point> &pts, Model m, Shape &q, double *s2 = nullptr, Eigen::MatrixXd *cov = nullptr);

// Robustly: points that stray from the shape leave it (kept: 0), until the
// kept ones stay the same.
bool ClippedFit(const std::vector<LimbPoint> &all, Model m, Shape &q, std::vector<char> &kept);

// The fitted shape's semi-major axis and axis difference with their
// errors: the larger of the residuals' (counting correlated rays once) and
// of leaving out each eighth of the ring in turn (a block jackknife, which
// sees an arc that strays as a whole).
struct Fitted {
    Shape q;
    Model m;
    double a, b, errA, errDiff, errCut;
    std::vector<char> kept; // the points it rests on
};
std::optional<Fitted> Errors(const std::vector<LimbPoint> &all, const std::vector<char> &kept, Model m, const Shape &q);

// The longest run of arcs where the limb is seen, if points lie on enough rays.
int SeenArcs(const std::vector<LimbPoint> &all, const std::vector<char> &kept, int rays);

// Nearly full, a phase's dark limb fades into the sky inside the limb, and
// with the lit limb makes an outline close to a smaller shape that sits off
// the disc's centre. Only the lit half is limb: the half of the ring (by its
// first arc) that alone gives a major axis larger than the whole ring does,
// beyond its own error and a twentieth of a pixel, and its fit.
std::optional<Fitted> LargerHalf(const std::vector<LimbPoint> &all, const Fitted &whole);

// The same shape with the phase's cut, when the points show one beyond its
// error; the cut's direction is the one that explains the most of them.
std::optional<Fitted> WithCut(const std::vector<LimbPoint> &all, const Fitted &whole);

} // namespace fit::detail
