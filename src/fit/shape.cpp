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

// The cut's direction is looked for every 10 degrees: a few degrees off, it
// changes the cut's depth along the dark half by a percent.
constexpr int kCutDirections = 36;
// The cut counts when it is 3 times its own error.
constexpr double kCutSigmas = 3;
// Lit to the limb: an arc's edge with 15 % of the contrast of the brightest
// or more. The night side of a crescent or a quarter Moon, lit by the Earth
// only, shows 2 to 7 % on the tune screens; a full Moon's or a planet's
// darkest arc (a sea, Mars's dark plains against its polar cap) 25 % and more.
constexpr double kLitShare = 0.15;

using Matrix6 = Eigen::Matrix<double, 6, 6>;
using Vector6 = Eigen::Matrix<double, 6, 1>;

// The shape's parameters a model frees, in order.
struct Free {
    std::array<int, 6> at{0, 1, 2};
    int size = 3;
    explicit Free(Model m)
    {
        if (m.oblate) {
            at[size++] = 3;
            at[size++] = 4;
        }
        if (m.cut)
            at[size++] = 5;
    }
    Vector6 gather(const Vector6 &all) const
    {
        Vector6 v = Vector6::Zero();
        for (int j = 0; j < size; ++j)
            v(j) = all(at[j]);
        return v;
    }
};

int Arc(double angle)
{
    const double a = std::fmod(angle + 2 * kPi, 2 * kPi);
    return std::min(kArcs - 1, int(a / (2 * kPi) * kArcs));
}

// Nearly full, a disc is lit to its limb all round. A crescent's or a
// quarter's night side, faintly lit by the Earth, has a limb too.
bool LitAllRound(const std::vector<LimbPoint> &all, const std::vector<char> &kept)
{
    std::array<std::vector<double>, kArcs> contrast;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i])
            contrast[Arc(all[i].angle)].push_back(all[i].contrast);
    std::array<double, kArcs> typical{};
    for (int a = 0; a < kArcs; ++a) {
        if (contrast[a].empty())
            return false;
        typical[a] = Median(contrast[a]);
    }
    return *std::min_element(typical.begin(), typical.end()) >= kLitShare * *std::max_element(typical.begin(), typical.end());
}

} // namespace

