/*
 * Checks the whole-pixel geometry of the overlay: its square on the screen and how far that may
 * travel, the ring's diameter, steps and drags, the spoke ends, and the band by which the ring is
 * gripped. The functions build on one another: OverlayRect gives the square, MovementLimits turns
 * square and screen into limits, and MoveStep and DragPlace are bounded by these. Many expected
 * numbers depend on where a fraction is cut or rounded, so a change in the order of the arithmetic
 * shows up as a difference of one pixel. The grip band is checked pixel by pixel against its ring.
 */
#include "overlay/geometry.h"
#include "regional.h"

#include <QTest>

using namespace overlay;

class TstGeometry : public QObject {
    Q_OBJECT
private slots:
    void overlaySquareAndLimits_data();
    void overlaySquareAndLimits();
    void circleDiameter_data();
    void circleDiameter();
    void moveStep_data();
    void moveStep();
    void spokes_data();
    void spokes();
    void dragPlace_data();
    void dragPlace();
    void gripBand_data();
    void gripBand();
};

// Halves are cut one by one and then subtracted: on 1280 × 1024 left is 640 - 460 = 180, while
// (1280 - 921) div 2 would give 179.
void TstGeometry::overlaySquareAndLimits_data()
{
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<QList<int>>("rect");   // left, top, width, height
    QTest::addColumn<QList<int>>("limits"); // minTop, maxTop, minLeft, maxLeft
    // The side is 90 % of the shorter screen side, 972, set in the middle: 960 - 486 = 474 and 540
    // - 486 = 54. Left may run from -486 to 1920 - 486 = 1434, so the square's centre can reach
    // either side of the screen. Top may run one height either way, 54 - 972 = -918 to 54 + 972 =
    // 1026, which leaves 54 pixels in view.
    QTest::newRow("1920x1080") << 1920 << 1080 << QList<int>{474, 54, 972, 972} << QList<int>{-918, 1026, -486, 1434};
    // 1024 × 90 div 100 = 921 (cut), half of it 460.
    QTest::newRow("1280x1024") << 1280 << 1024 << QList<int>{180, 52, 921, 921} << QList<int>{-869, 973, -460, 820};
    QTest::newRow("800x600") << 800 << 600 << QList<int>{130, 30, 540, 540} << QList<int>{-510, 570, -270, 530};
    // Odd sizes: every halving cuts toward zero.
    QTest::newRow("1366x767") << 1366 << 767 << QList<int>{338, 38, 690, 690} << QList<int>{-652, 728, -345, 1021};
}

void TstGeometry::overlaySquareAndLimits()
{
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(QList<int>, rect);
    QFETCH(QList<int>, limits);
    const Rect r = OverlayRect(sw, sh);
    QCOMPARE((QList<int>{r.left, r.top, r.width, r.height}), rect);
    const Limits l = MovementLimits(r, {0, 0, sw, sh});
    QCOMPARE((QList<int>{l.minTop, l.maxTop, l.minLeft, l.maxLeft}), limits);
}

void TstGeometry::circleDiameter_data()
{
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    QTest::addColumn<int>("diameter");
    QTest::newRow("coarse 20") << 20 << 0 << 190;
    QTest::newRow("coarse 21") << 21 << 0 << 200;
    QTest::newRow("coarse 21 fine +3") << 21 << 3 << 203;
    // The fine bar is added after the cut: 30 × 400 div 42 = 285 (from 285.7), and 285 - 4 = 281.
    QTest::newRow("coarse 30 fine -4") << 30 << -4 << 281;
    QTest::newRow("coarse 10") << 10 << 0 << 95;
    QTest::newRow("coarse 42 full scale") << 42 << 0 << 400;
    QTest::newRow("coarse 89") << 89 << 0 << 847;
    QTest::newRow("coarse 90") << 90 << 0 << 857;
    QTest::newRow("coarse 100") << 100 << 0 << 952;
    QTest::newRow("coarse 100 fine +10") << 100 << 10 << 962;
    QTest::newRow("coarse 0") << 0 << 0 << 0;
    QTest::newRow("coarse 0 fine -10 is not negative") << 0 << -10 << 0;
    // Coarse 1 is 9 pixels; 9 - 10 = -1 is raised to 0.
    QTest::newRow("coarse 1 fine -10 is not negative") << 1 << -10 << 0;
}

void TstGeometry::circleDiameter()
{
    QFETCH(int, coarse);
    QFETCH(int, fine);
    QFETCH(int, diameter);
    QCOMPARE(CircleDiameter(coarse, fine), diameter);
}

