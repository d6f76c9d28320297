#include "fit/stars.h"

namespace fit::detail {
namespace {

// Sources kept from the scan, by their rise above the ring around them: a
// dense field holds hundreds in the annulus, and the pair meant is among
// the brightest.
constexpr std::size_t kMaxSources = 600;
// A source rises 5 sigma of the pixel noise above the ring kRiseRadius px
// around it (outside a bright star's clipped core), and 4 % of the
// brightest rise in the scan: a rendered chart has no noise, and the Milky
// Way's and a nebula's mottle is fainter than that.
constexpr double kDetectSigmas = 5, kMinRiseOfBrightest = 0.04;
constexpr double kRiseRadius = 6;
// The profile: rings of kSectors samples at 1, 2, … kAperture px about the
// centroid, and the ground on rings from kGroundFrom to kGroundTo px: a
// planetarium draws its bright stars 18 px across at scale 1 (its very
// brightest twice that: kWideScale), and the Milky Way's slope hardly
// matters that close.
constexpr int kSectors = 16; // and twice that on the ground's rings
constexpr int kAperture = 10;
constexpr double kGroundFrom = 12, kGroundTo = 14;
constexpr double kWideScale = 2;
// Compact: within the aperture the profile falls below a quarter of the
// peak (a disc, a nebula or a thick label does not).
constexpr double kCompactEdge = 0.25;
// Round: on every ring of the aperture where the ring's median holds a
// tenth of the peak or more (a square's corners show there), the middle half of the directions spreads by
// less than half that median. A letter's strokes, a line or two stars
// side by side are bright in some directions only; a line through a star
// takes a few directions of sixteen, outside the middle half.
constexpr int kRoundRings = kAperture;
constexpr double kRoundSpread = 0.5, kRoundOfPeak = 0.1;
// Peaked: the centre holds 60 % of the peak's rise or more (a letter's
// centroid falls between its strokes), and the profile does not rise again
// outwards by more than a tenth of the peak.
constexpr double kCentreOfPeak = 0.6, kRiseAgain = 0.1;
// A flat core: three pixels or more of the 3 × 3 around the peak within
// kFlatTolerance of its rise at the peak's value.
constexpr int kFlatPixels = 3;
// Two peaks within 3 px with no dip between them (the profile between them
// stays above 85 % of the lower) are one source's plateau. Further apart,
// sources that centre on the same place are merged once measured.
constexpr double kSamePeak = 3, kNoDip = 0.85;
// A star that stands less than this many sigmas of the pixel noise above
// its ground (a photograph's faint star) is centred on a flat ground: its
// window cannot tell a slope from its noise. A chart's stars, with next to
// no noise, are centred on a sloping one.
constexpr double kSlopeSigmas = 1000;
// Sources centred closer than this (px) are one.
constexpr double kSameCentre = 2;
// A star stands on a smooth ground: the sky, the Milky Way's glow. Where its
// ground's rings vary, beyond the pixel noise, by more than this share of
// its peak it is a speck of a textured surface (a crater on the Moon).
constexpr double kMottleOfPeak = 0.07;
// Another star within the aperture with a fifth of the peak merges with it
// (a letter or a line beside it is masked when it is centred).
constexpr double kMergeShare = 0.2;

struct Peak {
    double v, rise;
    int x, y;
};

// Each pixel at least as bright as its neighbours (on a plateau, the first
// of it in reading order) is a peak.
bool IsPeak(const GreyImage &im, int x, int y, double v)
{
    if (x < 1 || y < 1 || x + 1 >= im.width || y + 1 >= im.height)
        return false;
    const float *p = im.values + y * im.stride + x;
    const std::ptrdiff_t up = -im.stride, down = im.stride;
    return v > p[-1] && v > p[up - 1] && v > p[up] && v > p[up + 1] && v >= p[1] && v >= p[down - 1] &&
           v >= p[down] && v >= p[down + 1];
}

// The unit vectors of a ring of n samples (8, 16 or 32), taken once: rings
// are sampled hundreds of thousands of times a fit.
template <int n> const std::array<Point, n> &Directions()
{
    static const std::array<Point, n> d = [] {
        std::array<Point, n> u;
        for (int q = 0; q < n; ++q)
            u[q] = {std::cos(2 * kPi * (q + 0.5) / n), std::sin(2 * kPi * (q + 0.5) / n)};
        return u;
    }();
    return d;
}

double RingMedian(const Sampler &s, double x, double y, double r, int n, std::vector<double> &buf)
{
    const Point *u = n == 8 ? Directions<8>().data() : n == 16 ? Directions<16>().data() : Directions<32>().data();
    buf.clear();
    for (int q = 0; q < n; ++q) {
        double w;
        if (s.at(x + r * u[q].x, y + r * u[q].y, w))
            buf.push_back(w);
    }
    return int(buf.size()) * 4 >= n * 3 ? Median(buf) : std::nan("");
}

// The ring kRiseRadius px about a pixel's centre, as whole-pixel offsets and
// the bilinear weights within them, the same for every pixel.
struct RingTap {
    int dx, dy;
    double ax, ay;
};
const std::array<RingTap, 8> &RiseTaps()
{
    static const std::array<RingTap, 8> taps = [] {
        std::array<RingTap, 8> t;
        for (std::size_t q = 0; q < t.size(); ++q) {
            const double fx = kRiseRadius * Directions<8>()[q].x, fy = kRiseRadius * Directions<8>()[q].y;
            t[q] = {int(std::floor(fx)), int(std::floor(fy)), fx - std::floor(fx), fy - std::floor(fy)};
        }
        return t;
    }();
    return taps;
}

// False when the ring about pixel (x, y) cannot have its median below top:
// half its samples or more lie at top or above. Most peaks of the noise fail
// on their first few samples, before any median is taken. Near the image's
// edge the full test decides.
bool MayRise(const GreyImage &im, int x, int y, double top)
{
    const int reach = int(kRiseRadius) + 1;
    if (x < reach || y < reach || x + reach >= im.width || y + reach >= im.height)
        return true;
    const float *c = im.values + y * im.stride + x;
    int above = 0;
    for (const RingTap &t : RiseTaps()) {
        const float *p = c + t.dy * im.stride + t.dx;
        const double w = (1 - t.ay) * ((1 - t.ax) * p[0] + t.ax * p[1]) + t.ay * ((1 - t.ax) * p[im.stride] + t.ax * p[im.stride + 1]);
        if (w >= top && ++above >= int(RiseTaps().size()) / 2)
            return false;
    }
    return true;
}

bool DipBetween(const Sampler &s, const Peak &a, const Peak &b)
{
    const double floor = kNoDip * std::min(a.v, b.v);
    for (int i = 1; i < 8; ++i) {
        double v;
        const double t = i / 8.0;
        if (s.at(a.x + 0.5 + t * (b.x - a.x), a.y + 0.5 + t * (b.y - a.y), v) && v < floor)
            return true;
    }
    return false;
}

// The peaks in the annulus that rise above the ring around them, brightest first.
std::vector<Peak> ScanPeaks(const Sampler &s, double cx, double cy, double rIn, double rOut, double noise)
{
    const GreyImage &im = s.im;
    std::vector<Peak> peaks;
    std::vector<double> buf;
    double brightest = 0;
    const int y0 = std::max(1, int(std::floor(cy - rOut))), y1 = std::min(im.height - 2, int(std::ceil(cy + rOut)));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - cy, outer2 = rOut * rOut - dy * dy;
        if (outer2 < 0)
            continue;
        const double xo = std::sqrt(outer2), inner2 = rIn * rIn - dy * dy, xi = inner2 > 0 ? std::sqrt(inner2) : -1;
        const float *row = im.values + y * im.stride;
        auto span = [&](double a, double b) {
            const int xa = std::max(1, int(std::floor(cx + a))), xb = std::min(im.width - 2, int(std::ceil(cx + b)));
            for (int x = xa; x <= xb; ++x) {
                // Most pixels fail on their row neighbours (a value that is not finite fails every comparison).
                if (!(row[x] > row[x - 1] && row[x] >= row[x + 1]))
                    continue;
                const double v = row[x];
                if (!IsPeak(im, x, y, v))
                    continue;
                // Fainter than the brightest so far allows: dropped below in any case.
                const double least = std::max(kDetectSigmas * noise, kMinRiseOfBrightest * brightest);
                if (!MayRise(im, x, y, v - least))
                    continue;
                const double around = RingMedian(s, x + 0.5, y + 0.5, kRiseRadius, 8, buf);
                const double rise = v - around;
                if (!(rise > kDetectSigmas * noise) || !std::isfinite(rise))
                    continue;
                brightest = std::max(brightest, rise);
                peaks.push_back({v, rise, x, y});
            }
        };
        if (xi < 0) {
            span(-xo, xo);
        } else {
            span(-xo, -xi);
            span(xi, xo);
        }
    }
    std::erase_if(peaks, [&](const Peak &p) { return p.rise < kMinRiseOfBrightest * brightest; });
    std::sort(peaks.begin(), peaks.end(), [](const Peak &a, const Peak &b) { return a.rise > b.rise; });
    // A plateau or a ridge gives several peaks side by side: the first stands for them.
    std::vector<Peak> kept;
    for (const Peak &p : peaks) {
        if (kept.size() >= kMaxSources)
            break;
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const Peak &k) {
            return std::abs(k.x - p.x) <= kSamePeak && std::abs(k.y - p.y) <= kSamePeak &&
                   Dist(k.x - p.x, k.y - p.y) <= kSamePeak && !DipBetween(s, k, p);
        });
        if (!seen)
            kept.push_back(p);
    }
    return kept;
}

