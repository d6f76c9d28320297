#include "fit/coarse.h"

#include <Eigen/Dense>

#include <limits>

namespace fit::detail {
namespace {

struct EdgeCandidate {
    float x, y, strength;
};

// Edges kept per ray and polarity: the limb, and a terminator, a sea's rim or
// a neighbour's edge that may be stronger on that ray.
constexpr int kPerRay = 3;
// Rays around the start circle: one every 3 px of its ring, at least 64
// (a small disc still needs points all round), at most 180 (beyond that
// the time, not the accuracy, grows; the limb fit refines).
constexpr double kRaySpacing = 3;
constexpr int kMinRays = 64, kMaxRays = 180;
// Sample step along a ray: 1/120 of the start's radius, 0.5 to 6 px, so
// a large disc costs no more samples than a mid-sized one.
constexpr double kStepPerRadius = 1.0 / 120, kMinStep = 0.5, kMaxStep = 6;
// Rays run from 0.55 to 1.55 of the start's radius, and 6 px further both
// ways: the search's radii with room for an edge's blur.
constexpr double kRayFrom = 0.55, kRayTo = 1.55, kRayMargin = 6;
// An edge's strength is a difference of means over 1.5 px either side: as
// wide as a blurred edge, no wider than a thin crescent.
constexpr double kEdgeHalfWidth = 1.5;
// An edge stands 5 sigma above the noise of that difference, and 1/1000 of
// the image's range (a noiseless image has no noise to stand above).
constexpr double kEdgeSigmas = 5, kEdgeOfRange = 1e-3;
// Three-point circles tried per polarity: with a third of the rays on the
// limb, 250 tries miss it with odds of about one in a thousand.
constexpr int kTries = 250;
// The circle needs edges on 30 % of the rays inside the image (of at least
// half of all rays), and on at least 10: a crescent's lit limb is a third
// of the ring.
constexpr double kMinInlierShare = 0.3;
constexpr int kMinInliers = 10;

// Where the coarse fit samples: rays from the start centre, n samples of
// step h from rhoA on each, edges taken over m samples either side.
struct CoarseRays {
    double r0;
    int rays;
    double h, rhoA, rhoB;
    int n, m;

    explicit CoarseRays(const Circle &start)
        : r0(start.diameter / 2),
          // Few enough samples that a large image's memory is not the cost.
          rays(std::clamp(int(std::lround(2 * kPi * r0 / kRaySpacing)), kMinRays, kMaxRays)),
          h(std::clamp(r0 * kStepPerRadius, kMinStep, kMaxStep)), rhoA(std::max(0.5, kRayFrom * r0 - kRayMargin)),
          rhoB(kRayTo * r0 + kRayMargin), n(int((rhoB - rhoA) / h) + 1),
          m(std::max(1, int(std::lround(kEdgeHalfWidth / h))))
    {
    }
    // A different sub-step phase on every ray, so that the peak
    // interpolation's bias does not add up around the circle.
    double jitter(int k) const { return std::fmod(k * 0.6180339887498949, 1.0) * h; }
};

// Edge strength along each ray into e (n per ray), positive where brighter
// inside; len: the samples each ray has inside the image. Returns how many
// strengths were set, and the range of the samples in vmin, vmax.
std::size_t EdgeStrengths(const Sampler &s, const Circle &start, const CoarseRays &g, std::vector<float> &e,
                          std::vector<int> &len, double &vmin, double &vmax)
{
    const int n = g.n, m = g.m;
    std::vector<double> v(n + 1);
    std::size_t strengths = 0;
    for (int k = 0; k < g.rays; ++k) {
        const double th = 2 * kPi * (k + 0.5) / g.rays;
        const double dx = std::cos(th), dy = std::sin(th);
        const double jitter = g.jitter(k);
        int j = 0;
        for (; j < n; ++j) {
            const double rho = g.rhoA + jitter + j * g.h;
            if (!s.at(start.cx + rho * dx, start.cy + rho * dy, v[j]))
                break;
            vmin = std::min(vmin, v[j]);
            vmax = std::max(vmax, v[j]);
        }
        len[k] = j;
        float *ek = &e[std::size_t(k) * n];
        for (int i = m; i + m < j; ++i) {
            double in = 0, out = 0;
            for (int q = 1; q <= m; ++q) {
                in += v[i - q];
                out += v[i + q];
            }
            ek[i] = float((in - out) / m);
            ++strengths;
        }
    }
    return strengths;
}

// Up to kPerRay edges per ray and polarity (0: brighter inside), and the
// circles they agree on.
struct EdgeCandidates {
    int rays = 0;
    double tol = 0;
    std::array<std::vector<EdgeCandidate>, 2> cand;
    std::array<std::vector<int>, 2> count;
    std::array<std::vector<float>, 2> strongest;

    const EdgeCandidate *list(int p, int k) const { return &cand[p][std::size_t(k) * kPerRay]; }

