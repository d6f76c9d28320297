#pragma once
// Synthetic scenes for the circle fit, shared by its tests, benchmark and
// fuzz target: discs whose pixels hold their exact share of a blurred disc,
// lit phases with dark seas, pairs of stars with a pixel-integrated Gaussian
// image, and images with nothing to fit. Deterministic for a given seed.

#include "fit/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace scenes {

constexpr double kPi = 3.14159265358979323846;

struct Image {
    int width = 0, height = 0;
    std::vector<float> values;
    Image() = default;
    Image(int w, int h, float fill = 0) : width(w), height(h), values(std::size_t(w) * h, fill) {}
    float &at(int x, int y) { return values[std::size_t(y) * width + x]; }
    fit::GreyImage view() const { return {width, height, width, values.data()}; }
};

inline double Phi(double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); }

// e^-x I0(x) (Abramowitz and Stegun 9.8.1, 9.8.2; relative error below 2e-7).
inline double ScaledI0(double x)
{
    if (x < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        return std::exp(-x) *
               (1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
    }
    const double t = 3.75 / x;
    return (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 + t * (-0.02057706 +
           t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))))) / std::sqrt(x);
}

// The disc of radius R blurred by a Gaussian of sigma s, as a function of the
// distance from its centre: the probability that a point spread around that
// distance falls inside the disc (the Rice distribution's CDF at R), tabulated.
class BlurredDisc {
public:
    BlurredDisc(double R, double s) : R_(R), s_(s)
    {
        if (s_ <= 0)
            return;
        lo_ = std::max(0.0, R - 9 * s);
        hi_ = R + 9 * s;
        step_ = s / 64;
        const int n = int((hi_ - lo_) / step_) + 2;
        table_.resize(n);
        for (int i = 0; i < n; ++i)
            table_[i] = Exact(lo_ + i * step_);
    }
    double operator()(double rho) const
    {
        if (s_ <= 0)
            return rho < R_ ? 1 : rho > R_ ? 0 : 0.5;
        if (rho <= lo_)
            return lo_ > 0 ? 1 : table_.front();
        const double f = (rho - lo_) / step_;
        const int i = int(f);
        if (i + 1 >= int(table_.size()))
            return 0;
        return table_[i] + (f - i) * (table_[i + 1] - table_[i]);
    }

private:
    double Exact(double rho) const
    {
        // Integral over r in [0, R] of r/s² exp(-(r-rho)²/2s²) e^-x I0(x), x = r rho / s².
        const double a = std::max(0.0, rho - 10 * s_), b = std::min(R_, rho + 10 * s_);
        if (b <= a)
            return 0;
        const int n = 2 * std::max(200, int((b - a) / s_ * 40));
        const double h = (b - a) / n;
        double sum = 0;
        for (int i = 0; i <= n; ++i) {
            const double r = a + i * h;
            const double f = r / (s_ * s_) * std::exp(-(r - rho) * (r - rho) / (2 * s_ * s_)) * ScaledI0(r * rho / (s_ * s_));
            sum += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
        }
        return std::clamp(sum * h / 3, 0.0, 1.0);
    }
    double R_, s_, lo_ = 0, hi_ = 0, step_ = 1;
    std::vector<double> table_;
};

// Share of the pixel [px, px+1) × [py, py+1) inside the sharp disc.
inline double SharpCoverage(double cx, double cy, double R, int px, int py)
{
    constexpr int n = 128;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double x = px + (i + 0.5) / n - cx;
        if (std::abs(x) >= R)
            continue;
        const double hh = std::sqrt(R * R - x * x);
        sum += std::max(0.0, std::min(py + 1.0, cy + hh) - std::max(double(py), cy - hh));
    }
    return sum / n;
}

// Gauss-Legendre nodes and weights on [0, 1].
inline void GaussLegendre(int n, std::vector<double> &x, std::vector<double> &w)
{
    x.assign(n, 0);
    w.assign(n, 0);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double z = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p1 = 1, p2 = 0;
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2 * j - 1) * z * p2 - (j - 1) * p3) / j;
            }
            dp = n * (z * p1 - p2) / (z * z - 1);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15)
                break;
        }
        x[i] = 0.5 * (1 - z);
        x[n - 1 - i] = 0.5 * (1 + z);
        w[i] = w[n - 1 - i] = 1 / ((1 - z * z) * dp * dp);
    }
}

