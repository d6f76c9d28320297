// The uncertainty of a reading, the texts it is shown and copied as, and the
// keys that move a circle. Expected values were worked out with exact
// fractions (Python's fractions module), not with this code.

#include "overlay/keymove.h"
#include "calc/reading.h"
#include "regional.h"

#include "longdouble.h"

#include <QTest>
#include <cmath>

namespace {
// Angles are held in degrees throughout, so 5 * kMin is 5/60 of a degree and 31 * kMin + 4.5L *
// kSec is 0:31:4.5.
constexpr long double kDeg = 1.0L;
constexpr long double kMin = 1.0L / 60.0L;
constexpr long double kSec = 1.0L / 3600.0L;

// The angle that the measure circle stands for, in proportion to the base circle: 2° on 400 and
// 100 px gives 2 × 100 / 400 = 0.5°. A base of 0 px is divided by 1 instead, so the rows without
// an uncertainty still get a finite angle. As base comes first, the whole product is long double
// and no integer division takes place.
long double Measured(long double base, int b, int m)
{
    return base * m / (b > 0 ? b : 1);
}
} // namespace

class TstReading : public QObject {
    Q_OBJECT
private slots:
    void uncertainty_data();
    void uncertainty();
    void fittedUncertainty_data();
    void fittedUncertainty();
    void caption_data();
    void caption();
    void clipboardLine_data();
    void clipboardLine();
    void roundedToTenthsCarries_data();
    void roundedToTenthsCarries();
    void keyboardMove_data();
    void keyboardMove();
};

// With an error of one pixel in both diameters the rows follow U = B·(b + m) / (b·(b − 1)), where
// B is the base angle and b and m are the base and measure diameters. The divisor needs a base of
// at least 2 px.
void TstReading::uncertainty_data()
{
    QTest::addColumn<long double>("base");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("m");
    QTest::addColumn<bool>("has");
    QTest::addColumn<long double>("expected");
    // 2 × 500 / (400 × 399) = 5 / 798
    QTest::newRow("2 deg, 400 and 100 px") << 2 * kDeg << 400 << 100 << true << 5.0L / 798.0L;
    // (1/12) × 50 / (20 × 19) = 5 / 456
    QTest::newRow("5 arcmin, 20 and 30 px") << 5 * kMin << 20 << 30 << true << 5.0L / 456.0L;
    // A base angle of zero gives an uncertainty of 0, which is not the same as having none.
    QTest::newRow("zero base angle") << 0.0L << 190 << 95 << true << 0.0L;
    // 1 × 190 / (190 × 189) = 1 / 189: a zero measure circle is still uncertain
    QTest::newRow("zero measure circle") << kDeg << 190 << 0 << true << 1.0L / 189.0L;
    // (1/3600) × 5 / (2 × 1) = 1 / 1440
    QTest::newRow("base of 2 px") << kSec << 2 << 3 << true << 1.0L / 1440.0L;
    // Here b − 1 is 0 and the formula has no value, so an empty result is expected, and the same
    // for 0 px. The 0.0L in these rows is a filler that is not compared.
    QTest::newRow("base of 1 px") << kDeg << 1 << 100 << false << 0.0L;
    QTest::newRow("base of 0 px") << kDeg << 0 << 100 << false << 0.0L;
}

void TstReading::uncertainty()
{
    QFETCH(long double, base);
    QFETCH(int, b);
    QFETCH(int, m);
    QFETCH(bool, has);
    QFETCH(long double, expected);
    const auto u = reading::Uncertainty(base, b, m);
    // Compared first, because the value may be read only when there is one.
    QCOMPARE(u.has_value(), has);
    // The tolerance is relative and finer than the 2.2e-16 step of a double, so it calls for a
    // long double wider than that. For an expected 0 it shrinks to 0, and the result must be
    // exactly zero.
    if (has)
        QVERIFY2(std::fabs(*u - expected) <= 1e-17L * expected, qPrintable(Show(*u) + " vs " + Show(expected)));
}

