#include "sky/chartsolve.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QString>

namespace sky {

namespace {
constexpr double kDeg = std::numbers::pi / 180;
// Residuals beyond this are not the chart's: a star matched to the wrong
// catalogue entry, a blend, a label over a star.
constexpr double kClipPx = 1.0;
// Huber's corner: below it a residual counts in full.
constexpr double kHuberPx = 0.3;

// A place relative to the chart's sky centre: east, north, and towards it.
std::array<double, 3> Standard(double ra0, double dec0, double ra, double dec)
{
    const double da = ra - ra0;
    return {std::cos(dec) * std::sin(da), std::sin(dec) * std::cos(dec0) - std::cos(dec) * std::sin(dec0) * std::cos(da),
            std::sin(dec) * std::sin(dec0) + std::cos(dec) * std::cos(dec0) * std::cos(da)};
}

// Picture pixel of a place, angles in radians; nothing beyond the reach.
std::optional<std::pair<double, double>> Project(Projection p, double ra0, double dec0, double cx, double cy,
                                                 double scale, double rotation, int parity, double ra, double dec)
{
    const auto s = Standard(ra0, dec0, ra, dec);
    const double h = std::hypot(s[0], s[1]), theta = std::atan2(h, s[2]);
    if (theta > double(ReachTheta(p)) || (p == Projection::Gnomonic && !(s[2] > 0)))
        return std::nullopt;
    const double rho = h > 0 ? scale * double(Rho(p, theta)) / h : 0;
    // North up, east left at rotation 0: the sky as seen from inside.
    const double a = -parity * s[0] * rho, b = -s[1] * rho;
    return std::pair{cx + std::cos(rotation) * a - std::sin(rotation) * b,
                     cy + std::sin(rotation) * a + std::cos(rotation) * b};
}

struct Place {
    double x, y, ra, dec; // radians
};

// The residuals of the kept places, weighted, for Eigen's Levenberg-Marquardt.
// Parameters: ra0, dec0, log scale, rotation, then cx, cy when the centre is free.
struct Residuals {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    int params, count;
    Projection projection;
    int parity;
    double fixedX, fixedY;
    const std::vector<Place> *places;
    const std::vector<double> *weights;

    Residuals(int n, Projection p, int par, double fx, double fy, const std::vector<Place> &pl,
              const std::vector<double> &w)
        : params(n), count(int(2 * pl.size())), projection(p), parity(par), fixedX(fx), fixedY(fy), places(&pl),
          weights(&w)
    {
    }

    int inputs() const { return params; }
    int values() const { return count; }

