// The committed planetarium screens: every scene loads, and its truth holds
// together, so that a broken or hand-edited file is caught before a fit is
// measured against it.

#include "regional.h"
#include "screens.h"

#include <QTest>

#include <cmath>

// Checks the stored scenes twice over: as a set, whose names must match the pictures and whose two
// halves must cover the same kinds, and one by one. For the second, sceneConsistent_data gives
// each name a row of its own, so a bad scene fails under its name and the rest still run.
// sceneConsistent then loads the scene and works out again, from the values it stores, whatever
// follows from them: the projection's scale, the stars' pixels and the pairs' separations. The
// slots share no state and can run in any order.
class TestScreensCorpus : public QObject {
    Q_OBJECT

private slots:
    void everyPictureHasATruth();
    void bothHalvesOfEachKind();
    void sceneConsistent_data();
    void sceneConsistent();
};

void TestScreensCorpus::everyPictureHasATruth()
{
    // QCOMPARE of lists also compares the order, so the pictures are sorted by name and Names()
    // has to come in that order too.
    const QDir dir(screens::Dir());
    QStringList pictures = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // The reference is not const: chop() cuts the four characters of ".png" off the entries in
    // place.
    for (QString &p : pictures)
        p.chop(4);
    // Two empty lists would compare equal, so a wrong or empty folder has to fail here.
    QVERIFY2(!pictures.isEmpty(), qPrintable(screens::Dir()));
    QCOMPARE(pictures, screens::Names());
}

// A kind is a style drawn in a projection; the fit is tuned on one half and
// reported on the other, so each kind needs both.
void TestScreensCorpus::bothHalvesOfEachKind()
{
    const QStringList tune = screens::Names(QStringLiteral("tune"));
    const QStringList report = screens::Names(QStringLiteral("report"));
    // A scene left out of both halves makes the sum fall short of the total.
    QCOMPARE(tune.size() + report.size(), screens::Names().size());
    // Index 0 holds the kinds to tune on, 1 those to report. As sets they ignore how many scenes a
    // kind has.
    QSet<QString> kinds[2];
    for (int h = 0; h < 2; ++h)
        for (const QString &name : h == 0 ? tune : report) {
            const auto scene = screens::Load(name);
            QVERIFY2(scene, qPrintable(name));
            kinds[h].insert(scene->style + QLatin1Char('/') + scene->projection);
        }
    QCOMPARE(kinds[0], kinds[1]);
}

void TestScreensCorpus::sceneConsistent_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : screens::Names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestScreensCorpus::sceneConsistent()
{
    QFETCH(QString, name);
    QString error;
    const auto scene = screens::Load(name, &error);
    QVERIFY2(scene, qPrintable(error));
    const screens::Scene &s = *scene;
    QCOMPARE(s.name, name);
    QVERIFY(s.half == QLatin1String("tune") || s.half == QLatin1String("report"));
    QVERIFY(s.projection == QLatin1String("stereographic") || s.projection == QLatin1String("gnomonic"));
    // At 180° the gnomonic formula below would take the tangent of 90°.
    QVERIFY(s.fovDeg > 0 && s.fovDeg < 180);
    QVERIFY(s.k > 0);
    // The PNG is the screen or a part of it.
    QVERIFY(s.cropX >= 0 && s.cropY >= 0);
    QVERIFY(s.cropX + s.image.width() <= s.screenWidth);
    QVERIFY(s.cropY + s.image.height() <= s.screenHeight);
    // The height before cropping: a scale of 2 means 2160 pixels.
    QCOMPARE(s.screenHeight, 1080 * s.scale);
    // The projection's scale follows from the field of view.
    const double half = s.fovDeg * 3.14159265358979323846 / 360;
    // Half the screen's height is 2k·tan(half / 2) in the stereographic projection and k·tan(half)
    // in the gnomonic one, solved here for k. With 1080 pixels and 90°, that gives about 651.8 and
    // 540.
    const double k = s.projection == QLatin1String("stereographic") ? s.screenHeight / 4.0 / std::tan(half / 2)
                                                                     : s.screenHeight / 2.0 / std::tan(half);
    QVERIFY2(std::abs(s.k - k) < 1e-9 * k, qPrintable(QString::number(s.k - k)));
    QVERIFY(s.stars.size() + s.discs.size() > 0);

    auto inImage = [&](double x, double y) { return x >= 0 && y >= 0 && x < s.image.width() && y < s.image.height(); };
    for (const screens::Star &star : s.stars) {
        QVERIFY2(inImage(star.x, star.y), qPrintable(star.name));
        double x = 0, y = 0;
        s.Pixel(star.raDate, star.decDate, x, y);
        QVERIFY2(std::hypot(x - star.x, y - star.y) < 1e-5, qPrintable(star.name));   // stored to 1e-6 px
        QCOMPARE(star.name, QStringLiteral("HIP %1").arg(star.hip));
    }
    for (const screens::Disc &disc : s.discs) {
        QVERIFY2(inImage(disc.x, disc.y), qPrintable(disc.name));
        QVERIFY(disc.diameterPx > 0 && disc.diameterPx < s.image.height());
        QVERIFY(disc.illuminatedFraction > 0 && disc.illuminatedFraction <= 1);
        QVERIFY(disc.polarPx <= disc.equatorialPx);
    }
    for (const screens::Pair &pair : s.pairs) {
        // FindStar's results are checked before use, so a pair that names an absent star fails
        // instead of dereferencing null.
        const screens::Star *a = s.FindStar(pair.a), *b = s.FindStar(pair.b);
        QVERIFY2(a && b, qPrintable(pair.a + QLatin1Char('/') + pair.b));
        const double sep = screens::Separation(a->raJ2000, a->decJ2000, b->raJ2000, b->decJ2000);
        QVERIFY2(std::abs(sep - pair.separationDeg) < 1e-9, qPrintable(QString::number(sep - pair.separationDeg)));
        QVERIFY(std::abs(std::hypot(a->x - b->x, a->y - b->y) - pair.separationPx) < 1e-5);
        // At 80 pixels or more, an error of one pixel is at most 1.25 % of the separation.
        QVERIFY(pair.separationPx >= 80);
        QVERIFY(pair.kind == QLatin1String("bright") || pair.kind == QLatin1String("faint"));
    }
}

QTEST_GUILESS_MAIN(TestScreensCorpus)
#include "tst_screens_corpus.moc"
