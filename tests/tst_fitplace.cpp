// Where a fitted circle goes and what the page says of a fit: track bars for
// a diameter, the ring's centre in its window, the square read around a
// circle, the mapping between the read image and the desktop, the result lines.

#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "regional.h"

#include <QTest>
#include <cmath>

// Qt Test runs a slot once for every row made by the slot of the same name plus _data, so a rename
// has to change both. The tests share no state and do not depend on their order.
class TstFitPlace : public QObject {
    Q_OBJECT
private slots:
    void barsForDiameter_data();
    void barsForDiameter();
    void ringCentre_data();
    void ringCentre();
    void imageAndDesktop();
    void lines_data();
    void lines();
    void nextOffered_data();
    void nextOffered();
};

void TstFitPlace::barsForDiameter_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    // coarse × 400 div 42: 20 → 190, 21 → 200; the fine bar makes up the rest.
    QTest::newRow("on a coarse step") << 190 << 20 << 0;
    // 195 is as far from coarse 20 (190 + 5) as from coarse 21 (200 - 5); the tie goes to the
    // lower step.
    QTest::newRow("between steps, nearer the lower") << 195 << 20 << 5;
    QTest::newRow("nearer the upper") << 198 << 21 << -2;
    QTest::newRow("small") << 3 << 0 << 3;
    QTest::newRow("largest coarse step and more") << 962 << 100 << 10;
    // 1200 gets the same bars as 962, coarse 100 (952) and fine 10: a diameter out of reach ends
    // at the largest circle.
    QTest::newRow("beyond the bars: the largest") << 1200 << 100 << 10;
}

void TstFitPlace::barsForDiameter()
{
    QFETCH(int, diameter);
    QFETCH(int, coarse);
    QFETCH(int, fine);
    const overlay::Bars bars = overlay::BarsForDiameter(diameter);
    QCOMPARE(bars, (overlay::Bars{coarse, fine}));
    // Within reach the bars must give back the very diameter asked for: 198 → 21 and -2 → 200 - 2
    // = 198. Beyond 962 that cannot hold, as 1200 comes back as 962.
    if (diameter <= 962)
        QCOMPARE(overlay::CircleDiameter(bars.coarse, bars.fine), diameter);
}

void TstFitPlace::ringCentre_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("expected");
    // The ring's square starts at window div 2 − diameter div 2 (device pixels).
    QTest::newRow("even, scale 1") << 972 << 190 << 1.0 << 486.0;
    // 195 div 2 = 97, so the square starts at 486 - 97 = 389 and its centre lies at 389 + 97.5 =
    // 486.5, half a pixel off the window's middle.
    QTest::newRow("odd, scale 1") << 972 << 195 << 1.0 << 486.5;
    // 1944/2 = 972; 390 device pixels: 972 − 195 + 195 = 972 → 486 logical.
    QTest::newRow("odd, scale 2") << 972 << 195 << 2.0 << 486.0;
    // 972 × 1.5 = 1458 → 729; 190 × 1.5 = 285: 729 − 142 + 142.5 = 729.5 → 486.333…
    QTest::newRow("even, scale 1.5") << 972 << 190 << 1.5 << 729.5 / 1.5;
}

void TstFitPlace::ringCentre()
{
    QFETCH(int, window);
    QFETCH(int, diameter);
    QFETCH(double, ratio);
    QFETCH(double, expected);
    QCOMPARE(overlay::RingCentreOffset(window, diameter, ratio), expected);
}

void TstFitPlace::imageAndDesktop()
{
    // The square read around a circle holds the ring and a third of its radius beyond.
    const overlay::Rect s = overlay::FitReadSquare(960.5, 540.25, 190);
    QCOMPARE(s.width, s.height);
    // The radius of 95 and a third more is 126.67, so the square has to cover at least 833.83 to
    // 1087.17 across. Its corner is a whole pixel and the centre is not, hence bounds and no exact
    // place.
    QVERIFY(s.left <= 960.5 - 95 * 4.0 / 3 && s.left + s.width >= 960.5 + 95 * 4.0 / 3);
    QVERIFY(s.top <= 540.25 - 95 * 4.0 / 3 && s.top + s.height >= 540.25 + 95 * 4.0 / 3);
    // An image at scale 2: device pixels are halves of logical ones, from the square's corner.
    const fit::Circle inImage = overlay::ToImage({960.5, 540.25, 190}, s, 2);
    // The corner is taken off before the scaling; the other way round it would still be in logical
    // pixels and the centre would shift.
    QCOMPARE(inImage.cx, (960.5 - s.left) * 2);
    QCOMPARE(inImage.diameter, 380.0);
    const fit::Circle back = overlay::ToDesktop(inImage, s, 2);
    QCOMPARE(back.cx, 960.5);
    QCOMPARE(back.cy, 540.25);
    QCOMPARE(back.diameter, 190.0);
}

