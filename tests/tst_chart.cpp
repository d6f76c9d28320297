// A chart's projections, the scale solved from the base object and the angle
// measured on the sky, and the texts of a chart reading. Known values are the
// projections' own formulas at angles where they are exact; the charts are
// drawn here from places on the sky and read back.

#include "calc/reading.h"
#include "sky/chartcentre.h"
#include "sky/chartreading.h"

#include "longdouble.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

using sky::Projection;

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kDegree = kPi / 180;

const Projection kAll[] = {Projection::Stereographic, Projection::Gnomonic, Projection::Equidistant,
                           Projection::EqualArea, Projection::Orthographic};

// The scale at which a chart `height` px high shows `fov` degrees across its height.
long double ScaleFor(Projection p, long double fovDegrees, long double height)
{
    return height / 2 / sky::Rho(p, fovDegrees / 2 * kDegree);
}

// A place at `theta` degrees from the chart's centre at screen (960, 540), drawn on the desktop.
sky::Point Drawn(Projection p, long double scale, long double thetaDegrees, long double azimuthDegrees)
{
    const auto o = sky::ToChart(p, sky::FromPolar(thetaDegrees * kDegree, azimuthDegrees * kDegree), scale);
    return {960 + o->x, 540 + o->y};
}

sky::ChartObject Pair(sky::Point a, sky::Point b)
{
    return {{(a.x + b.x) / 2, (a.y + b.y) / 2}, std::hypot(b.x - a.x, b.y - a.y), std::array{a, b}};
}

struct Place {
    long double theta, azimuth; // degrees from the centre, degrees from the chart's x axis
};
} // namespace

Q_DECLARE_METATYPE(Projection)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(std::vector<sky::TopLevel>)
Q_DECLARE_METATYPE(std::optional<QRect>)

class TstChart : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void knownValues_data();
    void knownValues();
    void beyondReach_data();
    void beyondReach();
    void separation_data();
    void separation();
    void starPairsOnWideCharts_data();
    void starPairsOnWideCharts();
    void discOnChart_data();
    void discOnChart();
    void noScale_data();
    void noScale();
    void centreSway();
    void solvedPairOnWholePixels_data();
    void solvedPairOnWholePixels();
    void projectionSpread_data();
    void projectionSpread();
    void windowBeneath_data();
    void windowBeneath();
    void twoSignificant_data();
    void twoSignificant();
    void texts();
};

void TstChart::roundTrip_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("theta");
    QTest::addColumn<long double>("azimuth");
    for (Projection p : kAll) {
        const QString name = sky::ProjectionName(p);
        // Up to close to each one's reach: the hemisphere for gnomonic and orthographic.
        const long double far = sky::ReachTheta(p) < kPi ? 80 * kDegree : 170 * kDegree;
        for (long double theta : {0.0L, 1e-9L, 0.01L, 0.5L, 1.2L, far})
            for (long double azimuth : {0.0L, 2.0L, -2.9L})
                QTest::addRow("%s %.3Lg at %.1Lf", qPrintable(name), theta, azimuth) << p << theta << azimuth;
    }
}

void TstChart::roundTrip()
{
    QFETCH(Projection, projection);
    QFETCH(long double, theta);
    QFETCH(long double, azimuth);
    const sky::Vector place = sky::FromPolar(theta, azimuth);
    const long double scale = 1033.7L;
    const auto onChart = sky::ToChart(projection, place, scale);
    QVERIFY(onChart);
    const auto back = sky::ToSky(projection, *onChart, scale);
    QVERIFY(back);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs((*back)[i] - place[i]) < 1e-12L, qPrintable(Show((*back)[i] - place[i])));
    const auto inverse = sky::Theta(projection, sky::Rho(projection, theta));
    QVERIFY(inverse);
    QVERIFY(std::fabs(*inverse - theta) < 1e-12L);
}

