#include "fit/ellipse.h"
#include "fit/limb.h"
#include "fit/shape.h"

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
// The first shape, from edges in a wide band, needs no more than 360 rays:
// its points are looked for again, all of them, close to it.
constexpr int kWideRays = 360;
// A planetarium draws a disc with a hard edge: a pixel is the disc's when its
// centre is, however dark its limb there. The edge lies between the last pixel
// that stands off the ground and the first that does not: it stands off by 6 %
// of the ray's contrast (a darkened limb's last pixel is 10 % or more above the
// sky on the corpus) and by 4 times the noise.
constexpr double kDepartShare = 0.06, kDepartSigmas = 4;
// A ray's edge counts when its contrast is a third of the typical one or
// more (a sea at the limb darkens it, a star or label beside it does not
// make a limb) and 5 times the noise of its levels. A planetarium lights a
// planet's night side faintly (Mars: 2 to 5 % of its day side on the tune
// screens), and on a drawn screen, free of noise, that limb shows as
// clearly: there edges of 2 % of the typical contrast count.
constexpr double kMinContrastShare = 0.3, kNightContrastShare = 0.02, kContrastSigmas = 5;
// A limb is the sharpest edge about: where a phase's dark limb fades into the
// sky, the profile takes longer from the ground to half its contrast. Edges
// slower than 1.5 times the sharp ones (a quarter of them are sharper) and
// 1 px are left out.
constexpr double kWidthRatio = 2, kWidthSlack = 1.5;
// A soft edge: a rank correlation between the last pixel's depth inside the
// edge and its value of 0.9 or more. On a blurred or anti-aliased edge that
// value follows the depth alone: 0.95 to 1 on synthetic discs, limb darkening
// and noise of 0.6 % of the contrast too. On a hard edge it is the disc's own
// value there, which the texture scatters even where a steep limb darkening
// makes it follow the depth: -0.1 to 0.35 on the Moon and Venus, 0.8 on Mars,
// 0.85 at most on the synthetic screen discs.
constexpr double kSoftCorrelation = 0.9;
// A hard edge reaches half its contrast within half a pixel of where it
// leaves the ground (the median over the edge); a blurred one takes longer.
constexpr double kHardWidth = 0.5;
// Once the shape is known, its limb lies within 2 px of it.
constexpr double kNearShape = 2;
// Measurably oblate: the axes differ by a pixel and 1 % at least, and by 5
// times the difference's own error.
constexpr double kMinOblatePx = 1, kMinFlattening = 0.01, kOblateSigmas = 5;
// A planet flattened too little to call oblate (Mars, 0.6 %: under a pixel
// at 150 px) still bends a circle through its limb: the circle comes out
// small by half the axes' difference, and on a gibbous disc, whose lit limb
// centres on the equator, by up to all of it. Seen all round, an ellipse
// flattened by 3 times its error or more gives its equatorial diameter.
constexpr double kSlightOblateSigmas = 3;
// A hard edge's points tell where the drawn edge runs between pixel centres,
// each to a fraction of a pixel; where the program put the disc on the pixel
// grid all of them share. Discs drawn by the planetarium come out 0.06 to
// 0.1 px smaller than its own size says (the tune screens; hard-edged
// synthetic discs do not), however many points they have: a standard error
// of the diameter, px, that no number of points brings down.
constexpr double kDrawnFloor = 0.03;
double Drawn(double error) { return Dist(error, kDrawnFloor); }
// An oblate planet as drawn has the polar diameter the almanac gives (Mars on
// the tune screens to 0.08 px, Jupiter to 0.05 px) and a shorter equatorial
// one: by 0.05 to 0.2 % on Mars, up to 0.4 % on Jupiter, no more on a larger
// disc. A sphere drawn as a polygon mesh would do this: its outline across the
// equator lies inside the true one by an amount that turns with the planet.
// A standard error of 0.15 % of the equatorial diameter.
constexpr double kDrawnEquatorShare = 0.0015;
double DrawnEquator(double diameter, double error) { return Dist(Drawn(error), kDrawnEquatorShare * diameter); }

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
    const double share = Drawn(c) ? kNightContrastShare : kMinContrastShare;
    const double floor = std::max(share * Median(cs), kContrastSigmas * c.noise);
    std::erase_if(pts, [&](const LimbPoint &lp) { return lp.contrast < floor; });
    std::vector<double> widths;
    for (const LimbPoint &lp : pts)
        widths.push_back(lp.width);
    std::sort(widths.begin(), widths.end());
    const double sharp = widths.empty() ? 0 : widths[widths.size() / 4];
    std::erase_if(pts, [&](const LimbPoint &lp) { return lp.width > kWidthRatio * sharp + kWidthSlack; });
    return pts;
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

// The limb's points: first the edges within the band about the coarse
// circle where an oblate planet's limb lies, then those close to the shape
// they give, and the circle through them.
struct Outline {
    std::vector<LimbPoint> all;
    std::vector<char> kept; // the circle's points
    Shape circle, shape;    // shape: the ellipse, if the wide band showed one all round
    bool oblateSeen = false;
    int rays = 0;
};

constexpr Model kRound{}, kOblate{true, false};

