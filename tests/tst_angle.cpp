/*
 * Checks the pure angle arithmetic behind the calculator without a window: lengths to an angle, an
 * angle to degrees, minutes and seconds, those to box texts, and back to lengths. The same few
 * distance and size pairs are followed from function to function, so a number that is cut in one
 * table turns up as text in a later one. Slots ending in _data fill the rows that Qt Test feeds to
 * the slot of the same name. Results that cannot be represented are expected as an ESigFpe
 * exception, never as infinity or NaN. The tests share only the constants and Near, so they can
 * run in any order.
 */
#include "calc/angle.h"
#include "fault/sigfpe.h"
#include "regional.h"

#include "longdouble.h"

#include <QTest>
#include <cmath>
#include <limits>

// Expected angles were worked out at 40 digits with bc -l, not with this code.
namespace {

// The angle is twice the arcsine of size / (2 × distance), in degrees. For 100 and 1 that is 2 ×
// asin(0.005), about 0.57296. The sexagesimal notes beside the constants show why the pairs were
// picked: 22.657″ tells cutting from rounding, 9.9972″ rounds up to a whole second, and 59.9975″
// rounds up into the next minute.
constexpr long double kTheta100by1 = 0.5729601824818273835152L;       // 0° 34′ 22.657″
constexpr long double kTheta1000by1 = 0.0572957819004067358292L;      // 0° 3′ 26.265″
constexpr long double kTheta138by10 = 4.1527770114372932371873L;      // 4° 9′ 9.9972″
constexpr long double kTheta451by40 = 5.0833326300024900084783L;      // 5° 4′ 59.9975″
// This one lies 0.0001″ below 60°, so a carry out of the seconds has to run through the minutes
// into the degrees.
constexpr long double kThetaJustBelow60 = 59.9999999722222222222222L; // 59° 59′ 59.9999″

// The tolerance scales with b, so b must be the reference value. With b equal to 0 only an exact 0
// passes, which is why the tests below treat zero results separately. A NaN on either side makes
// the comparison false and fails the test.
bool Near(long double a, long double b, long double relative)
{
    return std::fabs(a - b) <= relative * std::fabs(b);
}

} // namespace

// Slots without a _data partner run once. The order of the declarations is the order in which Qt
// Test runs them.
class TstAngle : public QObject {
    Q_OBJECT
private slots:
    void fromLengths_data();
    void fromLengths();
    void truncatingSplit_data();
    void truncatingSplit();
    void truncatingSplitKeepsTypedTenths();
    void roundingSplit_data();
    void roundingSplit();
    void recalculatedTexts_data();
    void recalculatedTexts();
    void acceptedTexts_data();
    void acceptedTexts();
    void secondsText_data();
    void secondsText();
    void angleDisagrees_data();
    void angleDisagrees();
    void lengthFromAngle_data();
    void lengthFromAngle();
    void lengthFromAngleOverflows();
    void ratioErrorMessage();
    void measured_data();
    void measured();
    void measuredCaption_data();
    void measuredCaption();
    void wholeTextOfAnyValue_data();
    void wholeTextOfAnyValue();
    void measuredRange_data();
    void measuredRange();
};

