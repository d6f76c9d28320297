#include "overlay/fit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace fit {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInvSqrt2Pi = 0.39894228040143267794;

// Larger images than this are no screen grab; the bound also keeps every
// index product far from overflow.
constexpr int kMaxSide = 1 << 15;

bool UsableImage(const GreyImage &im)
{
    return im.values && im.width >= 8 && im.height >= 8 && im.width <= kMaxSide && im.height <= kMaxSide &&
           im.stride >= im.width && im.stride <= std::ptrdiff_t(1) << 30;
}

bool UsableStart(const GreyImage &im, const Circle &c)
{
    if (!std::isfinite(c.cx) || !std::isfinite(c.cy) || !std::isfinite(c.diameter))
        return false;
    if (c.cx < 0 || c.cy < 0 || c.cx > im.width || c.cy > im.height)
        return false;
    return c.diameter >= 6 && c.diameter <= 2.0 * std::hypot(double(im.width), double(im.height));
}

// Every answer passes through here: finite, centred on the image, a diameter
// that fits its size.
std::optional<Result> Checked(const GreyImage &im, double cx, double cy, double d, double err)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(d) || !std::isfinite(err))
        return std::nullopt;
    if (cx < 0 || cy < 0 || cx > im.width || cy > im.height || d <= 0 || err < 0)
        return std::nullopt;
    if (d > 2.0 * std::hypot(double(im.width), double(im.height)))
        return std::nullopt;
    return Result{{cx, cy, d}, err};
}

// Bilinear interpolation between pixel centres; false outside the centres'
// hull or on a value that is not finite.
struct Sampler {
    const GreyImage &im;
    bool at(double x, double y, double &v) const
    {
        const double fx = x - 0.5, fy = y - 0.5;
        if (!(fx >= 0 && fy >= 0 && fx <= im.width - 1 && fy <= im.height - 1))
            return false;
        const int ix = std::min(int(fx), im.width - 2), iy = std::min(int(fy), im.height - 2);
        const double ax = fx - ix, ay = fy - iy;
        const float *p = im.values + iy * im.stride + ix;
        const double a = p[0], b = p[1], c = p[im.stride], d = p[im.stride + 1];
        v = (1 - ay) * ((1 - ax) * a + ax * b) + ay * ((1 - ax) * c + ax * d);
        return std::isfinite(v);
    }
    bool pixel(int x, int y, double &v) const
    {
        if (x < 0 || y < 0 || x >= im.width || y >= im.height)
            return false;
        v = im.values[y * im.stride + x];
        return std::isfinite(v);
    }
};

double Median(std::vector<double> &v)
{
    if (v.empty())
        return 0;
    const auto mid = v.begin() + v.size() / 2;
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Robust spread (sigma of a normal distribution) from the median absolute deviation.
double RobustSigma(std::vector<double> v)
{
    if (v.size() < 3)
        return 0;
    const double m = Median(v);
    for (double &x : v)
        x = std::abs(x - m);
    return 1.4826 * Median(v);
}

// Small deterministic generator: the same image gives the same answer.
struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return std::uint32_t(s >> 11);
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

// The normal distribution's CDF and density, tabulated: the edge model is
// evaluated tens of thousands of times a fit. Linear interpolation in steps of
// 1/128 is good to 2e-6, far below any image's noise.
class NormalTable {
public:
    static constexpr double kRange = 6, kScale = 128;
    NormalTable()
    {
        for (int i = 0; i < kSize; ++i) {
            const double t = i / kScale - kRange;
            cdf_[i] = 0.5 * std::erfc(-t * 0.70710678118654752440);
            pdf_[i] = kInvSqrt2Pi * std::exp(-0.5 * t * t);
        }
    }
    // Both at t; false (and nothing set) beyond the table, where the edge is flat.
    void at(double t, double &cdf, double &pdf) const
    {
        const double f = (std::clamp(t, -kRange, kRange) + kRange) * kScale;
        const int i = std::min(int(f), kSize - 2);
        const double a = f - i;
        cdf = cdf_[i] + a * (cdf_[i + 1] - cdf_[i]);
        pdf = pdf_[i] + a * (pdf_[i + 1] - pdf_[i]);
    }

private:
    static constexpr int kSize = int(2 * kRange * kScale) + 2;
    std::array<double, kSize> cdf_, pdf_;
};

const NormalTable &Normal()
{
    static const NormalTable table;
    return table;
}

struct Point {
    double x, y;
};

// Distances between points of an image: no overflow to guard against, so
// no need for hypot's care (or its cost).
inline double Dist(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// The noise of single pixels around (cx, cy): the spread of differences of
// neighbours, taken at random, which edges and slow gradients hardly touch.
double PixelNoise(const GreyImage &im, double cx, double cy, double reach)
{
    const int x0 = std::clamp(int(cx - reach), 0, im.width - 2), x1 = std::clamp(int(cx + reach), 0, im.width - 2);
    const int y0 = std::clamp(int(cy - reach), 0, im.height - 1), y1 = std::clamp(int(cy + reach), 0, im.height - 1);
    Rng rng;
    std::vector<double> d;
    d.reserve(2048);
    for (int i = 0; i < 2048; ++i) {
        const int x = x0 + rng.below(x1 - x0 + 1), y = y0 + rng.below(y1 - y0 + 1);
        const double a = im.values[y * im.stride + x], b = im.values[y * im.stride + x + 1];
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a))
            d.push_back(b - a);
    }
    return RobustSigma(std::move(d)) / std::sqrt(2.0);
}

// Geometric least-squares circle through points (Gauss-Newton on the
// distances, from the given start). False when it does not converge to a
// finite circle.
bool GeometricCircle(const std::vector<Point> &pts, double &cx, double &cy, double &r)
{
    const int n = int(pts.size());
    if (n < 3)
        return false;
    Eigen::MatrixXd J(n, 3);
    Eigen::VectorXd res(n);
    for (int it = 0; it < 20; ++it) {
        for (int i = 0; i < n; ++i) {
            const double dx = pts[i].x - cx, dy = pts[i].y - cy;
            const double d = std::max(Dist(dx, dy), 1e-12);
            J(i, 0) = -dx / d;
            J(i, 1) = -dy / d;
            J(i, 2) = -1;
            res(i) = d - r;
        }
        const Eigen::Vector3d step = J.colPivHouseholderQr().solve(-res);
        if (!step.allFinite())
            return false;
        cx += step(0);
        cy += step(1);
        r += step(2);
        if (step.norm() < 1e-6)
            break;
    }
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r > 0;
}