std::optional<Outline> FindOutline(const Sampler &s, const CoarseFit &c)
{
    Outline o;
    o.rays = std::clamp(int(std::lround(2 * kPi * c.r)), kMinRays, kMaxRays);
    Shape q = Round(c.cx, c.cy, c.r);
    const int wideRays = std::min(o.rays, kWideRays);
    const std::vector<LimbPoint> wide = LimbPoints(s, c, q, 2 * kOblateBand * c.r + c.tol, wideRays);
    if (!ClippedFit(wide, kRound, q, o.kept))
        return std::nullopt;
    if (Shape qe = q; ClippedFit(wide, kOblate, qe, o.kept) && SeenArcs(wide, o.kept, wideRays) == kArcs) {
        const auto ax = Axes(qe);
        o.oblateSeen = ax[0] - ax[1] >= std::max(kMinOblatePx, kMinFlattening * ax[0]);
        q = qe;
    }
    o.all = LimbPoints(s, c, q, kNearShape, o.rays);
    o.shape = o.circle = q;
    o.circle.tail(4).setZero();
    if (!ClippedFit(o.all, kRound, o.circle, o.kept) || SeenArcs(o.all, o.kept, o.rays) < kArcs / 2)
        return std::nullopt;
    return o;
}

// Within the fit's reach of the start: its centre within half the start's
// radius, its axes 0.5 to 1.7 times that radius.
bool Plausible(const Circle &start, const Shape &q)
{
    const double r0 = start.diameter / 2;
    const auto ax = Axes(q);
    return Dist(q(0) - start.cx, q(1) - start.cy) <= 0.5 * r0 && ax[1] >= 0.5 * r0 && ax[0] <= 1.7 * r0;
}

// The disc as measured on its outline, with its error.
std::optional<Result> Measured(const GreyImage &im, const Circle &start, Outline &o)
{
    // Nearly full, the terminator stands in for the limb along the dark side.
    auto limbOnly = [&](std::optional<Fitted> f) {
        if (!f)
            return f;
        if (auto cut = WithCut(o.all, *f))
            return cut;
        if (auto lit = LargerHalf(o.all, *f))
            return lit;
        return f;
    };
    if (o.oblateSeen) {
        std::vector<char> keptE;
        Shape qe = o.shape;
        const auto ellipse = ClippedFit(o.all, kOblate, qe, keptE) && SeenArcs(o.all, keptE, o.rays) == kArcs
                                 ? limbOnly(Errors(o.all, keptE, kOblate, qe))
                                 : std::nullopt;
        if (ellipse && Plausible(start, ellipse->q)) {
            const double diff = ellipse->a - ellipse->b;
            if (diff >= std::max(kMinOblatePx, kMinFlattening * ellipse->a) &&
                diff >= kOblateSigmas * ellipse->errDiff && 2 * ellipse->errA <= MaxDiscError(2 * ellipse->a)) {
                const double error = DrawnEquator(2 * ellipse->a, 2 * ellipse->errA);
                auto r = Checked(im, ellipse->q(0), ellipse->q(1), 2 * ellipse->a, error);
                if (r)
                    r->polarDiameter = 2 * ellipse->b;
                return r;
            }
        }
    }
    const auto round = limbOnly(Errors(o.all, o.kept, kRound, o.circle));
    if (!round || !Plausible(start, round->q))
        return std::nullopt;
    // The reading takes the equatorial diameter, larger than the circle's by
    // the axes' difference: a disc too little flattened to show as oblate may
    // still be as flat as the ellipse through its limb, seen all round. That
    // ellipse has the circle's cut, which would pass for a flattening.
    double flat = 0;
    std::vector<char> keptE;
    Shape qe = o.shape;
    qe.tail(2) = round->q.tail(2);
    if (ClippedFit(o.all, kOblate, qe, keptE) && SeenArcs(o.all, keptE, o.rays) == kArcs)
        if (const auto ellipse = Errors(o.all, keptE, kOblate, qe)) {
            flat = ellipse->a - ellipse->b;
            const double error = DrawnEquator(2 * ellipse->a, 2 * ellipse->errA);
            if (flat >= kSlightOblateSigmas * ellipse->errDiff && Plausible(start, ellipse->q) &&
                error <= MaxDiscError(2 * ellipse->a))
                return Checked(im, ellipse->q(0), ellipse->q(1), 2 * ellipse->a, error);
        }
    const double error = Drawn(Dist(2 * round->errA, flat));
    if (!(error <= MaxDiscError(2 * round->a)))
        return std::nullopt;
    return Checked(im, round->q(0), round->q(1), 2 * round->a, error);
}

} // namespace

std::optional<Result> EdgePointDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c,
                                    bool *hard, bool rough)
{
    auto o = FindOutline(s, c);
    *hard = o && HardEdge(o->all, o->kept, o->circle, c.noise);
    // A soft edge's points lie outside it: the limb model measures that one.
    if (!*hard)
        return std::nullopt;
    if (!rough)
        return Measured(im, start, *o);
    // An oblate planet's start is the ellipse the wide band gave.
    const Shape &f = o->oblateSeen ? o->shape : o->circle;
    const auto ax = Axes(f);
    auto r = Plausible(start, f) ? Checked(im, f(0), f(1), 2 * ax[0], 0) : std::nullopt;
    if (r && o->oblateSeen)
        r->polarDiameter = 2 * ax[1];
    return r;
}

} // namespace fit::detail