struct Sea {
    double x, y, radius, depth; // relative to the disc's centre and radius; depth: share of the lit brightness
};

struct Disc {
    double cx = 0, cy = 0, radius = 10, blur = 0;
    double ground = 0.2, contrast = 0.6; // disc minus ground, negative for a dark disc
    double litFraction = 1, sunAngle = 0; // the terminator: an ellipse across the disc
    std::vector<Sea> seas;
};

// Adds the disc to the image (its ground must already be there).
inline void Draw(Image &im, const Disc &d)
{
    const BlurredDisc limb(d.radius, d.blur);
    const bool plain = d.litFraction >= 1 && d.seas.empty();
    const double band = 6 * d.blur + 1.5;
    const int n = int(std::clamp(std::ceil(3 / std::max(d.blur, 1e-9)), 6.0, 24.0));
    std::vector<double> gx, gw;
    GaussLegendre(n, gx, gw);
    const double soft = std::max(d.blur, 0.7);
    const double k = 1 - 2 * d.litFraction, cs = std::cos(d.sunAngle), sn = std::sin(d.sunAngle);
    // Lit share and albedo at a point: smooth, since only the limb is measured.
    auto surface = [&](double x, double y) {
        if (plain)
            return 1.0;
        const double dx = x - d.cx, dy = y - d.cy;
        const double u = dx * cs + dy * sn, w = -dx * sn + dy * cs;
        double lit = 1;
        if (d.litFraction < 1) {
            const double hw = std::sqrt(std::max(0.0, d.radius * d.radius - w * w));
            lit = Phi((u - k * hw) / soft);
        }
        double albedo = 1;
        for (const Sea &s : d.seas) {
            const double dist = std::hypot(dx - s.x * d.radius, dy - s.y * d.radius);
            albedo -= s.depth * Phi((s.radius * d.radius - dist) / soft);
        }
        return lit * std::max(albedo, 0.1);
    };
    const int x0 = std::max(0, int(d.cx - d.radius - band - 1)), x1 = std::min(im.width - 1, int(d.cx + d.radius + band + 1));
    const int y0 = std::max(0, int(d.cy - d.radius - band - 1)), y1 = std::min(im.height - 1, int(d.cy + d.radius + band + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double rho = std::hypot(x + 0.5 - d.cx, y + 0.5 - d.cy);
            if (rho > d.radius + band)
                continue;
            double share;
            if (rho < d.radius - band) {
                share = surface(x + 0.5, y + 0.5);
            } else if (d.blur <= 0 && plain) {
                share = SharpCoverage(d.cx, d.cy, d.radius, x, y);
            } else if (d.blur <= 0) {
                share = SharpCoverage(d.cx, d.cy, d.radius, x, y) * surface(x + 0.5, y + 0.5);
            } else {
                share = 0;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        const double px = x + gx[i], py = y + gx[j];
                        share += gw[i] * gw[j] * limb(std::hypot(px - d.cx, py - d.cy)) * surface(px, py);
                    }
            }
            im.at(x, y) += float(d.contrast * share);
        }
}

// A star: a Gaussian of the given sigma and peak, integrated over each pixel.
inline void DrawStar(Image &im, double cx, double cy, double sigma, double peak)
{
    const double flux = peak * 2 * kPi * sigma * sigma;
    const int r = int(std::ceil(7 * sigma + 2));
    const double k = 1 / (std::sqrt(2.0) * sigma);
    for (int y = std::max(0, int(cy) - r); y <= std::min(im.height - 1, int(cy) + r); ++y) {
        const double gy = 0.5 * (std::erf((y + 1 - cy) * k) - std::erf((y - cy) * k));
        for (int x = std::max(0, int(cx) - r); x <= std::min(im.width - 1, int(cx) + r); ++x) {
            const double gx = 0.5 * (std::erf((x + 1 - cx) * k) - std::erf((x - cx) * k));
            im.at(x, y) += float(flux * gx * gy);
        }
    }
}

inline void AddNoise(Image &im, double sigma, std::mt19937_64 &rng)
{
    if (sigma <= 0)
        return;
    std::normal_distribution<double> g(0, sigma);
    for (float &v : im.values)
        v += float(g(rng));
}

// ---- random scenes of the kinds the fit promises to handle

struct DiscScene {
    Image image;
    Disc disc;
    fit::Circle start; // where a user would have put the circle
};

