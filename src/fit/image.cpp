/*
 * Screens a fit's input and output and supplies the numeric tools in between. Robust spreads build
 * on one another: LocalSigma and PixelNoise reduce their data to differences and hand them to
 * RobustSigma, which calls Median twice. The circle solvers complement each other, since
 * CircleThrough needs no start while GeometricCircle refines one it is given. Apart from the
 * normal table, built once, no state outlives a call.
 */
#include "fit/image.h"

#include <Eigen/Dense>

namespace fit::detail {

bool UsableImage(const GreyImage &im)
{
    return im.values && im.width >= kMinSide && im.height >= kMinSide && im.width <= kMaxSide && im.height <= kMaxSide &&
           im.stride >= im.width && im.stride <= std::ptrdiff_t(1) << 30;
}

bool UsableStart(const GreyImage &im, const Circle &c)
{
    // NaN makes every comparison below false, so the centre test alone would let it through.
    if (!std::isfinite(c.cx) || !std::isfinite(c.cy) || !std::isfinite(c.diameter))
        return false;
    if (c.cx < 0 || c.cy < 0 || c.cx > im.width || c.cy > im.height)
        return false;
    return c.diameter >= kMinStartDiameter && c.diameter <= 2.0 * std::hypot(double(im.width), double(im.height));
}

std::optional<Result> Checked(const GreyImage &im, double cx, double cy, double d, double err)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(d) || !std::isfinite(err))
        return std::nullopt;
    if (cx < 0 || cy < 0 || cx > im.width || cy > im.height || d <= 0 || err < 0)
        return std::nullopt;
    if (d > 2.0 * std::hypot(double(im.width), double(im.height)))
        return std::nullopt;
    // Only the circle and its error are set; polarDiameter stays 0, which marks a round disc.
    return Result{{cx, cy, d}, err};
}

double Median(std::vector<double> &v)
{
    if (v.empty())
        return 0;
    // Reorders the caller's vector. An even count yields the upper middle value, not the mean: {1,
    // 2, 3, 4} gives 3.
    const auto mid = v.begin() + v.size() / 2;
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

double RobustSigma(std::vector<double> v)
{
    if (v.size() < 3)
        return 0;
    const double m = Median(v);
    for (double &x : v)
        x = std::abs(x - m);
    return 1.4826 * Median(v);
}

double LocalSigma(const std::vector<double> &ordered)
{
    // A steady trend cancels: 0, 1, 2, 3 gives equal differences, hence a spread of 0. Fewer than
    // four values also give 0, as RobustSigma wants three differences.
    std::vector<double> diffs;
    for (std::size_t i = 1; i < ordered.size(); ++i)
        diffs.push_back((ordered[i] - ordered[i - 1]) / std::sqrt(2.0));
    return RobustSigma(std::move(diffs));
}

NormalTable::NormalTable()
{
    constexpr double kInvSqrt2Pi = 0.39894228040143267794;
    for (int i = 0; i < kSize; ++i) {
        // Entry 0 is t = -6 and entry 1536 is t = 6; one more follows, so interpolation always has
        // a right-hand neighbour.
        const double t = i / kScale - kRange;
        cdf_[i] = 0.5 * std::erfc(-t * 0.70710678118654752440);
        pdf_[i] = kInvSqrt2Pi * std::exp(-0.5 * t * t);
    }
}

const NormalTable &Normal()
{
    static const NormalTable table;
    return table;
}

double PixelNoise(const GreyImage &im, double cx, double cy, double reach)
{
    // x stops at width - 2 because each sample also reads the pixel to its right.
    const int x0 = std::clamp(int(cx - reach), 0, im.width - 2), x1 = std::clamp(int(cx + reach), 0, im.width - 2);
    const int y0 = std::clamp(int(cy - reach), 0, im.height - 1), y1 = std::clamp(int(cy + reach), 0, im.height - 1);
    // Pairs of neighbours: enough for the spread to a few per cent.
    constexpr int kSamples = 2048;
    Rng rng;
    std::vector<double> d;
    d.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const int x = x0 + rng.below(x1 - x0 + 1), y = y0 + rng.below(y1 - y0 + 1);
        const double a = im.values[y * im.stride + x], b = im.values[y * im.stride + x + 1];
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a))
            d.push_back(b - a);
    }
    // A difference of two independent pixels has √2 times the spread of one.
    return RobustSigma(std::move(d)) / std::sqrt(2.0);
}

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
            // The floor avoids dividing by zero when a point sits on the current centre.
            const double d = std::max(Dist(dx, dy), 1e-12);
            J(i, 0) = -dx / d;
            J(i, 1) = -dy / d;
            J(i, 2) = -1;
            res(i) = d - r;
        }
        const Eigen::Vector3d step = J.colPivHouseholderQr().solve(-res);
        if (!step.allFinite())
            return false;
        // The caller's values are updated in place, so they may have moved even when the result is
        // false.
        cx += step(0);
        cy += step(1);
        r += step(2);
        if (step.norm() < 1e-6)
            break;
    }
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r > 0;
}

bool CircleThrough(const Point &a, const Point &b, const Point &c, double &cx, double &cy, double &r)
{
    Eigen::Matrix2d A;
    // Equal distance to a and b, and to a and c, gives two linear equations, the squares of the
    // centre cancelling. For (0,0), (2,0), (0,2) they read 4x = 4 and 4y = 4: centre (1,1), radius
    // √2.
    A << 2 * (b.x - a.x), 2 * (b.y - a.y), 2 * (c.x - a.x), 2 * (c.y - a.y);
    const Eigen::Vector2d rhs(b.x * b.x - a.x * a.x + b.y * b.y - a.y * a.y, c.x * c.x - a.x * a.x + c.y * c.y - a.y * a.y);
    const auto lu = A.fullPivLu();
    if (!lu.isInvertible())
        return false;
    const Eigen::Vector2d ctr = lu.solve(rhs);
    cx = ctr(0);
    cy = ctr(1);
    r = std::hypot(a.x - cx, a.y - cy);
    return true;
}

} // namespace fit::detail