void TstGeometry::moveStep_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("newLeft");
    QTest::addColumn<int>("newTop");
    // Limits of 1920 × 1080: top -918 … 1026, left -486 … 1434.
    QTest::newRow("up") << 474 << 54 << 1 << 474 << 53;
    QTest::newRow("left") << 474 << 54 << 2 << 473 << 54;
    QTest::newRow("right") << 474 << 54 << 3 << 475 << 54;
    QTest::newRow("down") << 474 << 54 << 4 << 474 << 55;
    QTest::newRow("none") << 474 << 54 << 0 << 474 << 54;
    QTest::newRow("unknown direction") << 474 << 54 << 5 << 474 << 54;
    QTest::newRow("up at the limit") << 474 << -918 << 1 << 474 << -918;
    // The limit itself can be reached: -917 goes to -918, where the row before stays put.
    QTest::newRow("up one short of the limit") << 474 << -917 << 1 << 474 << -918;
    QTest::newRow("left at the limit") << -486 << 54 << 2 << -486 << 54;
    QTest::newRow("right at the limit") << 1434 << 54 << 3 << 1434 << 54;
    QTest::newRow("down at the limit") << 474 << 1026 << 4 << 474 << 1026;
    QTest::newRow("down from the top limit") << 474 << -918 << 4 << 474 << -917;
}

void TstGeometry::moveStep()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, direction);
    const Limits limits = MovementLimits(OverlayRect(1920, 1080), {0, 0, 1920, 1080});
    // MoveStep changes left and top in place, so the fetched values are both its input and the
    // result compared below.
    MoveStep(left, top, Direction(direction), limits);
    QTEST(left, "newLeft");
    QTEST(top, "newTop");
}

void TstGeometry::spokes_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("rim, horizontal") << 95 << 0 << 95 << 0;
    QTest::newRow("rim, 22.5 degrees") << 95 << 1 << 87 << 36;   // 87.77, 36.35 cut
    QTest::newRow("rim, 45 degrees") << 95 << 2 << 67 << 67;     // 67.18
    QTest::newRow("rim, vertical") << 95 << 4 << 0 << 95;        // cos 90° is not quite 0
    // Spoke 7 mirrors spoke 1: -87.77 becomes -87. Rounding down would give -88 and make the
    // spokes lopsided.
    QTest::newRow("rim, 157.5 degrees") << 95 << 7 << -87 << 36; // cut toward zero
    QTest::newRow("inner end, horizontal") << 85 << 0 << 85 << 0;
    QTest::newRow("inner end, vertical") << 85 << 4 << 0 << 85;
}

void TstGeometry::spokes()
{
    QFETCH(int, radius);
    QFETCH(int, i);
    const Offset o = SpokeOffset(radius, i);
    QTEST(o.dx, "dx");
    QTEST(o.dy, "dy");
}

void TstGeometry::dragPlace_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("newLeft");
    QTest::addColumn<int>("newTop");
    // Limits of 1920 × 1080: top -918 … 1026, left -486 … 1434.
    QTest::newRow("no travel") << 474 << 54 << 0 << 0 << 1.0 << 474 << 54;
    QTest::newRow("by the travel") << 474 << 54 << 250 << -40 << 1.0 << 724 << 14;
    // The travel is rounded before it is added, halves away from zero: -41 / 2 = -20.5 → -21, and
    // 54 - 21 = 33. Rounding the sum, 33.5, in the same way would give 34.
    QTest::newRow("half the device travel at 2") << 474 << 54 << 250 << -41 << 2.0 << 599 << 33;
    QTest::newRow("one device pixel at 2: the nearest logical") << 474 << 54 << 1 << 3 << 2.0 << 475 << 56;
    QTest::newRow("at 1.5") << 474 << 54 << 100 << -100 << 1.5 << 541 << -13;
    QTest::newRow("stops at the right limit") << 474 << 54 << 5000 << 0 << 1.0 << 1434 << 54;
    QTest::newRow("stops at the left limit") << 474 << 54 << -5000 << 0 << 1.0 << -486 << 54;
    QTest::newRow("stops at the top limit") << 474 << 54 << 0 << -5000 << 2.0 << 474 << -918;
    QTest::newRow("stops at the bottom limit") << 474 << 54 << 0 << 5000 << 1.0 << 474 << 1026;
    QTest::newRow("back from the limit") << 1434 << -918 << -10 << 10 << 1.0 << 1424 << -908;
    // A place outside the limits (the screen changed) is kept, never pushed farther out.
    QTest::newRow("outside: no farther out") << 1500 << 54 << 30 << 0 << 1.0 << 1500 << 54;
    // 1470 is still past the limit of 1434 but nearer to it; the place follows the drag and does
    // not jump to the limit.
    QTest::newRow("outside: back in") << 1500 << 54 << -30 << 0 << 1.0 << 1470 << 54;
}

