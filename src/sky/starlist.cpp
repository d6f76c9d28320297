#include "sky/starlist.h"

#include <cstddef>

// SEP is C, its header says nothing of it, and it needs size_t first.
extern "C" {
#include <sep.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace sky {

namespace {
// Below this a picture holds no field worth solving, and SEP's background
// mesh has no room.
constexpr int kMinSide = 16;
// A screen's sky is often flat black: its noise is then nil, and the
// threshold, in grey levels of 0-255, rests on what a faint star is drawn
// with rather than on the noise alone.
constexpr float kFloorThreshold = 6;
constexpr float kNoiseThresholds = 3;
// The fewest pixels over the threshold a star has.
constexpr int kMinArea = 3;
// A star's image is round: the minor axis at least this part of the major.
constexpr double kRoundness = 0.6;
// A star's light, as a Gaussian's, is 2 pi a b times its peak; a letter, a box
// or a ring spreads the same peak over far more light.
constexpr double kMostSpread = 1.5;
// A planetarium's star glows stray from a Gaussian by 0.2 (up to 1 with a
// halo or a neighbour); a letter's strokes by more.
constexpr double kMostStray = 1.0;

struct Catalog {
    sep_catalog *c = nullptr;
    ~Catalog() { sep_catalog_free(c); }
};
struct Background {
    sep_bkg *b = nullptr;
    ~Background() { sep_bkg_free(b); }
};

QString SepError(int status)
{
    char text[80] = {};
    sep_get_errmsg(status, text);
    return QStringLiteral("the stars could not be found: ") + QString::fromLatin1(text);
}

// Bilinear, with pixel centres at whole coordinates as SEP has them.
double ValueAt(const std::vector<float> &v, int w, int h, double x, double y)
{
    const int ix = std::clamp(int(std::floor(x)), 0, w - 2), iy = std::clamp(int(std::floor(y)), 0, h - 2);
    const double ax = std::clamp(x - ix, 0.0, 1.0), ay = std::clamp(y - iy, 0.0, 1.0);
    const float *p = v.data() + size_t(iy) * size_t(w) + size_t(ix);
    return (1 - ay) * ((1 - ax) * p[0] + ax * p[1]) + ay * ((1 - ax) * p[w] + ax * p[w + 1]);
}
} // namespace

namespace {
// A source that looks like a star, as the extraction saw it.
struct Candidate {
    double x = 0, y = 0, size = 0, flux = 0;
};

// The star-like sources over `threshold` (grey levels above the background,
// which `im` no longer holds): 0, or SEP's status when it failed.
int Extract(const sep_image &im, const std::vector<float> &data, float threshold, std::vector<Candidate> &out)
{
    static const float kernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    Catalog cat;
    if (int status = sep_extract(&im, threshold, SEP_THRESH_ABS, kMinArea, kernel, 3, 3, SEP_FILTER_CONV, 32, 0.005, 1,
                                 1.0, &cat.c))
        return status;
    const sep_catalog &c = *cat.c;
    out.clear();
    for (int i = 0; i < c.nobj; ++i) {
        const double a = c.a[i], b = c.b[i], peak = c.peak[i], flux = c.flux[i];
        if (c.flag[i] & (SEP_OBJ_TRUNC | SEP_OBJ_SINGU) || !(a > 0 && b > 0 && peak > 0 && flux > 0))
            continue;
        if (a > kWidestStarPx || b < kRoundness * a)
            continue;
        if (2 * std::numbers::pi * a * b * peak > kMostSpread * flux)
            continue;
        // A ring or a box is dark where its light is centred.
        if (ValueAt(data, im.w, im.h, c.x[i], c.y[i]) < 0.5 * peak)
            continue;
        out.push_back({c.x[i], c.y[i], std::sqrt(a * b), flux});
    }
    return 0;
}
// How far the light about (x, y) strays from a Gaussian star of the same
// centre, size and light: the sum of the differences over the light, 0 for a
// star drawn as one, over 1 for the strokes of a letter.
double Stray(const std::vector<float> &v, int w, int h, double x, double y, double sigma, double flux)
{
    const int r = int(std::ceil(3 * sigma));
    const int x0 = std::max(0, int(x) - r), x1 = std::min(w - 1, int(x) + r);
    const int y0 = std::max(0, int(y) - r), y1 = std::min(h - 1, int(y) + r);
    const double norm = flux / (2 * std::numbers::pi * sigma * sigma);
    double stray = 0, light = 0;
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            const double d2 = (i - x) * (i - x) + (j - y) * (j - y);
            const double value = v[size_t(j) * size_t(w) + size_t(i)];
            stray += std::fabs(value - norm * std::exp(-d2 / (2 * sigma * sigma)));
            light += std::max(0.0, value);
        }
    return light > 0 ? stray / light : 1;
}
// A candidate measured as a star: its windowed centre, at its own size, and
// its light in an aperture; nothing where it is no star's Gaussian.
std::optional<ListedStar> Measure(const sep_image &im, const std::vector<float> &data, int w, int h, const Candidate &c)
{
    short flag = 0;
    // The star's own size: the radius holding half its light, as the
    // sigma of a Gaussian.
    double half = 0;
    const double fraction = 0.5;
    double sigma = std::max(0.5, c.size);
    if (sep_flux_radius(&im, c.x, c.y, std::max(3.0, 6 * c.size), 0, 5, 0, nullptr, &fraction, 1, &half, &flag) == 0 &&
        half > 0 && std::isfinite(half))
        sigma = std::max(0.5, half / 1.1774);
    // The windowed centre: the light weighed by a Gaussian of that size,
    // which the threshold's cut does not bias.
    double x = c.x, y = c.y, wx = x, wy = y;
    int iterations = 0;
    if (sep_windowed(&im, x, y, sigma, 5, 0, &wx, &wy, &iterations, &flag) == 0 && std::isfinite(wx) &&
        std::isfinite(wy) && std::hypot(wx - x, wy - y) < sigma) {
        x = wx;
        y = wy;
    }
    // The light within a few of its sizes, as one star's against another's.
    double sum = 0, sumErr = 0, area = 0;
    if (sep_sum_circle(&im, x, y, std::max(2.0, 3 * sigma), 0, 5, 0, &sum, &sumErr, &area, &flag) != 0 || !(sum > 0))
        sum = c.flux;
    if (Stray(data, w, h, x, y, sigma, sum) > kMostStray)
        return std::nullopt;
    // SEP's pixel centres are at whole coordinates; ours at halves.
    return ListedStar{x + 0.5, y + 0.5, sum};
}
} // namespace