inline double Uniform(std::mt19937_64 &rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}

// The start circle off by up to `off` of the radius in centre and radius.
inline fit::Circle Start(const Disc &d, double off, std::mt19937_64 &rng)
{
    const double a = Uniform(rng, 0, 2 * kPi), e = Uniform(rng, 0, off) * d.radius;
    return {d.cx + e * std::cos(a), d.cy + e * std::sin(a), 2 * d.radius * (1 + Uniform(rng, -off, off))};
}

// A disc of the given radius and blur, bright or dark, centred in an image
// with room for the start circle, noise 2 % of the contrast; `extra` adds
// more to the image before the noise.
inline DiscScene RandomDisc(double radius, double blur, bool bright, std::uint64_t seed, double off = 0.2,
                            const std::function<void(Image &, const Disc &)> &extra = {})
{
    std::mt19937_64 rng(seed);
    DiscScene s;
    const int side = int(std::ceil(2 * radius * 1.35 + 24));
    s.disc.radius = radius;
    s.disc.blur = blur;
    s.disc.cx = side / 2.0 + Uniform(rng, -0.5, 0.5);
    s.disc.cy = side / 2.0 + Uniform(rng, -0.5, 0.5);
    s.disc.ground = bright ? Uniform(rng, 0.0, 0.3) : Uniform(rng, 0.6, 0.9);
    s.disc.contrast = (bright ? 1 : -1) * Uniform(rng, 0.3, 0.6);
    s.image = Image(side, side, float(s.disc.ground));
    Draw(s.image, s.disc);
    if (extra)
        extra(s.image, s.disc);
    AddNoise(s.image, 0.02 * std::abs(s.disc.contrast), rng);
    s.start = Start(s.disc, off, rng);
    return s;
}

// A lit phase with dark seas on a dark ground.
inline DiscScene RandomPhase(double radius, double blur, double litFraction, int seas, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    DiscScene s;
    const int side = int(std::ceil(2 * radius * 1.35 + 24));
    Disc &d = s.disc;
    d.radius = radius;
    d.blur = blur;
    d.cx = side / 2.0 + Uniform(rng, -0.5, 0.5);
    d.cy = side / 2.0 + Uniform(rng, -0.5, 0.5);
    d.ground = Uniform(rng, 0.0, 0.2);
    d.contrast = Uniform(rng, 0.4, 0.7);
    d.litFraction = litFraction;
    d.sunAngle = Uniform(rng, 0, 2 * kPi);
    for (int i = 0; i < seas; ++i) {
        const double a = Uniform(rng, 0, 2 * kPi), r = std::sqrt(Uniform(rng, 0, 0.7));
        d.seas.push_back({r * std::cos(a), r * std::sin(a), Uniform(rng, 0.08, 0.25), Uniform(rng, 0.15, 0.45)});
    }
    s.image = Image(side, side, float(d.ground));
    Draw(s.image, d);
    AddNoise(s.image, 0.02 * d.contrast, rng);
    s.start = Start(d, 0.2, rng);
    return s;
}

