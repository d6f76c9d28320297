// The star pairs the user may have meant: of the pairs of stars near the
// start circle's ring that match it as a rough start would, the brightest
// first; of those a careful start matches closely, the one it matches.

#include "fit/stars.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fit {
namespace detail {
namespace {

// Stars count within a quarter of the start's radius of its ring (4 px at
// least): a start sized by eye within 15 % and placed within a tenth of the
// radius leaves each star of the pair within 0.29 of it, but a wider band
// takes in more that is no star (a checkerboard's cells, say).
constexpr double kBand = 0.25, kMinBand = 4;
// The pair lies across the circle: 143 degrees apart or more seen from its
// centre (cosine -0.8), its midpoint within 0.3 of the radius (and 2 px).
constexpr double kOppositeCos = -0.8, kMidpointReach = 0.3, kMidpointSlack = 2;
// Of the stars in the band, the brightest this many make pairs: a wide
// field's default chart holds a hundred brighter than a faint pair meant.
constexpr std::size_t kMaxStars = 100;
// A pair's match to the circle: any pair the rough start could have been
// meant for matches alike (its midpoint within about 0.12 of the radius and
// a pixel of the centre, its size within about 15 % of the circle's), and
// beyond that the match falls steeply: the eighth powers of those two,
// summed. Among pairs that match, the brighter wins: 3 times the logarithm
// of its fainter star's flux (tuned on the tuning half of the real screens).
constexpr double kMidpointScale = 0.12, kSizeScale = 0.15, kMatchPower = 8, kFluxWeight = 3;
// A pair whose mismatch passes this (its midpoint or size 1.6 times as far
// out as a rough start puts it) is no pair the start was meant for, however
// bright, and alone it is none either.
constexpr double kMaxMismatch = 43;
// A start may also have been placed with care, after a refusal asked for it:
// within about 1.5 % of the radius (and half a pixel) of the pair's midpoint
// and 1.5 % of its size. A pair it matches that closely weighs 200 times
// more: the rough placement's spread over the careful one's (about 180),
// careful and rough starts taken as equally likely. A careful circle over a
// faint pair then outweighs brighter pairs that only roughly match it; a
// larger weight lets rough starts that happen to sit on some other pair land
// there (tuned on the tuning half of the real screens).
constexpr double kCarefulCentre = 0.015, kCarefulSlack = 0.5, kCarefulSize = 0.015, kCarefulWeight = 200;
// The pairs offered: the best, then the next by weight until those left out
// weigh together less than the best's e³th part (a twentieth): on a dense
// chart many faint pairs match, and the user picks among those that rival
// the best. Enough to step through by hand.
constexpr double kClearLead = 3;
constexpr std::size_t kMaxOffered = 9;

struct Candidate {
    int i = -1, j = -1;
    double score = 0;
};

// The pairs that match the start, best first, cut to those offered.
std::vector<Candidate> RankedPairs(const std::vector<Source> &stars, const Circle &start, double r0)
{
    std::vector<Candidate> pairs;
    for (int i = 0; i < int(stars.size()); ++i)
        for (int j = i + 1; j < int(stars.size()); ++j) {
            const Source &a = stars[i], &b = stars[j];
            const double ax = a.x - start.cx, ay = a.y - start.cy, bx = b.x - start.cx, by = b.y - start.cy;
            const double cosAng = (ax * bx + ay * by) / std::max(1e-9, Dist(ax, ay) * Dist(bx, by));
            if (cosAng > kOppositeCos)
                continue;
            const double mid = Dist(0.5 * (a.x + b.x) - start.cx, 0.5 * (a.y + b.y) - start.cy);
            if (mid > kMidpointReach * r0 + kMidpointSlack)
                continue;
            const double sep = Dist(b.x - a.x, b.y - a.y);
            const double size = std::log(sep / (2 * r0));
            const double m = mid / (kMidpointScale * r0 + 1), z = size / kSizeScale;
            const double mismatch = std::pow(m, kMatchPower) + std::pow(std::abs(z), kMatchPower);
            if (mismatch > kMaxMismatch)
                continue;
            const double mc = mid / (kCarefulCentre * r0 + kCarefulSlack), zc = size / kCarefulSize;
            const double match = std::log(std::exp(-mismatch) + kCarefulWeight * std::exp(-0.5 * (mc * mc + zc * zc)));
            pairs.push_back({i, j, kFluxWeight * std::log(std::min(a.flux, b.flux)) + match});
        }
    // Ties keep the order found, so the same screen always offers the same order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    if (pairs.empty())
        return pairs;
    const double best = pairs.front().score;
    double rest = 0;
    for (const Candidate &c : pairs)
        rest += std::exp(c.score - best);
    std::size_t offered = 0;
    while (offered < pairs.size() && offered < kMaxOffered) {
        rest -= std::exp(pairs[offered].score - best);
        ++offered;
        if (rest < std::exp(-kClearLead))
            break;
    }
    pairs.resize(offered);
    return pairs;
}

// The pair measured, or why it cannot be.
std::optional<Result> Measured(const GreyImage &image, const Sampler &s, Source a, Source b,
                               Refusal::Reason &why)
{
    if (a.merged || b.merged || !CentreOnProfile(s, a) || !CentreOnProfile(s, b)) {
        why = Refusal::StarMerged;
        return std::nullopt;
    }
    why = Refusal::NothingFound;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double sep = std::hypot(dx, dy);
    if (!(sep > 0))
        return std::nullopt;
    const double ux = dx / sep, uy = dy / sep;
    const double var = ux * ux * (a.sxx + b.sxx) + uy * uy * (a.syy + b.syy) + 2 * ux * uy * (a.sxy + b.sxy);
    auto pair = Checked(image, 0.5 * (a.x + b.x), 0.5 * (a.y + b.y), sep, std::sqrt(std::max(0.0, var)));
    if (pair)
        pair->stars = {Point{a.x, a.y}, Point{b.x, b.y}};
    return pair;
}

} // namespace
} // namespace detail

