// The Calculate page driven through its real controls: calculations and their
// rounding, the recomputed and checked angle, Clear, refused and too large
// results, the comma as decimal symbol, and the page's layout.

#include "regional.h"
#include "testutil.h"

#include "entry/numtext.h"

#include <QFontInfo>
#include <cmath>
#include <numbers>

using namespace testutil;

namespace {

// Ending of the message shown when a box refuses a value; the tests append the text the box goes
// back to. The ratio error has its own wording and does not use it.
const QString kReinstate = QStringLiteral("\rReinstating the previous value ");

// Which length is computed depends on RadioGroup3: item 0 computes the distance and item 1,
// selected at the start, the size. A test for the distance must therefore select item 0 first.
void Calculate()
{
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
}

// Clicks UpDown1 up (positive) or down (negative) so many times.
void Round(int clicks)
{
    // The count is relative to the current rounding. Round(+3) reaches three places from zero, and
    // clicks beyond three have no effect. A count of 0 clicks nothing.
    QToolButton *b = clicks > 0 ? Form2->UpDown1->upButton() : Form2->UpDown1->downButton();
    for (int i = 0; i < std::abs(clicks); ++i)
        QTest::mouseClick(b, Qt::LeftButton);
}

// The seconds box is left at the end, so the page has finished with the entry before a test reads
// it. The text may then differ from what was passed in: with a comma as decimal symbol, ",5" reads
// "0,5" afterwards.
void SetAngle(const QString &deg, const QString &min, const QString &sec)
{
    TypeInto(Form2->edDeg, deg);
    TypeInto(Form2->edMin, min);
    TypeInto(Form2->edSec, sec);
    Leave(Form2->edSec);
}

void SetLengths(const QString &distance, const QString &size)
{
    TypeInto(Form2->edDistance, distance);
    TypeInto(Form2->edSize, size);
    Leave(Form2->edSize);
}

QStringList AngleTexts()
{
    return {Form2->edDeg->text(), Form2->edMin->text(), Form2->edSec->text()};
}

// Computes in long double throughout, since the results are compared with values the page holds in
// that type. Regrouping the product could change the last bit and fail those comparisons.
long double Rad(long double degrees)
{
    return std::numbers::pi_v<long double> / 180 * degrees;
}

} // namespace

// The tests look at two layers: the text in the boxes, which is rounded, and the global SizeValue,
// DistanceValue and MeasuredAngle, which keep full precision. They also watch the collected
// message texts, so that a calculation meant to succeed is known to have raised no message.
class TstCalcPage : public WindowsTest {
    Q_OBJECT
public:
    // The test named here is the one that sets its own default locale and calls Start() itself;
    // the others use Form2 without calling it. The name is a plain string, so it must be changed
    // along with the slot.
    TstCalcPage() : WindowsTest({"commaAsDecimalSymbol"}) {}

private slots:
    void sizeShownAtEachRounding();
    void distanceShownAtEachRounding();
    void zeroAngleGivesZeroDistance();
    void roundingFollowsTheSelectedMode();
    void reCalcAngle_data();
    void reCalcAngle();
    void reCalcAngleRatioFails();
    void tickWithTheFocusInTheOtherBox();
    void reCalcAngleAboveEightyNine();
    void calcAngleTickAndUntick();
    void vetAngle_data();
    void vetAngle();
    void refusedResultKeepsTheValue_data();
    void refusedResultKeepsTheValue();
    void resultTooLargeToRound();
    void resultBeyondTheExtendedRange();
    void clearReturnsToStart();
    void commaAsDecimalSymbol();
    void layout_data();
    void layout();
    void tabOrder();
    void font();
};