// A disc as a planetarium draws it on a screen: a hard edge (a pixel is
// the disc's when its centre is), limb-darkened and textured, on a black
// sky, in 8-bit sRGB values; `zoom` 2 is the same screen zoomed with
// bilinear filtering, as a viewer shows it. An oblate planet is `flattening`
// flat, its axis at a random angle. A few degrees from full, the terminator
// cuts the dark side of the limb by `cut` of the radius (1 - cos of the phase
// angle), towards a random side; beyond it the night side has `night` of the
// day side's light, as a planetarium lights it faintly. The start off by
// `off` of the radius.
inline DiscScene ScreenDisc(double radius, int zoom, std::uint64_t seed, double flattening = 0, double cut = 0,
                            double night = 0, double off = 0.15)
{
    std::mt19937_64 rng(seed);
    DiscScene s;
    const double r = radius / zoom;
    const int side = int(std::ceil(2 * r * 1.35 + 24));
    Disc &d = s.disc;
    d.radius = r;
    d.cx = side / 2.0 + Uniform(rng, -0.5, 0.5);
    d.cy = side / 2.0 + Uniform(rng, -0.5, 0.5);
    const double fx = Uniform(rng, 0.1, 0.4), fy = Uniform(rng, 0.1, 0.4), phase = Uniform(rng, 0, 2 * kPi);
    const double axis = Uniform(rng, 0, kPi), ca = std::cos(axis), sa = std::sin(axis);
    const double dark = cut > 0 ? Uniform(rng, 0, 2 * kPi) : 0, cd = std::cos(dark), sd = std::sin(dark);
    auto encode = [](double linear) { // sRGB, 8 bits
        const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        return float(std::round(255 * std::clamp(v, 0.0, 1.0)));
    };
    Image screen(side, side, encode(0.002));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - d.cx, dy = y + 0.5 - d.cy;
            const double rho = std::hypot(dx * ca + dy * sa, (dy * ca - dx * sa) / (1 - flattening)) / r;
            // Beyond the terminator, an ellipse inside the limb on the dark side.
            const double u = std::max(0.0, dx * cd + dy * sd) / (1 - cut), w = dy * cd - dx * sd;
            const bool lit = u * u + w * w < r * r;
            if (rho >= 1 || (!lit && night == 0))
                continue;
            // Limb darkening to 40 % at the edge, and maria of 20 % depth.
            const double limb = 1 - 0.6 * (1 - std::sqrt(1 - rho * rho));
            const double texture = 1 - 0.1 * (2 + std::sin(fx * x + phase) + std::sin(fy * y + 2 * phase));
            screen.at(x, y) = encode(0.8 * limb * texture * (lit ? 1 : night));
        }
    s.image = Image(side * zoom, side * zoom);
    for (int y = 0; y < side * zoom; ++y)
        for (int x = 0; x < side * zoom; ++x) {
            const double u = std::clamp((x + 0.5) / zoom - 0.5, 0.0, side - 1.0), v = std::clamp((y + 0.5) / zoom - 0.5, 0.0, side - 1.0);
            const int ix = std::min(int(u), side - 2), iy = std::min(int(v), side - 2);
            const double ax = u - ix, ay = v - iy;
            s.image.at(x, y) = float((1 - ay) * ((1 - ax) * screen.at(ix, iy) + ax * screen.at(ix + 1, iy)) +
                                     ay * ((1 - ax) * screen.at(ix, iy + 1) + ax * screen.at(ix + 1, iy + 1)));
        }
    d.radius = radius;
    d.cx *= zoom;
    d.cy *= zoom;
    s.start = Start(d, off, rng);
    return s;
}

struct StarScene {
    Image image;
    double x1, y1, x2, y2;
    fit::Circle start;
    double separation() const { return std::hypot(x2 - x1, y2 - y1); }
};

// Two stars `separation` apart on a noisy ground, peak signal-to-noise snr,
// with a few fainter stars about; the start circle roughly across the pair.
inline StarScene RandomStarPair(double sigma, double separation, double snr, std::uint64_t seed, int faint = 6)
{
    std::mt19937_64 rng(seed);
    StarScene s;
    const int side = int(std::ceil(separation * 1.3 + 40));
    const double noise = 0.01, ground = 0.1;
    s.image = Image(side, side, float(ground));
    const double a = Uniform(rng, 0, kPi), cx = side / 2.0 + Uniform(rng, -1, 1), cy = side / 2.0 + Uniform(rng, -1, 1);
    s.x1 = cx - separation / 2 * std::cos(a);
    s.y1 = cy - separation / 2 * std::sin(a);
    s.x2 = cx + separation / 2 * std::cos(a);
    s.y2 = cy + separation / 2 * std::sin(a);
    // Fainter stars about, none blended with the pair.
    for (int i = 0; i < faint; ++i) {
        const double x = Uniform(rng, 5, side - 5), y = Uniform(rng, 5, side - 5), peak = noise * snr * Uniform(rng, 0.1, 0.5);
        if (std::min(std::hypot(x - s.x1, y - s.y1), std::hypot(x - s.x2, y - s.y2)) > 8 * sigma + 4)
            DrawStar(s.image, x, y, sigma, peak);
    }
    DrawStar(s.image, s.x1, s.y1, sigma, noise * snr);
    DrawStar(s.image, s.x2, s.y2, sigma, noise * snr * Uniform(rng, 1, 2));
    AddNoise(s.image, noise, rng);
    const double e = Uniform(rng, 0, 0.1) * separation / 2, b = Uniform(rng, 0, 2 * kPi);
    s.start = {cx + e * std::cos(b), cy + e * std::sin(b), separation * (1 + Uniform(rng, -0.1, 0.1))};
    return s;
}