// ---------------------------------------------------------------- disc edge

struct EdgeCandidate {
    float x, y, strength;
};

constexpr int kPerRay = 3; // candidates kept per ray and polarity

struct CoarseFit {
    double cx, cy, r;
    int polarity;          // +1: the disc is brighter than its ground
    std::vector<char> inlier; // per coarse ray
    int rays;
    double tol;
    double noise; // of single pixels
};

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
          rays(std::clamp(int(std::lround(2 * kPi * r0 / 3)), 64, 180)), h(std::clamp(r0 / 120, 0.5, 6.0)),
          rhoA(std::max(0.5, 0.55 * r0 - 6)), rhoB(1.55 * r0 + 6), n(int((rhoB - rhoA) / h) + 1),
          m(std::max(1, int(std::lround(1.5 / h))))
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
           std::hypot(cx - start.cx, cy - start.cy) <= 0.45 * r0 && r >= 0.6 * r0 && r <= 1.5 * r0;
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
        for (int it = 0; it < 250; ++it) {
            const int k1 = withCand[rng.below(nw)], k2 = withCand[rng.below(nw)], k3 = withCand[rng.below(nw)];
            auto apart = [&](int a, int b) {
                const int d = std::abs(a - b);
                return std::min(d, rays - d) >= rays / 12;
            };
            if (!apart(k1, k2) || !apart(k2, k3) || !apart(k1, k3))
                continue;
            const EdgeCandidate &a = ec.list(p, k1)[rng.below(ec.count[p][k1])];
            const EdgeCandidate &b = ec.list(p, k2)[rng.below(ec.count[p][k2])];
            const EdgeCandidate &c = ec.list(p, k3)[rng.below(ec.count[p][k3])];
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

// Edges along rays from the start centre, then the circle most of them agree on.
std::optional<CoarseFit> CoarseDisc(const Sampler &s, const Circle &start)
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
    const double thr = std::max(5 * noise * std::sqrt(2.0 / m), 1e-3 * span);

    EdgeCandidates ec = PickEdges(start, g, e, len, thr);

    int validRays = 0;
    for (int k = 0; k < rays; ++k)
        validRays += len[k] >= n / 2;
    const int minInliers = std::max(10, int(0.3 * std::max(validRays, rays / 2)));
    const double tol = std::max(0.4, 0.75 * g.h);
    ec.tol = tol;
    ec.findStrongest();

    int bestP = 0;
    double bx = 0, by = 0, br = 0;
    if (BestThreePointCircle(ec, start, r0, minInliers, bestP, bx, by, br) < minInliers)
        return std::nullopt;

    CoarseFit f{bx, by, br, bestP == 0 ? 1 : -1, std::vector<char>(rays, 0), rays, tol, noise};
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

// Robust spread of values in order along the limb, from neighbours'
// differences: slow trends around the circle do not count.
double LocalSigma(const std::vector<double> &ordered)
{
    std::vector<double> diffs;
    for (std::size_t i = 1; i < ordered.size(); ++i)
        diffs.push_back((ordered[i] - ordered[i - 1]) / std::sqrt(2.0));
    return RobustSigma(std::move(diffs));
}

// The limb itself: a model of the blurred edge fitted to radial profiles
// across it, only where the coarse fit found the limb. Each profile is scaled
// between its own ground and disc levels, so seas and a sloping ground do not
// shift it.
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
    const double r0;
    const int rays;
    const double W;
    const double h = 0.5;
    const int n;
    const int plate = 3;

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

    FineFit(const Sampler &s, const Circle &start, const CoarseFit &c)
        : s(s), start(start), c(c), r0(start.diameter / 2), rays(std::clamp(int(std::lround(2 * kPi * c.r)), 64, 256)),
          W(std::min(3 * 2.2 + 3 + c.tol, 0.7 * c.r)), n(int(2 * W / h) + 1)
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
    void sampleRay(int k)
    {
        const double th = 2 * kPi * (k + 0.5) / rays;
        const double dx = std::cos(th), dy = std::sin(th);
        const double jitter = std::fmod(k * 0.6180339887498949, 1.0) * h;
        const double ra = c.r - W + jitter, rb = ra + (n - 1) * h;
        double probe;
        if (ra <= 0 || !s.at(c.cx + ra * dx, c.cy + ra * dy, probe) || !s.at(c.cx + rb * dx, c.cy + rb * dy, probe))
            return;
        ++visible;
        // Only where the coarse fit saw the limb.
        double a = std::atan2(c.cy + c.r * dy - start.cy, c.cx + c.r * dx - start.cx);
        if (a < 0)
            a += 2 * kPi;
        const int ck = std::clamp(int(a / (2 * kPi) * c.rays), 0, c.rays - 1);
        if (!c.inlier[ck] && !c.inlier[(ck + 1) % c.rays] && !c.inlier[(ck + c.rays - 1) % c.rays])
            return;
        const std::size_t first = val.size();
        val.resize(first + n);
        bool ok = true;
        for (int j = 0; j < n && ok; ++j) {
            const double rho = ra + j * h;
            ok = s.at(c.cx + rho * dx, c.cy + rho * dy, val[first + j]);
        }
        if (!ok) {
            val.resize(first);
            return;
        }
        // First levels: the disc's side near its brightest (darkest) inside,
        // so a thin crescent still counts; the ground's typical outside.
        std::vector<double> in(val.begin() + first, val.begin() + first + n / 2),
            out(val.begin() + first + n / 2, val.begin() + first + n);
        std::sort(in.begin(), in.end());
        const double inner = in[c.polarity > 0 ? in.size() * 9 / 10 : in.size() / 10];
        const double outer = Median(out);
        if (c.polarity * (inner - outer) <= 0) {
            val.resize(first);
            return;
        }
        rs.push_back({k, dx, dy, jitter, inner, outer});
    }

    // False with too few profiles.
    bool sampleProfiles()
    {
        for (int k = 0; k < rays; ++k)
            sampleRay(k);
        if (int(rs.size()) < 12)
            return false;
        std::vector<double> cs;
        for (const Ray &r : rs)
            cs.push_back(std::abs(r.inner - r.outer));
        const double med = Median(cs);
        for (Ray &r : rs)
            r.keep = std::abs(r.inner - r.outer) >= 0.3 * med;
        return true;
    }

    // Where profile q crosses its half level nearest the coarse circle, if
    // it is kept and has a plateau inside the edge.
    bool halfLevelPoint(std::size_t q, Point &pt)
    {
        Ray &r = rs[q];
        const double *v = &val[q * n];
        const double span = r.inner - r.outer;
        auto u = [&](int j) { return (v[j] - r.outer) / span; };
        int bj = -1;
        double best = -1, bestDist = 1e300;
        for (int j = 0; j + 1 < n; ++j) {
            const double a = u(j), b = u(j + 1);
            if (!(a >= 0.5 && b < 0.5))
                continue;
            const double rho = c.r - W + r.jitter + (j + (a - 0.5) / (a - b)) * h;
            if (std::abs(rho - c.r) < bestDist) {
                bestDist = std::abs(rho - c.r);
                best = rho;
                bj = j;
            }
        }
        if (bj < 0 || !r.keep)
            return false;
        // The edge's width from its 80 % and 20 % points, then a plateau
        // inside it: a crescent's horn thinner than its blur has none.
        int j80 = bj, j20 = bj + 1;
        while (j80 > 0 && u(j80) < 0.8)
            --j80;
        while (j20 + 1 < n && u(j20) > 0.2)
            ++j20;
        const double width = std::max(0.3, (j20 - j80) * h / 1.683);
        std::vector<double> plateau;
        for (int j = 0; j <= bj; ++j) {
            const double e = (bj - j) * h;
            if (e >= 2.5 * width && e <= 3 * width + 2)
                plateau.push_back(u(j));
        }
        if (!plateau.empty()) {
            const double p = Median(plateau);
            if (p < 0.85 || p > 1.15) {
                r.keep = r.usable = false;
                return false;
            }
        }
        pt = {c.cx + best * r.dx, c.cy + best * r.dy};
        return true;
    }

    // The circle a tight consensus of the half-level points lies on; only
    // their profiles stay kept. False when too few agree.
    bool consensusCircle(const std::vector<Point> &pts, const std::vector<int> &withEdge, std::array<double, 3> &c2)
    {
        const int ne = int(withEdge.size());
        std::vector<double> radii;
        for (int q : withEdge)
            radii.push_back(std::hypot(pts[q].x - c.cx, pts[q].y - c.cy));
        const double tau = std::clamp(3 * LocalSigma(radii), 0.12, 1.0);
        Rng rng;
        int bestCount = 0;
        double bx = c.cx, by = c.cy, br = c.r;
        for (int it = 0; it < 300; ++it) {
            const int i1 = rng.below(ne), i2 = rng.below(ne), i3 = rng.below(ne);
            if (std::min({std::abs(i1 - i2), std::abs(i2 - i3), std::abs(i1 - i3)}) < ne / 8)
                continue;
            const Point &a = pts[withEdge[i1]], &b = pts[withEdge[i2]], &d = pts[withEdge[i3]];
            Eigen::Matrix2d A;
            A << 2 * (b.x - a.x), 2 * (b.y - a.y), 2 * (d.x - a.x), 2 * (d.y - a.y);
            const Eigen::Vector2d rhs(b.x * b.x - a.x * a.x + b.y * b.y - a.y * a.y, d.x * d.x - a.x * a.x + d.y * d.y - a.y * a.y);
            const auto lu = A.fullPivLu();
            if (!lu.isInvertible())
                continue;
            const Eigen::Vector2d ctr = lu.solve(rhs);
            const double r = std::hypot(a.x - ctr(0), a.y - ctr(1));
            if (!std::isfinite(r) || std::abs(r - c.r) > 2 * c.tol + 1 || std::hypot(ctr(0) - c.cx, ctr(1) - c.cy) > 2 * c.tol + 1)
                continue;
            // A terminator or a sea by the limb moves its edge inwards, never
            // outwards: edges just outside a circle say it is too small, so
            // they count against it. A circle through a terminator lying
            // close inside the limb then loses to the limb.
            int cnt = 0;
            const double lo = std::max(0.0, r - tau), lo2 = lo * lo, hi2 = (r + tau) * (r + tau);
            const double out2 = (r + 3 * tau) * (r + 3 * tau);
            for (int q : withEdge) {
                const double ex = pts[q].x - ctr(0), ey = pts[q].y - ctr(1), d2 = ex * ex + ey * ey;
                cnt += d2 > lo2 && d2 < hi2;
                cnt -= d2 >= hi2 && d2 < out2;
            }
            if (cnt > bestCount) {
                bestCount = cnt;
                bx = ctr(0);
                by = ctr(1);
                br = r;
            }
        }
        if (bestCount < 12)
            return false;
        std::vector<Point> in;
        for (Ray &r : rs)
            r.keep = false;
        for (int q : withEdge)
            if (std::abs(std::hypot(pts[q].x - bx, pts[q].y - by) - br) < tau) {
                rs[q].keep = true;
                in.push_back(pts[q]);
            }
        if (!GeometricCircle(in, bx, by, br))
            return false;
        c2 = {bx, by, br};
        return true;
    }

    // Levels right beside the edge, clear of its blur.
    void relevel()
    {
        const NormalTable &normal = Normal();
        const double sb = std::max(prm(3), 0.3);
        for (std::size_t q = 0; q < rs.size(); ++q) {
            Ray &r = rs[q];
            std::vector<double> in, out;
            double shoulder = 0, expected = 0;
            int nShoulder = 0;
            for (int j = 0; j < n; ++j) {
                double x, y;
                pos(r, j, x, y);
                const double e = Dist(x - prm(0), y - prm(1)) - prm(2);
                if (e >= -3 * sb - 2.5 && e <= -3 * sb)
                    in.push_back(val[q * n + j]);
                else if (e >= 3 * sb && e <= 3 * sb + 2.5)
                    out.push_back(val[q * n + j]);
                else if (e >= -2.5 * sb && e <= -sb) {
                    shoulder += val[q * n + j];
                    double cdf, pdf;
                    normal.at(-e / sb, cdf, pdf);
                    expected += cdf;
                    ++nShoulder;
                }
            }
            if (in.size() < 3)
                in.assign(val.begin() + q * n, val.begin() + q * n + plate);
            if (out.size() < 3)
                out.assign(val.begin() + q * n + n - plate, val.begin() + q * n + n);
            r.inner = Median(in);
            r.outer = Median(out);
            // Inside the edge the profile must rise to its plateau as the
            // edge alone would: not so where a crescent's horn is thinner
            // than the blur, or a sea darkens the plateau.
            if (nShoulder > 0 &&
                std::abs((shoulder / nShoulder - r.outer) / (r.inner - r.outer) - expected / nShoulder) > 0.04)
                r.usable = r.keep = false;
            if (c.polarity * (r.inner - r.outer) <= 0)
                r.keep = false;
        }
    }

    // Profile q against the model: its own shift, widening and rms; a kept
    // one adds to its sector's normal equations.
    void fitProfile(std::size_t q)
    {
        const NormalTable &normal = Normal();
        Ray &r = rs[q];
        const double span = r.inner - r.outer;
        if (c.polarity * span <= 0) {
            r.keep = false;
            r.rms = 1e9;
            return;
        }
        Eigen::Matrix2d A = Eigen::Matrix2d::Zero();
        Eigen::Vector2d b = Eigen::Vector2d::Zero();
        double srr = 0;
        int cnt = 0;
        for (int j = 0; j < n; ++j) {
            double x, y;
            pos(r, j, x, y);
            const double ddx = x - prm(0), ddy = y - prm(1);
            const double d = std::max(std::sqrt(ddx * ddx + ddy * ddy), 1e-9);
            const double t = (prm(2) - d) / prm(3);
            if (std::abs(t) > 5)
                continue;
            double cdf, pdf;
            normal.at(t, cdf, pdf);
            const double res = (val[q * n + j] - r.outer) / span - cdf;
            const double g = pdf / prm(3);
            const Eigen::Vector2d a(g, -g * t);
            A.noalias() += a * a.transpose();
            b.noalias() += a * res;
            srr += res * res;
            ++cnt;
            if (r.keep) {
                const Eigen::Vector4d J(g * ddx / d, g * ddy / d, g, -g * t);
                secJtJ[sector(r.k)].noalias() += J * J.transpose();
                secJtr[sector(r.k)].noalias() += J * res;
                sse += res * res;
                ++nUsed;
            }
        }
        const Eigen::Vector2d sw = A.ldlt().solve(b);
        const bool solved = cnt > 3 && sw.allFinite();
        r.delta = solved ? sw(0) : 1e9;
        r.widen = solved ? sw(1) : 1e9;
        r.rms = cnt > 3 ? std::sqrt(srr / cnt) : 1e9;
    }

    // Profiles that are no clean edge (a cusp, a label, a crater on the
    // limb) or whose edge lies off the circle leave the fit.
    // A limb is the sharpest edge about: a profile much wider than
    // the sharper ones is a terminator lying along the limb.
    void prune()
    {
        std::vector<double> rms, del, wid;
        for (const Ray &r : rs)
            if (r.keep) {
                rms.push_back(r.rms);
                del.push_back(r.delta);
                wid.push_back(r.widen);
            }
        const double sigDel = LocalSigma(del), sigWid = LocalSigma(wid);
        std::vector<double> sortedWid = wid;
        std::sort(sortedWid.begin(), sortedWid.end());
        const double sharp = sortedWid.empty() ? 0 : sortedWid[sortedWid.size() / 4];
        const double medRms = Median(rms), medDel = Median(del);
        for (Ray &r : rs)
            r.keep = r.usable && r.rms <= std::max(2.5 * medRms, 0.01) &&
                     std::abs(r.delta - medDel) <= std::max(3 * sigDel, 0.03) &&
                     r.widen - sharp <= std::max(3 * sigWid, 0.03 * prm(3));
    }

    // Gauss-Newton on all kept profiles from prm, in two passes (the second
    // with levels beside the edge). False when the fit breaks down.
    bool fitModel()
    {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                relevel();
            for (int it = 0; it < 4; ++it) {
                secJtJ.assign(kSectors, Eigen::Matrix4d::Zero());
                secJtr.assign(kSectors, Eigen::Vector4d::Zero());
                sse = 0;
                nUsed = 0;
                for (std::size_t q = 0; q < rs.size(); ++q)
                    fitProfile(q);
                arcSums(0, kSectors, JtJ, Jtr);
                if (nUsed < 48)
                    return false;
                const Eigen::Vector4d step = JtJ.ldlt().solve(Jtr);
                if (!step.allFinite())
                    return false;
                prm += step;
                prm(3) = std::clamp(prm(3), 0.1, W / 2);
                if (!prm.allFinite() || prm(2) <= 1)
                    return false;
                prune();
                if (it >= 1 && step.head<3>().norm() < 1e-3)
                    break;
            }
        }
        return true;
    }

    static constexpr int kSectors = 24; // of 15 degrees
    int sector(int k) const { return k * kSectors / rays; }

    // A limb is seen along an arc, not at scattered places where a circle
    // happens to cross a pattern's edges: the longest run of sectors where a
    // quarter of the profiles or more show it, a single sector missing
    // (under a label, say) not ending the run. In rays.
    int longestArc() const
    {
        int longest = 0;
        std::array<int, kSectors> all{}, good{};
        for (int k = 0; k < rays; ++k)
            ++all[sector(k)];
        for (const Ray &r : rs)
            good[sector(r.k)] += r.keep;
        auto seen = [&](int i) { return 4 * good[i % kSectors] >= all[i % kSectors]; };
        for (int i = 0, run = 0; i < 2 * kSectors; ++i) {
            if (seen(i))
                run = run + 1;
            else if (run > 0 && seen(i + 1))
                run = run + 1;
            else
                run = 0;
            longest = std::max(longest, std::min(run, kSectors));
        }
        return longest * rays / kSectors;
    }

    // The parameters the last normal equations were made at.
    Eigen::Vector4d lastPoint() const { return prm - JtJ.ldlt().solve(Jtr); }

    // The half-level contour of a blurred disc lies inside its edge by
    // blur² / (2 radius).
    static double EdgeRadius(const Eigen::Vector4d &p) { return p(2) + p(3) * p(3) / (2 * p(2)); }

    // The normal equations of count sectors from first on, and how many of
    // them hold kept profiles.
    int arcSums(int first, int count, Eigen::Matrix4d &A, Eigen::Vector4d &b) const
    {
        A.setZero();
        b.setZero();
        int seen = 0;
        for (int j = first; j < first + count; ++j) {
            seen += !secJtJ[j % kSectors].isZero();
            A += secJtJ[j % kSectors];
            b += secJtr[j % kSectors];
        }
        return seen;
    }

    // The radius's variance from leaving out each 45-degree arc in turn (a
    // moving-block jackknife, one linear step from the last iteration). On a
    // short arc the circle bends to fit edges that a sea or a horn pulls
    // outward at one end, leaving no sign of it in the residuals; here it
    // shows as the radius moving when that end is left out.
    double arcJackknife() const
    {
        constexpr int block = 3;
        const Eigen::Vector4d last = lastPoint();
        Eigen::Matrix4d A;
        Eigen::Vector4d b;
        const int arcs = arcSums(0, kSectors, A, b);
        std::vector<double> radii;
        for (int i = 0; i < kSectors; ++i) {
            if (arcSums(i, block, A, b) == 0)
                continue;
            const Eigen::Vector4d p = last + (JtJ - A).ldlt().solve(Jtr - b);
            if (p.allFinite() && p(2) > 1)
                radii.push_back(EdgeRadius(p));
        }
        const int m = int(radii.size());
        if (m < 3 || arcs <= block)
            return 0;
        double mean = 0, ss = 0;
        for (double r : radii)
            mean += r / m;
        for (double r : radii)
            ss += (r - mean) * (r - mean);
        return (arcs - block) * ss / (block * m);
    }

    // The half of the edge, by its first sector, that alone gives a radius
    // clearly larger than the whole edge does (by a twentieth of a pixel
    // too, as the final choice asks), and the circle it gives (one linear
    // step from the last iteration); -1 if none.
    int largerHalf(Eigen::Vector4d &circle) const
    {
        constexpr int half = kSectors / 2;
        const Eigen::Vector4d last = lastPoint();
        const double s2 = sse / std::max(1, nUsed - 4);
        int best = -1;
        double bestZ = 5;
        for (int i = 0; i < kSectors; ++i) {
            Eigen::Matrix4d A;
            Eigen::Vector4d b;
            if (arcSums(i, half, A, b) < 8)
                continue;
            const auto ldlt = A.ldlt();
            const Eigen::Vector4d p = last + ldlt.solve(b);
            const double var = s2 * ldlt.solve(Eigen::Vector4d::Unit(2))(2);
            if (!p.allFinite() || !(var > 0))
                continue;
            if (const double z = (p(2) - prm(2)) / std::sqrt(var); z > bestZ && p(2) - prm(2) > 0.05) {
                bestZ = z;
                best = i;
                circle = p;
            }
        }
        return best;
    }

    // From now on only the half of the edge from sector first on.
    void keepHalf(int first, const Eigen::Vector4d &circle)
    {
        for (Ray &r : rs)
            if ((sector(r.k) - first + kSectors) % kSectors >= kSectors / 2)
                r.usable = r.keep = false;
            else
                r.keep = r.usable;
        prm = circle;
    }

    double medianContrast() const
    {
        std::vector<double> cs;
        for (const Ray &r : rs)
            if (r.keep)
                cs.push_back(std::abs(r.inner - r.outer));
        return Median(cs);
    }

    // The fitted circle and its error, if the kept profiles show a limb.
    std::optional<Result> result(const GreyImage &im) const
    {
        int kept = 0;
        std::vector<double> del;
        Eigen::Matrix3d AtA = Eigen::Matrix3d::Zero();
        for (const Ray &r : rs)
            if (r.keep) {
                ++kept;
                del.push_back(r.delta);
                const Eigen::Vector3d a(r.dx, r.dy, 1);
                AtA.noalias() += a * a.transpose();
            }
        const double rmsAll = std::sqrt(sse / std::max(1, nUsed));
        const int longest = longestArc();
        // The profiles must follow the edge model to within the image's noise
        // (a pattern's edges cut at random places do not).
        const double medContrast = medianContrast();
        const double rmsLimit = std::clamp(3 * c.noise / std::max(medContrast, 1e-300), 0.06, 0.25);
        if (kept < 8 || kept < 0.1 * visible || longest * 6 < rays || !(rmsAll <= rmsLimit))
            return std::nullopt;
        if (std::hypot(prm(0) - start.cx, prm(1) - start.cy) > 0.5 * r0 || prm(2) < 0.5 * r0 || prm(2) > 1.7 * r0)
            return std::nullopt;

        const double re = prm(2), sb = prm(3);
        const double radius = EdgeRadius(prm);
        // Spread of the profiles' own edges about the circle: the radius's error.
        const double sigDel = LocalSigma(del);
        const Eigen::Matrix3d covEdge = sigDel * sigDel * AtA.ldlt().solve(Eigen::Matrix3d::Identity());
        const Eigen::Matrix4d covModel = (sse / std::max(1, nUsed - 4)) * JtJ.ldlt().solve(Eigen::Matrix4d::Identity());
        const double dR = 1 - sb * sb / (2 * re * re), dS = sb / re;
        // Neighbouring samples share pixels: count the pixels, not the samples.
        const double pixels = std::max(1.0, 2 * W * 2 * kPi * re * double(kept) / rays);
        const double corr = std::max(1.0, double(nUsed) / pixels);
        // Neighbouring profiles share pixels too, so their edges' spread
        // understates the error: by a factor 1.3 on synthetic discs of all sizes.
        const double var = 1.7 * dR * dR * covEdge(2, 2) + dS * dS * covModel(3, 3) * corr;
        // Edges that stray from the circle along whole arcs (the last tenths
        // of a terminator by the limb, levels thrown by a sea) are no noise
        // that averages out: as much more error as the sectors' means
        // stray beyond their noise.
        std::array<double, kSectors> sum{};
        std::array<int, kSectors> count{};
        for (const Ray &r : rs)
            if (r.keep) {
                sum[sector(r.k)] += r.delta;
                ++count[sector(r.k)];
            }
        const double medDel = Median(del);
        double chi2 = 0;
        int sectors = 0;
        for (int i = 0; i < kSectors; ++i)
            if (count[i] > 0) {
                const double mean = sum[i] / count[i] - medDel;
                chi2 += count[i] * mean * mean / std::max(sigDel * sigDel, 1e-12);
                ++sectors;
            }
        const double systematic = sectors > 3 ? std::max(1.0, chi2 / (sectors - 3)) : 1.0;
        const double error = 2 * std::sqrt(std::max({0.0, var * systematic, arcJackknife()}));
        // An edge this uncertain is no limb worth a tenth of a pixel: most
        // likely a terminator or blotches taken for part of it.
        if (!(error <= 0.15 + 0.002 * 2 * radius))
            return std::nullopt;
        return Checked(im, prm(0), prm(1), 2 * radius, error);
    }
};