    int operator()(const InputType &q, ValueType &r) const
    {
        const bool free = q.size() == 6;
        for (size_t i = 0; i < places->size(); ++i) {
            const Place &pl = (*places)[i];
            const auto px = Project(projection, q[0], q[1], free ? q[4] : fixedX, free ? q[5] : fixedY,
                                    std::exp(q[2]), q[3], parity, pl.ra, pl.dec);
            const double w = (*weights)[i];
            r[Eigen::Index(2 * i)] = px ? w * (px->first - pl.x) : 1e3;
            r[Eigen::Index(2 * i + 1)] = px ? w * (px->second - pl.y) : 1e3;
        }
        return 0;
    }
};

struct Candidate {
    ChartModel model;
    bool fixedCentre = false;
    double cost = 0; // robust over every match
    double rms = 0;  // plain over the kept
    int kept = 0;
};

std::vector<double> Distances(const ChartModel &m, const std::vector<Place> &places)
{
    std::vector<double> d;
    for (const Place &p : places) {
        const auto px = Project(m.projection, m.ra * kDeg, m.dec * kDeg, m.centreX, m.centreY, m.scale, m.rotation,
                                m.parity, p.ra, p.dec);
        d.push_back(px ? std::hypot(px->first - p.x, px->second - p.y) : 1e3);
    }
    return d;
}

// Scale, rotation and pixel centre of a parity, by a similarity fitted to the
// gnomonic places around the stars' mean: close enough for any projection on
// the fields the index files serve.
ChartModel Start(Projection p, int parity, const std::vector<Place> &places)
{
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Place &pl : places)
        mean += Eigen::Vector3d(std::cos(pl.dec) * std::cos(pl.ra), std::cos(pl.dec) * std::sin(pl.ra), std::sin(pl.dec));
    const double ra0 = std::atan2(mean.y(), mean.x()), dec0 = std::atan2(mean.z(), mean.head<2>().norm());
    Eigen::MatrixXd a(2 * places.size(), 4);
    Eigen::VectorXd b(2 * places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        const auto s = Standard(ra0, dec0, places[i].ra, places[i].dec);
        const double u = -parity * s[0] / s[2], w = -s[1] / s[2];
        a.row(Eigen::Index(2 * i)) << u, -w, 1, 0;
        a.row(Eigen::Index(2 * i + 1)) << w, u, 0, 1;
        b[Eigen::Index(2 * i)] = places[i].x;
        b[Eigen::Index(2 * i + 1)] = places[i].y;
    }
    const Eigen::Vector4d q = a.colPivHouseholderQr().solve(b);
    return {p, ra0 / kDeg, dec0 / kDeg, q[2], q[3], std::hypot(q[0], q[1]), std::atan2(q[1], q[0]), parity};
}

// Robust fit: Huber weights re-weighted a few times, then the matches over
// kClipPx dropped, until the kept set settles.
Candidate Fit(ChartModel m, bool fixedCentre, double mx, double my, const std::vector<Place> &all)
{
    if (fixedCentre) {
        // The sky place at the window's middle, by the start's similarity.
        if (const auto sky = SkyOf(m, mx, my)) {
            m.ra = sky->first;
            m.dec = sky->second;
        }
        m.centreX = mx;
        m.centreY = my;
    }
    std::vector<bool> keep(all.size(), true);
    for (int round = 0; round < 6; ++round) {
        std::vector<Place> kept;
        for (size_t i = 0; i < all.size(); ++i)
            if (keep[i])
                kept.push_back(all[i]);
        if (kept.size() < size_t(kMinStars))
            break;
        std::vector<double> weights(kept.size(), 1.0);
        const int n = fixedCentre ? 4 : 6;
        Eigen::VectorXd q(n);
        q.head<4>() << m.ra * kDeg, m.dec * kDeg, std::log(m.scale), m.rotation;
        if (!fixedCentre)
            q.tail<2>() << m.centreX, m.centreY;
        for (int reweigh = 0; reweigh < 3; ++reweigh) {
            Residuals f(n, m.projection, m.parity, mx, my, kept, weights);
            Eigen::NumericalDiff<Residuals> diff(f);
            Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Residuals>> lm(diff);
            lm.minimize(q);
            Eigen::VectorXd r(f.values());
            f(q, r);
            for (size_t i = 0; i < kept.size(); ++i) {
                const double d = std::hypot(r[Eigen::Index(2 * i)], r[Eigen::Index(2 * i + 1)]) / weights[i];
                weights[i] = d > kHuberPx ? std::sqrt(kHuberPx / d) : 1.0;
            }
        }
        m.ra = std::remainder(q[0] / kDeg, 360.0);
        m.ra += m.ra < 0 ? 360 : 0;
        m.dec = q[1] / kDeg;
        m.scale = std::exp(q[2]);
        m.rotation = std::remainder(q[3], 2 * std::numbers::pi);
        if (!fixedCentre) {
            m.centreX = q[4];
            m.centreY = q[5];
        }
        const std::vector<double> d = Distances(m, all);
        std::vector<bool> next(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            next[i] = d[i] <= kClipPx;
        if (next == keep)
            break;
        keep = next;
    }
    Candidate c{m, fixedCentre, 0, 0, 0};
    double sum = 0;
    for (const double d : Distances(m, all)) {
        c.cost += std::min(d * d, kClipPx * kClipPx);
        if (d <= kClipPx) {
            sum += d * d;
            ++c.kept;
        }
    }
    c.rms = c.kept > 0 ? std::sqrt(sum / c.kept) : 1e3;
    return c;
}

// The better of a projection's fits: the centre at the window's middle when
// it fits about as well as a free one.
Candidate BestOf(Projection p, double mx, double my, const std::vector<Place> &places)
{
    std::optional<Candidate> best;
    for (const int parity : {1, -1}) {
        const Candidate fixed = Fit(Start(p, parity, places), true, mx, my, places);
        // On a narrow field the sky centre and the pixel centre nearly trade
        // for each other: the free fit starts where the fixed one ended.
        const Candidate free = Fit(fixed.model, false, mx, my, places);
        const bool asWell = fixed.cost <= free.cost * 1.1 + 0.05;
        const Candidate &c = asWell ? fixed : free;
        if (!best || c.cost < best->cost)
            best = c;
    }
    return *best;
}

// Why matches cannot be stars drawn on a picture, if they cannot: a value
// that is no number, a place off the sphere, or rows that repeat one another.
std::optional<QString> Corruption(const std::vector<Match> &matches)
{
    std::vector<std::array<double, 2>> pixels, places;
    for (const Match &m : matches) {
        if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.ra) || !std::isfinite(m.dec))
            return QStringLiteral("a match that is not a number");
        if (std::fabs(m.dec) > 90 || std::fabs(m.ra) > 720 || std::fabs(m.x) > 1e6 || std::fabs(m.y) > 1e6)
            return QStringLiteral("a match off the sky or the picture");
        pixels.push_back({m.x, m.y});
        places.push_back({m.ra, m.dec});
    }
    auto distinct = [](std::vector<std::array<double, 2>> v) {
        std::sort(v.begin(), v.end());
        return std::unique(v.begin(), v.end(), [](const auto &a, const auto &b) {
                   return std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6;
               }) - v.begin();
    };
    const auto different = std::min(distinct(pixels), distinct(places));
    if (matches.size() >= size_t(kMinStars) && different < kMinStars)
        return QStringLiteral("%1 matches at only %2 different places").arg(matches.size()).arg(different);
    return std::nullopt;
}
} // namespace

