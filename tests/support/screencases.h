#pragma once
// Fit cases on real planetarium screens (screens.h loads them): each scene's
// grey values and the objects to fit, and rough starts over them as a user
// would place a circle: size 0.85 to 1.15 of the object's, centre off by up to
// a tenth of its radius. The grey values are the screen reader's (Rec. 601
// luma of 8-bit sRGB).

#include "fit/fit.h"
#include "screens.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace screencases {

struct Screen {
    QString name, half, style; // half: "tune" or "report"
    int width = 0, height = 0;
    std::vector<float> grey;
    int scale = 1; // the device pixel ratio it was drawn at
    fit::GreyImage view() const { return {width, height, width, grey.data(), double(scale)}; }
};

struct Case {
    QString scene, what;   // what: "bright pair Dubhe-Merak", "Moon", …
    bool disc = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a pair's stars, px
    double cx = 0, cy = 0, diameter = 0;   // a disc: centre and (equatorial) diameter, px
    double polar = 0;                      // an oblate disc's polar diameter, px; 0 if round
    double faintMag = 0;                   // a pair's fainter star's magnitude
    double truth() const { return disc ? diameter : std::hypot(x2 - x1, y2 - y1); }
};

inline Screen GreyScreen(const screens::Scene &scene)
{
    Screen s{scene.name, scene.half, scene.style, scene.image.width(), scene.image.height(), {}, std::max(1, scene.scale)};
    s.grey.reserve(std::size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scene.image.constScanLine(y));
        for (int x = 0; x < s.width; ++x)
            s.grey.push_back(0.299f * float(qRed(line[x])) + 0.587f * float(qGreen(line[x])) +
                             0.114f * float(qBlue(line[x])));
    }
    return s;
}

// The pairs and discs of one scene.
inline std::vector<Case> Cases(const screens::Scene &scene)
{
    std::vector<Case> cases;
    for (const screens::Pair &p : scene.pairs) {
        const screens::Star *a = scene.FindStar(p.a), *b = scene.FindStar(p.b);
        if (!a || !b)
            continue;
        Case c;
        c.scene = scene.name;
        c.what = p.kind + " pair " + p.a + "-" + p.b;
        c.x1 = a->x;
        c.y1 = a->y;
        c.x2 = b->x;
        c.y2 = b->y;
        c.faintMag = std::max(a->mag, b->mag);
        cases.push_back(c);
    }
    for (const screens::Disc &d : scene.discs) {
        Case c;
        c.scene = scene.name;
        c.what = d.name;
        c.disc = true;
        c.cx = d.x;
        c.cy = d.y;
        c.diameter = d.equatorialPx > 0 ? d.equatorialPx : d.diameterPx;
        c.polar = d.polarPx;
        cases.push_back(c);
    }
    return cases;
}

struct Scene {
    Screen screen;
    std::vector<Case> cases;
    QList<screens::Star> stars; // the catalogue's, brightest first
};

// Every scene of a folder of the given half, or of both when half is empty.
inline std::vector<Scene> LoadFolder(const QString &folder, const QString &half = {})
{
    std::vector<Scene> scenes;
    for (const QString &name : screens::Names(half, folder)) {
        if (const auto scene = screens::Load(name, nullptr, folder))
            scenes.push_back({GreyScreen(*scene), Cases(*scene), scene->stars});
    }
    return scenes;
}

// Every committed scene, loaded once.
inline const std::vector<Scene> &Committed()
{
    static const std::vector<Scene> scenes = LoadFolder(screens::Dir());
    return scenes;
}

// A rough start over a case, as a user puts a circle there by eye: size 0.85
// to 1.15 of the object's, centre off by up to a tenth of its radius. With a
// roughness below 1, closer by that factor: 0.2 is a start placed with care
// after a refusal asked for it (size within 3 %, centre within 0.02 radius).
inline fit::Circle RoughStart(const Case &c, std::mt19937_64 &rng, double roughness = 1)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = c.disc ? c.cx : (c.x1 + c.x2) / 2, cy = c.disc ? c.cy : (c.y1 + c.y2) / 2;
    const double d = c.truth(), a = 2 * 3.14159265358979323846 * u(rng),
                 e = roughness * 0.1 * d / 2 * std::sqrt(u(rng));
    return {cx + e * std::cos(a), cy + e * std::sin(a), d * (1 + roughness * (0.3 * u(rng) - 0.15))};
}

// Right: the first pair offered is the one meant. Offered: the first is
// another pair, but others are offered after it for the user to step to (the
// line says so and the marks show which stars). Wrong: the fit offered only
// other stars with nothing to choose, or a disc elsewhere.
enum class Verdict { Right, Refused, Offered, Wrong };

struct Tried {
    Verdict verdict = Verdict::Refused;
    fit::Refusal refusal;
    double error = 0;    // fitted minus true diameter or separation, px
    double reported = 0; // the error the fit reported, px
    double centre = 0;   // a disc: its fitted centre's distance from the true one, px
    int offered = 0;     // a pair: how many pairs were offered
    // True error within 3 reported errors and 0.05 px, as the fit promises.
    bool honest() const { return std::abs(error) <= 3 * reported + 0.05; }
};

// A star of a pair counts as found within 1.5 px of its true place (a
// rendered star is a few pixels wide); a disc within a tenth of its radius.
inline Tried Try(const Screen &s, const Case &c, const fit::Circle &start)
{
    Tried t;
    std::vector<fit::Result> offers;
    if (c.disc) {
        if (auto disc = fit::FitDiscEdge(s.view(), start, &t.refusal))
            offers.push_back(*disc);
    } else {
        offers = fit::FitStarPairs(s.view(), start, &t.refusal);
    }
    if (offers.empty())
        return t;
    const fit::Result *r = &offers.front();
    t.error = r->circle.diameter - c.truth();
    t.reported = r->diameterError;
    if (c.disc) {
        t.centre = std::hypot(r->circle.cx - c.cx, r->circle.cy - c.cy);
        t.verdict = t.centre <= 0.1 * c.diameter / 2 && std::abs(t.error) <= 0.1 * c.diameter ? Verdict::Right : Verdict::Wrong;
        return t;
    }
    auto near = [](const fit::Point &p, double x, double y) { return std::hypot(p.x - x, p.y - y) <= 1.5; };
    auto meant = [&](const fit::Result &o) {
        const auto &st = o.stars;
        return (near(st[0], c.x1, c.y1) && near(st[1], c.x2, c.y2)) || (near(st[0], c.x2, c.y2) && near(st[1], c.x1, c.y1));
    };
    t.offered = int(offers.size());
    t.verdict = meant(offers.front()) ? Verdict::Right : t.offered > 1 ? Verdict::Offered : Verdict::Wrong;
    return t;
}

} // namespace screencases