    // One of ray k's edges, the stronger the likelier: on a textured disc a
    // ray's limb is one of several edges, and by far its strongest, and
    // drawn at random among them the three rays of a try rarely all hit it.
    const EdgeCandidate &pick(int p, int k, Rng &rng) const
    {
        const EdgeCandidate *l = list(p, k);
        double sum = 0;
        for (int q = 0; q < count[p][k]; ++q)
            sum += l[q].strength;
        double u = sum * (rng.next() & 0xFFFFF) / double(0x100000);
        int q = 0;
        for (; q + 1 < count[p][k] && u >= l[q].strength; ++q)
            u -= l[q].strength;
        return l[q];
    }

    // Keeps the kPerRay strongest edges of ray k.
    void add(int p, int k, const EdgeCandidate &ec)
    {
        EdgeCandidate *l = &cand[p][std::size_t(k) * kPerRay];
        int &cnt = count[p][k];
        if (cnt < kPerRay) {
            l[cnt++] = ec;
        } else {
            int weakest = 0;
            for (int q = 1; q < kPerRay; ++q)
                if (l[q].strength < l[weakest].strength)
                    weakest = q;
            if (l[weakest].strength < ec.strength)
                l[weakest] = ec;
        }
    }

    // Each edge's strength against the strongest on its ray, so the full
    // contrast of the limb outweighs a sea's rim that happens to lie on some
    // circle.
    void findStrongest()
    {
        for (int p = 0; p < 2; ++p) {
            strongest[p].assign(rays, 0.f);
            for (int k = 0; k < rays; ++k)
                for (int q = 0; q < count[p][k]; ++q)
                    strongest[p][k] = std::max(strongest[p][k], cand[p][std::size_t(k) * kPerRay + q].strength);
        }
    }

    // Rays (every one of them) with an edge on the circle; optionally their
    // edges, a flag per ray, and their summed weight.
    int inliers(int p, double cx, double cy, double r, int every, std::vector<Point> *pts, std::vector<char> *flags,
                double *weight = nullptr) const
    {
        const double lo = std::max(0.0, r - tol), lo2 = lo * lo, hi2 = (r + tol) * (r + tol);
        int c = 0;
        double w = 0;
        for (int k = 0; k < rays; k += every) {
            const EdgeCandidate *l = list(p, k);
            double best = tol;
            int bi = -1;
            for (int q = 0; q < count[p][k]; ++q) {
                const double ex = l[q].x - cx, ey = l[q].y - cy, d2 = ex * ex + ey * ey;
                if (d2 <= lo2 || d2 >= hi2)
                    continue;
                const double d = std::abs(std::sqrt(d2) - r);
                if (d < best) {
                    best = d;
                    bi = q;
                }
            }
            if (flags)
                (*flags)[k] = bi >= 0;
            if (bi >= 0) {
                ++c;
                w += l[bi].strength / strongest[p][k];
                if (pts)
                    pts->push_back({l[bi].x, l[bi].y});
            }
        }
        if (weight)
            *weight = w;
        return c;
    }
};

// The strongest local extrema of edge strength above thr on each ray.
EdgeCandidates PickEdges(const Circle &start, const CoarseRays &g, const std::vector<float> &e,
                         const std::vector<int> &len, double thr)
{
    const int rays = g.rays, n = g.n, m = g.m;
    EdgeCandidates ec;
    ec.rays = rays;
    for (int p = 0; p < 2; ++p) {
        ec.cand[p].assign(std::size_t(rays) * kPerRay, {0, 0, 0});
        ec.count[p].assign(rays, 0);
    }
    for (int k = 0; k < rays; ++k) {
        const float *ek = &e[std::size_t(k) * n];
        const double th = 2 * kPi * (k + 0.5) / rays;
        const double dx = std::cos(th), dy = std::sin(th);
        const double jitter = g.jitter(k);
        for (int i = m + 1; i + m + 1 < len[k]; ++i) {
            for (int p = 0; p < 2; ++p) {
                const double sg = p == 0 ? 1 : -1;
                const double a = sg * ek[i - 1], b = sg * ek[i], c = sg * ek[i + 1];
                if (!(b >= thr && b > a && b >= c))
                    continue;
                const double den = a - 2 * b + c;
                const double off = den < 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
                const double rho = g.rhoA + jitter + (i + off) * g.h;
                ec.add(p, k, {float(start.cx + rho * dx), float(start.cy + rho * dy), float(b)});
            }
        }
    }
    return ec;
}

bool PlausibleCoarse(const Circle &start, double r0, double cx, double cy, double r)
{
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) &&
           std::hypot(cx - start.cx, cy - start.cy) <= kSearchCentre * r0 && r >= kSearchRadiusMin * r0 &&
           r <= kSearchRadiusMax * r0;
}

// Circles through three edges of rays well apart, at random; the one whose
// edges weigh most. Returns its score (0: none), its polarity in bestP.
int BestThreePointCircle(const EdgeCandidates &ec, const Circle &start, double r0, int minInliers, int &bestP,
                         double &bx, double &by, double &br)
{
    const int rays = ec.rays;
    Rng rng;
    int bestScore = 0;
    double bestWeight = 0;
    for (int p = 0; p < 2; ++p) {
        std::vector<int> withCand;
        for (int k = 0; k < rays; ++k)
            if (ec.count[p][k] > 0)
                withCand.push_back(k);
        if (int(withCand.size()) < minInliers)
            continue;
        const int nw = int(withCand.size());
        for (int it = 0; it < kTries; ++it) {
            const int k1 = withCand[rng.below(nw)], k2 = withCand[rng.below(nw)], k3 = withCand[rng.below(nw)];
            auto apart = [&](int a, int b) {
                const int d = std::abs(a - b);
                return std::min(d, rays - d) >= rays / 12;
            };
            if (!apart(k1, k2) || !apart(k2, k3) || !apart(k1, k3))
                continue;
            const EdgeCandidate &a = ec.pick(p, k1, rng), &b = ec.pick(p, k2, rng), &c = ec.pick(p, k3, rng);
            Eigen::Matrix2d A;
            A << 2.0 * (b.x - a.x), 2.0 * (b.y - a.y), 2.0 * (c.x - a.x), 2.0 * (c.y - a.y);
            const Eigen::Vector2d rhs(double(b.x) * b.x - double(a.x) * a.x + double(b.y) * b.y - double(a.y) * a.y,
                                      double(c.x) * c.x - double(a.x) * a.x + double(c.y) * c.y - double(a.y) * a.y);
            const auto lu = A.fullPivLu();
            if (!lu.isInvertible())
                continue;
            const Eigen::Vector2d ctr = lu.solve(rhs);
            const double r = std::hypot(a.x - ctr(0), a.y - ctr(1));
            if (!PlausibleCoarse(start, r0, ctr(0), ctr(1), r))
                continue;
            // A quarter of the rays first: most hypotheses are hopeless.
            if (4 * ec.inliers(p, ctr(0), ctr(1), r, 4, nullptr, nullptr) < std::max(bestScore, minInliers) / 2)
                continue;
            double weight = 0;
            const int score = ec.inliers(p, ctr(0), ctr(1), r, 1, nullptr, nullptr, &weight);
            if (score >= minInliers && weight > bestWeight) {
                bestWeight = weight;
                bestScore = score;
                bestP = p;
                bx = ctr(0);
                by = ctr(1);
                br = r;
            }
        }
    }
    return bestScore;
}

} // namespace