// Fitted diameters, each with its own error: U = B·(b·em + m·eb) / (b·(b − eb)).
void TstReading::fittedUncertainty_data()
{
    // eb and em are the errors of b and m in pixels. With both at 1 the formula becomes the
    // whole-pixel rule, so the first row expects the same 5/798 as the one in uncertainty_data().
    QTest::addColumn<long double>("base");
    QTest::addColumn<long double>("b");
    QTest::addColumn<long double>("eb");
    QTest::addColumn<long double>("m");
    QTest::addColumn<long double>("em");
    QTest::addColumn<bool>("has");
    QTest::addColumn<long double>("expected");
    // By eye both: the whole-pixel rule, 2 × 500 / (400 × 399).
    QTest::newRow("both by eye") << 2 * kDeg << 400.0L << 1.0L << 100.0L << 1.0L << true << 5.0L / 798.0L;
    // 31′ × (194.8 × 1 + 100.6 × 0.03) / (194.8 × 194.77) = 31/60 × 197.818 / 37941.196
    QTest::newRow("base fitted, measure by eye")
        << 31 * kMin << 194.8L << 0.03L << 100.6L << 1.0L << true << 31.0L / 60.0L * 197.818L / 37941.196L;
    // 31′ × (194.8 × 0.02 + 100.6 × 0.03) / (194.8 × 194.77) = 31/60 × 6.914 / 37941.196
    QTest::newRow("both fitted") << 31 * kMin << 194.8L << 0.03L << 100.6L << 0.02L << true
                                 << 31.0L / 60.0L * 6.914L / 37941.196L;
    // The base equals its own error, so b − eb is 0 and there is no result, just as for a base of
    // 1 px with an error of 1.
    QTest::newRow("base not above its error") << kDeg << 0.5L << 0.5L << 10.0L << 0.1L << false << 0.0L;
}

void TstReading::fittedUncertainty()
{
    QFETCH(long double, base);
    QFETCH(long double, b);
    QFETCH(long double, eb);
    QFETCH(long double, m);
    QFETCH(long double, em);
    QFETCH(bool, has);
    QFETCH(long double, expected);
    const auto u = reading::Uncertainty(base, reading::Diameter{b, eb}, reading::Diameter{m, em});
    QCOMPARE(u.has_value(), has);
    // Decimals such as 194.8 and 0.03 have no exact binary form, so the tolerance is wider here
    // than for whole pixels.
    if (has)
        QVERIFY2(std::fabs(*u - expected) <= 1e-15L * expected, qPrintable(Show(*u) + " vs " + Show(expected)));
}

// The percentage is U divided by the measured angle: for 2° on 400 and 100 px that is 22.556″ /
// 1800″ = 1.253 %, shown as 1.3. Seconds that round to a whole number lose their decimal, so
// 19.048″ becomes 19.
void TstReading::caption_data()
{
    QTest::addColumn<long double>("base");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("m");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");
    // U = 22.556″, 1.253 %
    QTest::newRow("2 deg") << 2 * kDeg << 400 << 100 << QChar('.') << "± 0 : 0 : 22.6 (1.3 %)";
    // The separator passed in has to appear in the seconds and in the percentage alike.
    QTest::newRow("2 deg, comma") << 2 * kDeg << 400 << 100 << QChar(',') << "± 0 : 0 : 22,6 (1,3 %)";
    // U = 39.474″, 8.772 %
    QTest::newRow("5 arcmin, small circles") << 5 * kMin << 20 << 30 << QChar('.') << "± 0 : 0 : 39.5 (8.8 %)";
    // 0:31:4.5 on 190 and 200 px: U = 20.249″, 1.032 %
    QTest::newRow("0:31:4.5") << 31 * kMin + 4.5L * kSec << 190 << 200 << QChar('.') << "± 0 : 0 : 20.2 (1.0 %)";
    // U = 1/6° exactly: whole seconds without a decimal, as the measured angle shows them
    QTest::newRow("whole minutes") << kDeg << 10 << 5 << QChar('.') << "± 0 : 10 : 0 (33.3 %)";
    // 1″ on 2 and 3 px: U = 2.5″, 166.667 %
    QTest::newRow("relative above 100") << kSec << 2 << 3 << QChar('.') << "± 0 : 0 : 2.5 (166.7 %)";
    // Angle and uncertainty are both zero, so the text keeps its seconds but has no percentage.
    QTest::newRow("zero base angle") << 0.0L << 190 << 95 << QChar('.') << "± 0 : 0 : 0";
    // U = 19.048″; no percentage of a zero angle
    QTest::newRow("zero measure circle") << kDeg << 190 << 0 << QChar(',') << "± 0 : 0 : 19";
    // Without an uncertainty the caption is empty, not a zero.
    QTest::newRow("base of 1 px") << kDeg << 1 << 100 << QChar('.') << "";
}

void TstReading::caption()
{
    QFETCH(long double, base);
    QFETCH(int, b);
    QFETCH(int, m);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);
    QCOMPARE(reading::UncertaintyCaption(Measured(base, b, m), reading::Uncertainty(base, b, m), decimal), expected);
}