void TstChart::knownValues_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("theta");
    QTest::addColumn<long double>("rho");
    QTest::newRow("stereographic 90") << Projection::Stereographic << 90 * kDegree << 2.0L;
    QTest::newRow("stereographic 60") << Projection::Stereographic << 60 * kDegree << 2 / std::sqrt(3.0L);
    QTest::newRow("gnomonic 45") << Projection::Gnomonic << 45 * kDegree << 1.0L;
    QTest::newRow("gnomonic 60") << Projection::Gnomonic << 60 * kDegree << std::sqrt(3.0L);
    QTest::newRow("equidistant 60") << Projection::Equidistant << 60 * kDegree << kPi / 3;
    QTest::newRow("equal-area 60") << Projection::EqualArea << 60 * kDegree << 1.0L;
    QTest::newRow("equal-area 180") << Projection::EqualArea << 180 * kDegree << 2.0L;
    QTest::newRow("orthographic 30") << Projection::Orthographic << 30 * kDegree << 0.5L;
    QTest::newRow("orthographic 90") << Projection::Orthographic << 90 * kDegree << 1.0L;
}

void TstChart::knownValues()
{
    QFETCH(Projection, projection);
    QFETCH(long double, theta);
    QFETCH(long double, rho);
    QVERIFY(std::fabs(sky::Rho(projection, theta) - rho) < 1e-15L);
    QVERIFY(std::fabs(*sky::Theta(projection, rho) - theta) < 1e-15L);
}

void TstChart::beyondReach_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("rho");
    QTest::addColumn<bool>("reached");
    QTest::newRow("orthographic past its rim") << Projection::Orthographic << 1.0001L << false;
    QTest::newRow("equal-area past its rim") << Projection::EqualArea << 2.0001L << false;
    QTest::newRow("equidistant past the far pole") << Projection::Equidistant << 3.2L << false;
    QTest::newRow("negative") << Projection::Stereographic << -0.1L << false;
    QTest::newRow("gnomonic far out") << Projection::Gnomonic << 1e6L << true;
    QTest::newRow("stereographic far out") << Projection::Stereographic << 1e6L << true;
}

void TstChart::beyondReach()
{
    QFETCH(Projection, projection);
    QFETCH(long double, rho);
    QFETCH(bool, reached);
    QCOMPARE(sky::Theta(projection, rho).has_value(), reached);
    // A point's distance from the centre is never negative.
    if (rho >= 0)
        QCOMPARE(sky::ToSky(projection, {rho * 100, 0}, 100).has_value(), reached);
}

void TstChart::separation_data()
{
    QTest::addColumn<Place>("a");
    QTest::addColumn<Place>("b");
    QTest::addColumn<long double>("expected");
    QTest::newRow("a right angle") << Place{0, 0} << Place{kPi / 2, 0} << kPi / 2;
    QTest::newRow("across the centre") << Place{0.3L, 0} << Place{0.4L, kPi} << 0.7L;
    // 1e-10 rad: an arccosine of the dot product would give 0 or 1.5e-8.
    QTest::newRow("tiny") << Place{1, 0.5L} << Place{1 + 1e-10L, 0.5L} << 1e-10L;
    QTest::newRow("nearly opposite") << Place{0, 0} << Place{kPi - 1e-10L, 1} << kPi - 1e-10L;
    // On one small circle about the centre: 2 asin(sin θ sin(Δφ/2)).
    QTest::newRow("same distance") << Place{0.5L, 0} << Place{0.5L, 1}
                                   << 2 * std::asin(std::sin(0.5L) * std::sin(0.5L));
}

void TstChart::separation()
{
    QFETCH(Place, a);
    QFETCH(Place, b);
    QFETCH(long double, expected);
    const long double s =
        sky::Separation(sky::FromPolar(a.theta, a.azimuth), sky::FromPolar(b.theta, b.azimuth));
    QVERIFY2(std::fabs(s - expected) <= 1e-15L * std::max(1.0L, expected), qPrintable(Show(s - expected)));
}