std::variant<Solution, Refusal> SolveChart(const std::vector<Match> &matches, double middleX, double middleY)
{
    if (auto corrupt = Corruption(matches)) {
        Refusal r{SolveFailure::Corrupt, 0, int(matches.size())};
        r.detail = *corrupt;
        return r;
    }
    if (matches.size() < size_t(kMinStars))
        return Refusal{SolveFailure::TooFewMatches, 0, int(matches.size())};
    // An even spread of at most kFitStars: as good a fit, in bounded time.
    std::vector<Place> places;
    const size_t n = std::min(matches.size(), size_t(kFitStars));
    for (size_t i = 0; i < n; ++i) {
        const Match &m = matches[i * matches.size() / n];
        places.push_back({m.x, m.y, m.ra * kDeg, m.dec * kDeg});
    }
    std::vector<Candidate> fits;
    for (int p = 0; p < kProjectionCount; ++p)
        fits.push_back(BestOf(Projection(p), middleX, middleY, places));
    std::sort(fits.begin(), fits.end(), [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
    const Candidate &best = fits.front();
    if (best.rms > kMaxRmsPx)
        return Refusal{SolveFailure::TooWide, best.rms, best.kept};
    // Well fitted, but by too few of the matches to rest on.
    if (best.kept < kMinStars)
        return Refusal{SolveFailure::TooFewMatches, best.rms, best.kept};
    Solution s{best.model, best.fixedCentre, best.kept, best.rms, std::nullopt};
    // Within a tenth in cost: the stars cannot tell the two apart.
    if (fits.size() > 1 && fits[1].cost <= best.cost * 1.1 + 1e-6)
        s.alike = fits[1].model.projection;
    return s;
}

std::optional<std::pair<double, double>> PixelOf(const ChartModel &m, double ra, double dec)
{
    return Project(m.projection, m.ra * kDeg, m.dec * kDeg, m.centreX, m.centreY, m.scale, m.rotation, m.parity,
                   ra * kDeg, dec * kDeg);
}

std::optional<std::pair<double, double>> SkyOf(const ChartModel &m, double x, double y)
{
    const double dx = (x - m.centreX) / m.scale, dy = (y - m.centreY) / m.scale;
    const double a = std::cos(m.rotation) * dx + std::sin(m.rotation) * dy;
    const double b = -std::sin(m.rotation) * dx + std::cos(m.rotation) * dy;
    const double east = -a * m.parity, north = -b, rho = std::hypot(east, north);
    const auto theta = Theta(m.projection, rho);
    if (!theta)
        return std::nullopt;
    const double t = double(*theta), sine = rho > 0 ? std::sin(t) / rho : 0;
    const double x0 = east * sine, y0 = north * sine, z0 = std::cos(t);
    const double dec0 = m.dec * kDeg;
    const double dec = std::asin(std::clamp(y0 * std::cos(dec0) + z0 * std::sin(dec0), -1.0, 1.0));
    double ra = m.ra + std::atan2(x0, z0 * std::cos(dec0) - y0 * std::sin(dec0)) / kDeg;
    ra = std::fmod(ra, 360.0);
    return std::pair{ra < 0 ? ra + 360 : ra, dec / kDeg};
}

double PositionAngle(double raA, double decA, double raB, double decB)
{
    const double da = (raB - raA) * kDeg, a = decA * kDeg, b = decB * kDeg;
    const double pa = std::atan2(std::sin(da) * std::cos(b), std::cos(a) * std::sin(b) - std::sin(a) * std::cos(b) * std::cos(da));
    const double deg = std::fmod(pa / kDeg + 360, 360.0);
    return deg;
}

} // namespace sky