std::optional<Result> FineDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c)
{
    FineFit f(s, start, c);
    if (!f.sampleProfiles())
        return std::nullopt;
    // Where each profile crosses its half level: points on the limb to a
    // tenth of a pixel. A tight consensus among them separates the limb from
    // edges that run close beside it (a gibbous terminator near the cusps).
    std::vector<Point> pts(f.rs.size());
    std::vector<int> withEdge;
    for (std::size_t q = 0; q < f.rs.size(); ++q)
        if (f.halfLevelPoint(q, pts[q]))
            withEdge.push_back(int(q));
    if (int(withEdge.size()) < 12)
        return std::nullopt;
    std::array<double, 3> c2{};
    if (!f.consensusCircle(pts, withEdge, c2))
        return std::nullopt;
    f.prm = Eigen::Vector4d(c2[0], c2[1], c2[2], 1.0);
    if (!f.fitModel())
        return std::nullopt;
    const auto whole = f.result(im);
    // Nearly full, the terminator runs within a pixel or so of the limb along
    // the whole dark half, too close to part from it, and with the limb makes
    // an outline close to a smaller circle. Only the lit half is limb: when
    // one half alone gives a circle larger beyond its own error, the fit
    // goes with that half. Beyond a tenth of a pixel too, since the larger
    // of a full disc's halves is larger by chance, most on a small blurred one.
    Eigen::Vector4d circle;
    const int first = whole ? f.largerHalf(circle) : -1;
    if (first < 0)
        return whole;
    FineFit lit = f;
    lit.keepHalf(first, circle);
    if (!lit.fitModel())
        return whole;
    const auto half = lit.result(im);
    return half && half->circle.diameter - whole->circle.diameter > 3 * half->diameterError + 0.1 ? half : whole;
}