void TstChart::starPairsOnWideCharts_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("fov");
    QTest::addColumn<Place>("a");
    QTest::addColumn<Place>("b");
    QTest::addColumn<long double>("plainOffAtLeast"); // how far the plain ratio of diameters misses, %
    // The base pair, 5° apart near the centre; the measured pairs out to the
    // edges of a 60° stereographic and a 40° gnomonic chart on a 1080 px screen.
    const struct {
        const char *name;
        Place a, b;
        long double off60, off40;
    } pairs[] = {
        {"near the centre", {3, 20}, {8, 20}, 0, 0},
        {"radial at 20-28 deg", {20, 100}, {28, 100}, 3, 2},
        {"across the centre", {25, 0}, {25, 180}, 1.2L, 2},
        {"tangential at 28 deg", {28, 200}, {28, 230}, 3, 2},
        {"far corner", {24, 300}, {18, 330}, 2, 0.5L},
    };
    for (const auto &pair : pairs) {
        QTest::addRow("60 deg stereographic, %s", pair.name)
            << Projection::Stereographic << 60.0L << pair.a << pair.b << pair.off60;
        // The gnomonic chart is narrower; its pairs lie nearer the centre.
        const auto scaled = [](Place p) { return Place{p.theta * 19 / 30, p.azimuth}; };
        QTest::addRow("40 deg gnomonic, %s", pair.name)
            << Projection::Gnomonic << 40.0L << scaled(pair.a) << scaled(pair.b) << pair.off40;
    }
}

void TstChart::starPairsOnWideCharts()
{
    QFETCH(Projection, projection);
    QFETCH(long double, fov);
    QFETCH(Place, a);
    QFETCH(Place, b);
    QFETCH(long double, plainOffAtLeast);
    const long double scale = ScaleFor(projection, fov, 1080);
    const Place baseA{1, 60}, baseB{6, 60};
    const sky::Chart chart{projection, {960, 540}};
    const sky::ChartObject base = Pair(Drawn(projection, scale, baseA.theta, baseA.azimuth),
                                       Drawn(projection, scale, baseB.theta, baseB.azimuth));
    const sky::ChartObject measure =
        Pair(Drawn(projection, scale, a.theta, a.azimuth), Drawn(projection, scale, b.theta, b.azimuth));
    const auto placeOf = [](Place p) { return sky::FromPolar(p.theta * kDegree, p.azimuth * kDegree); };
    const long double baseDegrees = sky::Separation(placeOf(baseA), placeOf(baseB)) / kDegree;
    const long double truth = sky::Separation(placeOf(a), placeOf(b)) / kDegree;

    const auto solved = sky::SolveScale(chart, base, baseDegrees * kDegree);
    QVERIFY(solved);
    QVERIFY2(std::fabs(*solved / scale - 1) < 1e-12L, qPrintable(Show(*solved / scale - 1)));
    const auto m = sky::Measured(chart, base, baseDegrees, measure);
    QVERIFY(m);
    QVERIFY2(std::fabs(*m - truth) < 1e-10L, qPrintable(Show(*m - truth)));
    // What the correction is for: the plain ratio of the distances on screen.
    const long double plain = baseDegrees * measure.diameter / base.diameter;
    QVERIFY2(std::fabs(plain / truth - 1) * 100 >= plainOffAtLeast, qPrintable(Show(plain / truth - 1)));
}

void TstChart::discOnChart_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("tolerance");       // relative
    QTest::addColumn<long double>("plainOffAtLeast"); // how far the plain ratio misses, %
    // A circle's image is a circle.
    QTest::newRow("stereographic") << Projection::Stereographic << 1e-7L << 1.0L;
    // Stretched into an ellipse, with a circle of the mean diameter fitted to it:
    // good to the second order of the stretch. (Equal-area stretches one way as
    // much as it shrinks the other: its plain ratio is nearly right.)
    QTest::newRow("gnomonic") << Projection::Gnomonic << 2e-6L << 3.0L;
    QTest::newRow("equidistant") << Projection::Equidistant << 2e-6L << 0.3L;
    QTest::newRow("equal-area") << Projection::EqualArea << 2e-6L << 0.0L;
    QTest::newRow("orthographic") << Projection::Orthographic << 2e-6L << 1.5L;
}