// Centroid of what rises above a fifth of the peak within reach (the noise
// and a glow's wings below that would pull it to the window's centre),
// four times, each about the last: a clipped core's corner pixel, where the
// scan met it, does not pull it aside.
void Centroid(const Sampler &s, const Peak &p, double ground, int reach, double &x, double &y)
{
    const double cut = ground + 0.2 * (p.v - ground);
    x = p.x + 0.5;
    y = p.y + 0.5;
    for (int round = 0; round < 4; ++round) {
        const int px = int(std::floor(x)), py = int(std::floor(y));
        double sw = 0, sx = 0, sy = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                double v;
                if (s.pixel(px + dx, py + dy, v) && v > cut) {
                    sw += v - cut;
                    sx += (v - cut) * (px + dx + 0.5);
                    sy += (v - cut) * (py + dy + 0.5);
                }
            }
        if (!(sw > 0))
            return;
        x = sx / sw;
        y = sy / sw;
    }
}

// Ground, rise, flux, shape and flat core of the source at peak p.
// On a scale times the rings' radii: the brightest stars' glows are wider.
Source Measure(const Sampler &s, const Peak &p, double scale, double noise)
{
    Source src;
    std::vector<double> buf, ground;
    for (double r = kGroundFrom; r <= kGroundTo; r += 1) {
        RingMedian(s, p.x + 0.5, p.y + 0.5, scale * r, 2 * kSectors, buf);
        ground.insert(ground.end(), buf.begin(), buf.end());
    }
    if (int(ground.size()) < kSectors)
        return src;
    src.ground = Median(ground);
    src.peak = p.v - src.ground;
    if (!(src.peak > 0))
        return src;
    const double mottle = RobustSigma(ground);
    const bool smooth = mottle * mottle <= noise * noise + std::pow(kMottleOfPeak * src.peak, 2);
    Centroid(s, p, src.ground, int(std::lround(6 * scale)), src.x, src.y);
    // The profile from the median of each ring: a line or a letter across
    // a few directions does not move it.
    std::array<double, kAperture + 1> prof{}, spread{};
    prof[0] = src.peak;
    src.flux = 0.25 * kPi * scale * scale * src.peak;
    for (int r = 1; r <= kAperture; ++r) {
        prof[r] = RingMedian(s, src.x, src.y, scale * r, kSectors, buf) - src.ground;
        if (!std::isfinite(prof[r]))
            return src;
        src.flux += 2 * kPi * r * scale * scale * std::max(0.0, prof[r]);
        std::sort(buf.begin(), buf.end());
        spread[r] = buf[buf.size() * 3 / 4 - 1] - buf[buf.size() / 4];
    }
    bool round = prof[1] >= kRoundOfPeak * src.peak;
    for (int r = 1; r <= kRoundRings && round; ++r)
        round = prof[r] < kRoundOfPeak * src.peak || spread[r] <= kRoundSpread * prof[r];
    const bool compact = prof[kAperture] <= kCompactEdge * src.peak;
    double centre;
    bool peaked = s.at(src.x, src.y, centre) && centre - src.ground >= kCentreOfPeak * src.peak;
    for (int r = 1; r <= kRoundRings; ++r)
        peaked = peaked && prof[r] <= prof[r - 1] + kRiseAgain * src.peak;
    src.star = round && compact && peaked && smooth;
    int flat = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double v;
            flat += s.pixel(p.x + dx, p.y + dy, v) && v >= p.v - kFlatTolerance * src.peak;
        }
    src.saturated = flat >= kFlatPixels;
    return src;
}

} // namespace