// ---------------------------------------------------------------- star pair

struct Star {
    double x, y, amp, bg;
    double sx = 0, sy = 0, cxy = 0; // covariance of the position
    bool fitted = false;
};

using StarParams = Eigen::Matrix<double, 5, 1>; // x0, y0, sigma, flux, ground
using StarPixels = std::vector<std::array<double, 3>>; // x, y, value

// The pixels within rad of the star's peak pixel.
StarPixels StarPatch(const Sampler &s, const Star &st, int rad)
{
    const int px = int(std::floor(st.x)), py = int(std::floor(st.y));
    StarPixels pix;
    for (int y = py - rad; y <= py + rad; ++y)
        for (int x = px - rad; x <= px + rad; ++x) {
            double v;
            if (s.pixel(x, y, v))
                pix.push_back({double(x), double(y), v});
        }
    return pix;
}

// The pixel-integrated Gaussian at pixel (x, y), and its derivatives if J is given.
double StarModel(const StarParams &q, double x, double y, StarParams *J)
{
    const double k = 0.70710678118654752440 / q(2);
    const double ax = (x - q(0)) * k, bx = (x + 1 - q(0)) * k;
    const double ay = (y - q(1)) * k, by = (y + 1 - q(1)) * k;
    const double gx = 0.5 * (std::erf(bx) - std::erf(ax)), gy = 0.5 * (std::erf(by) - std::erf(ay));
    if (J) {
        const double c = 1 / std::sqrt(kPi);
        const double eax = std::exp(-ax * ax), ebx = std::exp(-bx * bx);
        const double eay = std::exp(-ay * ay), eby = std::exp(-by * by);
        const double dgx_dx0 = -c * k * (ebx - eax), dgy_dy0 = -c * k * (eby - eay);
        const double dgx_ds = -c / q(2) * (ebx * bx - eax * ax), dgy_ds = -c / q(2) * (eby * by - eay * ay);
        (*J)(0) = q(3) * dgx_dx0 * gy;
        (*J)(1) = q(3) * gx * dgy_dy0;
        (*J)(2) = q(3) * (dgx_ds * gy + gx * dgy_ds);
        (*J)(3) = gx * gy;
        (*J)(4) = 1;
    }
    return q(4) + q(3) * gx * gy;
}

