#include "fit/fit.h"
#include "scenes.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using scenes::Negative;

Q_DECLARE_METATYPE(scenes::Negative)

namespace {

// The fit's promise on its inputs: a result is finite, centred on the image,
// with a positive diameter and error.
void CheckSane(const std::optional<fit::Result> &r, const fit::GreyImage &im)
{
    if (!r)
        return;
    QVERIFY(std::isfinite(r->circle.cx) && std::isfinite(r->circle.cy) && std::isfinite(r->circle.diameter));
    QVERIFY(std::isfinite(r->diameterError) && r->diameterError >= 0);
    QVERIFY(r->circle.cx >= 0 && r->circle.cx <= im.width && r->circle.cy >= 0 && r->circle.cy <= im.height);
    QVERIFY(r->circle.diameter > 0);
}

double LogUniform(std::mt19937_64 &rng, double a, double b)
{
    return std::exp(std::uniform_real_distribution<double>(std::log(a), std::log(b))(rng));
}
double Uniform(std::mt19937_64 &rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

// A table of lit phases: the arguments of scenes::RandomPhase.
void PhaseColumns()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("lit");
    QTest::addColumn<int>("seas");
    QTest::addColumn<quint64>("seed");
}

scenes::DiscScene RowPhase()
{
    QFETCH(double, radius);
    QFETCH(double, blur);
    QFETCH(double, lit);
    QFETCH(int, seas);
    QFETCH(quint64, seed);
    return scenes::RandomPhase(radius, blur, lit, seas, seed);
}

struct Stats {
    int n = 0;
    double sum2 = 0, worst = 0;
    void add(double e)
    {
        ++n;
        sum2 += e * e;
        worst = std::max(worst, std::abs(e));
    }
    double rms() const { return n ? std::sqrt(sum2 / n) : 0; }
};

} // namespace

class TstFit : public QObject {
    Q_OBJECT
private slots:
    void disc_data();
    void disc();
    void discSet();
    void screenDisc_data();
    void screenDisc();
    void discAmongClutter_data();
    void discAmongClutter();
    void phase_data();
    void phase();
    void phaseSet();
    void nearlyFull_data();
    void nearlyFull();
    void seaOnCrescentLimb_data();
    void seaOnCrescentLimb();
    void starPair_data();
    void starPair();
    void starPairSet();
    void starPairOnChart_data();
    void starPairOnChart();
    void starPairRefusals_data();
    void starPairRefusals();
    void starPairsOffered_data();
    void starPairsOffered();
    void nothingToFit_data();
    void nothingToFit();
    void garbage_data();
    void garbage();
    void notFiniteValues();
};

void TstFit::disc_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("blur");
    QTest::addColumn<bool>("bright");
    QTest::addColumn<int>("seed");
    QTest::newRow("r 8 sharp") << 8.0 << 0.0 << true << 1;
    QTest::newRow("r 8 blur 2") << 8.0 << 2.0 << true << 2;
    QTest::newRow("r 8 blur 2 dark") << 8.0 << 2.0 << false << 3;
    QTest::newRow("r 15 blur 1 dark") << 15.0 << 1.0 << false << 4;
    QTest::newRow("r 40 blur 0.5") << 40.0 << 0.5 << true << 5;
    QTest::newRow("r 120 sharp dark") << 120.0 << 0.0 << false << 6;
    QTest::newRow("r 300 blur 2") << 300.0 << 2.0 << true << 7;
    QTest::newRow("r 1000 blur 1") << 1000.0 << 1.0 << true << 8;
}

// One disc, the start circle off by 20 % in radius and centre.
void TstFit::disc()
{
    QFETCH(double, radius);
    QFETCH(double, blur);
    QFETCH(bool, bright);
    QFETCH(int, seed);
    const auto s = scenes::RandomDisc(radius, blur, bright, seed);
    const auto r = fit::FitDiscEdge(s.image.view(), s.start);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - 2 * radius;
    QVERIFY2(std::abs(err) <= 0.15, qPrintable(QString::number(err)));
    QVERIFY(std::hypot(r->circle.cx - s.disc.cx, r->circle.cy - s.disc.cy) <= 0.15);
    // The reported error means something: the real one within a few of it.
    QVERIFY2(std::abs(err) <= 4 * r->diameterError + 0.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(err).arg(r->diameterError)));
}