// The size of 1° at distance 100 is 2 × sin 0.5° × 100 = 1.7453…, shown as 2, 1.7, 1.75 and 1.745.
// The further digits can appear only because each display is made from the stored value; had the
// rounded 2 been stored, three places would still show 2.
void TstCalcPage::sizeShownAtEachRounding()
{
    MessageLog log;
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    SetAngle(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0.0"));
    Calculate();
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2"));
    const long double expected = std::sin(Rad(1.0L * 0.5L)) * 100 * 2;
    QCOMPARE(SizeValue, expected);
    // The expected value comes from a formula written out in this test, so these fixed digits
    // guard against a mistake in the formula itself.
    QVERIFY(QString::number(double(SizeValue), 'g', 16).startsWith(QLatin1String("1.745307099674787")));
    // The index is the number of decimal places. Entry 0 only keeps the positions aligned, as the
    // loop starts at 1.
    const QStringList shown{"2", "1.7", "1.75", "1.745"};
    for (int n = 1; n <= 3; ++n) {
        Round(+1);
        QCOMPARE(Form2->lblRound->text(), QString::number(n));
        QCOMPARE(Form2->edSize->text(), shown[n]);
        QCOMPARE(SizeValue, expected);
    }
    Round(+1); // no wrap
    QCOMPARE(Form2->lblRound->text(), QStringLiteral("3"));
    // Going down to 0 and up again must bring 1.745 back, which shows that displaying fewer places
    // does not wear away the value.
    Round(-3);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2"));
    Round(+3);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1.745"));
    QCOMPARE(SizeValue, expected);
    QVERIFY(!Form2->lblWarning->isVisible());
    // Both flags must be down again after the calculation and the roundings. The tests for refused
    // and oversized results expect the same, so the flags have to be cleared on the failing paths
    // too.
    QVERIFY(!SizeCalculated && !DistanceCalculated);
    QCOMPARE(log.texts, QStringList());
}

// The counterpart in distance mode: 0.5 / sin 0.25° = 114.5919…, shown as 115 and then 114.592.
// The size stays at 1, since rounding rewrites only the box of the selected mode.
void TstCalcPage::distanceShownAtEachRounding()
{
    MessageLog log;
    TypeInto(Form2->edSize, QStringLiteral("1"));
    SetAngle(QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("0.0"));
    QTest::mouseClick(Form2->RadioGroup3->Item(0), Qt::LeftButton);
    QCOMPARE(Form2->RadioGroup3->ItemIndex(), 0);
    Calculate();
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("115"));
    // Takes the reciprocal first and then multiplies by half the size. In long double the order
    // can affect the last bit, so keep it if this line is rearranged.
    const long double expected = (1 / std::sin(Rad(0.5L * 0.5L))) * 0.5L;
    QCOMPARE(DistanceValue, expected);
    Round(+3);
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("114.592"));
    QCOMPARE(DistanceValue, expected);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1"));
    QVERIFY(!Form2->lblWarning->isVisible());
    QCOMPARE(log.texts, QStringList());
}

// The distance starts at 12 so that the 0 is seen to be written and not just left over. Dividing
// by the sine of a zero angle must not be attempted: the result is 0 and no message appears.
void TstCalcPage::zeroAngleGivesZeroDistance()
{
    MessageLog log;
    TypeInto(Form2->edDistance, QStringLiteral("12"));
    TypeInto(Form2->edSize, QStringLiteral("5"));
    Form2->RadioGroup3->Item(0)->click();
    Calculate();
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("0"));
    QCOMPARE(DistanceValue, 0.0L);
    QCOMPARE(log.texts, QStringList());
}

// 100.25 is exact in binary, so one decimal place is a true tie and goes to 100.2; rounding halves
// up would give 100.3.
void TstCalcPage::roundingFollowsTheSelectedMode()
{
    MessageLog log;
    TypeInto(Form2->edDistance, QStringLiteral("100.25"));
    SetAngle(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0.0"));
    Calculate();
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2"));
    // Changing the mode computes nothing.
    Form2->RadioGroup3->Item(0)->click();
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("100.25"));
    // The next rounding re-shows the distance, halves going to the even neighbour.
    Round(+1);
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("100.2"));
    // The size keeps its text from zero places. At one place it would read 1.7, so this shows that
    // the box of the other mode is not touched.
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2"));
    // The box says 100.2 but the value is still 100.25, which is why the next click can show the
    // missing digit again.
    QCOMPARE(Num(DistanceValue), QStringLiteral("100.25"));
    Round(+1);
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("100.25"));
    QCOMPARE(log.texts, QStringList());
}