// The tested quantity is size / (2 × distance), which must lie between -1 and 1 for the arcsine to
// exist. Distance 2 with size 5 gives 1.25 and must fault, while distance 1 with size 2 gives
// exactly 1 and is still a valid 180°. In rows that fault, the degrees column is only filler and
// is not compared.
void TstAngle::fromLengths_data()
{
    QTest::addColumn<long double>("distance");
    QTest::addColumn<long double>("size");
    QTest::addColumn<bool>("faults");
    QTest::addColumn<long double>("degrees");

    QTest::newRow("100 and 1") << 100.0L << 1.0L << false << kTheta100by1;
    QTest::newRow("1000 and 1") << 1000.0L << 1.0L << false << kTheta1000by1;
    QTest::newRow("138 and 10") << 138.0L << 10.0L << false << kTheta138by10;
    QTest::newRow("451 and 40") << 451.0L << 40.0L << false << kTheta451by40;
    QTest::newRow("1 and 1") << 1.0L << 1.0L << false << 60.0L;
    QTest::newRow("ratio exactly 1") << 1.0L << 2.0L << false << 180.0L;
    QTest::newRow("negative size") << 100.0L << -1.0L << false << -kTheta100by1;
    QTest::newRow("ratio 1.25") << 2.0L << 5.0L << true << 0.0L;
    // The nearest long double above 2 shows that the limit has no slack: one step past twice the
    // distance is already a fault.
    QTest::newRow("ratio just above 1") << 1.0L << std::nextafter(2.0L, 3.0L) << true << 0.0L;
    QTest::newRow("ratio -1.25") << 2.0L << -5.0L << true << 0.0L;
    // Zero distance means a division by zero, and 0 / 0 has no value at all; both have to surface
    // as the same exception as a ratio out of range.
    QTest::newRow("distance 0") << 0.0L << 5.0L << true << 0.0L;
    QTest::newRow("both 0") << 0.0L << 0.0L << true << 0.0L;
}

void TstAngle::fromLengths()
{
    QFETCH(long double, distance);
    QFETCH(long double, size);
    QFETCH(bool, faults);
    QFETCH(long double, degrees);
    if (faults) {
        // FromLengths must throw here, so there is no angle to compare and the slot ends early.
        QVERIFY_THROWS_EXCEPTION(ESigFpe, angle::FromLengths(distance, size));
        return;
    }
    const long double theta = angle::FromLengths(distance, size);
    // An 80-bit long double has an epsilon of about 1.08E-19, so 1E-17 leaves room for the
    // rounding of the arcsine and the conversion, yet would fail if any step went through double.
    QVERIFY2(Near(theta, degrees, 1E-17L), qPrintable(Show(theta) + " vs " + Show(degrees)));
}

// Truncation drops everything below a tenth of a second: 4.15277… degrees is 4° 9′ 9.9972″ and
// must give 9.9. For 0.54517… the steps are 0.54517 × 60 = 32.7105, then 0.7105 × 60 = 42.63, cut
// to 42.6.
void TstAngle::truncatingSplit_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<long double>("d");
    QTest::addColumn<long double>("m");
    QTest::addColumn<long double>("s");

    QTest::newRow("100 and 1") << kTheta100by1 << 0.0L << 34.0L << 22.6L;
    QTest::newRow("1000 and 1") << kTheta1000by1 << 0.0L << 3.0L << 26.2L;
    QTest::newRow("138 and 10 cut not rounded") << kTheta138by10 << 4.0L << 9.0L << 9.9L;
    QTest::newRow("451 and 40 no carry") << kTheta451by40 << 5.0L << 4.0L << 59.9L;
    // Limits the slack a split may use to rescue typed tenths: 59.9999″ has to stay 59.9, so an
    // allowance of 0.0001″ or more would wrongly carry to 60°.
    QTest::newRow("just below 60") << kThetaJustBelow60 << 59.0L << 59.0L << 59.9L;
    QTest::newRow("quarter degree") << 0.25L << 0.0L << 15.0L << 0.0L;
    QTest::newRow("measured 0.545") << 0.5451754385964912280702L << 0.0L << 32.0L << 42.6L;
    QTest::newRow("whole and a half") << 10.5L << 10.0L << 30.0L << 0.0L;
    QTest::newRow("measure limit") << 89.9999L << 89.0L << 59.0L << 59.6L;
    QTest::newRow("zero") << 0.0L << 0.0L << 0.0L << 0.0L;
    // Angles made from typed tenths lie a hair below their value; no tenth is lost.
    QTest::newRow("typed 0:0:2.0") << angle::FromDms(0, 0, 2.0L) << 0.0L << 0.0L << 2.0L;
    QTest::newRow("typed 0:0:0.5") << angle::FromDms(0, 0, 0.5L) << 0.0L << 0.0L << 0.5L;
    QTest::newRow("typed 0:31:4.5") << angle::FromDms(0, 31, 4.5L) << 0.0L << 31.0L << 4.5L;
    QTest::newRow("typed 89:59:59.9") << angle::FromDms(89, 59, 59.9L) << 89.0L << 59.0L << 59.9L;
}