// A seeded random set: radius 8 to 250, blur 0 to 2, bright and dark.
void TstFit::discSet()
{
    std::mt19937_64 rng(11);
    Stats st;
    for (int i = 0; i < 30; ++i) {
        const double radius = LogUniform(rng, 8, 250), blur = Uniform(rng, 0, 2);
        const auto s = scenes::RandomDisc(radius, blur, i % 2 == 0, rng());
        const auto r = fit::FitDiscEdge(s.image.view(), s.start);
        QVERIFY2(r, qPrintable(QStringLiteral("disc %1 radius %2 refused").arg(i).arg(radius)));
        st.add(r->circle.diameter - 2 * radius);
    }
    QVERIFY2(st.rms() <= 0.03, qPrintable(QString::number(st.rms())));
    QVERIFY2(st.worst <= 0.15, qPrintable(QString::number(st.worst)));
}

void TstFit::screenDisc_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<double>("flattening");
    QTest::addColumn<double>("cut");
    QTest::addColumn<double>("night");
    for (double radius : {12.0, 40.0, 150.0, 450.0})
        QTest::addRow("r %g", radius) << radius << 1 << quint64(radius * 10 + 1) << 0.0 << 0.0 << 0.0;
    // Jupiter and Saturn.
    QTest::newRow("Jupiter r 60") << 60.0 << 1 << quint64(1) << 0.065 << 0.0 << 0.0;
    QTest::newRow("Jupiter r 200") << 200.0 << 1 << quint64(2) << 0.065 << 0.0 << 0.0;
    QTest::newRow("Saturn r 90") << 90.0 << 1 << quint64(3) << 0.098 << 0.0 << 0.0;
    // A Moon 4 and 6 degrees from full: its dark side's limb is the
    // terminator, 0.4 and 0.8 px inside it.
    QTest::newRow("nearly full r 160") << 160.0 << 1 << quint64(4) << 0.0 << 0.0025 << 0.0;
    QTest::newRow("nearly full r 300") << 300.0 << 1 << quint64(5) << 0.0 << 0.0025 << 0.0;
    // Mars, 0.6 % flat (too little to call oblate), lit 0.9, its night side
    // a few grey levels above the sky: a circle through the lit limb alone
    // comes out up to 0.9 px small; the reading is the equatorial diameter.
    QTest::newRow("gibbous Mars r 55") << 55.0 << 1 << quint64(6) << 0.006 << 0.2 << 0.02;
    QTest::newRow("gibbous Mars r 75") << 75.0 << 1 << quint64(7) << 0.006 << 0.2 << 0.02;
}

// A disc as a planetarium draws it (hard edge, limb darkening, texture, 8-bit
// sRGB values): the limb within 0.3 px all round, the error honest, an oblate
// planet's polar diameter within 0.5 px.
void TstFit::screenDisc()
{
    QFETCH(double, radius);
    QFETCH(int, zoom);
    QFETCH(quint64, seed);
    QFETCH(double, flattening);
    QFETCH(double, cut);
    QFETCH(double, night);
    const auto s = scenes::ScreenDisc(radius, zoom, seed, flattening, cut, night);
    const auto r = fit::FitDiscEdge(s.image.view(), s.start);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - 2 * radius;
    const double miss = std::hypot(r->circle.cx - s.disc.cx, r->circle.cy - s.disc.cy) + std::abs(err) / 2;
    const QString what = QStringLiteral("%1 px off, diameter %2 ± %3, polar %4")
                             .arg(miss).arg(err).arg(r->diameterError).arg(r->polarDiameter);
    QVERIFY2(miss <= 0.3, qPrintable(what));
    QVERIFY2(std::abs(err) <= 3 * r->diameterError + 0.05, qPrintable(what));
    const double polar = flattening > 0.01 ? 2 * radius * (1 - flattening) : 0;
    QVERIFY2(std::abs(r->polarDiameter - polar) <= 0.5, qPrintable(what));
}