// A line holds the angle twice, first in degrees, minutes and seconds and then in decimal degrees
// with six places. The decimals are rounded: 89.157894…° is written as 89.157895.
void TstReading::clipboardLine_data()
{
    QTest::addColumn<long double>("base");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("m");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");
    // U is 5/798 = 0.0062657…°, which gives 22.6″ and 0.006266°.
    QTest::newRow("2 deg") << 2 * kDeg << 400 << 100 << QChar('.')
                           << QString::fromUtf8("0° 30′ 0″ ± 0° 0′ 22.6″ (0.500000° ± 0.006266°)");
    QTest::newRow("2 deg, comma") << 2 * kDeg << 400 << 100 << QChar(',')
                                  << QString::fromUtf8("0° 30′ 0″ ± 0° 0′ 22,6″ (0,500000° ± 0,006266°)");
    // M = 0.5451754…° cut to 42.6″ as its label shows it; U = 0.0056248…°
    QTest::newRow("0:31:4.5") << 31 * kMin + 4.5L * kSec << 190 << 200 << QChar('.')
                              << QString::fromUtf8("0° 32′ 42.6″ ± 0° 0′ 20.2″ (0.545175° ± 0.005625°)");
    // 20° × 847 / 190 = 89.157894…°
    QTest::newRow("large") << 20 * kDeg << 190 << 847 << QChar('.')
                           << QString::fromUtf8("89° 9′ 28.4″ ± 0° 34′ 39.2″ (89.157895° ± 0.577555°)");
    // A zero uncertainty is still written out in both forms, and zeros keep their six places.
    QTest::newRow("zero") << 0.0L << 190 << 95 << QChar('.')
                          << QString::fromUtf8("0° 0′ 0″ ± 0° 0′ 0″ (0.000000° ± 0.000000°)");
    // With a base of 1 px both ± parts are left out and only the angle remains. It is 0 here, as
    // the measure circle has 0 px.
    QTest::newRow("no uncertainty") << kDeg << 1 << 0 << QChar(',') << QString::fromUtf8("0° 0′ 0″ (0,000000°)");
}

void TstReading::clipboardLine()
{
    QFETCH(long double, base);
    QFETCH(int, b);
    QFETCH(int, m);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);
    QCOMPARE(reading::ClipboardLine(Measured(base, b, m), reading::Uncertainty(base, b, m), decimal), expected);
}

void TstReading::roundedToTenthsCarries_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<long double>("d");
    QTest::addColumn<long double>("m");
    QTest::addColumn<long double>("s");
    QTest::newRow("up to the next tenth") << 22.56L * kSec << 0.0L << 0.0L << 22.6L;
    QTest::newRow("down") << 22.54L * kSec << 0.0L << 0.0L << 22.5L;
    // 59.97″ rounds to 60.0″, which must become one minute and not be left as 60 seconds.
    QTest::newRow("into minutes") << 59.97L * kSec << 0.0L << 1.0L << 0.0L;
    // The carry runs through two places: 60.0″ makes 60′, and that makes 1°.
    QTest::newRow("into degrees") << 59 * kMin + 59.97L * kSec << 1.0L << 0.0L << 0.0L;
    // The 0.04″ rounds away, and the 178° must come through unchanged.
    QTest::newRow("above 90 degrees") << 178 * kDeg + 0.04L * kSec << 178.0L << 0.0L << 0.0L;
}

void TstReading::roundedToTenthsCarries()
{
    QFETCH(long double, degrees);
    QFETCH(long double, d);
    QFETCH(long double, m);
    QFETCH(long double, s);
    const angle::Dms r = reading::RoundedToTenths(degrees);
    // Degrees and minutes are whole numbers and can be compared directly. A tenth such as 22.6 has
    // no exact binary form, so the seconds get a small tolerance, far too small to hide a missed
    // carry of 60.
    QCOMPARE(r.d, d);
    QCOMPARE(r.m, m);
    QVERIFY2(std::fabs(r.s - s) < 1e-9L, qPrintable(Show(r.s)));
}

// Directions are numbered 1 up, 2 left, 3 right and 4 down, with 0 for no movement. Shift turns
// one step into ten.
void TstReading::keyboardMove_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("steps");
    QTest::newRow("up") << int(Qt::Key_Up) << false << 1 << 1;
    QTest::newRow("left") << int(Qt::Key_Left) << false << 2 << 1;
    QTest::newRow("right") << int(Qt::Key_Right) << false << 3 << 1;
    QTest::newRow("down") << int(Qt::Key_Down) << false << 4 << 1;
    QTest::newRow("shift up") << int(Qt::Key_Up) << true << 1 << 10;
    QTest::newRow("shift down") << int(Qt::Key_Down) << true << 4 << 10;
    // Shift is held here as well, to show that it does not give steps to a key that moves nothing.
    QTest::newRow("not an arrow") << int(Qt::Key_PageUp) << true << 0 << 0;
}

void TstReading::keyboardMove()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, direction);
    QFETCH(int, steps);
    // Direction and steps are compared as one value. The parentheses around the KeyMove keep the
    // comma in its braces from being taken for another macro argument.
    QCOMPARE(overlay::KeyboardMove(Qt::Key(key), shift), (overlay::KeyMove{overlay::Direction(direction), steps}));
}

// The tests only call functions and compare their results, so no application object is created.
QTEST_APPLESS_MAIN(TstReading)
#include "tst_reading.moc"