std::optional<CoarseFit> CoarseDisc(const Sampler &s, const Circle &start, double band)
{
    const CoarseRays g(start);
    const double r0 = g.r0;
    const int rays = g.rays, n = g.n, m = g.m;

    std::vector<float> e(std::size_t(rays) * n, 0.f);
    std::vector<int> len(rays, 0);
    double vmin = std::numeric_limits<double>::infinity(), vmax = -vmin;
    const std::size_t strengths = EdgeStrengths(s, start, g, e, len, vmin, vmax);
    if (!(vmax > vmin) || strengths < 16)
        return std::nullopt;
    const double span = vmax - vmin;
    if (!std::isfinite(span) || span <= 1e-6 * std::max(std::abs(vmax), std::abs(vmin)))
        return std::nullopt;
    // Edge strength is a difference of means of m samples; bilinear samples
    // are no noisier than pixels.
    const double noise = PixelNoise(s.im, start.cx, start.cy, g.rhoB);
    const double thr = std::max(kEdgeSigmas * noise * std::sqrt(2.0 / m), kEdgeOfRange * span);

    EdgeCandidates ec = PickEdges(start, g, e, len, thr);

    int validRays = 0;
    for (int k = 0; k < rays; ++k)
        validRays += len[k] >= n / 2;
    const int minInliers = std::max(kMinInliers, int(kMinInlierShare * std::max(validRays, rays / 2)));
    // An edge on the circle lies within 3/4 of a sample step of it (the
    // peak's interpolation is good to that), and 0.4 px at least.
    const double tol = std::max({0.4, 0.75 * g.h, band * r0});
    ec.tol = tol;
    ec.findStrongest();

    int bestP = 0;
    double bx = 0, by = 0, br = 0;
    if (BestThreePointCircle(ec, start, r0, minInliers, bestP, bx, by, br) < minInliers)
        return std::nullopt;

    CoarseFit f{bx, by, br, bestP == 0 ? 1 : -1, std::vector<char>(rays, 0), rays, tol, noise, span};
    for (int round = 0; round < 2; ++round) {
        std::vector<Point> pts;
        ec.inliers(bestP, f.cx, f.cy, f.r, 1, &pts, nullptr);
        if (int(pts.size()) < minInliers || !GeometricCircle(pts, f.cx, f.cy, f.r) ||
            !PlausibleCoarse(start, r0, f.cx, f.cy, f.r))
            return std::nullopt;
    }
    if (ec.inliers(bestP, f.cx, f.cy, f.r, 1, nullptr, &f.inlier) < minInliers)
        return std::nullopt;
    return f;
}

} // namespace fit::detail
