#pragma once
// The limb itself: a model of the blurred edge fitted to radial profiles
// across it, only where the coarse fit found the limb. Each profile is scaled
// between its own ground and disc levels, so seas and a sloping ground do not
// shift it. The error of the fitted circle (error.cpp) comes from the same
// profiles.

#include "fit/coarse.h"

#include <Eigen/Dense>

#include <array>
#include <optional>
#include <vector>

namespace fit::detail {

struct FineFit {
    struct Ray {
        int k;
        double dx, dy, jitter;
        double inner, outer;
        double delta = 0, widen = 0, rms = 0;
        bool keep = true;
        bool usable = true; // false: no plateau beside the edge
    };

    const Sampler &s;
    const Circle &start;
    const CoarseFit &c;
    const double r0;   // the start's radius, px
    const int rays;    // one a pixel of the ring, 64 to 256
    const double W;    // px each side of the coarse circle that a profile spans
    const double h = 0.5; // px between a profile's samples: two a pixel
    const int n;       // samples a profile
    const int plate = 3; // samples at each end that stand for a level when too few lie clear of the edge

    std::vector<Ray> rs;
    std::vector<double> val; // n samples per profile
    int visible = 0;
    Eigen::Vector4d prm; // centre, radius of the half level, blur
    // Normal equations of the whole fit, and by sector to leave arcs out.
    Eigen::Matrix4d JtJ;
    Eigen::Vector4d Jtr;
    std::vector<Eigen::Matrix4d> secJtJ;
    std::vector<Eigen::Vector4d> secJtr;
    double sse = 0;
    int nUsed = 0;

    // A profile spans 3 sigma of the widest blur the fit expects (2.2 px),
    // 3 px of level beyond, and the coarse circle's tolerance; on a small
    // disc no more than 0.7 of its radius, so it stays on the disc.
    static constexpr double kMaxBlur = 2.2, kLevelSpan = 3, kMaxSpanOfRadius = 0.7;
    static constexpr int kMinRays = 64, kMaxRays = 256;

    FineFit(const Sampler &s, const Circle &start, const CoarseFit &c)
        : s(s), start(start), c(c), r0(start.diameter / 2),
          rays(std::clamp(int(std::lround(2 * kPi * c.r)), kMinRays, kMaxRays)),
          W(std::min(3 * kMaxBlur + kLevelSpan + c.tol, kMaxSpanOfRadius * c.r)), n(int(2 * W / h) + 1)
    {
    }

    void pos(const Ray &r, int j, double &x, double &y) const
    {
        const double rho = c.r - W + r.jitter + j * h;
        x = c.cx + rho * r.dx;
        y = c.cy + rho * r.dy;
    }

    // The profile of ray k, if all of it is in the image, the coarse fit saw
    // the limb there and it has the disc's polarity.
    void sampleRay(int k);

    // False with too few profiles.
    bool sampleProfiles();

    // Where profile q crosses its half level nearest the coarse circle, if
    // it is kept and has a plateau inside the edge.
    bool halfLevelPoint(std::size_t q, Point &pt);

    // The circle a tight consensus of the half-level points lies on; only
    // their profiles stay kept. False when too few agree.
    bool consensusCircle(const std::vector<Point> &pts, const std::vector<int> &withEdge, std::array<double, 3> &c2);

    // Levels right beside the edge, clear of its blur.
    void relevel();

    // Profile q against the model: its own shift, widening and rms; a kept
    // one adds to its sector's normal equations.
    void fitProfile(std::size_t q);

    // Profiles that are no clean edge (a cusp, a label, a crater on the
    // limb) or whose edge lies off the circle leave the fit.
    // A limb is the sharpest edge about: a profile much wider than
    // the sharper ones is a terminator lying along the limb.
    void prune();

    // Gauss-Newton on all kept profiles from prm, in two passes (the second
    // with levels beside the edge). False when the fit breaks down.
    bool fitModel();

    static constexpr int kSectors = 24; // of 15 degrees
    int sector(int k) const { return k * kSectors / rays; }

    // A limb is seen along an arc, not at scattered places where a circle
    // happens to cross a pattern's edges: the longest run of sectors where a
    // quarter of the profiles or more show it, a single sector missing
    // (under a label, say) not ending the run. In rays.
    int longestArc() const;

    // The parameters the last normal equations were made at.
    Eigen::Vector4d lastPoint() const { return prm - JtJ.ldlt().solve(Jtr); }

    // The half-level contour of a blurred disc lies inside its edge by
    // blur² / (2 radius).
    static double EdgeRadius(const Eigen::Vector4d &p) { return p(2) + p(3) * p(3) / (2 * p(2)); }

    // The normal equations of count sectors from first on, and how many of
    // them hold kept profiles.
    int arcSums(int first, int count, Eigen::Matrix4d &A, Eigen::Vector4d &b) const;

    // The radius's variance from leaving out each 45-degree arc in turn (a
    // moving-block jackknife, one linear step from the last iteration). On a
    // short arc the circle bends to fit edges that a sea or a horn pulls
    // outward at one end, leaving no sign of it in the residuals; here it
    // shows as the radius moving when that end is left out.
    double arcJackknife() const;

    // The half of the edge, by its first sector, that alone gives a radius
    // clearly larger than the whole edge does (by a twentieth of a pixel
    // too, as the final choice asks), and the circle it gives (one linear
    // step from the last iteration); -1 if none.
    int largerHalf(Eigen::Vector4d &circle) const;

    // From now on only the half of the edge from sector first on.
    void keepHalf(int first, const Eigen::Vector4d &circle);

    double medianContrast() const;

    // The fitted circle and its error, if the kept profiles show a limb; a
    // limb too uncertain to measure sets *uncertain to its error (px).
    std::optional<Result> result(const GreyImage &im, double *uncertain = nullptr) const;
};

// An edge this uncertain (standard error of the diameter, px) is no limb
// worth a tenth of a pixel: most likely a terminator or blotches taken for
// part of it.
inline double MaxDiscError(double diameter) { return 0.15 + 0.002 * diameter; }

// The limb's circle from the coarse one; nothing when the profiles show no
// limb, or one too uncertain to measure (then *uncertain is its error, px).
std::optional<Result> FineDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c,
                               double *uncertain);

} // namespace fit::detail