void TstAngle::truncatingSplit()
{
    QFETCH(long double, degrees);
    QFETCH(long double, d);
    QFETCH(long double, m);
    QFETCH(long double, s);
    const angle::Dms r = angle::TruncatingSplit(degrees);
    // Degrees and minutes are small whole numbers, so narrowing them to double loses nothing. The
    // seconds are compared with == in long double, which means the split must deliver the same
    // value as a literal such as 22.6L, not merely one close to it.
    QCOMPARE(double(r.d), double(d));
    QCOMPARE(double(r.m), double(m));
    QVERIFY2(r.s == s, qPrintable(Show(r.s) + " != " + Show(s)));
}

// Covers the 36,000 typed angles from 1:0:0.0 to 1:59:59.9, because whether a tenth lands just
// below its value depends on the binary form of each sum. A plain loop keeps this one test instead
// of 36,000 table rows; the first failing angle ends it and is named in the message.
void TstAngle::truncatingSplitKeepsTypedTenths()
{
    for (int m = 0; m < 60; ++m) {
        for (int tenths = 0; tenths < 600; ++tenths) {
            const angle::Dms r = angle::TruncatingSplit(angle::FromDms(1, m, tenths / 10.0L));
            // Scaling to tenths and rounding removes the last-bit noise of the seconds, while a
            // lost tenth still shows: 4.4 in place of 4.5 gives 44 against 45.
            QVERIFY2(r.d == 1 && r.m == m && std::nearbyint(double(r.s * 10)) == tenths,
                     qPrintable(QStringLiteral("1:%1:%2 split as %3").arg(m).arg(tenths / 10.0).arg(double(r.s))));
        }
    }
}

// These rows fit seconds rounded to hundredths and then cut to tenths. So 22.657 becomes 22.66 and
// then 22.6, not 22.7, while 9.9972 becomes 10.00 and 59.9975 becomes 60.00, which carries. firstD
// and firstM hold the degrees and minutes before that carry.
void TstAngle::roundingSplit_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<long double>("firstD");
    QTest::addColumn<long double>("firstM");
    QTest::addColumn<long double>("d");
    QTest::addColumn<long double>("m");
    QTest::addColumn<long double>("s");
    QTest::addColumn<bool>("carried");

    QTest::newRow("100 and 1 rounds then cuts") << kTheta100by1 << 0.0L << 34.0L << 0.0L << 34.0L << 22.6L << false;
    QTest::newRow("1000 and 1") << kTheta1000by1 << 0.0L << 3.0L << 0.0L << 3.0L << 26.2L << false;
    QTest::newRow("138 and 10 up to whole") << kTheta138by10 << 4.0L << 9.0L << 4.0L << 9.0L << 10.0L << false;
    QTest::newRow("451 and 40 carries") << kTheta451by40 << 5.0L << 4.0L << 5.0L << 5.0L << 0.0L << true;
    QTest::newRow("carry into degrees") << kThetaJustBelow60 << 59.0L << 59.0L << 60.0L << 0.0L << 0.0L << true;
    // Gives the same final 60:0:0 as the row above but without a carry, so the flag has to record
    // that a carry happened and cannot be derived from zero seconds.
    QTest::newRow("exactly 60") << 60.0L << 60.0L << 0.0L << 60.0L << 0.0L << 0.0L << false;
}

