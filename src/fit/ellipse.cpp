#include "fit/ellipse.h"
#include "fit/limb.h"

#include <Eigen/Dense>

#include <numeric>

namespace fit::detail {
namespace {

// Samples along a ray a quarter pixel apart: bilinear between pixel centres,
// finer steps show nothing new.
constexpr double kStep = 0.25;
// The ground's and the disc's levels lie 1.5 to 4 px either side of an edge:
// clear of an aliased edge's step, close enough that limb darkening further in
// hardly changes the contrast.
constexpr double kLevelNear = 1.5, kLevelFar = 4;
// One ray a pixel of the ring; at least 128 for a small disc, at most 1440
// (a full Moon 600 px across fits 0.3 px small with half as many).
constexpr int kMinRays = 128, kMaxRays = 1440;
// A planetarium draws a disc with a hard edge: a pixel is the disc's when its
// centre is, however dark its limb there. The edge lies between the last pixel
// that stands off the ground and the first that does not: it stands off by 6 %
// of the ray's contrast (a darkened limb's last pixel is 10 % or more above the
// sky on the corpus) and by 4 times the noise.
constexpr double kDepartShare = 0.06, kDepartSigmas = 4;
// A ray's edge counts when its contrast is a third of the typical one or
// more (a sea at the limb darkens it, a star or label beside it does not
// make a limb) and 5 times the noise of its levels.
constexpr double kMinContrastShare = 0.3, kContrastSigmas = 5;
// A limb is the sharpest edge about: where a phase's dark limb fades into the
// sky, the profile takes longer from the ground to half its contrast. Edges
// slower than 1.5 times the sharp ones (a quarter of them are sharper) and
// 1 px are left out.
constexpr double kWidthRatio = 2, kWidthSlack = 1.5;
// Points further outside the shape than 3 robust sigmas (and 0.35 px: an
// aliased edge's points scatter by a third of a pixel) are no limb. Inside
// 2 sigmas already: a phase's dark limb fades into the sky, and a sea or a
// terminator by the limb moves the edge inwards, never outwards. Clipped
// anew until the kept points stay the same.
constexpr double kClipSigmas = 3, kInsideSigmas = 2, kMinClip = 0.35;
constexpr int kClipRounds = 8;
// A soft edge: a rank correlation between the last pixel's depth inside the
// edge and its value of 0.42 or more. Blurred and anti-aliased edges in the
// synthetic scenes show 0.46 to 0.99; the planetarium's hard edges, limb
// darkening and all, -0.17 to 0.35 (Mars, 0.74, is left to the limb model).
constexpr double kSoftCorrelation = 0.9;
// A hard edge reaches half its contrast within half a pixel of where it
// leaves the ground (the median over the edge); a blurred one takes longer.
constexpr double kHardWidth = 0.5;
// A half of the ring is the lit limb when it gives a shape larger than the
// whole ring by 3 times its own error and 0.05 px (radius or semi-axis).
constexpr double kHalfSigmas = 3, kHalfGain = 0.05;
// Once the shape is known, its limb lies within 2 px of it.
constexpr double kNearShape = 2;
// The limb is seen on an eighth of the ring with points on a quarter of its
// rays. A circle needs it on half the ring in one piece (a phase's lit limb
// is half the ring) and points on 45 % of the rays; an ellipse all round.
constexpr int kArcs = 8;
constexpr double kMinArcShare = 0.25, kMinRayShare = 0.45;
// Neighbouring rays share pixels and the steps of an aliased edge: their
// points' errors are not independent. Over about three rays, on the corpus.
constexpr double kCorrelatedRays = 3;
// Measurably oblate: the axes differ by a pixel and 1 % at least, and by 5
// times the difference's own error.
constexpr double kMinOblatePx = 1, kMinFlattening = 0.01, kOblateSigmas = 5;

struct LimbPoint {
    Point p;
    double angle, contrast, width;
    Point last;   // the centre of the last pixel that stands off the ground
    double share; // how far it stands off, of the contrast
};

// The shape: centre, and 1/R(θ)² = P + Q cos 2θ + S sin 2θ, an ellipse
// (a circle when Q = S = 0) without the axis angle's singularity at a circle.
using Shape = Eigen::Matrix<double, 5, 1>;

double Radius(const Shape &q, double th)
{
    return 1 / std::sqrt(std::max(q(2) + q(3) * std::cos(2 * th) + q(4) * std::sin(2 * th), 1e-300));
}

// The edge on the ray at angle th from the shape's centre: the strongest step
// with the disc's polarity within the band about the shape, then the pixels
// the ray crosses outwards from inside it. The point lies halfway between the
// centres of the last pixel that stands off the ground and the next one.
bool RayEdge(const Sampler &s, const CoarseFit &c, const Shape &q, double th, double band, std::vector<double> &v,
             LimbPoint &out)
{
    const double dx = std::cos(th), dy = std::sin(th), r = Radius(q, th);
    const double from = r - band - kLevelFar - 1;
    const int n = int(v.size());
    auto at = [&](double rho, double &val) { return rho > 0 && s.at(q(0) + rho * dx, q(1) + rho * dy, val); };
    for (int j = 0; j < n; ++j)
        if (!at(from + j * kStep, v[j]))
            return false;
    const int near = int(std::lround(kLevelNear / kStep)), far = int(std::lround(kLevelFar / kStep));
    int best = -1;
    double strongest = 0;
    for (int j = far; j + far < n; ++j) {
        const double g = c.polarity * (v[j - 2] - v[j + 2]);
        if (g > strongest && std::abs(from + j * kStep - r) <= band) {
            strongest = g;
            best = j;
        }
    }
    if (best < 0)
        return false;
    std::vector<double> in(v.begin() + best - far, v.begin() + best - near + 1),
        outside(v.begin() + best + near, v.begin() + best + far + 1);
    const double inner = Median(in), ground = Median(outside);
    out.contrast = c.polarity * (inner - ground);
    if (!(out.contrast > 0))
        return false;
    const double thr = std::max(kDepartShare * out.contrast, kDepartSigmas * c.noise);
    // Outwards pixel by pixel from a pixel inside the step: the edge ends at
    // the first two pixels in a row at the ground's level.
    const double rhoIn = from + best * kStep - kLevelNear, rhoOut = from + (best + far) * kStep;
    int px = -1, py = -1, lastX = -1, lastY = -1, skyRun = 0;
    double edge = 0;
    bool inside = false;
    for (double rho = rhoIn; rho <= rhoOut && skyRun < 2; rho += kStep) {
        const int x = int(std::floor(q(0) + rho * dx)), y = int(std::floor(q(1) + rho * dy));
        if (x == px && y == py)
            continue;
        double val;
        if (!s.pixel(x, y, val))
            return false;
        const bool stands = std::abs(val - ground) > thr;
        if (px < 0 && !stands)
            return false;
        if (stands) {
            skyRun = 0;
            lastX = x;
            lastY = y;
            out.share = c.polarity * (val - ground) / out.contrast;
            inside = false;
        } else if (++skyRun == 1) {
            const double mx = (lastX + x) / 2.0 + 0.5 - q(0), my = (lastY + y) / 2.0 + 0.5 - q(1);
            edge = mx * dx + my * dy;
            out.p = {q(0) + mx, q(1) + my};
            out.last = {lastX + 0.5, lastY + 0.5};
            inside = true;
        }
        px = x;
        py = y;
    }
    if (!inside || skyRun < 2)
        return false;
    // How far in the profile reaches half its contrast: a limb's hard edge at
    // once, a phase's dark limb slowly.
    out.width = 0;
    for (double rho = edge; rho > rhoIn - kLevelFar; rho -= kStep) {
        double val;
        if (!at(rho, val))
            return false;
        if (c.polarity * (val - ground) >= out.contrast / 2)
            break;
        out.width = edge - rho;
    }
    out.angle = std::atan2(out.p.y - q(1), out.p.x - q(0));
    return true;
}

std::vector<LimbPoint> LimbPoints(const Sampler &s, const CoarseFit &c, const Shape &q, double band, int rays)
{
    std::vector<double> v(std::size_t((2 * (band + kLevelFar + 1)) / kStep) + 1);
    std::vector<LimbPoint> pts;
    for (int k = 0; k < rays; ++k) {
        LimbPoint lp;
        // Neighbouring rays often meet the same pair of pixels: one point each.
        if (RayEdge(s, c, q, 2 * kPi * (k + 0.5) / rays, band, v, lp) &&
            (pts.empty() || pts.back().p.x != lp.p.x || pts.back().p.y != lp.p.y))
            pts.push_back(lp);
    }
    std::vector<double> cs;
    for (const LimbPoint &lp : pts)
        cs.push_back(lp.contrast);
    const double floor = std::max(kMinContrastShare * Median(cs), kContrastSigmas * c.noise);
    std::erase_if(pts, [&](const LimbPoint &lp) { return lp.contrast < floor; });
    std::vector<double> widths;
    for (const LimbPoint &lp : pts)
        widths.push_back(lp.width);
    std::sort(widths.begin(), widths.end());
    const double sharp = widths.empty() ? 0 : widths[widths.size() / 4];
    std::erase_if(pts, [&](const LimbPoint &lp) { return lp.width > kWidthRatio * sharp + kWidthSlack; });
    return pts;
}

double Residual(const Shape &q, const Point &p)
{
    const double dx = p.x - q(0), dy = p.y - q(1);
    return Dist(dx, dy) - Radius(q, std::atan2(dy, dx));
}

// Semi-axes, the major first.
std::array<double, 2> Axes(const Shape &q)
{
    const double d = std::hypot(q(3), q(4));
    return {1 / std::sqrt(std::max(q(2) - d, 1e-300)), 1 / std::sqrt(q(2) + d)};
}

// Gauss-Newton on the points' radial distances, the first `free` of the
// shape's parameters: 3 a circle, 5 an ellipse. The residuals' variance and
// the parameters' unscaled covariance on request.
bool FitShape(const std::vector<Point> &pts, int free, Shape &q, double *s2 = nullptr, Eigen::MatrixXd *cov = nullptr)
{
    const int n = int(pts.size());
    if (n < 2 * free)
        return false;
    Eigen::Matrix<double, 5, 5> JtJ;
    Eigen::Matrix<double, 5, 1> Jtr;
    double ss = 0;
    for (int it = 0; it < 12; ++it) {
        JtJ.setZero();
        Jtr.setZero();
        ss = 0;
        for (const Point &p : pts) {
            const double dx = p.x - q(0), dy = p.y - q(1), d2 = std::max(dx * dx + dy * dy, 1e-12), d = std::sqrt(d2);
            const double c2 = (dx * dx - dy * dy) / d2, s2t = 2 * dx * dy / d2; // cos 2θ, sin 2θ
            const double w = std::max(q(2) + q(3) * c2 + q(4) * s2t, 1e-300), R = 1 / std::sqrt(w), R3 = R * R * R;
            const double dRdth = R3 * (q(3) * s2t - q(4) * c2);
            Eigen::Matrix<double, 5, 1> J;
            J << -dx / d - dRdth * dy / d2, -dy / d + dRdth * dx / d2, 0.5 * R3, 0.5 * R3 * c2, 0.5 * R3 * s2t;
            const double res = d - R;
            JtJ.topLeftCorner(free, free).noalias() += J.head(free) * J.head(free).transpose();
            Jtr.head(free).noalias() += J.head(free) * res;
            ss += res * res;
        }
        const Eigen::VectorXd step = JtJ.topLeftCorner(free, free).ldlt().solve(-Jtr.head(free));
        if (!step.allFinite())
            return false;
        q.head(free) += step;
        if (!q.allFinite() || q(2) <= std::hypot(q(3), q(4)))
            return false;
        if (std::abs(step(0)) + std::abs(step(1)) < 1e-3 && std::abs(step(2)) < 1e-6 * q(2))
            break;
    }
    if (s2)
        *s2 = ss / std::max(1, n - free);
    if (cov)
        *cov = JtJ.topLeftCorner(free, free).ldlt().solve(Eigen::MatrixXd::Identity(free, free));
    return true;
}

// Robustly: points that stray from the shape leave it, twice over.
bool ClippedFit(const std::vector<LimbPoint> &all, int free, Shape &q, std::vector<char> &kept)
{
    kept.assign(all.size(), 1);
    for (int round = 0; round < kClipRounds; ++round) {
        std::vector<Point> pts;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (kept[i])
                pts.push_back(all[i].p);
        if (!FitShape(pts, free, q))
            return false;
        std::vector<double> res;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (kept[i])
                res.push_back(Residual(q, all[i].p));
        const double sigma = RobustSigma(res);
        const double outside = std::max(kClipSigmas * sigma, kMinClip), inside = std::max(kInsideSigmas * sigma, kMinClip);
        bool same = true;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double r = Residual(q, all[i].p);
            const char keep = r <= outside && r >= -inside;
            same = same && keep == kept[i];
            kept[i] = keep;
        }
        if (same)
            break;
    }
    return true;
}

int Arc(double angle)
{
    const double a = std::fmod(angle + 2 * kPi, 2 * kPi);
    return std::min(kArcs - 1, int(a / (2 * kPi) * kArcs));
}

// The fitted shape's semi-major axis and axis difference with their
// errors: the larger of the residuals' (counting correlated rays once) and
// of leaving out each eighth of the ring in turn (a block jackknife, which
// sees an arc that strays as a whole).
struct Fitted {
    Shape q;
    double a, b, errA, errDiff;
};

std::optional<Fitted> Errors(const std::vector<LimbPoint> &all, const std::vector<char> &kept, int free, const Shape &q)
{
    std::vector<Point> pts;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i])
            pts.push_back(all[i].p);
    Shape full = q;
    double s2 = 0;
    Eigen::MatrixXd cov;
    if (!FitShape(pts, free, full, &s2, &cov))
        return std::nullopt;
    const auto axes = Axes(full);
    // The axes' gradients in the parameters, numerically.
    Eigen::VectorXd ga = Eigen::VectorXd::Zero(free), gd = Eigen::VectorXd::Zero(free);
    for (int k = 2; k < free; ++k) {
        const double h = 1e-6 * full(2);
        Shape up = full;
        up(k) += h;
        const auto ax = Axes(up);
        ga(k) = (ax[0] - axes[0]) / h;
        gd(k) = (ax[0] - ax[1] - (axes[0] - axes[1])) / h;
    }
    const double formalA = kCorrelatedRays * s2 * ga.dot(cov * ga);
    const double formalD = kCorrelatedRays * s2 * gd.dot(cov * gd);
    std::vector<double> ja, jd;
    std::array<int, kArcs> perArc{};
    for (std::size_t i = 0; i < all.size(); ++i)
        perArc[Arc(all[i].angle)] += kept[i];
    int arcs = 0;
    for (int arc = 0; arc < kArcs; ++arc) {
        if (perArc[arc] == 0)
            continue;
        ++arcs;
        std::vector<Point> rest;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (kept[i] && Arc(all[i].angle) != arc)
                rest.push_back(all[i].p);
        Shape left = full;
        if (FitShape(rest, free, left)) {
            const auto ax = Axes(left);
            ja.push_back(ax[0]);
            jd.push_back(ax[0] - ax[1]);
        }
    }
    auto jackknife = [](const std::vector<double> &v) {
        const double m = double(v.size());
        double mean = 0, ss = 0;
        for (double x : v)
            mean += x / m;
        for (double x : v)
            ss += (x - mean) * (x - mean);
        return (m - 1) / m * ss;
    };
    if (int(ja.size()) < std::max(3, arcs - 1))
        return std::nullopt;
    return Fitted{full, axes[0], axes[1], std::sqrt(std::max(formalA, jackknife(ja))),
                  std::sqrt(std::max(formalD, jackknife(jd)))};
}