std::vector<Source> FindSources(const Sampler &s, double cx, double cy, double rIn, double rOut)
{
    const double noise = PixelNoise(s.im, cx, cy, rOut);
    // A source is measured at the size it was drawn: at twice the size, a
    // crater's speck of two pixels is as round and compact as a star.
    const double drawn = s.im.pixelRatio > 1 && std::isfinite(s.im.pixelRatio) ? s.im.pixelRatio : 1;
    std::vector<Source> out;
    for (const Peak &p : ScanPeaks(s, cx, cy, rIn, rOut, noise)) {
        Source src = Measure(s, p, drawn, noise);
        // Not compact at the first scale: perhaps a bright star's wide glow.
        if (!src.star && src.peak > 0)
            if (Source wide = Measure(s, p, kWideScale * drawn, noise); wide.star)
                src = wide;
        src.sloped = src.saturated || !(src.peak < kSlopeSigmas * noise);
        if (src.peak > kDetectSigmas * noise)
            out.push_back(src);
    }
    // A peak on a line or a letter beside a star may centre on the star
    // itself: the same source, kept once, by its brightest peak.
    std::sort(out.begin(), out.end(), [](const Source &a, const Source &b) { return a.peak > b.peak; });
    std::vector<Source> once;
    for (const Source &src : out)
        if (std::none_of(once.begin(), once.end(),
                         [&](const Source &o) { return Dist(o.x - src.x, o.y - src.y) < kSameCentre * drawn; }))
            once.push_back(src);
    out = std::move(once);
    for (Source &a : out)
        for (const Source &b : out)
            if (&a != &b && b.star && b.peak >= kMergeShare * a.peak && Dist(a.x - b.x, a.y - b.y) <= kAperture * drawn)
                a.merged = true;
    std::sort(out.begin(), out.end(), [](const Source &a, const Source &b) { return a.flux > b.flux; });
    return out;
}

} // namespace fit::detail