// Clutter a chart lays over an image: a line of text (strokes one or two
// pixels wide) and a grid of thin lines.
inline void DrawLabel(Image &im, double x, double y, int chars, float value)
{
    for (int c = 0; c < chars; ++c)
        for (int stroke = 0; stroke < 3; ++stroke) {
            const int x0 = int(x) + c * 9 + stroke * 3, y0 = int(y) + (stroke == 1 ? 0 : 3);
            for (int yy = y0; yy < y0 + (stroke == 1 ? 12 : 2 + stroke); ++yy)
                for (int xx = x0; xx < x0 + (stroke == 1 ? 2 : 5); ++xx)
                    if (xx >= 0 && yy >= 0 && xx < im.width && yy < im.height)
                        im.at(xx, yy) = value;
        }
}

inline void DrawGrid(Image &im, int spacing, int offset, float value)
{
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if ((x - offset) % spacing == 0 || (y - offset) % spacing == 0)
                im.at(x, y) = value;
}

// Images with nothing the fit may take for a disc or a star pair.
enum class Negative { Noise, Flat, Gradient, Checkerboard, SingleStar };

inline Image NegativeImage(Negative kind, int side, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    Image im(side, side, 0.3f);
    switch (kind) {
    case Negative::Noise:
        AddNoise(im, 0.05, rng);
        break;
    case Negative::Flat:
        break;
    case Negative::Gradient: {
        const double a = Uniform(rng, 0, 2 * kPi), g = 0.5 / side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                im.at(x, y) = float(0.3 + g * ((x - side / 2) * std::cos(a) + (y - side / 2) * std::sin(a)));
        AddNoise(im, 0.005, rng);
        break;
    }
    case Negative::Checkerboard: {
        const int cell = 4 + int(rng() % 20);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                im.at(x, y) = ((x / cell + y / cell) % 2) ? 0.8f : 0.2f;
        AddNoise(im, 0.01, rng);
        break;
    }
    case Negative::SingleStar: {
        const double x = side / 2.0 + Uniform(rng, -side / 3.0, side / 3.0), y = side / 2.0 + Uniform(rng, -side / 3.0, side / 3.0);
        DrawStar(im, x, y, Uniform(rng, 0.7, 3), 0.5);
        AddNoise(im, 0.01, rng);
        break;
    }
    }
    return im;
}

// ---- what real screens draw: stars with wide wings and clipped cores,
// 8-bit sRGB values, and images zoomed with bilinear filtering

// A star with a Moffat profile (wide wings, like a chart's glow), its core
// clipped at `clip` (a saturated star), sampled 4 x 4 in each pixel.
inline void DrawMoffat(Image &im, double cx, double cy, double fwhm, double beta, double peak, double clip = 1e30)
{
    const double alpha = fwhm / (2 * std::sqrt(std::pow(2.0, 1 / beta) - 1));
    const int r = int(std::ceil(6 * fwhm + 3));
    for (int y = std::max(0, int(cy) - r); y <= std::min(im.height - 1, int(cy) + r); ++y)
        for (int x = std::max(0, int(cx) - r); x <= std::min(im.width - 1, int(cx) + r); ++x) {
            double sum = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const double dx = x + (i + 0.5) / 4 - cx, dy = y + (j + 0.5) / 4 - cy;
                    sum += peak * std::pow(1 + (dx * dx + dy * dy) / (alpha * alpha), -beta) / 16;
                }
            im.at(x, y) = float(std::min(double(im.at(x, y)) + sum, clip));
        }
}

// Linear values 0..1 as a screen holds them: sRGB-encoded, 8 bits, 0..255.
inline void Srgb8(Image &im)
{
    for (float &v : im.values) {
        const double l = std::clamp(double(v), 0.0, 1.0);
        const double e = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        v = float(std::round(255 * e));
    }
}