void TstFit::discAmongClutter_data()
{
    QTest::addColumn<QString>("clutter");
    QTest::addColumn<bool>("bright");
    QTest::newRow("second disc beside") << "disc" << true;
    QTest::newRow("second dark disc beside") << "disc" << false;
    QTest::newRow("label across the edge") << "label" << true;
    QTest::newRow("label across a dark disc's edge") << "label" << false;
    QTest::newRow("grid lines") << "grid" << true;
    QTest::newRow("grid lines on a dark disc") << "grid" << false;
}

void TstFit::discAmongClutter()
{
    QFETCH(QString, clutter);
    QFETCH(bool, bright);
    const double radius = 60;
    const auto s = scenes::RandomDisc(radius, 0.8, bright, 21, 0.2, [&](scenes::Image &im, const scenes::Disc &d) {
        const float ink = float(d.ground + 0.8 * d.contrast);
        if (clutter == QLatin1String("disc")) {
            scenes::Disc other = d;
            other.cx = d.cx + 2.2 * radius;
            other.cy = d.cy - 0.3 * radius;
            other.radius = 0.9 * radius;
            scenes::Draw(im, other);
        } else if (clutter == QLatin1String("label")) {
            scenes::DrawLabel(im, d.cx + 0.5 * radius, d.cy - 0.85 * radius, 6, ink);
        } else {
            scenes::DrawGrid(im, 25, 7, ink);
        }
    });
    const auto r = fit::FitDiscEdge(s.image.view(), s.start);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - 2 * radius;
    QVERIFY2(std::abs(err) <= 0.15, qPrintable(QString::number(err)));
}

void TstFit::phase_data()
{
    PhaseColumns();
    QTest::newRow("full with seas") << 80.0 << 1.0 << 1.0 << 5 << quint64(1);
    QTest::newRow("gibbous 0.9") << 30.0 << 0.6 << 0.9 << 4 << quint64(2);
    QTest::newRow("half") << 150.0 << 1.5 << 0.5 << 3 << quint64(3);
    QTest::newRow("crescent 0.3") << 40.0 << 0.3 << 0.3 << 2 << quint64(4);
    QTest::newRow("crescent 0.3 small") << 12.0 << 1.0 << 0.3 << 2 << quint64(5);
    QTest::newRow("large gibbous") << 700.0 << 2.0 << 0.7 << 6 << quint64(6);
}

// The limb of a lit phase with seas; the terminator is no part of it.
void TstFit::phase()
{
    const auto s = RowPhase();
    const auto r = fit::FitDiscEdge(s.image.view(), s.start);
    QEXPECT_FAIL("crescent 0.3 small", "a crescent of a dozen pixels' radius, blurred, is still refused", Abort);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - 2 * s.disc.radius;
    QVERIFY2(std::abs(err) <= 0.5, qPrintable(QString::number(err)));
}

void TstFit::nearlyFull_data()
{
    PhaseColumns();
    // Scenes where a circle through the terminator once won over the limb.
    for (int seed : {1, 5, 40, 54})
        QTest::addRow("r 84, seed %d", seed) << 84.0 << 0.7 << 0.99 << 3 << quint64(seed);
    // And where the terminator and the limb together made a smaller circle:
    // once 0.73 and 0.24 px small.
    QTest::newRow("r 15, lit 0.97") << 14.655181437768748 << 0.54238244315115713 << 0.96778577207552541 << 5
                                    << quint64(6394961013543014070ull);
    QTest::newRow("r 709, lit 0.9997") << 708.62100608226251 << 0.049832374064850818 << 0.99973753121948472 << 3
                                       << quint64(18137915682733992758ull);
}

