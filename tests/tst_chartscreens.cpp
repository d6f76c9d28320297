// Chart readings on real planetarium screens (Stellarium, tests/data/screens):
// both circles fitted to star pairs in the picture, the projection set and the
// centre at its default (the middle of the planetarium's full-screen window),
// read against the catalogue separations. The base is the pair nearest the
// centre, its angle typed to a tenth of a second; every other pair at least
// 80 px long within the central 90 % of the chart is measured.

#include "calc/reading.h"
#include "fit/fit.h"
#include "screencases.h"
#include "screens.h"
#include "sky/chartcentre.h"
#include "sky/chartreading.h"

#include <QTest>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The projection a scene names; nothing for one that is not azimuthal.
std::optional<sky::Projection> ProjectionNamed(const QString &name)
{
    if (name == QLatin1String("stereographic"))
        return sky::Projection::Stereographic;
    // Stellarium's "Perspective".
    if (name == QLatin1String("gnomonic") || name == QLatin1String("perspective"))
        return sky::Projection::Gnomonic;
    return std::nullopt;
}

struct Fitted {
    sky::ChartObject object;
    reading::Diameter diameter;
};

// A star pair as Fit to image leaves it, started from the pair's drawn places.
// Nothing when it took another star (a fit the user checks by eye and does
// again): that is the fit's matter, not the chart's.
std::optional<Fitted> Fit(const fit::GreyImage &image, QPointF a, QPointF b)
{
    const fit::Circle start{(a.x() + b.x()) / 2, (a.y() + b.y()) / 2, std::hypot(b.x() - a.x(), b.y() - a.y())};
    const auto r = fit::FitStarPair(image, start);
    if (!r)
        return std::nullopt;
    const auto near = [](const fit::Point &p, QPointF q) { return std::hypot(p.x - q.x(), p.y - q.y()) < 1.5; };
    if (!(near(r->stars[0], a) && near(r->stars[1], b)) && !(near(r->stars[0], b) && near(r->stars[1], a)))
        return std::nullopt;
    const std::array<sky::Point, 2> stars{sky::Point{r->stars[0].x, r->stars[0].y},
                                          sky::Point{r->stars[1].x, r->stars[1].y}};
    return Fitted{{{r->circle.cx, r->circle.cy}, r->circle.diameter, stars},
                  {static_cast<long double>(r->circle.diameter), r->diameterError}};
}

struct Tally {
    int pairs = 0, within = 0, covered = 0, unfitted = 0;
    double worst = 0, worstPlain = 0, sumSquares = 0;
};
} // namespace

class TstChartScreens : public QObject {
    Q_OBJECT
private slots:
    void starPairs_data();
    void starPairs();
};

