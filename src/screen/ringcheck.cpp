#include "screen/ringcheck.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace screen {
namespace {

// The ring lies inside its diameter, one to a few pixels wide: its pixels are
// looked for from this far inside the outer edge to just beyond it.
constexpr double kBandInside = 5.0, kBandOutside = 1.5;
// The ground is looked at this far beyond the band on either side.
constexpr double kGroundGap = 4.0;
// A channel within this much of the ring's counts as its colour: a desktop
// scaled for HiDPI hands over a resampled picture whose ring pixels blend.
constexpr int kColourTolerance = 40;
// The ring shows when this share of the sampled places show it (a read taken
// while a window beneath repaints may keep a part of it); a picture's own
// pixels of the ring's colour are never arranged all round a circle.
constexpr double kShownShare = 0.25;
// Too few places in the picture to say anything.
constexpr int kLeastPlaces = 12;

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > kColourTolerance)
            return false;
    return true;
}

struct Sampler {
    const Picture &p;
    bool Inside(double x, double y) const { return x >= 0 && y >= 0 && x < p.width && y < p.height; }
    std::uint32_t At(double x, double y) const { return p.pixels[std::ptrdiff_t(y) * p.stride + std::ptrdiff_t(x)]; }
};

} // namespace

bool ShowsRing(const Picture &picture, const Ring &ring)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || !(ring.diameter > 0))
        return false;
    const Sampler s{picture};
    const double outer = ring.diameter / 2;
    const double first = std::max(0.0, outer - kBandInside), last = outer + kBandOutside;
    const double innerGround = first - kGroundGap, outerGround = last + kGroundGap;
    const int places = std::clamp(int(2 * std::numbers::pi * outer), 16, 720);
    int looked = 0, shown = 0;
    for (int i = 0; i < places; ++i) {
        const double a = 2 * std::numbers::pi * i / places, c = std::cos(a), sn = std::sin(a);
        auto x = [&](double r) { return ring.cx + r * c; };
        auto y = [&](double r) { return ring.cy + r * sn; };
        if (!s.Inside(x(first), y(first)) || !s.Inside(x(last), y(last)))
            continue;
        ++looked;
        bool ink = false;
        for (double r = first; r <= last && !ink; r += 0.5)
            ink = Near(s.At(x(r), y(r)), ring.rgb);
        if (!ink)
            continue;
        // On a ground of the ring's own colour the ring cannot be seen, nor told apart.
        const bool groundIn = innerGround >= 0 && s.Inside(x(innerGround), y(innerGround)) &&
                              Near(s.At(x(innerGround), y(innerGround)), ring.rgb);
        const bool groundOut = s.Inside(x(outerGround), y(outerGround)) && Near(s.At(x(outerGround), y(outerGround)), ring.rgb);
        if (!(groundIn && groundOut))
            ++shown;
    }
    return looked >= kLeastPlaces && shown >= kShownShare * looked;
}

} // namespace screen
