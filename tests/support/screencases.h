#pragma once
// Fit cases on real planetarium screens: each scene's PNG and its truth
// (JSON: the stars' and discs' places in pixels, the pairs to measure), and
// rough starts over them as a user would place a circle: size 0.85 to 1.15 of
// the object's, centre off by up to a tenth of its radius. Read with Qt Gui;
// the grey values are the screen reader's (Rec. 601 luma of 8-bit sRGB).

#include "fit/fit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace screencases {

struct Screen {
    QString name, half, style; // half: "tune" or "report"
    int width = 0, height = 0;
    std::vector<float> grey;
    fit::GreyImage view() const { return {width, height, width, grey.data()}; }
};

struct Case {
    QString scene, what;   // what: "bright pair Dubhe-Merak", "Moon", …
    bool disc = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a pair's stars, px
    double cx = 0, cy = 0, diameter = 0;   // a disc: centre and (equatorial) diameter, px
    double polar = 0;                      // an oblate disc's polar diameter, px; 0 if round
    double truth() const { return disc ? diameter : std::hypot(x2 - x1, y2 - y1); }
};

inline bool LoadScreen(const QString &png, Screen &s)
{
    QImage im(png);
    if (im.isNull())
        return false;
    im = im.convertToFormat(QImage::Format_RGB32);
    s.width = im.width();
    s.height = im.height();
    s.grey.resize(std::size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(im.constScanLine(y));
        for (int x = 0; x < s.width; ++x)
            s.grey[std::size_t(y) * s.width + x] =
                0.299f * float(qRed(line[x])) + 0.587f * float(qGreen(line[x])) + 0.114f * float(qBlue(line[x]));
    }
    return true;
}

// The cases of one scene's truth file.
inline std::vector<Case> LoadCases(const QJsonObject &t)
{
    std::vector<Case> cases;
    const QString scene = t.value("scene").toString();
    std::map<QString, QJsonObject> stars;
    for (const QJsonValue &v : t.value("stars").toArray())
        stars[v.toObject().value("name").toString()] = v.toObject();
    for (const QJsonValue &v : t.value("pairs").toArray()) {
        const QJsonObject p = v.toObject();
        const QJsonObject a = stars[p.value("a").toString()], b = stars[p.value("b").toString()];
        if (a.isEmpty() || b.isEmpty())
            continue;
        Case c;
        c.scene = scene;
        c.what = p.value("kind").toString() + " pair " + p.value("a").toString() + "-" + p.value("b").toString();
        c.x1 = a.value("x").toDouble();
        c.y1 = a.value("y").toDouble();
        c.x2 = b.value("x").toDouble();
        c.y2 = b.value("y").toDouble();
        cases.push_back(c);
    }
    for (const QJsonValue &v : t.value("discs").toArray()) {
        const QJsonObject d = v.toObject();
        Case c;
        c.scene = scene;
        c.what = d.value("name").toString();
        c.disc = true;
        c.cx = d.value("x").toDouble();
        c.cy = d.value("y").toDouble();
        c.diameter = d.value("equatorial_diameter_px").toDouble(d.value("diameter_px").toDouble());
        c.polar = d.value("polar_diameter_px").toDouble(0);
        cases.push_back(c);
    }
    return cases;
}

struct Scene {
    Screen screen;
    std::vector<Case> cases;
};

// Every scene of a folder (NAME.png beside NAME.json) of the given half, or of both when half is empty.
inline std::vector<Scene> LoadFolder(const QString &folder, const QString &half = {})
{
    std::vector<Scene> scenes;
    const QDir dir(folder);
    for (const QString &json : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(json));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject t = QJsonDocument::fromJson(f.readAll()).object();
        if (!half.isEmpty() && t.value("half").toString() != half)
            continue;
        Scene s;
        if (!LoadScreen(dir.filePath(json.chopped(5) + ".png"), s.screen))
            continue;
        s.screen.name = t.value("scene").toString();
        s.screen.half = t.value("half").toString();
        s.screen.style = t.value("style").toString();
        s.cases = LoadCases(t);
        scenes.push_back(std::move(s));
    }
    return scenes;
}

// A rough start over a case, as a user puts a circle there by eye: size 0.85
// to 1.15 of the object's, centre off by up to a tenth of its radius.
inline fit::Circle RoughStart(const Case &c, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = c.disc ? c.cx : (c.x1 + c.x2) / 2, cy = c.disc ? c.cy : (c.y1 + c.y2) / 2;
    const double d = c.truth(), a = 2 * 3.14159265358979323846 * u(rng), e = 0.1 * d / 2 * std::sqrt(u(rng));
    return {cx + e * std::cos(a), cy + e * std::sin(a), d * (0.85 + 0.3 * u(rng))};
}

enum class Verdict { Right, Refused, Wrong };

struct Tried {
    Verdict verdict = Verdict::Refused;
    fit::Refusal refusal;
    double error = 0;    // fitted minus true diameter or separation, px
    double reported = 0; // the error the fit reported, px
    double centre = 0;   // a disc: its fitted centre's distance from the true one, px
    // True error within 3 reported errors and 0.05 px, as the fit promises.
    bool honest() const { return std::abs(error) <= 3 * reported + 0.05; }
};

// A star of a pair counts as found within 1.5 px of its true place (a
// rendered star is a few pixels wide); a disc within a tenth of its radius.
inline Tried Try(const Screen &s, const Case &c, const fit::Circle &start)
{
    Tried t;
    const auto r = c.disc ? fit::FitDiscEdge(s.view(), start, &t.refusal) : fit::FitStarPair(s.view(), start, &t.refusal);
    if (!r)
        return t;
    t.error = r->circle.diameter - c.truth();
    t.reported = r->diameterError;
    if (c.disc) {
        t.centre = std::hypot(r->circle.cx - c.cx, r->circle.cy - c.cy);
        t.verdict = t.centre <= 0.1 * c.diameter / 2 && std::abs(t.error) <= 0.1 * c.diameter ? Verdict::Right : Verdict::Wrong;
        return t;
    }
    auto near = [](const fit::Point &p, double x, double y) { return std::hypot(p.x - x, p.y - y) <= 1.5; };
    const auto &st = r->stars;
    const bool same = near(st[0], c.x1, c.y1) && near(st[1], c.x2, c.y2);
    const bool swapped = near(st[0], c.x2, c.y2) && near(st[1], c.x1, c.y1);
    t.verdict = same || swapped ? Verdict::Right : Verdict::Wrong;
    return t;
}

} // namespace screencases