void TstChartScreens::starPairs_data()
{
    QTest::addColumn<QString>("scene");
    for (const QString &name : screens::Names()) {
        const auto s = screens::Load(name);
        QVERIFY2(s, qPrintable(name));
        if (ProjectionNamed(s->projection) && !s->pairs.isEmpty())
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TstChartScreens::starPairs()
{
    QFETCH(QString, scene);
    QString error;
    const auto loaded = screens::Load(scene, &error);
    QVERIFY2(loaded, qPrintable(error));
    const screens::Scene &o = *loaded;
    const screencases::Screen grey = screencases::GreyScreen(o);
    const fit::GreyImage image = grey.view();

    // Stellarium's window fills the screen; the picture is the part of it kept,
    // `crop` from its corner, and every place below is in the picture's pixels.
    const QRect window(-o.cropX, -o.cropY, o.screenWidth, o.screenHeight);
    QVERIFY(window.contains(QRect(QPoint(), o.image.size())));
    const QPoint middle = sky::Middle(window);
    const sky::Chart chart{*ProjectionNamed(o.projection),
                           {static_cast<long double>(middle.x()), static_cast<long double>(middle.y())}};

    std::map<QString, QPointF> drawn;
    for (const screens::Star &s : o.stars)
        drawn[s.name] = {s.x, s.y};
    const QRectF central(window.x() + window.width() * 0.05, window.y() + window.height() * 0.05, window.width() * 0.9,
                         window.height() * 0.9);
    std::vector<screens::Pair> pairs;
    for (const screens::Pair &pair : o.pairs) {
        if (pair.separationPx >= 80 && central.contains(drawn[pair.a]) && central.contains(drawn[pair.b]))
            pairs.push_back(pair);
    }
    QVERIFY2(pairs.size() >= 2, "a base and a pair to measure");
    const auto midpointOff = [&](const screens::Pair &p) {
        const QPointF m = (drawn[p.a] + drawn[p.b]) / 2 - QPointF(middle);
        return std::hypot(m.x(), m.y());
    };
    std::sort(pairs.begin(), pairs.end(), [&](const screens::Pair &x, const screens::Pair &y) { return midpointOff(x) < midpointOff(y); });

    const long double baseDegrees = std::nearbyintl(pairs[0].separationDeg * 36000.0L) / 36000.0L;
    // With the stars where the planetarium drew them: what the chart alone leaves.
    const auto pt = [&](const QString &n) { return sky::Point{drawn[n].x(), drawn[n].y()}; };
    const auto drawnPair = [&](const screens::Pair &p) {
        return sky::ChartObject{{}, 0, std::array<sky::Point, 2>{pt(p.a), pt(p.b)}};
    };
    double worstFromTruth = 0, worstPlainFromDrawn = 0, worstSway = 0;
    for (size_t i = 1; i < pairs.size(); ++i) {
        const auto r = sky::Read(chart, drawnPair(pairs[0]), baseDegrees, drawnPair(pairs[i]), 0, std::nullopt);
        QVERIFY(r);
        worstFromTruth = std::max(worstFromTruth, 100 * std::fabs(double(r->degrees) / pairs[i].separationDeg - 1));
        worstSway = std::max(worstSway, double(100 * r->centreChange / r->degrees));
        const double plainFromDrawn = double(baseDegrees) * pairs[i].separationPx / pairs[0].separationPx;
        worstPlainFromDrawn = std::max(worstPlainFromDrawn, 100 * std::fabs(plainFromDrawn / pairs[i].separationDeg - 1));
    }

    // With both circles fitted: the base is the pair nearest the centre that the fit finds.
    std::optional<Fitted> base;
    size_t first = 0;
    while (first < pairs.size() && !(base = Fit(image, drawn[pairs[first].a], drawn[pairs[first].b])))
        ++first;
    Tally t;
    for (size_t i = 0; base && i < pairs.size(); ++i) {
        if (i == first)
            continue;
        const long double fittedBase = std::nearbyintl(pairs[first].separationDeg * 36000.0L) / 36000.0L;
        const auto m = Fit(image, drawn[pairs[i].a], drawn[pairs[i].b]);
        if (!m) {
            ++t.unfitted;
            continue;
        }
        const long double plain = fittedBase * m->diameter.value / base->diameter.value;
        const auto u = reading::Uncertainty(fittedBase, base->diameter, m->diameter);
        const auto r = sky::Read(chart, base->object, fittedBase, m->object, plain, u);
        QVERIFY(r && r->uncertainty);
        const double error = double(r->degrees) - pairs[i].separationDeg;
        const double percent = 100 * std::fabs(error) / pairs[i].separationDeg;
        ++t.pairs;
        t.within += percent <= 0.05;
        t.covered += std::fabs(error) <= double(*r->uncertainty);
        t.worst = std::max(t.worst, percent);
        t.sumSquares += percent * percent;
        t.worstPlain = std::max(t.worstPlain, 100 * std::fabs(double(plain) / pairs[i].separationDeg - 1));
        std::printf("%s %s-%s %.2f deg %.0f px: corrected %+.4f %% (± %.4f %%), plain %+.3f %%\n", qPrintable(scene),
                    qPrintable(pairs[i].a), qPrintable(pairs[i].b), pairs[i].separationDeg, pairs[i].separationPx,
                    100 * error / pairs[i].separationDeg, double(100 * *r->uncertainty / r->degrees),
                    100 * (double(plain) / pairs[i].separationDeg - 1));
    }
    std::printf("SCENE %s (%s %.0f deg, %s): %zu pairs; drawn places: corrected worst %.5f %%, centre sway worst "
                "%.3f %%, plain worst %.2f %%; fitted (%s): %d pairs, %d not; corrected worst %.4f %%, rms %.4f %%, "
                "within 0.05 %% %d/%d, ± covers %d/%d; plain worst %.2f %%\n",
                qPrintable(scene), qPrintable(o.projection), o.fovDeg, qPrintable(o.half),
                pairs.size() - 1, worstFromTruth, worstSway, worstPlainFromDrawn,
                base ? "base fitted" : "no base fitted", t.pairs, t.unfitted, t.worst,
                std::sqrt(t.sumSquares / std::max(1, t.pairs)), t.within, t.pairs, t.covered, t.pairs, t.worstPlain);
    // What the chart leaves, with the stars where the planetarium put them.
    QVERIFY(worstFromTruth < 0.001);
    // The fitted readings are reported, not held to a bound: where the fit
    // takes a label, a line, another star or a nebula's glow, that is the fit's miss.
}

QTEST_APPLESS_MAIN(TstChartScreens)
#include "tst_chartscreens.moc"