// Pairs chosen for the ways the seconds can end: cut to a tenth, a whole number without separator,
// a carry that leaves 0.0, and an exact angle. For 451 and 40 the angle is 5° 4′ 59.9975″, which
// the boxes show as 5, 5 and 0.0.
void TstCalcPage::reCalcAngle_data()
{
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("angle");
    QTest::newRow("100 / 1, hundredths cut") << "100"
                                             << "1" << QStringList{"0", "34", "22.6"};
    QTest::newRow("1000 / 1") << "1000"
                              << "1" << QStringList{"0", "3", "26.2"};
    QTest::newRow("138 / 10, whole seconds") << "138"
                                             << "10" << QStringList{"4", "9", "10"};
    QTest::newRow("451 / 40, carry") << "451"
                                     << "40" << QStringList{"5", "5", "0.0"};
    QTest::newRow("1 / 1, sixty degrees") << "1"
                                          << "1" << QStringList{"60", "0", "0.0"};
}

void TstCalcPage::reCalcAngle()
{
    QFETCH(QString, distance);
    QFETCH(QString, size);
    QFETCH(QStringList, angle);
    MessageLog log;
    // Ticked while both lengths are still zero, so the angle must follow from entering the lengths
    // and not from the click.
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    QVERIFY(Form2->cbCalcAngle->isChecked());
    SetLengths(distance, size);
    QCOMPARE(AngleTexts(), angle);
    QVERIFY(!Form2->lblWarning->isVisible());
    // MeasuredAngle keeps the unrounded angle. For 451 and 40 the boxes read 5° 5′, or 5.083333…,
    // while the value must be 5.0833326…, so it cannot have been read back from the boxes.
    QCOMPARE(Num(MeasuredAngle),
             Num(2 * std::asin(SizeValue * 0.5L / DistanceValue) * (180 / std::numbers::pi_v<long double>)));
    QCOMPARE(log.texts, QStringList());
}

// Size 1 at distance 2 gives 2 × asin 0.25 = 28.955°, or 28° 57′ 18.09″, written as 18. Size 5
// raises the ratio to 5 / 4, which has no arcsine. The failed step must leave no trace: size text,
// size value, angle boxes and MeasuredAngle are all as before, and as they agree again the warning
// stays hidden.
void TstCalcPage::reCalcAngleRatioFails()
{
    RealBoxes boxes;
    Form2->cbCalcAngle->setChecked(true);
    SetLengths(QStringLiteral("2"), QStringLiteral("1"));
    QCOMPARE(AngleTexts(), (QStringList{"28", "57", "18"}));
    const long double measured = MeasuredAngle;
    TypeInto(Form2->edSize, QStringLiteral("5"));
    Leave(Form2->edSize);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Cannot calculate the angle subtended by the object.\r\r"
                                                     "Inappropriate ratio of distance to size.\r\r"
                                                     "Reinstating previous entry of 1.")});
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1"));
    QCOMPARE(Num(SizeValue), QStringLiteral("1"));
    QCOMPARE(AngleTexts(), (QStringList{"28", "57", "18"}));
    QCOMPARE(MeasuredAngle, measured);
    QVERIFY(!Form2->lblWarning->isVisible());
}

// Ticking "Calculate angle" recomputes from the size box while the focus may be
// in the distance box: a failure gives the size box back its own text, never
// the distance's.
void TstCalcPage::tickWithTheFocusInTheOtherBox()
{
    RealBoxes boxes;
    // Two entries give the size box a history, 4 and then 50. With distance 10 the ratio is 50 /
    // 20 = 2.5 and fails, so the box must return to 4.
    TypeInto(Form2->edSize, QStringLiteral("4"));
    Leave(Form2->edSize);
    TypeInto(Form2->edSize, QStringLiteral("50"));
    Leave(Form2->edSize);
    TypeInto(Form2->edDistance, QStringLiteral("10"));
    Leave(Form2->edDistance);
    // Puts the focus on a box whose text is 10. If the restored text were taken from the focused
    // box, the size would become 10 and the checks below would fail.
    Enter(Form2->edDistance);
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Cannot calculate the angle subtended by the object.\r\r"
                                                     "Inappropriate ratio of distance to size.\r\r"
                                                     "Reinstating previous entry of 4.")});
    QCOMPARE(Form2->edSize->text(), QStringLiteral("4"));
    QCOMPARE(Num(SizeValue), QStringLiteral("4"));
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("10"));
    QCOMPARE(Num(DistanceValue), QStringLiteral("10"));
}

