// A star's centre from a model of its image fitted to its own pixels.

#include "fit/stars.h"

#include <Eigen/Dense>

namespace fit::detail {
namespace {

// The star's image: a pixel-integrated Gaussian on its ground, in pixels
// about its peak. On a chart a star's ground slopes (a nebula, the Milky
// Way), which would pull a flat ground's centre; a faint star cannot tell a
// slope from its noise (Source::sloped), so its slopes are held at zero.
constexpr int kStarParams = 7;
using StarParams = Eigen::Matrix<double, kStarParams, 1>; // x0, y0, sigma, flux, ground, its x and y slopes
using StarMatrix = Eigen::Matrix<double, kStarParams, kStarParams>;
struct StarPixel {
    double x, y, v;
    bool used;
};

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
        (*J)(5) = x + 0.5;
        (*J)(6) = y + 0.5;
    }
    return q(4) + q(5) * (x + 0.5) + q(6) * (y + 0.5) + q(3) * gx * gy;
}

double StarCost(const std::vector<StarPixel> &pix, const StarParams &q)
{
    double c = 0;
    for (const StarPixel &p : pix)
        if (p.used) {
            const double r = p.v - StarModel(q, p.x, p.y, nullptr);
            c += r * r;
        }
    return c;
}

// Levenberg-Marquardt from p; cur is the cost at p, on return at the
// optimum. False on a step that is not finite.
// The normal equations' matrix at p; the slopes held when not free.
StarMatrix Normal(const std::vector<StarPixel> &pix, const StarParams &p, bool slopes, StarParams *Jtr = nullptr)
{
    StarMatrix JtJ = StarMatrix::Zero();
    if (Jtr)
        Jtr->setZero();
    for (const StarPixel &px : pix) {
        if (!px.used)
            continue;
        StarParams J;
        const double r = px.v - StarModel(p, px.x, px.y, &J);
        if (!slopes)
            J.tail<2>().setZero();
        JtJ.noalias() += J * J.transpose();
        if (Jtr)
            Jtr->noalias() += J * r;
    }
    if (!slopes)
        JtJ(5, 5) = JtJ(6, 6) = 1;
    return JtJ;
}

bool MinimiseStar(const std::vector<StarPixel> &pix, int rad, bool slopes, StarParams &p, double &cur)
{
    double lambda = 1e-3;
    StarMatrix JtJ;
    for (int it = 0; it < 30; ++it) {
        StarParams Jtr;
        JtJ = Normal(pix, p, slopes, &Jtr);
        bool improved = false, converged = false;
        for (int tries = 0; tries < 8 && !improved; ++tries) {
            StarMatrix A = JtJ;
            A.diagonal() *= 1 + lambda;
            const StarParams step = A.ldlt().solve(Jtr);
            if (!step.allFinite())
                return false;
            const StarParams q = p + step;
            // A width or flux out of all reason: a smaller step.
            const double c2 = q(2) > 0.2 && q(2) < 3 * rad && q(3) > 0 ? StarCost(pix, q) : cur;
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

// Initial width from the second moment around the centre.
double StarWidth(const Sampler &s, const Source &src)
{
    double sw = 0, sr2 = 0;
    const int px = int(std::floor(src.x)), py = int(std::floor(src.y));
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            double w;
            if (!s.pixel(px + dx, py + dy, w))
                continue;
            w -= src.ground;
            if (w <= 0.1 * src.peak)
                continue;
            sw += w;
            sr2 += w * (dx * dx + dy * dy);
        }
    return sw > 0 ? std::clamp(std::sqrt(sr2 / sw / 2), 0.5, 4.0) : 1.0;
}

// A drawn star's centre is not known better than this (px, each axis),
// whatever the residuals say: a chart's sprite is not the model's Gaussian,
// and its 8-bit values leave no noise to measure the mismatch by.
constexpr double kCentreFloor = 0.02;

// Pixels that stand this far above the model (in robust sigmas of the
// residuals, and a twentieth of the peak) belong to something else.
constexpr double kForeignSigmas = 4, kForeignOfPeak = 0.05;

} // namespace

bool CentreOnProfile(const Sampler &s, Source &src)
{
    const double sigma0 = StarWidth(s, src);
    const int rad = std::clamp(int(std::ceil(3 * sigma0 + 2)), 3, 12);
    const int px = int(std::floor(src.x)), py = int(std::floor(src.y));
    const double top = src.ground + src.peak;
    // Values relative to the star's ground and peak keep the sums tame.
    std::vector<StarPixel> pix;
    for (int y = py - rad; y <= py + rad; ++y)
        for (int x = px - rad; x <= px + rad; ++x) {
            double v;
            if (s.pixel(x, y, v))
                pix.push_back({double(x - px), double(y - py), (v - src.ground) / src.peak,
                               !src.saturated || v < top - kFlatTolerance * src.peak});
        }
    if (pix.size() < 16)
        return false;
    StarParams p;
    p << src.x - px, src.y - py, sigma0, 2 * kPi * sigma0 * sigma0, 0, 0, 0;
    double cur = 0;
    for (int round = 0; round < 3; ++round) {
        cur = StarCost(pix, p);
        if (!MinimiseStar(pix, rad, src.sloped, p, cur) || !p.allFinite())
            return false;
        // Leave out what stands above the model, then fit again.
        std::vector<double> res;
        for (const StarPixel &q : pix)
            if (q.used)
                res.push_back(q.v - StarModel(p, q.x, q.y, nullptr));
        const double limit = std::max(kForeignSigmas * RobustSigma(res), kForeignOfPeak);
        int dropped = 0;
        for (StarPixel &q : pix)
            if (q.used && q.v - StarModel(p, q.x, q.y, nullptr) > limit) {
                q.used = false;
                ++dropped;
            }
        if (dropped == 0)
            break;
    }
    const int used = int(std::count_if(pix.begin(), pix.end(), [](const StarPixel &q) { return q.used; }));
    if (used < 16 || Dist(p(0) + px - src.x, p(1) + py - src.y) > 3)
        return false;
    const double s2 = StarCost(pix, p) / std::max(1, used - (src.sloped ? kStarParams : kStarParams - 2));
    const StarMatrix cov = s2 * Normal(pix, p, src.sloped).ldlt().solve(StarMatrix::Identity());
    if (!cov.allFinite())
        return false;
    src.x = p(0) + px;
    src.y = p(1) + py;
    src.sxx = cov(0, 0) + kCentreFloor * kCentreFloor;
    src.syy = cov(1, 1) + kCentreFloor * kCentreFloor;
    src.sxy = cov(0, 1);
    return true;
}

} // namespace fit::detail
