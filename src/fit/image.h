#pragma once
// The fit's common ground: checks of its inputs and answers, sampling the
// image, robust statistics and the least-squares circle through points.

#include "fit/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace fit::detail {

constexpr double kPi = 3.14159265358979323846;

// Larger images than this (px a side) are no screen grab; the bound also
// keeps every index product far from overflow.
constexpr int kMaxSide = 1 << 15;
// The smallest image (px a side) and start circle (px across) worth a fit:
// below them no edge profile or star patch fits in.
constexpr int kMinSide = 8;
constexpr double kMinStartDiameter = 6;

bool UsableImage(const GreyImage &im);
bool UsableStart(const GreyImage &im, const Circle &c);

// Every answer passes through here: finite, centred on the image, a diameter
// that fits its size.
std::optional<Result> Checked(const GreyImage &im, double cx, double cy, double d, double err);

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

double Median(std::vector<double> &v);

// Robust spread (sigma of a normal distribution) from the median absolute deviation.
double RobustSigma(std::vector<double> v);

// Robust spread of values in order (along the limb, say), from neighbours'
// differences: slow trends do not count.
double LocalSigma(const std::vector<double> &ordered);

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
    NormalTable();
    // Both at t; beyond the table the edge is flat.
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

const NormalTable &Normal();

// Distances between points of an image: no overflow to guard against, so
// no need for hypot's care (or its cost).
inline double Dist(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// The noise of single pixels within reach (px) of (cx, cy): the spread of
// differences of neighbours, taken at random, which edges and slow gradients
// hardly touch.
double PixelNoise(const GreyImage &im, double cx, double cy, double reach);

// Geometric least-squares circle through points (Gauss-Newton on the
// distances, from the given start). False when it does not converge to a
// finite circle.
bool GeometricCircle(const std::vector<Point> &pts, double &cx, double &cy, double &r);

// The circle through three points; false when they lie on a line.
bool CircleThrough(const Point &a, const Point &b, const Point &c, double &cx, double &cy, double &r);

} // namespace fit::detail