// Here the ratio is valid and only the degree box objects. The lengths are therefore kept, unlike
// after a ratio failure, where the size is put back.
void TstCalcPage::reCalcAngleAboveEightyNine()
{
    RealBoxes boxes;
    Form2->cbCalcAngle->setChecked(true);
    SetLengths(QStringLiteral("10"), QStringLiteral("1.5"));
    QCOMPARE(AngleTexts(), (QStringList{"8", "36", "8.8"}));
    QCOMPARE(boxes.texts, QStringList());
    // 1.5 seen from 1 subtends about 97°, which the degree box refuses with its own text.
    TypeInto(Form2->edDistance, QStringLiteral("1"));
    Leave(Form2->edDistance);
    // 2 × asin 0.75 is about 97° 10.8′. The boxes are written one by one, so 97 is refused and 8
    // stays while the minutes still become 10. The mixed angle does not match the lengths, which
    // is why the warning must be visible.
    QCOMPARE(boxes.texts, QStringList{"97 is greater than the allowed maximum value 89" + kReinstate + "8"});
    QCOMPARE(Form2->edDeg->text(), QStringLiteral("8"));
    QCOMPARE(Form2->edMin->text(), QStringLiteral("10"));
    QVERIFY(Form2->lblWarning->isVisible());
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("1"));
}

// Separates the two roles of the page: with the box ticked it writes the angle, without the tick
// it only compares the angle with the lengths and shows the mark.
void TstCalcPage::calcAngleTickAndUntick()
{
    MessageLog log;
    SetAngle(QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5.6"));
    // With no distance ticking writes the zero angle at once.
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    QCOMPARE(AngleTexts(), (QStringList{"0", "0", "0.0"}));
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    SetLengths(QStringLiteral("100"), QStringLiteral("1"));
    QCOMPARE(AngleTexts(), (QStringList{"0", "0", "0.0"}));
    QVERIFY(Form2->lblWarning->isVisible());
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    QCOMPARE(AngleTexts(), (QStringList{"0", "34", "22.6"}));
    QVERIFY(!Form2->lblWarning->isVisible());
    // Unticking rewrites nothing, and leaving the boxes then only checks.
    QTest::mouseClick(Form2->cbCalcAngle, Qt::LeftButton);
    // The right angle for 1000 and 1 would be 0, 3 and 26.2. The old texts must stay and be
    // flagged instead of being corrected.
    SetLengths(QStringLiteral("1000"), QStringLiteral("1"));
    QCOMPARE(AngleTexts(), (QStringList{"0", "34", "22.6"}));
    QVERIFY(Form2->lblWarning->isVisible());
    QCOMPARE(log.texts, QStringList());
}

// The same rules as in the AngleDisagrees table, now through the boxes and the mark. 22.66 is
// nearer to the true 22.657″ than 22.6 is, yet it is flagged, because the entry must match an
// accepted reading letter by letter. The warning hides for any angle only when both lengths are 0.
void TstCalcPage::vetAngle_data()
{
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("angle");
    QTest::addColumn<bool>("warning");
    QTest::newRow("agrees") << "100"
                            << "1" << QStringList{"0", "34", "22.6"} << false;
    QTest::newRow("a tenth more agrees") << "100"
                                         << "1" << QStringList{"0", "34", "22.7"} << false;
    QTest::newRow("two tenths more") << "100"
                                     << "1" << QStringList{"0", "34", "22.8"} << true;
    QTest::newRow("a tenth less") << "100"
                                  << "1" << QStringList{"0", "34", "22.5"} << true;
    QTest::newRow("hundredths typed") << "100"
                                      << "1" << QStringList{"0", "34", "22.66"} << true;
    QTest::newRow("leading zero minutes") << "100"
                                          << "1" << QStringList{"0", "034", "22.6"} << true;
    QTest::newRow("whole seconds through the tenth more") << "138"
                                                          << "10" << QStringList{"4", "9", "10"} << false;
    QTest::newRow("truncated seconds") << "138"
                                       << "10" << QStringList{"4", "9", "9.9"} << false;
    QTest::newRow("carried") << "451"
                             << "40" << QStringList{"5", "5", "0.0"} << false;
    QTest::newRow("zero angle") << "10"
                                << "1" << QStringList{"0", "0", "0.0"} << true;
    QTest::newRow("nothing to check") << "0"
                                      << "0" << QStringList{"5", "0", "0.0"} << false;
    QTest::newRow("size only") << "0"
                               << "5" << QStringList{"5", "0", "0.0"} << true;
    QTest::newRow("distance only") << "5"
                                   << "0" << QStringList{"0", "0", "0.0"} << true;
    QTest::newRow("size above twice the distance") << "2"
                                                   << "5" << QStringList{"89", "0", "0.0"} << true;
}

void TstCalcPage::vetAngle()
{
    QFETCH(QString, distance);
    QFETCH(QString, size);
    QFETCH(QStringList, angle);
    QFETCH(bool, warning);
    MessageLog log;
    // The lengths go in first and the seconds box is left last, so the warning read below reflects
    // the complete entry.
    SetLengths(distance, size);
    // Pasted, so that leading zeros stay.
    PasteInto(Form2->edDeg, angle[0]);
    PasteInto(Form2->edMin, angle[1]);
    PasteInto(Form2->edSec, angle[2]);
    Leave(Form2->edSec);
    // Makes sure that the pasted texts survived. If the page had changed 034 to 34, the warning
    // would be judged on a different entry than the row describes.
    QCOMPARE(AngleTexts(), angle);
    QCOMPARE(Form2->lblWarning->isVisible(), warning);
    QCOMPARE(log.texts, QStringList());
}

void TstCalcPage::refusedResultKeepsTheValue_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("message");
    // One second of arc puts the object at about 206264.8 times its size, so a size of a million
    // gives 206264806247, above the limit of 99999999999.
    QTest::newRow("above the maximum") << "1000000"
                                       << "1"
                                       << "206264806247 is greater than the allowed maximum value 99999999999";
    QTest::newRow("exponent form") << "10000000000"
                                   << "0.1"
                                   << "2.06264806247098E16 is greater than the allowed maximum value 99999999999";
}