double StarCost(const StarPixels &pix, const Star &st, double scale, const StarParams &q)
{
    double c = 0;
    for (const auto &pv : pix) {
        const double r = (pv[2] - st.bg) / scale - StarModel(q, pv[0], pv[1], nullptr);
        c += r * r;
    }
    return c;
}

// Levenberg-Marquardt from p; cur is the cost at p, on return at the
// optimum. False on a step that is not finite.
bool MinimiseStar(const StarPixels &pix, const Star &st, double scale, int rad, StarParams &p, double &cur)
{
    double lambda = 1e-3;
    Eigen::Matrix<double, 5, 5> JtJ;
    for (int it = 0; it < 30; ++it) {
        JtJ.setZero();
        StarParams Jtr = StarParams::Zero();
        for (const auto &pv : pix) {
            StarParams J;
            const double r = (pv[2] - st.bg) / scale - StarModel(p, pv[0], pv[1], &J);
            JtJ.noalias() += J * J.transpose();
            Jtr.noalias() += J * r;
        }
        bool improved = false, converged = false;
        for (int tries = 0; tries < 8 && !improved; ++tries) {
            Eigen::Matrix<double, 5, 5> A = JtJ;
            A.diagonal() *= 1 + lambda;
            const StarParams step = A.ldlt().solve(Jtr);
            if (!step.allFinite())
                return false;
            const StarParams q = p + step;
            // A width or flux out of all reason: a smaller step.
            const double c2 = q(2) > 0.2 && q(2) < 3 * rad && q(3) > 0 ? StarCost(pix, st, scale, q) : cur;
            if (c2 < cur) {
                converged = step.head<2>().norm() < 1e-6;
                p = q;
                cur = c2;
                lambda = std::max(lambda / 10, 1e-7);
                improved = true;
            } else {
                lambda *= 10;
            }
        }
        if (!improved || converged)
            break;
    }
    return true;
}