// The longest run of arcs where the limb is seen, if points lie on enough rays.
int SeenArcs(const std::vector<LimbPoint> &all, const std::vector<char> &kept, int rays)
{
    std::array<int, kArcs> perArc{};
    int total = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i]) {
            ++perArc[Arc(all[i].angle)];
            ++total;
        }
    if (total < kMinRayShare * rays)
        return 0;
    int longest = 0;
    for (int i = 0, run = 0; i < 2 * kArcs; ++i) {
        run = perArc[i % kArcs] >= kMinArcShare * rays / kArcs ? run + 1 : 0;
        longest = std::max(longest, std::min(run, kArcs));
    }
    return longest;
}

// Nearly full, a phase's dark limb fades into the sky inside the limb, and
// with the lit limb makes an outline close to a smaller shape that sits off
// the disc's centre. Only the lit half is limb: the half of the ring (by its
// first arc) that alone gives a major axis larger than the whole ring does,
// beyond its own error and a twentieth of a pixel, and its fit.
std::optional<Fitted> LargerHalf(const std::vector<LimbPoint> &all, const std::vector<char> &kept, int free,
                                 const Fitted &whole)
{
    struct Half {
        double a;
        Shape q;
        std::vector<char> kept;
    };
    std::vector<Half> larger;
    for (int first = 0; first < kArcs; ++first) {
        std::vector<char> half = kept;
        std::vector<Point> pts;
        for (std::size_t i = 0; i < all.size(); ++i) {
            half[i] = half[i] && (Arc(all[i].angle) - first + kArcs) % kArcs < kArcs / 2;
            if (half[i])
                pts.push_back(all[i].p);
        }
        Shape q = whole.q;
        if (FitShape(pts, free, q) && Axes(q)[0] - whole.a > kHalfGain)
            larger.push_back({Axes(q)[0], q, std::move(half)});
    }
    // The largest that passes; its error only for those tried.
    std::sort(larger.begin(), larger.end(), [](const Half &x, const Half &y) { return x.a > y.a; });
    for (const Half &h : larger)
        if (const auto f = Errors(all, h.kept, free, h.q); f && f->a - whole.a > std::max(kHalfGain, kHalfSigmas * f->errA))
            return f;
    return std::nullopt;
}

