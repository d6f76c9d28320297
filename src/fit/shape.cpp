#include "fit/shape.h"

namespace fit::detail {
namespace {

// Points further outside the shape than 3 robust sigmas (and 0.35 px: an
// aliased edge's points scatter by a third of a pixel) are no limb. Inside
// 2 sigmas already: a phase's dark limb fades into the sky, and a sea or a
// terminator by the limb moves the edge inwards, never outwards. Clipped
// anew until the kept points stay the same.
constexpr double kClipSigmas = 3, kInsideSigmas = 2, kMinClip = 0.35;
constexpr int kClipRounds = 8;
// A half of the ring is the lit limb when it gives a shape larger than the
// whole ring by 3 times its own error and 0.05 px (radius or semi-axis).
constexpr double kHalfSigmas = 3, kHalfGain = 0.05;
// The limb is seen on an eighth of the ring with points on a quarter of its
// rays. A circle needs it on half the ring in one piece (a phase's lit limb
// is half the ring) and points on 45 % of the rays; an ellipse all round.
constexpr double kMinArcShare = 0.25, kMinRayShare = 0.45;
// Neighbouring rays share pixels and the steps of an aliased edge: their
// points' errors are not independent. Over about three rays, on the corpus.
constexpr double kCorrelatedRays = 3;

int Arc(double angle)
{
    const double a = std::fmod(angle + 2 * kPi, 2 * kPi);
    return std::min(kArcs - 1, int(a / (2 * kPi) * kArcs));
}

} // namespace

double Radius(const Shape &q, double th)
{
    return 1 / std::sqrt(std::max(q(2) + q(3) * std::cos(2 * th) + q(4) * std::sin(2 * th), 1e-300));
}

double Residual(const Shape &q, const Point &p)
{
    const double dx = p.x - q(0), dy = p.y - q(1);
    return Dist(dx, dy) - Radius(q, std::atan2(dy, dx));
}

std::array<double, 2> Axes(const Shape &q)
{
    const double d = std::hypot(q(3), q(4));
    return {1 / std::sqrt(std::max(q(2) - d, 1e-300)), 1 / std::sqrt(q(2) + d)};
}

bool FitShape(const std::vector<Point> &pts, int free, Shape &q, double *s2, Eigen::MatrixXd *cov)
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

} // namespace fit::detail