// A Moon a day or two from full: along the dark half the terminator runs a
// pixel or two inside the limb. The circle is the limb's, to the accuracy of
// a full disc.
void TstFit::nearlyFull()
{
    const auto s = RowPhase();
    const auto r = fit::FitDiscEdge(s.image.view(), s.start);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - 2 * s.disc.radius;
    QVERIFY2(std::abs(err) <= 0.15, qPrintable(QString::number(err)));
}

void TstFit::seaOnCrescentLimb_data()
{
    PhaseColumns();
    // Scenes where a bent circle once came out 0.6 to 1.6 px too large while
    // saying 0.15 to 0.27.
    QTest::newRow("r 35, lit 0.39") << 35.264956037658266 << 1.6815782177660157 << 0.39370266197302084 << 6
                                    << quint64(12705312147504627852ull);
    QTest::newRow("r 33, lit 0.33") << 33.07014331073696 << 1.3749022536211688 << 0.33026624414050448 << 4
                                    << quint64(13513568207949043344ull);
    QTest::newRow("r 48, lit 0.44") << 48.142057633239737 << 1.6373711879598725 << 0.43501414982761566 << 6
                                    << quint64(3749782515885822854ull);
}

// A crescent whose limb ends in a sea, blurred: the sea's soft edge pulls the
// end of the arc outward and the circle bends to fit it, residuals and all.
// What is left of the limb cannot tell the two apart, so the fit refuses.
void TstFit::seaOnCrescentLimb()
{
    const auto s = RowPhase();
    QVERIFY(!fit::FitDiscEdge(s.image.view(), s.start));
}

// Of a seeded random set of phases, radius 8 to 250, only small blurred ones
// (a radius under 16 px) may be refused: their limb is too short and soft.
void TstFit::phaseSet()
{
    std::mt19937_64 rng(12);
    Stats st;
    for (int i = 0; i < 24; ++i) {
        const double radius = LogUniform(rng, 8, 250), blur = Uniform(rng, 0, 2), lit = Uniform(rng, 0.3, 1);
        const int seas = 2 + int(rng() % 5);
        const auto s = scenes::RandomPhase(radius, blur, lit, seas, rng());
        const auto r = fit::FitDiscEdge(s.image.view(), s.start);
        QVERIFY2(r || radius < 16, qPrintable(QStringLiteral("phase %1, radius %2, lit %3 refused").arg(i).arg(radius).arg(lit)));
        if (r)
            st.add(r->circle.diameter - 2 * radius);
    }
    QVERIFY2(st.n >= 20, qPrintable(QString::number(st.n)));
    QVERIFY2(st.rms() <= 0.15, qPrintable(QString::number(st.rms())));
    QVERIFY2(st.worst <= 0.5, qPrintable(QString::number(st.worst)));
}

void TstFit::starPair_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("separation");
    QTest::addColumn<double>("snr");
    QTest::addColumn<int>("seed");
    QTest::newRow("narrow, close") << 0.7 << 15.0 << 60.0 << 1;
    QTest::newRow("wide, close") << 3.0 << 15.0 << 60.0 << 2;
    QTest::newRow("narrow, far") << 0.7 << 1500.0 << 40.0 << 3;
    QTest::newRow("wide, far, faint") << 3.0 << 400.0 << 20.0 << 4;
    QTest::newRow("medium") << 1.5 << 120.0 << 100.0 << 5;
}

void TstFit::starPair()
{
    QFETCH(double, sigma);
    QFETCH(double, separation);
    QFETCH(double, snr);
    QFETCH(int, seed);
    const auto s = scenes::RandomStarPair(sigma, separation, snr, seed);
    const auto r = fit::FitStarPair(s.image.view(), s.start);
    QVERIFY(r);
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - s.separation();
    QVERIFY2(std::abs(err) <= 4 * r->diameterError + 0.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(err).arg(r->diameterError)));
    QVERIFY2(std::abs(err) <= 0.15, qPrintable(QString::number(err)));
    QVERIFY(std::hypot(r->circle.cx - (s.x1 + s.x2) / 2, r->circle.cy - (s.y1 + s.y2) / 2) <= 0.15);
}