// The calculation itself succeeds and the distance box refuses the result. The old 42 must remain
// both as text and as value, since later calculations use the value.
void TstCalcPage::refusedResultKeepsTheValue()
{
    QFETCH(QString, size);
    QFETCH(QString, seconds);
    QFETCH(QString, message);
    RealBoxes boxes;
    TypeInto(Form2->edDistance, QStringLiteral("42"));
    TypeInto(Form2->edSize, size);
    SetAngle(QStringLiteral("0"), QStringLiteral("0"), seconds);
    Form2->RadioGroup3->Item(0)->click();
    Calculate();
    QCOMPARE(boxes.texts, QStringList{message + kReinstate + "42"});
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("42"));
    QCOMPARE(Num(DistanceValue), QStringLiteral("42"));
    // A flag left set by the refusal would outlast the calculation; typing 43 afterwards confirms
    // that normal entry is stored again.
    QVERIFY(!SizeCalculated && !DistanceCalculated);
    // The box is the user's again afterwards.
    TypeInto(Form2->edDistance, QStringLiteral("43"));
    QCOMPARE(Num(DistanceValue), QStringLiteral("43"));
}

void TstCalcPage::resultTooLargeToRound()
{
    RealBoxes boxes;
    // A size typed with an exponent, shown at three places, leaves the 64-bit range.
    PasteInto(Form2->edSize, QStringLiteral("-1E16"));
    Leave(Form2->edSize);
    QCOMPARE(Num(SizeValue), QStringLiteral("-1e+16"));
    // Scaling for two places gives 1E18, which still fits 64 bits, but three places need 1E19,
    // above the limit of about 9.22E18. So two clicks succeed, the third is refused, and the
    // rounding stops at 2. Positive entries cannot get there: the maximum of 99999999999 stays
    // near 1E14 at three places.
    Round(+3);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("The result is too large to compute.")});
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
    QCOMPARE(Form2->edSize->text(), QStringLiteral("-1E16"));
    QCOMPARE(Num(SizeValue), QStringLiteral("-1e+16"));
    // The rounding shown stays the one the box was last written with.
    QCOMPARE(Form2->UpDown1->Position(), 2);
    QCOMPARE(Form2->lblRound->text(), QStringLiteral("2"));

    // A computed one: nothing is stored and nothing changes.
    boxes.texts.clear();
    // At 89° the size is about 1.40 times the distance, so -1.4E17. With the two places left from
    // the first part that scales to 1.4E19, again outside the 64-bit range, but this time for a
    // new result and not for a stored one.
    PasteInto(Form2->edDistance, QStringLiteral("-1E17"));
    SetAngle(QStringLiteral("89"), QStringLiteral("0"), QStringLiteral("0.0"));
    // Taken after the last entry and just before the click, so that differences found afterwards
    // can come only from Calculate.
    const QString sizeText = Form2->edSize->text();
    const bool warning = Form2->lblWarning->isVisible();
    Calculate();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("The result is too large to compute.")});
    QCOMPARE(Form2->edSize->text(), sizeText);
    QCOMPARE(Num(SizeValue), QStringLiteral("-1e+16"));
    QCOMPARE(Form2->lblWarning->isVisible(), warning);
    QVERIFY(!SizeCalculated && !DistanceCalculated);
}