void TstChart::discOnChart()
{
    QFETCH(Projection, projection);
    QFETCH(long double, tolerance);
    QFETCH(long double, plainOffAtLeast);
    const long double scale = ScaleFor(projection, 40, 1080);
    const sky::Chart chart{projection, {960, 540}};
    // A disc `diameter` degrees across at `theta` from the centre, bearing
    // `azimuth`, drawn limb point by limb point; the circle the user fits to it
    // has the mean of its extent across (along the line from the centre) and along.
    const auto drawn = [&](long double theta, long double azimuth, long double diameter) {
        const long double t = theta * kDegree, a = azimuth * kDegree, r = diameter / 2 * kDegree;
        const sky::Vector centre = sky::FromPolar(t, a);
        const sky::Vector out{std::cos(t) * std::cos(a), std::cos(t) * std::sin(a), -std::sin(t)};
        const sky::Vector side{-std::sin(a), std::cos(a), 0};
        long double nearest = 1e9L, farthest = -1e9L, widest = 0;
        constexpr int kSteps = 20000;
        for (int i = 0; i < kSteps; ++i) {
            const long double u = 2 * kPi * i / kSteps;
            sky::Vector limb;
            for (int j = 0; j < 3; ++j)
                limb[j] = std::cos(r) * centre[j] + std::sin(r) * (std::cos(u) * out[j] + std::sin(u) * side[j]);
            const auto p = sky::ToChart(projection, limb, scale);
            const long double radial = p->x * std::cos(a) + p->y * std::sin(a);
            const long double across = -p->x * std::sin(a) + p->y * std::cos(a);
            nearest = std::min(nearest, radial);
            farthest = std::max(farthest, radial);
            widest = std::max(widest, std::fabs(across));
        }
        const long double mid = (nearest + farthest) / 2;
        return sky::ChartObject{{960 + mid * std::cos(a), 540 + mid * std::sin(a)},
                                (farthest - nearest) / 2 + widest, std::nullopt};
    };
    // A Moon of 0.52° at 15° from the centre, and the base: a Sun of 0.53° at 4°.
    const sky::ChartObject base = drawn(4, 30, 0.53L), moon = drawn(15, 250, 0.52L);
    const auto m = sky::Measured(chart, base, 0.53L, moon);
    QVERIFY(m);
    QVERIFY2(std::fabs(*m / 0.52L - 1) < tolerance, qPrintable(Show(*m / 0.52L - 1)));
    // The plain ratio of the two circles misses where the chart stretches.
    const long double plain = 0.53L * moon.diameter / base.diameter;
    QVERIFY2(std::fabs(plain / 0.52L - 1) * 100 >= plainOffAtLeast, qPrintable(Show(plain / 0.52L - 1)));
}

void TstChart::noScale_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<long double>("baseDiameter");
    QTest::addColumn<long double>("baseDegrees");
    QTest::newRow("no base angle") << Projection::Stereographic << 100.0L << 0.0L;
    QTest::newRow("negative base angle") << Projection::Gnomonic << 100.0L << -1.0L;
    QTest::newRow("base of no size") << Projection::Stereographic << 0.0L << 1.0L;
    // An orthographic chart shows a hemisphere: no scale makes a circle at the
    // centre more than 180° across.
    QTest::newRow("more than the hemisphere") << Projection::Orthographic << 100.0L << 185.0L;
}

void TstChart::noScale()
{
    QFETCH(Projection, projection);
    QFETCH(long double, baseDiameter);
    QFETCH(long double, baseDegrees);
    const sky::Chart chart{projection, {960, 540}};
    const sky::ChartObject base{{960, 540}, baseDiameter, std::nullopt};
    QVERIFY(!sky::SolveScale(chart, base, baseDegrees * kDegree));
    QVERIFY(!sky::Measured(chart, base, baseDegrees, base));
}