// The image zoomed by `factor` with bilinear filtering, as a viewer shows it.
inline Image ZoomBilinear(const Image &in, double factor)
{
    Image out(int(in.width * factor), int(in.height * factor));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double fx = std::clamp((x + 0.5) / factor - 0.5, 0.0, in.width - 1.0);
            const double fy = std::clamp((y + 0.5) / factor - 0.5, 0.0, in.height - 1.0);
            const int ix = std::min(int(fx), in.width - 2), iy = std::min(int(fy), in.height - 2);
            const double ax = fx - ix, ay = fy - iy;
            auto at = [&](int xx, int yy) { return double(in.values[std::size_t(yy) * in.width + xx]); };
            out.at(x, y) = float((1 - ay) * ((1 - ax) * at(ix, iy) + ax * at(ix + 1, iy)) +
                                 ay * ((1 - ax) * at(ix, iy + 1) + ax * at(ix + 1, iy + 1)));
        }
    return out;
}

// A line `width` px wide from (x0, y0) to (x1, y1), anti-aliased, as a
// chart draws a constellation line.
inline void DrawLine(Image &im, double x0, double y0, double x1, double y1, double width, float value)
{
    const double len = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    for (int y = std::max(0, int(std::min(y0, y1)) - 3); y <= std::min(im.height - 1, int(std::max(y0, y1)) + 3); ++y)
        for (int x = std::max(0, int(std::min(x0, x1)) - 3); x <= std::min(im.width - 1, int(std::max(x0, x1)) + 3); ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0, t = std::clamp(px * ux + py * uy, 0.0, len);
            const double d = std::hypot(px - t * ux, py - t * uy);
            const double cover = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
            im.at(x, y) = std::max(im.at(x, y), float(value * cover));
        }
}

// How a chart draws a star pair: glows with wide wings (Moffat), clipped
// cores, constellation lines through the stars, names beside them, a
// field of fainter stars, 8-bit sRGB values, a bilinear zoom.
struct ChartStyle {
    bool saturated = false, lines = false, labels = false, field = false, srgb8 = false;
    double zoom = 1;
};

// Linear values 0..1 on a dark sky; the start as a user puts it by eye
// (size 0.85 to 1.15, centre off by up to a tenth of the radius).
inline StarScene ChartStarPair(double separation, const ChartStyle &style, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    StarScene s;
    const int side = int(std::ceil(separation * 1.4 + 60));
    s.image = Image(side, side, 0.02f);
    const double a = Uniform(rng, 0, kPi), cx = side / 2.0 + Uniform(rng, -1, 1), cy = side / 2.0 + Uniform(rng, -1, 1);
    s.x1 = cx - separation / 2 * std::cos(a);
    s.y1 = cy - separation / 2 * std::sin(a);
    s.x2 = cx + separation / 2 * std::cos(a);
    s.y2 = cy + separation / 2 * std::sin(a);
    if (style.field)
        for (int i = 0; i < int(side * side / 2000); ++i) {
            const double x = Uniform(rng, 3, side - 3), y = Uniform(rng, 3, side - 3);
            if (std::min(std::hypot(x - s.x1, y - s.y1), std::hypot(x - s.x2, y - s.y2)) > 14)
                DrawMoffat(s.image, x, y, Uniform(rng, 1.5, 2.5), 2.5, Uniform(rng, 0.03, 0.3));
        }
    for (const auto &[x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
        if (style.lines) {
            const double b = Uniform(rng, 0, kPi), l = std::min(60.0, separation / 3);
            DrawLine(s.image, x - l * std::cos(b), y - l * std::sin(b), x + l * std::cos(b), y + l * std::sin(b), 1.2, 0.25f);
        }
        if (style.labels)
            DrawLabel(s.image, x + 7, y - 5, 5, 0.6f);
    }
    const double peak = style.saturated ? 3 : 0.8;
    DrawMoffat(s.image, s.x1, s.y1, Uniform(rng, 2.5, 4), 2.5, peak, 1);
    DrawMoffat(s.image, s.x2, s.y2, Uniform(rng, 2.5, 4), 2.5, peak * Uniform(rng, 0.6, 1), 1);
    if (style.zoom != 1) {
        s.image = ZoomBilinear(s.image, style.zoom);
        for (double *v : {&s.x1, &s.y1, &s.x2, &s.y2})
            *v *= style.zoom;
    }
    if (style.srgb8)
        Srgb8(s.image);
    const double e = Uniform(rng, 0, 0.1) * s.separation() / 2, b = Uniform(rng, 0, 2 * kPi);
    s.start = {(s.x1 + s.x2) / 2 + e * std::cos(b), (s.y1 + s.y2) / 2 + e * std::sin(b),
               s.separation() * Uniform(rng, 0.85, 1.15)};
    return s;
}

} // namespace scenes