// Peak signal-to-noise 20 to 200 (log-uniform), separation 15 to 800.
void TstFit::starPairSet()
{
    std::mt19937_64 rng(13);
    Stats st;
    for (int i = 0; i < 30; ++i) {
        const double sigma = Uniform(rng, 0.7, 3), separation = LogUniform(rng, 15, 800), snr = LogUniform(rng, 20, 200);
        const auto s = scenes::RandomStarPair(sigma, separation, snr, rng());
        const auto r = fit::FitStarPair(s.image.view(), s.start);
        QVERIFY2(r, qPrintable(QStringLiteral("pair %1 refused").arg(i)));
        st.add(r->circle.diameter - s.separation());
    }
    QVERIFY2(st.rms() <= 0.03, qPrintable(QString::number(st.rms())));
}

void TstFit::starPairOnChart_data()
{
    QTest::addColumn<double>("separation");
    QTest::addColumn<bool>("saturated");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<bool>("field");
    QTest::addColumn<bool>("srgb8");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("seed");
    QTest::newRow("glows") << 150.0 << false << false << false << false << false << 1.0 << 1;
    QTest::newRow("saturated glows") << 300.0 << true << false << false << false << false << 1.0 << 2;
    QTest::newRow("lines through them") << 200.0 << true << true << false << false << false << 1.0 << 3;
    QTest::newRow("names beside them") << 120.0 << false << false << true << false << false << 1.0 << 4;
    QTest::newRow("among fainter stars") << 400.0 << true << false << false << true << false << 1.0 << 5;
    QTest::newRow("all of it, 8-bit sRGB") << 250.0 << true << true << true << true << true << 1.0 << 6;
    QTest::newRow("all of it, zoomed 2x") << 180.0 << true << true << true << true << true << 2.0 << 7;
    QTest::newRow("faint field, close pair") << 60.0 << false << true << true << true << true << 1.0 << 8;
}

// A pair as a planetarium draws it: the fit lands on the pair meant, its
// centres unmoved by lines, names and neighbours, its error honest.
void TstFit::starPairOnChart()
{
    QFETCH(double, separation);
    QFETCH(bool, saturated);
    QFETCH(bool, lines);
    QFETCH(bool, labels);
    QFETCH(bool, field);
    QFETCH(bool, srgb8);
    QFETCH(double, zoom);
    QFETCH(int, seed);
    const auto s = scenes::ChartStarPair(separation, {saturated, lines, labels, field, srgb8, zoom}, seed);
    fit::Refusal why;
    const auto r = fit::FitStarPair(s.image.view(), s.start, &why);
    QVERIFY2(r, qPrintable(QStringLiteral("refused, reason %1").arg(why.reason)));
    CheckSane(r, s.image.view());
    const double err = r->circle.diameter - s.separation();
    QVERIFY2(std::abs(err) <= 0.15, qPrintable(QString::number(err)));
    QVERIFY2(std::abs(err) <= 3 * r->diameterError + 0.05,
             qPrintable(QStringLiteral("%1 said %2").arg(err).arg(r->diameterError)));
    // The centres are the stars': each within 0.15 px of one of them.
    for (const fit::Point &p : r->stars)
        QVERIFY(std::min(std::hypot(p.x - s.x1, p.y - s.y1), std::hypot(p.x - s.x2, p.y - s.y2)) <= 0.15);
}

void TstFit::starPairRefusals_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("reason");
    QTest::newRow("a single star") << "single" << int(fit::Refusal::NothingFound);
}

// Where there is no pair, or its stars cannot be measured, the fit says why
// instead of guessing.
void TstFit::starPairRefusals()
{
    QFETCH(QString, scene);
    QFETCH(int, reason);
    scenes::Image im(300, 300, 0.02f);
    const double c = 150, d = 100;
    DrawMoffat(im, c - d, c, 3, 2.5, 0.8);
    if (scene != QLatin1String("single"))
        DrawMoffat(im, c + d, c, 3, 2.5, 0.8);
    fit::Refusal why;
    QVERIFY(!fit::FitStarPair(im.view(), {c, c, 2 * d}, &why));
    QVERIFY(fit::FitStarPairs(im.view(), {c, c, 2 * d}, &why).empty());
    QCOMPARE(int(why.reason), reason);
}