namespace detail {
namespace {
// The offered pairs measured, the first `most` of them.
std::vector<Result> Offers(const GreyImage &image, const Circle &start, Refusal *why, std::size_t most)
{
    auto refuse = [&](Refusal::Reason reason) {
        if (why)
            *why = {reason};
        return std::vector<Result>();
    };
    if (!UsableImage(image) || !UsableStart(image, start))
        return refuse(Refusal::NothingFound);
    const Sampler s{image};
    const double r0 = start.diameter / 2, band = std::max(kBand * r0, kMinBand);
    std::vector<Source> stars;
    for (const Source &src : FindSources(s, start.cx, start.cy, std::max(0.0, r0 - band), r0 + band))
        if (src.star && std::abs(Dist(src.x - start.cx, src.y - start.cy) - r0) <= band && stars.size() < kMaxStars)
            stars.push_back(src);
    const std::vector<Candidate> ranked = RankedPairs(stars, start, r0);
    if (ranked.empty())
        return refuse(Refusal::NothingFound);
    // The best pair that cannot be measured is refused: offering the next
    // instead would put the circle on stars the user likely did not mean.
    std::vector<Result> offered;
    for (const Candidate &c : ranked) {
        if (offered.size() >= most)
            break;
        Refusal::Reason reason = Refusal::NothingFound;
        auto pair = Measured(image, s, stars[c.i], stars[c.j], reason);
        if (pair)
            offered.push_back(*pair);
        else if (offered.empty())
            return refuse(reason);
    }
    return offered;
}
} // namespace
} // namespace detail

std::vector<Result> FitStarPairs(const GreyImage &image, const Circle &start, Refusal *why)
{
    return detail::Offers(image, start, why, detail::kMaxOffered);
}

std::optional<Result> FitStarPair(const GreyImage &image, const Circle &start, Refusal *why)
{
    auto offered = detail::Offers(image, start, why, 1);
    if (offered.empty())
        return std::nullopt;
    return offered.front();
}

} // namespace fit