void TstFitPlace::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    using fitreport::Target;
    QTest::newRow("disc, full stop") << fitreport::Fitted(true, Target::DiscEdge, 194.8, 0.03, QLatin1Char('.'))
                                     << QStringLiteral("Base circle: disc edge, diameter 194.80 \u00b1 0.03 px");
    QTest::newRow("stars, comma") << fitreport::Fitted(false, Target::StarPair, 100.604, 0.0249, QLatin1Char(','))
                                  << QStringLiteral("Measure circle: star pair, separation 100,60 \u00b1 0,02 px");
    // Numbers are rounded to two places, not cut: 0.0451 reads 0.05 and 111.916 reads 111.92.
    QTest::newRow("oblate disc") << fitreport::FittedOblate(true, 119.5249, 0.0451, 111.916, QLatin1Char('.'))
                                 << QStringLiteral("Base circle: disc edge, equatorial diameter 119.52 \u00b1 0.05 px, polar 111.92 px");
    QTest::newRow("oblate disc, comma") << fitreport::FittedOblate(false, 240, 0.104, 224.5, QLatin1Char(','))
                                        << QStringLiteral("Measure circle: disc edge, equatorial diameter 240,00 \u00b1 0,10 px, polar 224,50 px");
    QTest::newRow("no disc") << fitreport::NothingFound(true, Target::DiscEdge)
                             << QStringLiteral("Base circle: no disc edge found near the circle.");
    QTest::newRow("no stars") << fitreport::NothingFound(false, Target::StarPair)
                              << QStringLiteral("Measure circle: no star pair found near the circle.");
    // A refusal gives its error with one decimal, 0.81 as 0,8, where a fit gives two.
    QTest::newRow("uncertain edge") << fitreport::Refused(true, Target::DiscEdge, fit::Refusal::EdgeUncertain, 0.81, QLatin1Char(','))
                                    << QStringLiteral("Base circle: the edge is too uncertain (\u00b1 0,8 px); zoom in.");
    // The index counts from 0 and the text from 1: index 0 reads "1 of 3", index 2 reads "3 of 3".
    QTest::newRow("first of three pairs")
        << fitreport::Offered(fitreport::Fitted(false, Target::StarPair, 292.0249, 0.049, QLatin1Char('.')), 0, 3)
        << QStringLiteral("Measure circle: star pair, separation 292.02 \u00b1 0.05 px (1 of 3; Next pair for another)");
    QTest::newRow("last of three pairs")
        << fitreport::Offered(fitreport::Fitted(true, Target::StarPair, 100.6, 0.02, QLatin1Char(',')), 2, 3)
        << QStringLiteral("Base circle: star pair, separation 100,60 \u00b1 0,02 px (3 of 3; Next pair for another)");
    // With a count of 1 the line stays as Fitted made it, since there is no other pair to step to.
    QTest::newRow("a pair alone") << fitreport::Offered(fitreport::Fitted(false, Target::StarPair, 100.6, 0.02, QLatin1Char('.')), 0, 1)
                                  << QStringLiteral("Measure circle: star pair, separation 100.60 \u00b1 0.02 px");
    QTest::newRow("merged star") << fitreport::Refused(false, Target::StarPair, fit::Refusal::StarMerged, 0, QLatin1Char('.'))
                                 << QStringLiteral("Measure circle: a star is saturated or merged with another.");
    // Refused with NothingFound reads the same as NothingFound itself, so the user sees one
    // wording whichever of the two is called.
    QTest::newRow("refused, nothing found") << fitreport::Refused(true, Target::StarPair, fit::Refusal::NothingFound, 0, QLatin1Char('.'))
                                            << QStringLiteral("Base circle: no star pair found near the circle.");
    // The reason brings its own full stop; a second one must not be added.
    QTest::newRow("unreadable") << fitreport::Unreadable(QStringLiteral("the desktop refused."))
                                << QStringLiteral("The screen could not be read: the desktop refused.");
}

void TstFitPlace::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(line, expected);
}

void TstFitPlace::nextOffered_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::newRow("first to second") << 0 << 3 << 1;
    QTest::newRow("second to third") << 1 << 3 << 2;
    QTest::newRow("last back to first") << 2 << 3 << 0;
    QTest::newRow("alone stays") << 0 << 1 << 0;
    // A plain (index + 1) % count would divide by zero here, so an empty offer needs its own
    // answer, 0.
    QTest::newRow("none") << 0 << 0 << 0;
}

void TstFitPlace::nextOffered()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, next);
    QCOMPARE(fitreport::NextOffered(index, count), next);
}

// This main makes a QCoreApplication, so the tests need no display. The moc file follows because a
// Q_OBJECT class declared in a .cpp needs its generated code included there.
QTEST_GUILESS_MAIN(TstFitPlace)
#include "tst_fitplace.moc"