void TstFit::starPairsOffered_data()
{
    QTest::addColumn<QList<double>>("peaks"); // pair k lies across the circle at k times 60 degrees
    QTest::addColumn<QList<int>>("offered");  // the pairs offered, in order
    QTest::newRow("one pair") << QList<double>{0.8} << QList<int>{0};
    QTest::newRow("two like pairs") << QList<double>{0.8, 0.8} << QList<int>{0, 1};
    QTest::newRow("three pairs, the brightest first") << QList<double>{0.6, 0.8, 0.7} << QList<int>{1, 2, 0};
    QTest::newRow("a far fainter pair is no rival") << QList<double>{0.1, 0.8} << QList<int>{1};
}

// Pairs that rival the best are offered after it, in order of brightness,
// each measured as the best would be; FitStarPair gives the first.
void TstFit::starPairsOffered()
{
    QFETCH(QList<double>, peaks);
    QFETCH(QList<int>, offered);
    scenes::Image im(300, 300, 0.02f);
    const double c = 150.3, d = 100;
    std::vector<std::array<fit::Point, 2>> pairs;
    for (int k = 0; k < int(peaks.size()); ++k) {
        const double a = k * M_PI / 3, dx = d * std::cos(a), dy = d * std::sin(a);
        pairs.push_back({fit::Point{c - dx, c - dy}, fit::Point{c + dx, c + dy}});
        for (const fit::Point &p : pairs.back())
            DrawMoffat(im, p.x, p.y, 3, 2.5, peaks[k]);
    }
    const fit::Circle start{c + 3, c - 2, 2 * d * 1.05};
    const auto offers = fit::FitStarPairs(im.view(), start);
    QCOMPARE(int(offers.size()), int(offered.size()));
    for (int n = 0; n < int(offers.size()); ++n) {
        const auto &want = pairs[size_t(offered[n])];
        QVERIFY2(std::abs(offers[n].circle.diameter - 2 * d) <= 0.1, qPrintable(QString::number(offers[n].circle.diameter)));
        QVERIFY(offers[n].diameterError > 0);
        for (const fit::Point &p : offers[n].stars)
            QVERIFY2(std::min(std::hypot(p.x - want[0].x, p.y - want[0].y), std::hypot(p.x - want[1].x, p.y - want[1].y)) <= 0.15,
                     qPrintable(QStringLiteral("offer %1 at (%2, %3)").arg(n).arg(p.x).arg(p.y)));
    }
    const auto first = fit::FitStarPair(im.view(), start);
    QVERIFY(first);
    QCOMPARE(first->circle.diameter, offers.front().circle.diameter);
}

void TstFit::nothingToFit_data()
{
    QTest::addColumn<Negative>("kind");
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 4; ++seed) {
        QTest::addRow("noise %d", seed) << Negative::Noise << seed;
        QTest::addRow("flat %d", seed) << Negative::Flat << seed;
        QTest::addRow("gradient %d", seed) << Negative::Gradient << seed;
        QTest::addRow("checkerboard %d", seed) << Negative::Checkerboard << seed;
        QTest::addRow("single star %d", seed) << Negative::SingleStar << seed;
    }
}

// Neither fit finds a disc or a pair where there is none, wherever the circle is.
void TstFit::nothingToFit()
{
    QFETCH(Negative, kind);
    QFETCH(int, seed);
    const int side = 200;
    const auto im = scenes::NegativeImage(kind, side, seed);
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 8; ++i) {
        const double cx = Uniform(rng, 40, 160), cy = Uniform(rng, 40, 160), d = Uniform(rng, 12, 180);
        const fit::Circle c{cx, cy, d};
        QVERIFY(!fit::FitDiscEdge(im.view(), c));
        QVERIFY(!fit::FitStarPair(im.view(), c));
    }
}