void TstAngle::roundingSplit()
{
    QFETCH(long double, degrees);
    QFETCH(long double, firstD);
    QFETCH(long double, firstM);
    QFETCH(long double, d);
    QFETCH(long double, m);
    QFETCH(long double, s);
    QFETCH(bool, carried);
    // Both stages are checked, since a caller can see beforeCarry as well as result. For 451 and
    // 40 they are 5° 4′ and 5° 5′ with carried set.
    const angle::RoundedDms r = angle::RoundingSplit(degrees);
    QCOMPARE(double(r.beforeCarry.d), double(firstD));
    QCOMPARE(double(r.beforeCarry.m), double(firstM));
    QCOMPARE(double(r.result.d), double(d));
    QCOMPARE(double(r.result.m), double(m));
    QVERIFY2(r.result.s == s, qPrintable(Show(r.result.s) + " != " + Show(s)));
    QCOMPARE(r.carried, carried);
}

// What recalculating the angle from distance and size writes into the boxes.
void TstAngle::recalculatedTexts_data()
{
    QTest::addColumn<long double>("distance");
    QTest::addColumn<long double>("size");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("deg");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("sec");

    QTest::newRow("100 and 1") << 100.0L << 1.0L << QChar('.') << "0"
                               << "34"
                               << "22.6";
    QTest::newRow("100 and 1 comma") << 100.0L << 1.0L << QChar(',') << "0"
                                     << "34"
                                     << "22,6";
    QTest::newRow("1000 and 1") << 1000.0L << 1.0L << QChar('.') << "0"
                                << "3"
                                << "26.2";
    // A whole number of seconds is written without separator, so the text is 10 and not 10.0; only
    // zero keeps its decimal, as the carried rows show.
    QTest::newRow("138 and 10 no separator") << 138.0L << 10.0L << QChar('.') << "4"
                                             << "9"
                                             << "10";
    QTest::newRow("451 and 40 carried") << 451.0L << 40.0L << QChar('.') << "5"
                                        << "5"
                                        << "0.0";
    QTest::newRow("451 and 40 carried comma") << 451.0L << 40.0L << QChar(',') << "5"
                                              << "5"
                                              << "0,0";
    QTest::newRow("1 and 1") << 1.0L << 1.0L << QChar('.') << "60"
                             << "0"
                             << "0.0";
}

void TstAngle::recalculatedTexts()
{
    QFETCH(long double, distance);
    QFETCH(long double, size);
    QFETCH(QChar, symbol);
    QFETCH(QString, deg);
    QFETCH(QString, min);
    QFETCH(QString, sec);
    // Runs the chain lengths, angle, rounded split, texts. The closing check ties it to
    // AngleDisagrees: the rounded split must always end on one of the two readings accepted there.
    // Here 22.6 is the truncated one, while 10 for 138 and 10 is the one a tenth higher.
    const angle::RoundedDms r = angle::RoundingSplit(angle::FromLengths(distance, size));
    const angle::AngleTexts t = angle::Texts(r.result, symbol);
    QCOMPARE(t.deg, deg);
    QCOMPARE(t.min, min);
    QCOMPARE(t.sec, sec);
    // Whatever was written must not raise the warning mark.
    QVERIFY(!angle::AngleDisagrees(distance, size, t, symbol));
}

// The two readings the warning check accepts: T1 (truncated) and T2 (a tenth more).
void TstAngle::acceptedTexts_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QStringList>("t1");
    QTest::addColumn<QStringList>("t2");

    const QChar dot('.'), comma(',');
    QTest::newRow("100 and 1") << kTheta100by1 << dot << QStringList{"0", "34", "22.6"}
                               << QStringList{"0", "34", "22.7"};
    QTest::newRow("100 and 1 comma") << kTheta100by1 << comma << QStringList{"0", "34", "22,6"}
                                     << QStringList{"0", "34", "22,7"};
    QTest::newRow("138 and 10") << kTheta138by10 << dot << QStringList{"4", "9", "9.9"} << QStringList{"4", "9", "10"};
    // A tenth added to 59.9 makes 60, so the second reading must carry into the minutes; the row
    // after it carries on into the degrees.
    QTest::newRow("451 and 40 carry") << kTheta451by40 << dot << QStringList{"5", "4", "59.9"}
                                      << QStringList{"5", "5", "0.0"};
    QTest::newRow("carry into degrees") << kThetaJustBelow60 << dot << QStringList{"59", "59", "59.9"}
                                        << QStringList{"60", "0", "0.0"};
    QTest::newRow("zero seconds") << 10.5L << dot << QStringList{"10", "30", "0.0"} << QStringList{"10", "30", "0.1"};
    QTest::newRow("zero seconds comma") << 0.25L << comma << QStringList{"0", "15", "0,0"}
                                        << QStringList{"0", "15", "0,1"};
}