double Radius(const Shape &q, double th)
{
    const double r = 1 / std::sqrt(std::max(q(2) + q(3) * std::cos(2 * th) + q(4) * std::sin(2 * th), 1e-300));
    const double c = std::cos(th - q(6));
    return c > 0 ? r * (1 - q(5) * c * c) : r;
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

bool FitShape(const std::vector<Point> &pts, Model m, Shape &q, double *s2, Eigen::MatrixXd *cov)
{
    const Free idx(m);
    const int n = int(pts.size()), free = idx.size;
    if (n < 2 * free)
        return false;
    const double ct = std::cos(q(6)), st = std::sin(q(6));
    Matrix6 JtJ;
    Vector6 Jtr;
    double ss = 0;
    for (int it = 0; it < 12; ++it) {
        JtJ.setZero();
        Jtr.setZero();
        ss = 0;
        for (const Point &p : pts) {
            const double dx = p.x - q(0), dy = p.y - q(1), d2 = std::max(dx * dx + dy * dy, 1e-12), d = std::sqrt(d2);
            const double c2 = (dx * dx - dy * dy) / d2, s2t = 2 * dx * dy / d2; // cos 2θ, sin 2θ
            const double w = std::max(q(2) + q(3) * c2 + q(4) * s2t, 1e-300), R = 1 / std::sqrt(w), R3 = R * R * R;
            // The cut: cos and sin of θ - θt.
            const double cc = std::max(0.0, (dx * ct + dy * st) / d), sc = cc > 0 ? (dy * ct - dx * st) / d : 0;
            const double f = 1 - q(5) * cc * cc, M = R * f;
            const double dMdth = R3 * (q(3) * s2t - q(4) * c2) * f + 2 * R * q(5) * cc * sc;
            Vector6 J;
            J << -dx / d - dMdth * dy / d2, -dy / d + dMdth * dx / d2, 0.5 * R3 * f, 0.5 * R3 * c2 * f,
                0.5 * R3 * s2t * f, R * cc * cc;
            const Vector6 Jf = idx.gather(J);
            const double res = d - M;
            JtJ.noalias() += Jf * Jf.transpose();
            Jtr.noalias() += Jf * res;
            ss += res * res;
        }
        const Eigen::VectorXd step = JtJ.topLeftCorner(free, free).ldlt().solve(-Jtr.head(free));
        if (!step.allFinite())
            return false;
        for (int j = 0; j < free; ++j)
            q(idx.at[j]) += step(j);
        q(5) = std::max(q(5), 0.0);
        if (!q.allFinite() || q(2) <= std::hypot(q(3), q(4)) || q(5) >= 1)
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

bool ClippedFit(const std::vector<LimbPoint> &all, Model m, Shape &q, std::vector<char> &kept)
{
    kept.assign(all.size(), 1);
    for (int round = 0; round < kClipRounds; ++round) {
        std::vector<Point> pts;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (kept[i])
                pts.push_back(all[i].p);
        if (!FitShape(pts, m, q))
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

std::optional<Fitted> Errors(const std::vector<LimbPoint> &all, const std::vector<char> &kept, Model m, const Shape &q)
{
    const Free idx(m);
    std::vector<Point> pts;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i])
            pts.push_back(all[i].p);
    Shape full = q;
    double s2 = 0;
    Eigen::MatrixXd cov;
    if (!FitShape(pts, m, full, &s2, &cov))
        return std::nullopt;
    const auto axes = Axes(full);
    // The axes' gradients in the parameters, numerically; the cut's own.
    Eigen::VectorXd ga = Eigen::VectorXd::Zero(idx.size), gd = ga, gt = ga;
    for (int j = 0; j < idx.size; ++j) {
        const int k = idx.at[j];
        if (k == 5)
            gt(j) = 1;
        if (k < 2 || k > 4)
            continue;
        const double h = 1e-6 * full(2);
        Shape up = full;
        up(k) += h;
        const auto ax = Axes(up);
        ga(j) = (ax[0] - axes[0]) / h;
        gd(j) = (ax[0] - ax[1] - (axes[0] - axes[1])) / h;
    }
    const double formalA = kCorrelatedRays * s2 * ga.dot(cov * ga);
    const double formalD = kCorrelatedRays * s2 * gd.dot(cov * gd);
    const double formalT = kCorrelatedRays * s2 * gt.dot(cov * gt);
    std::vector<double> ja, jd, jt;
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
        if (FitShape(rest, m, left)) {
            const auto ax = Axes(left);
            ja.push_back(ax[0]);
            jd.push_back(ax[0] - ax[1]);
            jt.push_back(left(5));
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
    return Fitted{full,
                  m,
                  axes[0],
                  axes[1],
                  std::sqrt(std::max(formalA, jackknife(ja))),
                  std::sqrt(std::max(formalD, jackknife(jd))),
                  std::sqrt(std::max(formalT, jackknife(jt))),
                  kept};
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

std::optional<Fitted> LargerHalf(const std::vector<LimbPoint> &all, const Fitted &whole)
{
    struct Half {
        double a;
        Shape q;
        std::vector<char> kept;
    };
    std::vector<Half> larger;
    for (int first = 0; first < kArcs; ++first) {
        std::vector<char> half = whole.kept;
        std::vector<Point> pts;
        for (std::size_t i = 0; i < all.size(); ++i) {
            half[i] = half[i] && (Arc(all[i].angle) - first + kArcs) % kArcs < kArcs / 2;
            if (half[i])
                pts.push_back(all[i].p);
        }
        Shape q = whole.q;
        if (FitShape(pts, whole.m, q) && Axes(q)[0] - whole.a > kHalfGain)
            larger.push_back({Axes(q)[0], q, std::move(half)});
    }
    // The largest that passes; its error only for those tried.
    std::sort(larger.begin(), larger.end(), [](const Half &x, const Half &y) { return x.a > y.a; });
    for (const Half &h : larger)
        if (const auto f = Errors(all, h.kept, whole.m, h.q);
            f && f->a - whole.a > std::max(kHalfGain, kHalfSigmas * f->errA))
            return f;
    return std::nullopt;
}

std::optional<Fitted> WithCut(const std::vector<LimbPoint> &all, const Fitted &whole)
{
    if (whole.m.cut || !LitAllRound(all, whole.kept))
        return std::nullopt;
    Model m = whole.m;
    m.cut = true;
    const Free idx(m);
    const int free = idx.size;
    // Linearised about the whole shape: each direction's cut with the other
    // parameters free, and how much of the residuals it takes away.
    Shape q = whole.q;
    Matrix6 A0 = Matrix6::Zero();
    Vector6 b0 = Vector6::Zero();
    std::vector<Vector6> Js;
    std::vector<double> res, th, R;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!whole.kept[i])
            continue;
        Shape moved = q;
        Vector6 J = Vector6::Zero();
        const double r0 = Residual(q, all[i].p);
        for (int j = 0; j + 1 < free; ++j) {
            const int k = idx.at[j];
            const double h = k < 2 ? 1e-4 : 1e-6 * q(2);
            moved = q;
            moved(k) += h;
            J(j) = (Residual(moved, all[i].p) - r0) / h;
        }
        A0.noalias() += J * J.transpose();
        b0.noalias() += J * r0;
        Js.push_back(J);
        res.push_back(r0);
        th.push_back(std::atan2(all[i].p.y - q(1), all[i].p.x - q(0)));
        R.push_back(Radius(q, th.back()));
    }
    double best = 0, bestDir = 0, bestT = 0;
    for (int dir = 0; dir < kCutDirections; ++dir) {
        const double tt = 2 * kPi * dir / kCutDirections;
        Matrix6 A = A0;
        Vector6 b = b0;
        for (std::size_t i = 0; i < Js.size(); ++i) {
            const double c = std::max(0.0, std::cos(th[i] - tt)), jc = R[i] * c * c;
            if (jc == 0)
                continue;
            const int t = free - 1;
            A.block(0, t, t, 1).noalias() += Js[i].head(t) * jc;
            A(t, t) += jc * jc;
            b(t) += jc * res[i];
        }
        A.block(free - 1, 0, 1, free - 1) = A.block(0, free - 1, free - 1, 1).transpose();
        const Eigen::VectorXd step = A.topLeftCorner(free, free).ldlt().solve(-b.head(free));
        const double gain = -b.head(free).dot(step);
        if (step.allFinite() && step(free - 1) > 0 && gain > best) {
            best = gain;
            bestDir = tt;
            bestT = step(free - 1);
        }
    }
    if (!(best > 0))
        return std::nullopt;
    q(5) = bestT;
    q(6) = bestDir;
    std::vector<char> kept;
    if (!ClippedFit(all, m, q, kept))
        return std::nullopt;
    const auto f = Errors(all, kept, m, q);
    if (!f || !(f->q(5) >= kCutSigmas * f->errCut))
        return std::nullopt;
    return f;
}

} // namespace fit::detail