// A huge negative length typed with an exponent takes the result beyond the
// extended range: reported as too large, nothing stored, no internal fault.
void TstCalcPage::resultBeyondTheExtendedRange()
{
    RealBoxes boxes;
    // The factor of about 1.40 at 89° takes this past the largest long double, about 1.19E4932.
    // The calculation itself faults here, before rounding is reached, and the user must still get
    // the same message as when only the rounding fails.
    PasteInto(Form2->edDistance, QStringLiteral("-1E4932"));
    Leave(Form2->edDistance);
    SetAngle(QStringLiteral("89"), QStringLiteral("0"), QStringLiteral("0.0"));
    Calculate();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("The result is too large to compute.")});
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    QCOMPARE(Num(SizeValue), QStringLiteral("0"));
    QVERIFY(!SizeCalculated && !DistanceCalculated);
}

// Moves position, lengths, angle, tick, mode and rounding away from their starting state first, so
// that the test shows what Clear resets and what it leaves: the window position and the rounding
// stay.
void TstCalcPage::clearReturnsToStart()
{
    MessageLog log;
    Form2->move(123, 234);
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    SetAngle(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3.4"));
    Form2->cbCalcAngle->setChecked(true);
    Form2->RadioGroup3->Item(0)->click();
    Round(+2);
    QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
    QCOMPARE(Form2->pos(), QPoint(123, 234));
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    QCOMPARE(AngleTexts(), (QStringList{"0", "0", "0.0"}));
    QCOMPARE(DistanceValue, 0.0L);
    QCOMPARE(SizeValue, 0.0L);
    QVERIFY(!Form2->cbCalcAngle->isChecked());
    // Item 1, computing the size, is the starting mode.
    QCOMPARE(Form2->RadioGroup3->ItemIndex(), 1);
    QVERIFY(!Form2->lblWarning->isVisible());
    // The rounding is left alone.
    QCOMPARE(Form2->UpDown1->Position(), 2);
    QCOMPARE(Form2->lblRound->text(), QStringLiteral("2"));
    QVERIFY(!SizeCalculated && !DistanceCalculated);
    QCOMPARE(log.texts, QStringList());
}

void TstCalcPage::commaAsDecimalSymbol()
{
    // The locale has to be in place before Start(), because the decimal symbol and the first text
    // of the seconds box are expected to follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RealBoxes boxes;
    Start();
    QCOMPARE(DecimalSymbol, QChar(','));
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0,0"));
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    // Leaving the seconds box completes a short entry: ",5" gains its leading zero, and a bare 0
    // becomes 0,0, the form the angle check compares against.
    SetAngle(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral(",5"));
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0,5"));
    TypeInto(Form2->edSec, QStringLiteral("0"));
    Leave(Form2->edSec);
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0,0"));
    Calculate();
    Round(+3);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1,745"));
    QCOMPARE(boxes.texts, QStringList());

    // A full stop is the grouping symbol now.
    PasteInto(Form2->edSize, QStringLiteral("1.5"));
    QCOMPARE(boxes.texts, QStringList{"1.5 is not a valid number." + kReinstate + "1,745"});
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1,745"));
    // Typing stops taking digits after the third decimal, so the rest is dropped without a message
    // and without rounding: 2,34567 ends as 2,345.
    TypeInto(Form2->edSize, QStringLiteral("2,34567"));
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2,345"));
    PasteInto(Form2->edSec, QStringLiteral("60"));
    // The list still holds the message about 1.5, hence last(). The limit inside the text has to
    // use the comma as well.
    QCOMPARE(boxes.texts.last(), "60 is greater than the allowed maximum value 59,9" + kReinstate + "0,0");

    boxes.texts.clear();
    Form2->cbCalcAngle->setChecked(true);
    SetLengths(QStringLiteral("100"), QStringLiteral("1"));
    QCOMPARE(AngleTexts(), (QStringList{"0", "34", "22,6"}));
    QVERIFY(!Form2->lblWarning->isVisible());
    QCOMPARE(boxes.texts, QStringList());

    QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
    QCOMPARE(AngleTexts(), (QStringList{"0", "0", "0,0"}));
    // The comma must also reach this second seconds box, which the test never types into.
    QCOMPARE(Form2->edSec1->text(), QStringLiteral("0,0"));
}

// Positions are relative to the panel. An empty caption means that the text is not compared. For
// RadioGroup3 the caption holds its item texts joined by a vertical bar, in item order.
void TstCalcPage::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "Label1" << QRect(191, 6, 32, 16) << "Value";
    QTest::newRow("Label2") << "Label2" << QRect(322, 27, 30, 16) << "Units";
    QTest::newRow("Label3") << "Label3" << QRect(4, 33, 118, 16) << "Distance to object";
    QTest::newRow("edDistance") << "edDistance" << QRect(167, 31, 80, 23) << "0";
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(274, 51, 132, 23) << "Kilometers";
    QTest::newRow("Label10") << "Label10" << QRect(4, 67, 93, 16) << "Size of object";
    QTest::newRow("edSize") << "edSize" << QRect(167, 63, 80, 23) << "0";
    QTest::newRow("Label4") << "Label4" << QRect(175, 100, 24, 16) << "Deg";
    QTest::newRow("Label5") << "Label5" << QRect(230, 100, 22, 16) << "Min";
    QTest::newRow("Label6") << "Label6" << QRect(291, 100, 21, 16) << "Sec";
    QTest::newRow("Label7") << "Label7" << QRect(4, 125, 165, 16) << "Angle subtended by object";
    QTest::newRow("lblWarning") << "lblWarning" << QRect(158, 122, 5, 22) << "!";
    QTest::newRow("edDeg") << "edDeg" << QRect(167, 124, 32, 23) << "0";
    QTest::newRow("Label8") << "Label8" << QRect(215, 126, 4, 16) << ":";
    QTest::newRow("edMin") << "edMin" << QRect(223, 124, 30, 23) << "0";
    QTest::newRow("Label9") << "Label9" << QRect(279, 126, 4, 16) << ":";
    QTest::newRow("edSec") << "edSec" << QRect(287, 124, 34, 23) << "0.0";
    QTest::newRow("cbCalcAngle") << "cbCalcAngle" << QRect(333, 124, 106, 19) << "Calculate angle";
    QTest::newRow("RadioGroup3") << "RadioGroup3" << QRect(4, 140, 136, 88) << "Calculate distance|Calculate size";
    QTest::newRow("Button1") << "Button1" << QRect(172, 160, 75, 25) << "Calculate";
    QTest::newRow("btnClear") << "btnClear" << QRect(172, 187, 75, 25) << "Clear";
    QTest::newRow("Label11") << "Label11" << QRect(262, 173, 73, 16) << "Rounded to x";
    QTest::newRow("UpDown1") << "UpDown1" << QRect(351, 173, 17, 31) << "";
    QTest::newRow("lblRound") << "lblRound" << QRect(379, 181, 8, 16) << "0";
    QTest::newRow("Label22") << "Label22" << QRect(262, 189, 85, 16) << "decimal places";
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(177, 221, 80, 19) << "Stay on top";
    QTest::newRow("CheckBox2") << "CheckBox2" << QRect(177, 244, 84, 19) << "Night vision";
    QTest::newRow("cbExtra") << "cbExtra" << QRect(13, 233, 95, 19) << "Extra features";
    QTest::newRow("Label24") << "Label24" << QRect(286, 247, 161, 14) << "";
}