void TstFit::garbage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride"); // -1: the width
    QTest::addColumn<bool>("nullValues");
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::addColumn<double>("diameter");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    QTest::newRow("null values") << 100 << 100 << -1 << true << 50.0 << 50.0 << 60.0;
    QTest::newRow("empty image") << 0 << 0 << 0 << false << 0.0 << 0.0 << 10.0;
    QTest::newRow("tiny image") << 3 << 3 << -1 << false << 1.5 << 1.5 << 2.0;
    QTest::newRow("negative size") << -100 << 100 << 100 << false << 50.0 << 50.0 << 60.0;
    QTest::newRow("stride below width") << 100 << 100 << 50 << false << 50.0 << 50.0 << 60.0;
    QTest::newRow("zero diameter") << 100 << 100 << -1 << false << 50.0 << 50.0 << 0.0;
    QTest::newRow("negative diameter") << 100 << 100 << -1 << false << 50.0 << 50.0 << -60.0;
    QTest::newRow("huge diameter") << 100 << 100 << -1 << false << 50.0 << 50.0 << 1e12;
    QTest::newRow("NaN diameter") << 100 << 100 << -1 << false << 50.0 << 50.0 << nan;
    QTest::newRow("infinite centre") << 100 << 100 << -1 << false << inf << 50.0 << 60.0;
    QTest::newRow("NaN centre") << 100 << 100 << -1 << false << 50.0 << nan << 60.0;
    QTest::newRow("centre left of the image") << 100 << 100 << -1 << false << -30.0 << 50.0 << 60.0;
    QTest::newRow("centre below the image") << 100 << 100 << -1 << false << 50.0 << 400.0 << 60.0;
}

// Inputs that make no sense are refused, even with a disc on the image.
void TstFit::garbage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, nullValues);
    QFETCH(double, cx);
    QFETCH(double, cy);
    QFETCH(double, diameter);
    scenes::Image im(100, 100, 0.1f);
    scenes::Disc d;
    d.cx = d.cy = 50;
    d.radius = 30;
    scenes::Draw(im, d);
    const fit::GreyImage view{width, height, stride < 0 ? width : stride, nullValues ? nullptr : im.values.data()};
    const fit::Circle start{cx, cy, diameter};
    QVERIFY(!fit::FitDiscEdge(view, start));
    QVERIFY(!fit::FitStarPair(view, start));
}

// Pixels that are not numbers or out of all scale give a sane answer or none.
void TstFit::notFiniteValues()
{
    auto s = scenes::RandomDisc(40, 1, true, 31);
    const auto view = s.image.view();
    const fit::Circle start = s.start;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A few bad pixels on the limb cost it a few profiles, no more.
    for (int i = 0; i < 20; ++i)
        s.image.at(int(s.disc.cx + 40 * std::cos(i * 0.3)), int(s.disc.cy + 40 * std::sin(i * 0.3))) = i % 2 ? nan : inf;
    const auto r = fit::FitDiscEdge(view, start);
    QVERIFY(r);
    CheckSane(r, view);
    QVERIFY(std::abs(r->circle.diameter - 80) <= 0.15);
    // A disc is no star pair.
    QVERIFY(!fit::FitStarPair(view, start));
    // All of them bad, or at the ends of the float range.
    for (float bad : {nan, inf, -inf, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()}) {
        std::fill(s.image.values.begin(), s.image.values.end(), bad);
        QVERIFY(!fit::FitDiscEdge(view, start));
        QVERIFY(!fit::FitStarPair(view, start));
    }
    // Alternating extremes: no disc and no stars.
    for (std::size_t i = 0; i < s.image.values.size(); ++i)
        s.image.values[i] = (i * 7919 % 3) ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    QVERIFY(!fit::FitDiscEdge(view, start));
    QVERIFY(!fit::FitStarPair(view, start));
}

QTEST_GUILESS_MAIN(TstFit)
#include "tst_fit.moc"