// A pixel-integrated Gaussian on a flat ground, fitted by Levenberg-Marquardt.
bool FitStar(const Sampler &s, Star &st, double sigma0)
{
    const int rad = std::clamp(int(std::ceil(3 * sigma0 + 2)), 3, 12);
    const StarPixels pix = StarPatch(s, st, rad);
    if (pix.size() < 16)
        return false;
    // Values relative to the star's ground and amplitude keep the sums tame.
    const double scale = st.amp;
    StarParams p(st.x, st.y, sigma0, 2 * kPi * sigma0 * sigma0, 0.0);
    double cur = StarCost(pix, st, scale, p);
    if (!MinimiseStar(pix, st, scale, rad, p, cur))
        return false;
    if (!p.allFinite() || std::hypot(p(0) - st.x, p(1) - st.y) > 3)
        return false;
    // Covariance at the optimum.
    Eigen::Matrix<double, 5, 5> JtJ;
    JtJ.setZero();
    for (const auto &pv : pix) {
        StarParams J;
        StarModel(p, pv[0], pv[1], &J);
        JtJ.noalias() += J * J.transpose();
    }
    const double s2 = cur / std::max<double>(1, double(pix.size()) - 5);
    const Eigen::Matrix<double, 5, 5> cov = s2 * JtJ.ldlt().solve(Eigen::Matrix<double, 5, 5>::Identity());
    if (!cov.allFinite())
        return false;
    st.x = p(0);
    st.y = p(1);
    st.sx = cov(0, 0);
    st.sy = cov(1, 1);
    st.cxy = cov(0, 1);
    st.fitted = true;
    return true;
}