void TstChart::centreSway()
{
    // A 60° stereographic chart: base at the centre, a wide pair far out.
    const Projection p = Projection::Stereographic;
    const long double scale = ScaleFor(p, 60, 1080);
    const sky::Chart chart{p, {960, 540}};
    const sky::ChartObject base = Pair(Drawn(p, scale, 1, 0), Drawn(p, scale, 1, 180));
    const sky::ChartObject far = Pair(Drawn(p, scale, 20, 45), Drawn(p, scale, 28, 45));
    const auto r = sky::Read(chart, base, 2, far, 9.0L, 0.01L);
    QVERIFY(r);
    QVERIFY(std::fabs(r->degrees - 8) < 1e-10L);
    // Found by moving the centre itself: the ± holds the largest change.
    long double largest = 0;
    for (int i = 0; i < 8; ++i) {
        sky::Chart moved = chart;
        moved.centre.x += 5 * std::cos(i * kPi / 4);
        moved.centre.y += 5 * std::sin(i * kPi / 4);
        largest = std::max(largest, std::fabs(*sky::Measured(moved, base, 2, far) - r->degrees));
    }
    QVERIFY(largest > 1e-4L);
    QCOMPARE(r->centreChange, largest);
    // The plain ± at the corrected reading's size (0.01° of 9° is 0.01 × 8 / 9° of 8°), and the sway.
    QVERIFY(std::fabs(*r->uncertainty - (0.01L * 8 / 9 + largest)) < 1e-12L);
    // Without a plain ± the reading has none.
    QVERIFY(!sky::Read(chart, base, 2, far, 9.0L, std::nullopt)->uncertainty);
}

void TstChart::solvedPairOnWholePixels_data()
{
    QTest::addColumn<long double>("fov");
    QTest::addColumn<long double>("fitError");
    QTest::newRow("10°, fitted to 0.01 px") << 10.0L << 0.01L;
    QTest::newRow("30°, fitted to 0.01 px") << 30.0L << 0.01L;
    QTest::newRow("30°, fitted to 0.1 px") << 30.0L << 0.1L;
}

// A renderer that puts each star at a whole pixel: the pairs' separations,
// measured on the drawn stars through the chart's true model, must lie within
// 3 × their ± of the sky's for 95 % of pairs, the ± not hiding the rounding.
void TstChart::solvedPairOnWholePixels()
{
    QFETCH(long double, fov);
    QFETCH(long double, fitError);
    const Projection p = Projection::Stereographic;
    const long double scale = ScaleFor(p, fov, 1080);
    const sky::Chart chart{p, {960, 540}};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<long double> theta(0, fov / 2), azimuth(0, 360);
    struct Star {
        sky::Vector sky;
        sky::Point drawn;
    };
    std::vector<Star> stars;
    long double squares = 0;
    for (int i = 0; i < 60; ++i) {
        const sky::Vector v = sky::FromPolar(theta(rng) * kDegree, azimuth(rng) * kDegree);
        const auto o = sky::ToChart(p, v, scale);
        const sky::Point drawn{std::round(960 + o->x), std::round(540 + o->y)};
        squares += std::pow(drawn.x - 960 - o->x, 2) + std::pow(drawn.y - 540 - o->y, 2);
        stars.push_back({v, drawn});
    }
    const double rms = double(std::sqrt(squares / stars.size()));
    int pairs = 0, held = 0;
    for (size_t i = 0; i + 1 < stars.size(); i += 2) {
        const sky::ChartObject pair = Pair(stars[i].drawn, stars[i + 1].drawn);
        const long double measured = *sky::Subtends(chart, pair, scale) / kDegree;
        const long double truth = sky::Separation(stars[i].sky, stars[i + 1].sky) / kDegree;
        const auto u = sky::SolvedUncertainty(measured, pair.diameter, fitError, true, rms, int(stars.size()), 1080);
        QVERIFY(u && *u > 0);
        ++pairs;
        held += std::fabs(measured - truth) <= 3 * *u;
    }
    QVERIFY2(held >= 0.95 * pairs, qPrintable(QStringLiteral("%1 of %2").arg(held).arg(pairs)));
    QVERIFY(!sky::SolvedUncertainty(1, 0, 0.1L, true, rms, 30, 1080));
}