void TstAngle::acceptedTexts()
{
    QFETCH(long double, degrees);
    QFETCH(QChar, symbol);
    QFETCH(QStringList, t1);
    QFETCH(QStringList, t2);
    const angle::AngleTexts a = angle::TruncatingTexts(degrees, symbol);
    const angle::AngleTexts b = angle::AlternativeTexts(degrees, symbol);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    QCOMPARE((QStringList{a.deg, a.min, a.sec}), t1);
    QCOMPARE((QStringList{b.deg, b.min, b.sec}), t2);
}

// Pins down the three forms of the seconds: zero always with one decimal, other whole numbers with
// none, and the rest with one decimal after the given symbol. AngleDisagrees compares texts, so a
// change of form here would also change which entries raise the warning.
void TstAngle::secondsText_data()
{
    QTest::addColumn<long double>("seconds");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0L << QChar('.') << "0.0";
    QTest::newRow("zero comma") << 0.0L << QChar(',') << "0,0";
    QTest::newRow("tenths") << 12.3L << QChar('.') << "12.3";
    QTest::newRow("tenths comma") << 12.3L << QChar(',') << "12,3";
    QTest::newRow("whole") << 12.0L << QChar('.') << "12";
    QTest::newRow("half") << 0.5L << QChar('.') << "0.5";
    QTest::newRow("maximum") << 59.9L << QChar('.') << "59.9";
}

void TstAngle::secondsText()
{
    QFETCH(long double, seconds);
    QFETCH(QChar, symbol);
    QFETCH(QString, text);
    QCOMPARE(angle::SecondsText(seconds, symbol), text);
}

