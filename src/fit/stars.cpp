// A pair of stars: point sources near the start circle's ring, the pair
// across it, and each centre from a model of the star's image.

#include "fit/image.h"

#include <Eigen/Dense>

namespace fit {
namespace detail {
namespace {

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
} // namespace detail

std::optional<Result> FitStarPair(const GreyImage &image, const Circle &start)
{
    using namespace detail;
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
    auto pair = Checked(image, 0.5 * (a.x + b.x), 0.5 * (a.y + b.y), sep, std::sqrt(std::max(0.0, var)));
    if (pair)
        pair->stars = {Point{a.x, a.y}, Point{b.x, b.y}};
    return pair;
}

} // namespace fit