void TstChart::projectionSpread_data()
{
    QTest::addColumn<long double>("fov");
    QTest::addColumn<Place>("measureFrom");
    QTest::addColumn<Place>("measureTo");
    QTest::addColumn<long double>("least");
    QTest::addColumn<long double>("most");
    // A stereographic chart read as a photograph, base pair 2° across its centre.
    QTest::newRow("10°, measure near the centre") << 10.0L << Place{0.5, 30} << Place{1.5, 30} << 0.0L << 1e-3L;
    QTest::newRow("60°, measure at the centre") << 60.0L << Place{0.2, 0} << Place{1, 180} << 0.0L << 1e-3L;
    QTest::newRow("60°, measure far out") << 60.0L << Place{20, 45} << Place{28, 45} << 0.05L << 1.0L;
    QTest::newRow("20°, measure at the edge") << 20.0L << Place{6, 90} << Place{9, 90} << 0.005L << 0.2L;
}

// The spread must cover what the chart's own projection does to the plain
// reading, and be small where no projection matters.
void TstChart::projectionSpread()
{
    QFETCH(long double, fov);
    QFETCH(Place, measureFrom);
    QFETCH(Place, measureTo);
    QFETCH(long double, least);
    QFETCH(long double, most);
    const Projection p = Projection::Stereographic;
    const long double scale = ScaleFor(p, fov, 1080);
    const sky::ChartObject base = Pair(Drawn(p, scale, 1, 0), Drawn(p, scale, 1, 180));
    const sky::ChartObject measure =
        Pair(Drawn(p, scale, measureFrom.theta, measureFrom.azimuth), Drawn(p, scale, measureTo.theta, measureTo.azimuth));
    const long double plain = 2 * measure.diameter / base.diameter;
    const auto spread = sky::ProjectionSpread({960, 540}, base, 2, measure, plain);
    QVERIFY(spread);
    QVERIFY2(*spread >= least && *spread <= most, qPrintable(QString::number(double(*spread))));
    const long double truth = *sky::Measured({p, {960, 540}}, base, 2, measure);
    QVERIFY(*spread >= std::fabs(truth - plain) / plain * (1 - 1e-9L));
    QVERIFY(!sky::ProjectionSpread({960, 540}, base, 2, measure, 0));
}

void TstChart::twoSignificant_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.017") << 0.01704L << QChar('.') << QStringLiteral("0.017");
    QTest::newRow("0.30") << 0.2996L << QChar('.') << QStringLiteral("0.30");
    QTest::newRow("0.0996 to 0.10") << 0.0996L << QChar('.') << QStringLiteral("0.10");
    QTest::newRow("1.2") << 1.24L << QChar('.') << QStringLiteral("1.2");
    QTest::newRow("12") << 12.4L << QChar('.') << QStringLiteral("12");
    QTest::newRow("9.96 to 10") << 9.96L << QChar('.') << QStringLiteral("10");
    QTest::newRow("comma") << 0.0123L << QChar(',') << QStringLiteral("0,012");
    QTest::newRow("zero") << 0.0L << QChar('.') << QStringLiteral("0.0");
}

void TstChart::twoSignificant()
{
    QFETCH(long double, value);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);
    QCOMPARE(reading::TwoSignificant(value, decimal), expected);
}