struct Peak {
    double v;
    int x, y;
};

// The annulus rIn..rOut about the start centre, every other pixel both ways:
// a star of the narrowest size still leaves a third of its peak on one of
// them. Keeps the brightest pixels in top (a min-heap on v) and a sample of
// neighbours' differences for the noise in diffs.
void ScanAnnulus(const GreyImage &image, const Circle &start, double rIn, double rOut, std::vector<Peak> &top,
                 std::vector<double> &diffs)
{
    const int y0 = std::max(0, int(std::floor(start.cy - rOut))), y1 = std::min(image.height - 1, int(std::ceil(start.cy + rOut)));
    const std::size_t keepTop = 400;
    auto worst = [](const Peak &a, const Peak &b) { return a.v > b.v; }; // min-heap on v
    const double area = kPi * (rOut * rOut - rIn * rIn) / 4;
    const std::uint32_t every = std::uint32_t(std::clamp(area / 8192, 1.0, 1024.0));
    std::uint32_t tick = 0;
    for (int y = y0 + (y0 & 1); y <= y1; y += 2) {
        const double dy = y + 0.5 - start.cy;
        const double outer2 = rOut * rOut - dy * dy;
        if (outer2 < 0)
            continue;
        const double xo = std::sqrt(outer2);
        const double inner2 = rIn * rIn - dy * dy;
        const double xi = inner2 > 0 ? std::sqrt(inner2) : -1;
        const float *row = image.values + y * image.stride;
        auto span = [&](double a, double b) {
            int xa = std::max(0, int(std::floor(start.cx + a - 0.5))), xb = std::min(image.width - 1, int(std::ceil(start.cx + b - 0.5)));
            xa += xa & 1;
            for (int x = xa; x <= xb; x += 2) {
                const double v = row[x];
                if (!std::isfinite(v))
                    continue;
                if (++tick % every == 0 && x + 1 < image.width && std::isfinite(double(row[x + 1])))
                    diffs.push_back(double(row[x + 1]) - v);
                if (top.size() < keepTop) {
                    top.push_back({v, x, y});
                    std::push_heap(top.begin(), top.end(), worst);
                } else if (v > top.front().v) {
                    std::pop_heap(top.begin(), top.end(), worst);
                    top.back() = {v, x, y};
                    std::push_heap(top.begin(), top.end(), worst);
                }
            }
        };
        if (xi < 0) {
            span(-xo, xo);
        } else {
            span(-xo, -xi);
            span(xi, xo);
        }
    }
}