void TstCalcPage::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    // Looks only among the direct children of the panel. A control moved into another container is
    // reported as not found, which matters because its geometry would then be relative to a
    // different parent.
    auto *w = Form2->pnlCalc->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), geometry);
    QString shown;
    // The controls keep their visible text in different properties, so the type decides where to
    // read it. A type not listed here leaves the string empty and needs an empty caption in the
    // table.
    if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        shown = c->currentText();
    else if (auto *g = qobject_cast<TRadioGroup *>(w)) {
        QStringList items;
        for (int i = 0; i < g->Count(); ++i)
            items << g->Item(i)->text();
        shown = items.join(QLatin1Char('|'));
    }
    if (!caption.isEmpty())
        QCOMPARE(shown, caption);
    // Applies to every edit box in the table, whatever its caption.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        QVERIFY(e->alignment() & Qt::AlignRight);
}

// Walks the page by sending Tab to whichever widget has the focus. There are eleven stops, so the
// twelfth entry must be the first box again, which proves that the cycle closes.
void TstCalcPage::tabOrder()
{
    QCOMPARE(Form2->ComboBox1->count(), 9);
    QCOMPARE(Form2->ComboBox1->itemText(8), QStringLiteral("Million light years"));
    QVERIFY(!Form2->ComboBox1->isEditable());
    Enter(Form2->edDistance);
    QStringList visited;
    for (int i = 0; i < 12; ++i) {
        QWidget *w = QApplication::focusWidget();
        // Stops the test if the focus is lost, since the next line uses the widget.
        QVERIFY(w);
        // Inside the group the focus sits on a radio button, so the name of the group is recorded.
        // The group must count as a single stop: a second button in the cycle would list it twice.
        visited << (w->parentWidget() == Form2->RadioGroup3 ? QStringLiteral("RadioGroup3") : w->objectName());
        QTest::keyClick(w, Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{"edDistance", "edSize", "ComboBox1", "edDeg", "edMin", "edSec", "RadioGroup3",
                                   "Button1", "UpDown1", "cbCalcAngle", "btnClear", "edDistance"}));
    // With the focus, the up-down takes the arrow keys like its buttons.
    Form2->UpDown1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form2->UpDown1, Qt::Key_Up);
    QCOMPARE(Form2->lblRound->text(), QStringLiteral("1"));
}

// QFontInfo describes the font really in use, not the one asked for. If Liberation Sans is not
// installed and another family is substituted, the test fails here; the positions in the layout
// table assume the same font sizes.
void TstCalcPage::font()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{Form2->edDistance, Form2->Label11, Form2->Button1, Form2->cbCalcAngle}) {
        const QFontInfo info(w->font());
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(info.pixelSize(), 12);
        QVERIFY(!info.bold());
    }
    QVERIFY(QFontInfo(Form2->Label3->font()).bold());
    QVERIFY(QFontInfo(Form2->RadioGroup3->Item(0)->font()).bold());
    QCOMPARE(QFontInfo(Form2->lblWarning->font()).pixelSize(), 19);
    QVERIFY(QFontInfo(Form2->lblWarning->font()).bold());
    QCOMPARE(Form2->lblWarning->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(QFontInfo(Form2->Label24->font()).pixelSize(), 11);
}

// Creates the QApplication that widgets, focus and simulated clicks depend on.
QTEST_MAIN(TstCalcPage)
#include "tst_calcpage.moc"