// The boxes are compared as text with the two accepted readings, not as numbers. That is why
// 22.60, 05, 10.0 for ten and 0 for zero seconds disagree although their values are right. The
// tolerance runs one way only: for 22.657″ both 22.6 and 22.7 pass, but 22.5 does not.
void TstAngle::angleDisagrees_data()
{
    QTest::addColumn<long double>("distance");
    QTest::addColumn<long double>("size");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<bool>("shown");

    const QChar dot('.'), comma(',');
    QTest::newRow("both zero hidden") << 0.0L << 0.0L << QStringList{"5", "5", "5.5"} << dot << false;
    QTest::newRow("both zero, zero angle hidden") << 0.0L << 0.0L << QStringList{"0", "0", "0.0"} << dot << false;
    QTest::newRow("distance zero shown") << 0.0L << 5.0L << QStringList{"0", "0", "0.0"} << dot << true;
    // With size 0 the computed angle is 0 and the boxes say just that, yet the mark must show;
    // only when both lengths are zero is it hidden, whatever the angle.
    QTest::newRow("size zero shown") << 10.0L << 0.0L << QStringList{"0", "0", "0.0"} << dot << true;
    QTest::newRow("zero angle shown") << 10.0L << 1.0L << QStringList{"0", "0", "0.0"} << dot << true;
    QTest::newRow("zero angle comma shown") << 10.0L << 1.0L << QStringList{"0", "0", "0,0"} << comma << true;
    QTest::newRow("truncated reading") << 100.0L << 1.0L << QStringList{"0", "34", "22.6"} << dot << false;
    QTest::newRow("tenth more reading") << 100.0L << 1.0L << QStringList{"0", "34", "22.7"} << dot << false;
    QTest::newRow("two tenths more") << 100.0L << 1.0L << QStringList{"0", "34", "22.8"} << dot << true;
    QTest::newRow("a tenth less") << 100.0L << 1.0L << QStringList{"0", "34", "22.5"} << dot << true;
    QTest::newRow("seconds with trailing zero") << 100.0L << 1.0L << QStringList{"0", "34", "22.60"} << dot << true;
    // 6 / 100000 radians is about 12.376″, so the truncated reading is 12.3.
    QTest::newRow("seconds 12.3") << 100000.0L << 6.0L << QStringList{"0", "0", "12.3"} << dot << false;
    QTest::newRow("seconds typed 12.30") << 100000.0L << 6.0L << QStringList{"0", "0", "12.30"} << dot << true;
    QTest::newRow("minutes typed 05") << 451.0L << 40.0L << QStringList{"5", "05", "0.0"} << dot << true;
    QTest::newRow("minutes typed 09") << 138.0L << 10.0L << QStringList{"4", "09", "9.9"} << dot << true;
    QTest::newRow("138 and 10 truncated") << 138.0L << 10.0L << QStringList{"4", "9", "9.9"} << dot << false;
    QTest::newRow("138 and 10 rounded") << 138.0L << 10.0L << QStringList{"4", "9", "10"} << dot << false;
    QTest::newRow("138 and 10 with separator") << 138.0L << 10.0L << QStringList{"4", "9", "10.0"} << dot << true;
    QTest::newRow("451 and 40 carried") << 451.0L << 40.0L << QStringList{"5", "5", "0.0"} << dot << false;
    QTest::newRow("451 and 40 truncated") << 451.0L << 40.0L << QStringList{"5", "4", "59.9"} << dot << false;
    QTest::newRow("451 and 40 zero as 0") << 451.0L << 40.0L << QStringList{"5", "5", "0"} << dot << true;
    QTest::newRow("1 and 1") << 1.0L << 1.0L << QStringList{"60", "0", "0.0"} << dot << false;
    // FromLengths faults for this ratio of 1.25. AngleDisagrees must turn that into true and not
    // let the exception out.
    QTest::newRow("ratio failure shown") << 2.0L << 5.0L << QStringList{"89", "0", "0.0"} << dot << true;
    QTest::newRow("comma accepted") << 100.0L << 1.0L << QStringList{"0", "34", "22,6"} << comma << false;
    QTest::newRow("comma alternative") << 100.0L << 1.0L << QStringList{"0", "34", "22,7"} << comma << false;
    QTest::newRow("full stop under comma") << 100.0L << 1.0L << QStringList{"0", "34", "22.6"} << comma << true;
}

void TstAngle::angleDisagrees()
{
    QFETCH(long double, distance);
    QFETCH(long double, size);
    QFETCH(QStringList, boxes);
    QFETCH(QChar, symbol);
    QFETCH(bool, shown);
    // The list order is degrees, minutes, seconds, and a row must supply exactly these three.
    const angle::AngleTexts t{boxes[0], boxes[1], boxes[2]};
    QCOMPARE(angle::AngleDisagrees(distance, size, t, symbol), shown);
}

// The bool chooses the function: true for the size, 2 × sin(angle / 2) × distance, false for the
// distance, size / (2 × sin(angle / 2)). At 60° the factor is 1, so both return the other length
// unchanged.
void TstAngle::lengthFromAngle_data()
{
    QTest::addColumn<bool>("size");
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<long double>("other");
    QTest::addColumn<long double>("result");

    QTest::newRow("size of 1 degree at 100") << true << 1.0L << 100.0L << 1.7453070996747869929776L;
    QTest::newRow("size of angle 0") << true << 0.0L << 100.0L << 0.0L;
    QTest::newRow("size at distance 0") << true << 1.0L << 0.0L << 0.0L;
    QTest::newRow("size of 60 degrees") << true << 60.0L << 1.0L << 1.0L;
    QTest::newRow("distance of 30 minutes for 1") << false << 0.5L << 1.0L << 114.5919226372331152522L;
    // The formula would divide by sin 0 here; the function has to return 0 instead of faulting.
    QTest::newRow("distance of angle 0") << false << 0.0L << 1.0L << 0.0L;
    QTest::newRow("distance of size 0") << false << 0.5L << 0.0L << 0.0L;
    QTest::newRow("distance of 60 degrees") << false << 60.0L << 1.0L << 1.0L;
    QTest::newRow("round trip 100 and 1") << false << kTheta100by1 << 1.0L << 100.0L;
}