// Whether the edge is hard, as a planetarium draws it. Where a disc's edge is
// blurred or anti-aliased, the last pixel beside the ground stands off it the
// more the further inside the edge its centre lies; on a hard edge it is the
// disc's own value there, whatever its place. A hard edge rises at once, and
// is drawn: on a flat ground.
bool HardEdge(const std::vector<LimbPoint> &all, const std::vector<char> &kept, const Shape &q, double noise)
{
    std::vector<double> depth, share, width, contrast;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i]) {
            width.push_back(all[i].width);
            contrast.push_back(all[i].contrast);
            const Point &p = all[i].last;
            depth.push_back(Radius(q, std::atan2(p.y - q(1), p.x - q(0))) - Dist(p.x - q(0), p.y - q(1)));
            share.push_back(all[i].share);
        }
    const Eigen::Index n = Eigen::Index(depth.size());
    if (n < 3)
        return false;
    // By ranks: a line or a label across the edge gives a few far values.
    auto ranks = [n](const std::vector<double> &v) {
        std::vector<Eigen::Index> order(v.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) { return v[a] < v[b]; });
        Eigen::ArrayXd r(n);
        for (Eigen::Index i = 0; i < n; ++i)
            r(order[i]) = double(i) - (n - 1) / 2.0;
        return r;
    };
    const Eigen::ArrayXd d = ranks(depth), u = ranks(share);
    const double correlation = (d * u).sum() / std::sqrt(d.square().sum() * u.square().sum());
    return !(correlation >= kSoftCorrelation) && Median(width) <= kHardWidth && noise <= kDrawnNoise * Median(contrast);
}

} // namespace