std::optional<std::vector<ListedStar>> FindStars(const fit::GreyImage &image, int most, QString *error)
{
    std::vector<ListedStar> stars;
    const int w = image.width, h = image.height;
    if (w < kMinSide || h < kMinSide || !image.values || most <= 0)
        return stars;
    std::vector<float> data(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(image.values + y * image.stride, w, data.data() + size_t(y) * size_t(w));
    auto fail = [&](int status) {
        if (error)
            *error = SepError(status);
        return std::nullopt;
    };
    sep_image im{};
    im.data = data.data();
    im.dtype = SEP_TFLOAT;
    im.w = w;
    im.h = h;
    im.noise_type = SEP_NOISE_NONE;
    Background bkg;
    if (int status = sep_background(&im, 64, 64, 3, 3, 0.0, &bkg.b))
        return fail(status);
    if (int status = sep_bkg_subarray(bkg.b, data.data(), SEP_TFLOAT))
        return fail(status);
    // Only the brightest count: the extraction starts high, where names,
    // lines and the Milky Way give few sources and it is quick, and goes down
    // until there are enough.
    const float lowest = std::max(kFloorThreshold, kNoiseThresholds * sep_bkg_globalrms(bkg.b));
    // A picture full of the Milky Way or of names has many pixels over the
    // threshold at once: room for them (memory is taken as it is used).
    sep_set_extract_pixstack(std::clamp<size_t>(size_t(w) * size_t(h) / 2, 300000, size_t(1) << 22));
    std::vector<Candidate> found;
    for (const float times : {16.f, 4.f, 1.f}) {
        if (int status = Extract(im, data, lowest * times, found)) {
            // Too much light over a lower threshold: the stars over the higher
            // one are the brightest.
            if (!stars.empty())
                break;
            return fail(status);
        }
        // The brightest by their light over the threshold, up to twice as
        // many as asked for, then ranked by their light within an aperture.
        std::sort(found.begin(), found.end(), [](const Candidate &p, const Candidate &q) { return p.flux > q.flux; });
        stars.clear();
        for (size_t k = 0; k < found.size() && stars.size() < 2 * size_t(most); ++k)
            if (const auto star = Measure(im, data, w, h, found[k]))
                stars.push_back(*star);
        if (stars.size() >= size_t(most))
            break;
    }
    std::sort(stars.begin(), stars.end(), [](const ListedStar &p, const ListedStar &q) { return p.flux > q.flux; });
    if (stars.size() > size_t(most))
        stars.resize(size_t(most));
    return stars;
}

} // namespace sky