void TstChart::windowBeneath_data()
{
    // Listed bottom first. Ours are 5 and 10; a frame's `within` names its client.
    QTest::addColumn<std::vector<sky::TopLevel>>("stacking");
    QTest::addColumn<std::optional<QRect>>("expected");
    const QRect chart(100, 40, 1600, 1000), circle(860, 440, 200, 200), other(900, 500, 300, 300);
    QTest::newRow("topmost of others") << std::vector<sky::TopLevel>{{1, chart}, {2, other}}
                                       << std::optional<QRect>(other);
    QTest::newRow("ours over it") << std::vector<sky::TopLevel>{{1, chart}, {5, circle}} << std::optional<QRect>(chart);
    QTest::newRow("a frame holding ours")
        << std::vector<sky::TopLevel>{{1, chart, {3}}, {9, circle, {11, 10}}} << std::optional<QRect>(chart);
    QTest::newRow("ours and a frame of ours over another")
        << std::vector<sky::TopLevel>{{1, chart}, {2, other}, {9, circle, {10}}, {5, circle}}
        << std::optional<QRect>(other);
    QTest::newRow("only ours") << std::vector<sky::TopLevel>{{5, circle}, {9, chart, {10}}} << std::optional<QRect>();
    QTest::newRow("beside every window") << std::vector<sky::TopLevel>{{1, QRect(0, 0, 100, 100)}}
                                         << std::optional<QRect>();
    QTest::newRow("no windows") << std::vector<sky::TopLevel>{} << std::optional<QRect>();
}

void TstChart::windowBeneath()
{
    QFETCH(std::vector<sky::TopLevel>, stacking);
    QFETCH(std::optional<QRect>, expected);
    QCOMPARE(sky::WindowAt(stacking, QPoint(960, 540), {5, 10}), expected);
}

void TstChart::texts()
{
    QCOMPARE(sky::ProjectionItems(),
             QStringList({"Photo (no correction)", "Stereographic", "Gnomonic", "Equidistant", "Equal-area",
                          "Orthographic"}));
    QVERIFY(!sky::ProjectionOfItem(0));
    QCOMPARE(*sky::ProjectionOfItem(2), Projection::Gnomonic);
    QCOMPARE(*sky::ProjectionOfItem(5), Projection::Orthographic);
    QVERIFY(!sky::ProjectionOfItem(6));
    QCOMPARE(sky::ProjectionName(Projection::EqualArea), QStringLiteral("equal-area"));
    QCOMPARE(sky::CentreCaption({960, 540}, sky::CentreSource::WindowBeneath),
             QStringLiteral("Chart centre: 960, 540 (window beneath)"));
    QCOMPARE(sky::CentreCaption({-3, 12}, sky::CentreSource::ByHand),
             QStringLiteral("Chart centre: -3, 12 (set by hand)"));
    QCOMPARE(sky::CentreCaption({961, 541}, sky::CentreSource::Solved),
             QStringLiteral("Chart centre: 961, 541 (from the solution)"));
    QVERIFY(sky::CentreHolds(sky::CentreSource::Solved) && sky::CentreHolds(sky::CentreSource::ByHand));
    QVERIFY(!sky::CentreHolds(sky::CentreSource::WindowBeneath) && !sky::CentreHolds(sky::CentreSource::ScreenCentre));
    QCOMPARE(sky::ProjectionSpreadLine(0.142L, QChar('.')),
             QStringLiteral("A chart's projection could change this by up to 14 %; choose it above"));
    QCOMPARE(sky::ProjectionSpreadLine(0.0123L, QChar(',')),
             QStringLiteral("A chart's projection could change this by up to 1,2 %; choose it above"));
    // 4.531194° ± 0.000861°, as the help page's example.
    const long double m = 4 + 31.0L / 60 + 52.3L / 3600, u = 3.1L / 3600;
    QCOMPARE(sky::ClipboardLine(m, u, QChar('.'), Projection::Stereographic, {960, 540}),
             QString::fromUtf8("4° 31′ 52.3″ ± 0° 0′ 3.1″ (4.531194° ± 0.000861°), stereographic chart, "
                               "centre 960, 540"));
    QCOMPARE(reading::UncertaintyCaption(m, u, QChar('.'), reading::Percent::TwoSignificant),
             QString::fromUtf8("± 0 : 0 : 3.1 (0.019 %)"));
}

QTEST_APPLESS_MAIN(TstChart)
#include "tst_chart.moc"