void TstAngle::lengthFromAngle()
{
    QFETCH(bool, size);
    QFETCH(long double, degrees);
    QFETCH(long double, other);
    QFETCH(long double, result);
    const long double r = size ? angle::SizeFromAngle(degrees, other) : angle::DistanceFromAngle(degrees, other);
    // Near has no tolerance around 0, so zero results are checked exactly and the message shows
    // the stray value.
    if (result == 0.0L)
        QVERIFY2(r == 0.0L, qPrintable(Show(r)));
    else
        QVERIFY2(Near(r, result, 1E-17L), qPrintable(Show(r) + " vs " + Show(result)));
}

// The largest 80-bit long double is about 1.19E4932. For 89° the factor is 2 × sin 44.5°, about
// 1.40, which lifts 1E4932 past it. For a tenth of a second the distance is about 2.06E6 times the
// size, so 1E4930 is already enough.
void TstAngle::lengthFromAngleOverflows()
{
    // No lower limit on entries: a huge negative length typed with an exponent.
    QVERIFY_THROWS_EXCEPTION(ESigFpe, angle::SizeFromAngle(89.0L, -1E4932L));
    QVERIFY_THROWS_EXCEPTION(ESigFpe, angle::DistanceFromAngle(0.1L / 3600.0L, -1E4930L));
}

// The argument is the text to be restored, inserted as it is before the final full stop. The
// calculator page tests expect the same wording in the error box.
void TstAngle::ratioErrorMessage()
{
    QCOMPARE(angle::RatioErrorMessage(QStringLiteral("5")),
             QStringLiteral("Cannot calculate the angle subtended by the object.\r\rInappropriate ratio of distance "
                            "to size.\r\rReinstating previous entry of 5."));
}

// The result is base × measureWidth / baseWidth, with a base width below 1 counted as 1 to avoid
// dividing by zero: 2 × 3 / 1 = 6. Nothing is capped here, as 20 × 857 / 190 = 90.21 shows;
// deciding whether a value may be displayed is left to MeasuredInRange.
void TstAngle::measured_data()
{
    QTest::addColumn<long double>("base");
    QTest::addColumn<int>("baseWidth");
    QTest::addColumn<int>("measureWidth");
    QTest::addColumn<long double>("result");

    QTest::newRow("half of 0.5") << 0.5L << 190 << 95 << 0.25L;
    QTest::newRow("0:31:4.5 at 200 of 190") << angle::FromDms(0, 31, 4.5L) << 190 << 200 << 0.5451754385964912280702L;
    QTest::newRow("coarse 89") << 20.0L << 190 << 847 << 89.1578947368421052632L;
    QTest::newRow("coarse 90") << 20.0L << 190 << 857 << 90.2105263157894736842L;
    QTest::newRow("base width 0 counts as 1") << 2.0L << 0 << 3 << 6.0L;
    QTest::newRow("negative base width counts as 1") << 2.0L << -5 << 3 << 6.0L;
    QTest::newRow("zero base angle") << 0.0L << 190 << 500 << 0.0L;
}

void TstAngle::measured()
{
    QFETCH(long double, base);
    QFETCH(int, baseWidth);
    QFETCH(int, measureWidth);
    QFETCH(long double, result);
    const long double r = angle::Measured(base, baseWidth, measureWidth);
    if (result == 0.0L)
        QVERIFY2(r == 0.0L, qPrintable(Show(r)));
    else
        QVERIFY2(Near(r, result, 1E-18L), qPrintable(Show(r) + " vs " + Show(result)));
}