// From pixel (x, y) of value v uphill to its local maximum.
void ClimbToMaximum(const Sampler &s, int &x, int &y, double &v)
{
    for (int step = 0; step < 32; ++step) {
        int bx = x, by = y;
        double bv = v;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                double w;
                if (s.pixel(x + dx, y + dy, w) && w > bv) {
                    bv = w;
                    bx = x + dx;
                    by = y + dy;
                }
            }
        if (bx == x && by == y)
            break;
        x = bx;
        y = by;
        v = bv;
    }
}

// Each bright pixel climbs to its local maximum; a star is a maximum well
// above the ring around it, with nothing as bright on that ring. Maxima
// that are no star are kept with amp -1.
std::vector<Star> FindStars(const Sampler &s, std::vector<Peak> &top, double noise)
{
    std::sort(top.begin(), top.end(), [](const Peak &a, const Peak &b) { return a.v > b.v; });
    std::vector<Star> stars;
    const double ringR = 9;
    for (const Peak &pk : top) {
        int x = pk.x, y = pk.y;
        double v = pk.v;
        ClimbToMaximum(s, x, y, v);
        bool seen = false;
        for (const Star &st : stars)
            seen |= std::abs(st.x - (x + 0.5)) < 1 && std::abs(st.y - (y + 0.5)) < 1;
        if (seen)
            continue;
        std::vector<double> ring;
        for (int q = 0; q < 32; ++q) {
            const double a = 2 * kPi * q / 32;
            double w;
            if (s.at(x + 0.5 + ringR * std::cos(a), y + 0.5 + ringR * std::sin(a), w))
                ring.push_back(w);
        }
        if (ring.size() < 24) {
            stars.push_back({x + 0.5, y + 0.5, -1, 0}); // remembered, never used
            continue;
        }
        const double ringMax = *std::max_element(ring.begin(), ring.end());
        const double bg = Median(ring);
        const double amp = v - bg;
        const bool star = amp > 7 * noise && amp > 0 && ringMax - bg < 0.5 * amp;
        stars.push_back({x + 0.5, y + 0.5, star ? amp : -1, bg});
    }
    return stars;
}

// The brightest pair on roughly opposite sides of the start centre; false if none.
bool OppositePair(const std::vector<Star> &good, const Circle &start, double r0, int &bi, int &bj)
{
    bi = -1;
    bj = -1;
    double bestMin = 0;
    for (int i = 0; i < int(good.size()); ++i)
        for (int j = i + 1; j < int(good.size()); ++j) {
            const double ax = good[i].x - start.cx, ay = good[i].y - start.cy;
            const double bx = good[j].x - start.cx, by = good[j].y - start.cy;
            const double cosAng = (ax * bx + ay * by) / std::max(1e-9, std::hypot(ax, ay) * std::hypot(bx, by));
            if (cosAng > -0.8)
                continue;
            const double mx = 0.5 * (good[i].x + good[j].x), my = 0.5 * (good[i].y + good[j].y);
            if (std::hypot(mx - start.cx, my - start.cy) > 0.3 * r0 + 2)
                continue;
            const double m = std::min(good[i].amp, good[j].amp);
            if (m > bestMin) {
                bestMin = m;
                bi = i;
                bj = j;
            }
        }
    return bi >= 0;
}

// Initial width from the second moment around the peak.
double StarWidth(const Sampler &s, const Star &st)
{
    double sw = 0, sr2 = 0;
    const int px = int(std::floor(st.x)), py = int(std::floor(st.y));
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            double w;
            if (!s.pixel(px + dx, py + dy, w))
                continue;
            w -= st.bg;
            if (w <= 0.1 * st.amp)
                continue;
            sw += w;
            sr2 += w * (dx * dx + dy * dy);
        }
    return sw > 0 ? std::clamp(std::sqrt(sr2 / sw / 2), 0.5, 4.0) : 1.0;
}

} // namespace

std::optional<Result> FitDiscEdge(const GreyImage &image, const Circle &start)
{
    if (!UsableImage(image) || !UsableStart(image, start))
        return std::nullopt;
    const Sampler s{image};
    const auto coarse = CoarseDisc(s, start);
    if (!coarse)
        return std::nullopt;
    return FineDisc(s, image, start, *coarse);
}

std::optional<Result> FitStarPair(const GreyImage &image, const Circle &start)
{
    if (!UsableImage(image) || !UsableStart(image, start))
        return std::nullopt;
    const Sampler s{image};
    const double r0 = start.diameter / 2;
    const double band = std::max(0.25 * r0, 4.0);
    const double rIn = std::max(0.0, r0 - band), rOut = r0 + band;

    std::vector<Peak> top;
    std::vector<double> diffs;
    ScanAnnulus(image, start, rIn, rOut, top, diffs);
    if (top.size() < 2 || diffs.size() < 16)
        return std::nullopt;
    const double noise = RobustSigma(std::move(diffs)) / std::sqrt(2.0);

    const std::vector<Star> stars = FindStars(s, top, noise);
    std::vector<Star> good;
    for (const Star &st : stars)
        if (st.amp > 0 && std::abs(std::hypot(st.x - start.cx, st.y - start.cy) - r0) <= band)
            good.push_back(st);
    std::sort(good.begin(), good.end(), [](const Star &a, const Star &b) { return a.amp > b.amp; });
    if (good.size() > 24)
        good.resize(24);

    int bi, bj;
    if (!OppositePair(good, start, r0, bi, bj))
        return std::nullopt;
    Star a = good[bi], b = good[bj];
    if (!FitStar(s, a, StarWidth(s, a)) || !FitStar(s, b, StarWidth(s, b)))
        return std::nullopt;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double sep = std::hypot(dx, dy);
    if (!(sep > 0))
        return std::nullopt;
    const double ux = dx / sep, uy = dy / sep;
    const double var = ux * ux * (a.sx + b.sx) + uy * uy * (a.sy + b.sy) + 2 * ux * uy * (a.cxy + b.cxy);
    auto result = Checked(image, 0.5 * (a.x + b.x), 0.5 * (a.y + b.y), sep, std::sqrt(std::max(0.0, var)));
    if (result)
        result->stars = {fit::Point{a.x, a.y}, fit::Point{b.x, b.y}};
    return result;
}

} // namespace fit