std::optional<Result> EdgePointDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c,
                                    bool *hard)
{
    const int rays = std::clamp(int(std::lround(2 * kPi * c.r)), kMinRays, kMaxRays);
    // First the edges within the band about the coarse circle where an
    // oblate planet's limb lies, then those close to the shape they give.
    Shape q;
    q << c.cx, c.cy, 1 / (c.r * c.r), 0, 0;
    std::vector<char> kept;
    const std::vector<LimbPoint> wide = LimbPoints(s, c, q, 2 * kOblateBand * c.r + c.tol, rays);
    if (!ClippedFit(wide, 3, q, kept))
        return std::nullopt;
    bool oblateSeen = false;
    if (Shape qe = q; ClippedFit(wide, 5, qe, kept) && SeenArcs(wide, kept, rays) == kArcs) {
        const auto ax = Axes(qe);
        oblateSeen = ax[0] - ax[1] >= std::max(kMinOblatePx, kMinFlattening * ax[0]);
        q = qe;
    }
    const std::vector<LimbPoint> all = LimbPoints(s, c, q, kNearShape, rays);
    Shape qe = q;
    q.tail(2).setZero();
    if (!ClippedFit(all, 3, q, kept) || SeenArcs(all, kept, rays) < kArcs / 2)
        return std::nullopt;
    *hard = HardEdge(all, kept, q, c.noise);
    // A soft edge's points lie outside it: the limb model measures that one.
    if (!*hard)
        return std::nullopt;
    const double r0 = start.diameter / 2;
    auto plausible = [&](const Fitted &f) {
        return Dist(f.q(0) - start.cx, f.q(1) - start.cy) <= 0.5 * r0 && f.b >= 0.5 * r0 && f.a <= 1.7 * r0;
    };
    std::vector<char> keptE;
    std::optional<Fitted> oblate;
    if (oblateSeen && ClippedFit(all, 5, qe, keptE) && SeenArcs(all, keptE, rays) == kArcs)
        oblate = Errors(all, keptE, 5, qe);
    if (oblate)
        if (auto lit = LargerHalf(all, keptE, 5, *oblate))
            oblate = lit;
    if (oblate && plausible(*oblate)) {
        const double diff = oblate->a - oblate->b;
        if (diff >= std::max(kMinOblatePx, kMinFlattening * oblate->a) && diff >= kOblateSigmas * oblate->errDiff &&
            2 * oblate->errA <= MaxDiscError(2 * oblate->a)) {
            auto r = Checked(im, oblate->q(0), oblate->q(1), 2 * oblate->a, 2 * oblate->errA);
            if (r)
                r->polarDiameter = 2 * oblate->b;
            return r;
        }
    }
    auto round = Errors(all, kept, 3, q);
    if (round)
        if (auto lit = LargerHalf(all, kept, 3, *round))
            round = lit;
    if (!round || !plausible(*round) || !(2 * round->errA <= MaxDiscError(2 * round->a)))
        return std::nullopt;
    return Checked(im, round->q(0), round->q(1), 2 * round->a, 2 * round->errA);
}

} // namespace fit::detail