// Unlike the seconds box, the caption writes zero seconds as plain 0, so it cannot simply reuse
// the text from SecondsText.
void TstAngle::measuredCaption_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("caption");

    QTest::newRow("zero seconds as 0") << 0.25L << QChar('.') << "0 : 15 : 0 (deg : min : sec)";
    QTest::newRow("tenths") << 0.5451754385964912280702L << QChar('.') << "0 : 32 : 42.6 (deg : min : sec)";
    QTest::newRow("tenths comma") << 0.5451754385964912280702L << QChar(',') << "0 : 32 : 42,6 (deg : min : sec)";
    QTest::newRow("whole degrees") << 10.0L << QChar('.') << "10 : 0 : 0 (deg : min : sec)";
    QTest::newRow("zero") << 0.0L << QChar('.') << "0 : 0 : 0 (deg : min : sec)";
    QTest::newRow("coarse 89") << 89.1578947368421052632L << QChar('.') << "89 : 9 : 28.4 (deg : min : sec)";
}

void TstAngle::measuredCaption()
{
    QFETCH(long double, degrees);
    QFETCH(QChar, symbol);
    QFETCH(QString, caption);
    QCOMPARE(angle::MeasuredCaption(degrees, symbol), caption);
}

// A whole number outside the 64-bit range has no text: it is a fault, never an
// undefined conversion.
void TstAngle::wholeTextOfAnyValue_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<QString>("text"); // empty: ESigFpe
    QTest::newRow("89") << 89.0L << "89";
    QTest::newRow("negative zero") << -0.0L << "0";
    QTest::newRow("lowest 64-bit") << -0x1p63L << "-9223372036854775808";
    // 2^63 - 1 needs 64 significant bits. It fits an 80-bit long double exactly, but a detour
    // through double would round it to 2^63 and turn this valid value into a fault.
    QTest::newRow("highest 64-bit") << 0x1p63L - 1 << "9223372036854775807";
    // The range is lopsided: -2^63 has a text, +2^63 does not, so a test on the absolute value
    // would get one end wrong.
    QTest::newRow("2^63") << 0x1p63L << "";
    QTest::newRow("-1e30 seconds as degrees") << -2.8e26L << "";
    QTest::newRow("end of the range") << -1e4932L << "";
    QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN() << "";
}

void TstAngle::wholeTextOfAnyValue()
{
    QFETCH(long double, value);
    QFETCH(QString, text);
    if (text.isEmpty())
        QVERIFY_THROWS_EXCEPTION(ESigFpe, angle::WholeText(value));
    else
        QCOMPARE(angle::WholeText(value), text);
}

// Both ends of the range count as inside. NaN must be outside, and as comparisons with it are
// false, the check has to ask whether the value is inside the range, not whether it is outside.
void TstAngle::measuredRange_data()
{
    QTest::addColumn<long double>("degrees");
    QTest::addColumn<bool>("shown");
    QTest::newRow("0") << 0.0L << true;
    QTest::newRow("the limit") << angle::kMeasuredLimit << true;
    QTest::newRow("above the limit") << 90.0L << false;
    // This value is nonzero only in extended precision. Converted to double it would become -0 and
    // pass as in range.
    QTest::newRow("a hair below 0") << -1e-4000L << false;
    QTest::newRow("negative") << -2.8e26L << false;
    QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN() << false;
}

void TstAngle::measuredRange()
{
    QFETCH(long double, degrees);
    QFETCH(bool, shown);
    QCOMPARE(angle::MeasuredInRange(degrees), shown);
}

// No application object is created, which is enough for functions that handle only numbers and
// strings. Tests that need widgets cannot be added under this macro.
QTEST_APPLESS_MAIN(TstAngle)
#include "tst_angle.moc"