void TstGeometry::dragPlace()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, ratio);
    const Limits limits = MovementLimits(OverlayRect(1920, 1080), {0, 0, 1920, 1080});
    const Place p = DragPlace(left, top, dx, dy, ratio, limits);
    QTEST(p.left, "newLeft");
    QTEST(p.top, "newTop");
}

void TstGeometry::gripBand_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("pen");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("across"); // the band's pixels on a radius, 0 for none
    QTest::newRow("190 at 1") << 190 << 1 << 1.0 << 9;       // the ring, 4 either side
    QTest::newRow("95 at 1, odd") << 95 << 1 << 1.0 << 9;
    QTest::newRow("190 at 2") << 190 << 1 << 2.0 << 18;      // a pen of 2, 8 either side
    QTest::newRow("190 at 1.25") << 190 << 1 << 1.25 << 11; // pen 1, 5 either side
    // The reach grows with the scale: a pen of 3 and 4 × 3 = 12 either side make 27.
    QTest::newRow("952 at 3") << 952 << 1 << 3.0 << 27;
    QTest::newRow("thick pen at 1") << 190 << 3 << 1.0 << 11;
    // Radius 5 and a reach of 4 give 9 pixels on each side of the centre; the two sides meet and
    // leave no hole.
    QTest::newRow("small circle: a disc") << 10 << 1 << 1.0 << 9;
    QTest::newRow("no circle") << 0 << 1 << 1.0 << 0;
    QTest::newRow("no pen") << 190 << 0 << 1.0 << 0;
}

// The band holds the ring's pixels on every axis and reaches a few pixels
// either side, at least kMinGripWidth across; its runs are exactly its pixels.
void TstGeometry::gripBand()
{
    QFETCH(int, diameter);
    QFETCH(int, pen);
    QFETCH(double, ratio);
    QFETCH(int, across);
    // 1000 logical pixels hold the largest ring of the rows with its band: 952 / 2 + 4 = 480,
    // under 500, so no band pixel is lost at the window's edge.
    const int window = ToDevice(1000, ratio);
    DeviceRing ring = RingInDevicePixels(1000, 1000, diameter, 1, 1, ratio);
    // A pen of 1 keeps the ring's own width, already scaled (2 at ratio 2); 3 and 0 replace it as
    // device pixels.
    ring.penWidth = pen == 1 ? ring.penWidth : pen;
    const GripBand band = RingGripBand(ring, ratio);
    const int r = ring.diameter / 2;
    // The ring's square spans [centre - r, centre - r + diameter - 1].
    const int first = ring.centreX - r, last = first + ring.diameter - 1;
    // The middle row of the ring's square, the upper of two when the diameter is even. The band is
    // crossed along a radius here, so the pixels counted on one side are its thickness.
    const int y = ring.centreY - r + (ring.diameter - 1) / 2;
    int right = 0, left = 0;
    for (int x = 0; x < window; ++x) {
        right += x > band.centreX && InGripBand(band, x, y);
        left += x < band.centreX && InGripBand(band, x, y);
    }
    QCOMPARE(right, across);
    QCOMPARE(left, across);
    // Without a diameter or a pen there are no ring edges to probe, so the row ends once both
    // counts are 0.
    if (across == 0)
        return;
    QVERIFY(across >= kMinGripWidth);
    // The ring's own pixels, its pen wide, inside each edge of its square.
    for (int i = 0; i < ring.penWidth; ++i) {
        QVERIFY(InGripBand(band, first + i, y));
        QVERIFY(InGripBand(band, last - i, y));
    }
    // The centre of a large ring stays see-through; a small one is taken whole.
    QCOMPARE(InGripBand(band, ring.centreX, ring.centreY), ring.diameter < 20);
    std::vector<Rect> runs = GripRuns(band, window, window);
    long inRuns = 0;
    for (const Rect &run : runs) {
        // Each run is a single row, so testing its pixels at run.top covers all of it.
        QCOMPARE(run.height, 1);
        for (int x = run.left; x < run.left + run.width; ++x)
            QVERIFY(InGripBand(band, x, run.top));
        inRuns += run.width;
    }
    long inBand = 0;
    for (int yy = 0; yy < window; ++yy)
        for (int x = 0; x < window; ++x)
            inBand += InGripBand(band, x, yy);
    // The loop above shows that the runs hold band pixels only. The totals add the other half: a
    // pixel left out makes the sum too small, one covered twice too large.
    QCOMPARE(inRuns, inBand);
}

// No application object is made: these tests call plain arithmetic and need no event loop.
QTEST_APPLESS_MAIN(TstGeometry)
#include "tst_geometry.moc"
