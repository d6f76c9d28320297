// The unit conversions against values worked out independently: each constant
// taken as its nearest extended value, the operations of each row applied in
// exact rational arithmetic. The program rounds after each step, so it may be
// a few units in the last place away.
#include "convert/units.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"
#include "longdouble.h"
#include "regional.h"

#include <QTest>
#include <cmath>

namespace {

// One row per ordered pair of different units. The expected values stay as decimal text because a
// double literal would cut them to 53 bits before the comparison, while Parse turns the text into
// a long double at test time.
struct Expected {
    // Unit indexes in the order that unitNames() spells out, from 0 for kilometers to 8 for
    // million light years.
    int from, to;
    const char *forOne;
    const char *forOther; // for the amount 12345.678
};

// Rows cannot be derived from each other by scaling. Kilometers to astronomical units gives
// 6.684587122...E-9, which is 1/149597870.69, while million kilometers gives 0.006684587153...,
// which is 1/149.59787. A new unit needs a row to and from each of the others, so a tenth one
// would add 18 rows. Pairs of equal units are absent because sameUnitLeavesAmount() covers them.
const Expected kExpected[] = {
    {0, 1, "0.6213711922399999999940510553297912110793", "7671.248657871138719886820273844680873055"},
    {0, 2, "0.000001", "0.01234567799999999999993605115378159098327"},
    {0, 3, "6.213711922399999999940510553297912110793E-7", "0.007671248657871138719886820273844680873055"},
    {0, 4, "6.684587122715282545873756599099213579695E-9", "0.00008252576017998936398995015598890990410207"},
    {0, 5, "1.057724807197262388234522580196562798311E-13", "1.305832988226948392658676397779908695553E-9"},
    {0, 6, "3.240779387702337854040063449272297956284E-14", "4.000961878961022299298237834159315835157E-10"},
    {0, 7, "3.240779387702337854040063449272297956284E-17", "4.000961878961022299298237834159315835157E-13"},
    {0, 8, "1.057724807197262388234522580196562798311E-19", "1.305832988226948392658676397779908695553E-15"},
    {1, 0, "1.609344000000000000005426215032855452591", "19868.44281523199999996407461158587359762"},
    {1, 2, "0.000001609344000000000000005426215032855452591", "0.01986844281523199999996407461158587359762"},
    {1, 3, "0.000001", "0.01234567799999999999993605115378159098327"},
    {1, 4, "1.075780017839732543411508081734098004088E-8", "0.0001328123369908359358701070538056118521390"},
    {1, 5, "1.702243072118347311673579247171294689605E-13", "2.101534484610389380197879401261396675935E-9"},
    {1, 6, "5.215528862935533343405850390744391439486E-14", "6.438923994150822941561852518710089895748E-10"},
    {1, 7, "5.215528862935533343405850390744391439486E-17", "6.438923994150822941561852518710089895748E-13"},
    {1, 8, "1.702243072118347311673579247171294689605E-19", "2.101534484610389380197879401261396675935E-15"},
    {2, 0, "1000000", "12345677999.99999999993605115378159098327"},
    {2, 1, "621371.1922399999999940510553297912110793", "7671248657.871138719886820273844680873055"},
    {2, 3, "0.6213711922399999999940510553297912110793", "7671.248657871138719886820273844680873055"},
    {2, 4, "0.006684587153547039139052817694609219217065", "82.52576056062830306371584061443202421819"},
    {2, 5, "1.057724807197262388231266496707864198067E-7", "0.001305832988226948392654656541950649739786"},
    {2, 6, "3.240779387702337854030087084736825375348E-8", "0.0004000961878961022299285921335742759428951"},
    {2, 7, "3.240779387702337854040063449272297956284E-11", "4.000961878961022299298237834159315835157E-7"},
    {2, 8, "1.057724807197262388234522580196562798311E-13", "1.305832988226948392658676397779908695553E-9"},
    {3, 0, "1609344.000000000000005426215032855452591", "19868442815.23199999996407461158587359762"},
    {3, 1, "1000000", "12345677999.99999999993605115378159098327"},
    {3, 2, "1.609344000000000000005426215032855452591", "19868.44281523199999996407461158587359762"},
    {3, 4, "0.01075780017839732543385574385851464920463", "132.8123369908359358669053632184427137132"},
    {3, 5, "1.702243072118347311636262259636298182796E-7", "0.002101534484610389380151809050057688615516"},
    {3, 6, "5.215528862935533343291514295768028138428E-8", "0.0006438923994150822941420696857474530003160"},
    {3, 7, "5.215528862935533343488534120444812357769E-11", "6.438923994150822941663931188982133207905E-7"},
    {3, 8, "1.702243072118347311673579247171294689605E-13", "2.101534484610389380197879401261396675935E-9"},
    {4, 0, "149597870.6900000000023283064365386962891", "1846887141024.377820019177910323477931342"},
    {4, 1, "92955807.26699999999982537701725959777832", "1147602464748.442025991899744259661986234"},
    {4, 2, "149.5978706899999999963002395020339463372", "1846887.141024377819944757336987635198966"},
    {4, 3, "92.95580726700000000206625117016301373951", "1147602.464748442026019564854989930324791"},
    {4, 5, "0.00001582333789337088779803077312420590020106", "0.1953498345167553153276050748808949505871"},
    {4, 6, "0.000004848136957929806733935112699741828845593", "0.05985353778250094053908454151995486354322"},
    {4, 7, "4.848136957929806733935112699741828845593E-9", "0.00005985353778250094053908454151995486354322"},
    {4, 8, "1.582333789337088779803077312420590020106E-11", "1.953498345167553153276050748808949505871E-7"},
    {5, 0, "9454254955500", "116719187410507328.9993954113037410991183"},
    {5, 1, "5874601673400", "72525940638057565.19962432600099333512844"},
    {5, 2, "9454254.955500000000029103830456733703613", "116719187410.5073289997547178231265263548"},
    {5, 3, "5874601.673400000000128784449771046638489", "72525940638.05756520121425734927385065020"},
    {5, 4, "63197.79092999999999946680873108562082052", "780219577.1331005399893759664680459309239"},
    {5, 6, "0.3063915458586708341549350556081704582207", "3782.611367093383626448636921601829891102"},
    {5, 7, "0.0003063915458586708341549350556081704582207", "3.782611367093383626448636921601829891102"},
    {5, 8, "0.000001", "0.01234567799999999999993605115378159098327"},
    {6, 0, "30856774879359.63564206452284925143170202", "380947806779062907.8322785991689444810531"},
    {6, 1, "19173510995338.54734781872144753003817108", "236709992877909206.5426978134567918674219"},
    {6, 2, "30856774.87935963564215951186200362565959", "380947806779.0629078334513029339209614467"},
    {6, 3, "19173510.99533854734823904782895849643330", "236709992877.9092065478870276168127931637"},
    {6, 4, "206264.7999999999999971578290569595992565", "2546478803.534399999951721076740795979276"},
    {6, 5, "3.263797625999999999901052261108702623460", "40293.79454776042799856970698434688316070"},
    {6, 7, "0.001", "12.34567799999999999993605115378159098327"},
    {6, 8, "0.000003263797625999999999901052261108702623460", "0.04029379454776042799856970698434688316070"},
    {7, 0, "30856774879359635.64206452284925143170202", "380947806779062907832.2785991689444810531"},
    {7, 1, "19173510995338547.34781872144753003817108", "236709992877909206542.6978134567918674219"},
    {7, 2, "30856774879.35963564206452284925143170202", "380947806779062.9078322785991689444810531"},
    {7, 3, "19173510995.33854734751475660672301750688", "236709992877909.2065389451614088671301623"},
    {7, 4, "206264799.9999999999971578290569595992565", "2546478803534.399999951721076740795979276"},
    {7, 5, "3263.797625999999999901052261108702623460", "40293794.54776042799856970698434688316070"},
    {7, 6, "1000", "12345677.99999999999993605115378159098327"},
    {7, 8, "0.003263797625999999999946155071484099607915", "40.29379454776042799912653175813659345295"},
    {8, 0, "9454254955500000000", "116719187410507328999395.4113037410991183"},
    {8, 1, "5874601673400000000", "72525940638057565199624.32600099333512844"},
    {8, 2, "9454254955500", "116719187410507328.9993954113037410991183"},
    {8, 3, "5874601673400", "72525940638057565.19962432600099333512844"},
    {8, 4, "63197790929.99999999946680873108562082052", "780219577133100.5399893759664680459309239"},
    {8, 5, "1000000", "12345677999.99999999993605115378159098327"},
    {8, 6, "306391.5458586708341549350556081704582207", "3782611367.093383626448636921601829891102"},
    {8, 7, "306.3915458586708341549350556081704582207", "3782611.367093383626448636921601829891102"},
};

// Measures the error in steps of the last place of b, so one limit serves results from 1E-19 to
// 1E23. The step is the gap from |b| to the next larger value, for example 2^-63 for b = 1. The
// expected value must therefore be the second argument. A NaN on either side gives NaN, which
// fails a "<=" check instead of slipping through.
long double UlpsApart(long double a, long double b)
{
    // Taking fabs first makes the step positive for a negative b as well, since nextafter then
    // moves away from zero.
    const long double ulp = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

const QString kComma = QStringLiteral(",");

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without that ending. The pairs are matched by name alone, so both must
// be renamed together. Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class TstUnits : public QObject {
    Q_OBJECT
private slots:
    void conversionTable_data();
    void conversionTable();
    void sameUnitLeavesAmount_data();
    void sameUnitLeavesAmount();
    void roundTripsShowTheProgramsConstants();
    void overflowRaisesFault();
    void unitNames();
    void patterns_data();
    void patterns();
    void copyDecision_data();
    void copyDecision();
    void ungroupReadsEveryRegionalGrouping_data();
    void ungroupReadsEveryRegionalGrouping();
};

// Makes two rows from each table entry, one for the amount 1, which exposes the bare factor, and
// one for 12345.678, which has no exact binary form and so brings in rounding.
void TstUnits::conversionTable_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Amounts travel as text because QtTest would need a registered type for long double, and a
    // double column would round them before the conversion under test starts.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    for (const Expected &e : kExpected) {
        // The tags come from UnitName, so a failing row reads like "Kilometers -> Miles, 1".
        const QString name = units::UnitName(e.from) + QStringLiteral(" -> ") + units::UnitName(e.to);
        QTest::newRow(qPrintable(name + QStringLiteral(", 1")))
            << e.from << e.to << QStringLiteral("1") << QString::fromLatin1(e.forOne);
        QTest::newRow(qPrintable(name + QStringLiteral(", 12345.678")))
            << e.from << e.to << QStringLiteral("12345.678") << QString::fromLatin1(e.forOther);
    }
}

void TstUnits::conversionTable()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    const long double a = Parse(amount.toLatin1().constData());
    const long double want = Parse(expected.toLatin1().constData());
    const long double got = units::Convert(a, from, to);
    // Up to four units in the last place are accepted, because rounding after each step can add up
    // while the expected value was rounded once. The message narrows the result to double, so a
    // miss of a few extended units does not show in its printed digits.
    QVERIFY2(UlpsApart(got, want) <= 4,
             qPrintable(QStringLiteral("got %1, want %2").arg(double(got), 0, 'g', 17).arg(expected)));
}

void TstUnits::sameUnitLeavesAmount_data()
{
    QTest::addColumn<int>("unit");
    // The loop runs to kUnitCount, so a new unit is covered here without an edit, unlike in
    // kExpected.
    for (int u = 0; u < units::kUnitCount; ++u)
        QTest::newRow(qPrintable(units::UnitName(u))) << u;
}

void TstUnits::sameUnitLeavesAmount()
{
    QFETCH(int, unit);
    // 1e-4000 is far below the range of double and would become 0 if the amount passed through
    // one. 0.1 has no exact binary form, so any multiplication and division back could show as a
    // changed last bit.
    for (long double a : {1.0L, 0.1L, -7.25L, 1e-4000L, 99999999999.0L})
        QCOMPARE(units::Convert(a, unit, unit), a);
    // An empty list of steps is what guarantees that no rounding can happen, even with a factor of
    // 1.
    QCOMPARE(units::StepsFor(unit, unit).count, 0);
}

// Pins the small errors that the conversion constants produce. Replacing a factor by the exact
// reciprocal of its partner would look like an improvement but would change displayed results, and
// this test would fail.
void TstUnits::roundTripsShowTheProgramsConstants()
{
    // 0.62137119224 and 1.609344 are not exact reciprocals.
    const long double km = units::Convert(units::Convert(1, 0, 1), 1, 0);
    // 0.62137119224 * 1.609344 is 1.00000000000429..., and the 13 decimals of kResult round that
    // to 1.0000000000043.
    QCOMPARE(pattern::Format(km, pattern::kResult, QLatin1Char('.'), kComma), QStringLiteral("1.0000000000043"));
    // The tolerance is about nine extended steps at 1, which leaves room for the rounding of two
    // conversions but would reject a result computed in double.
    QVERIFY(std::fabs(km - 1.00000000000429056L) < 1e-18L);
    // Million kilometres and astronomical units use 149.59787 and 149.59787069.
    const long double back = units::Convert(units::Convert(1, 2, 4), 4, 2);
    // The quotient is about 1.0000000046: the way there divides by the shorter constant and the
    // way back multiplies by the longer one.
    QVERIFY(std::fabs(back - 149.59787069L / 149.59787L) < 1e-17L);
    QVERIFY(back != 1);
    // An amount of 1 adds no rounding, so these two compare exactly with the constants.
    // 9454254955500 is a whole number well below 2^64 and is held without error.
    QCOMPARE(units::Convert(1, 5, 0), 9454254955500.0L);
    QCOMPARE(units::Convert(1, 6, 5), 3.263797626L);
}

// Both amounts fit in a long double, whose limit is about 1.19e4932, and only the conversion
// exceeds it. The first gives about -9.5e4938; the second gives about -5.9e4932 and passes the
// limit narrowly. Being negative, they also show that the fault does not depend on the sign.
void TstUnits::overflowRaisesFault()
{
    QVERIFY_THROWS_EXCEPTION(ESigFpe, units::Convert(-1e4920L, 8, 0));
    QVERIFY_THROWS_EXCEPTION(ESigFpe, units::Convert(-1e4920L, 5, 1));
    // Underflow is not a fault: the result is simply tiny.
    QVERIFY(units::Convert(1e-4940L, 0, 8) >= 0);
}

void TstUnits::unitNames()
{
    // The position in this list is the unit's index, the same one used in kExpected. The loop
    // below reads it up to kUnitCount, so a new unit must be added here too or the index runs past
    // the end.
    const QStringList want{"Kilometers",  "Miles",   "Million kilometers", "Million miles",      "Astronomical units",
                           "Light years", "Parsecs", "Kilo parsecs",       "Million light years"};
    for (int u = 0; u < units::kUnitCount; ++u)
        QCOMPARE(units::UnitName(u), want[u]);
}

void TstUnits::patterns_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind"); // 0 ",#0.,###", 1 ",#,###", 2 ",#0.,#############"
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");
    const QString pt = QStringLiteral("."), cm = QStringLiteral(",");
    // Narrow no-break space and right single quotation mark, the group separators of the French
    // and Swiss rows. They are written as code points because they are easily confused with a
    // plain blank and an apostrophe.
    const QString nnbsp(QChar(0x202F)), apos(QChar(0x2019));
    // QtTest stores a plain literal as a QString, so it matches the column type.
    QTest::newRow("size 12756") << "12756" << 0 << pt << cm << "12,756";
    QTest::newRow("size 3.25") << "3.25" << 0 << pt << cm << "3.25";
    QTest::newRow("size 0.5") << "0.5" << 0 << pt << cm << "0.5";
    QTest::newRow("size 3") << "3" << 0 << pt << cm << "3";
    QTest::newRow("size 0.7") << "0.7" << 0 << pt << cm << "0.7";
    QTest::newRow("size 2.6") << "2.6" << 0 << pt << cm << "2.6";
    QTest::newRow("size rounds to 3 decimals") << "1.23456" << 0 << pt << cm << "1.235";
    // Rounding has to come before grouping: 999.9996 becomes 1000.000, which gains a digit and
    // with it a separator, and then loses its zero decimals.
    QTest::newRow("size carries into the whole part") << "999.9996" << 0 << pt << cm << "1,000";
    QTest::newRow("size tiny is 0") << "0.0004" << 0 << pt << cm << "0";
    QTest::newRow("size negative") << "-1234.5" << 0 << pt << cm << "-1,234.5";
    QTest::newRow("size comma decimal") << "12756.25" << 0 << cm << pt << "12.756,25";
    QTest::newRow("whole 2.6") << "2.6" << 1 << pt << cm << "3";
    QTest::newRow("whole 12756") << "12756" << 1 << pt << cm << "12,756";
    // This pattern has no compulsory digit. An amount between 0 and 1 shows nothing, even though
    // 0.7 would round to 1, while 2.6 does round to 3. The sign survives on its own in the -0.7
    // row.
    QTest::newRow("whole 0.7 is empty") << "0.7" << 1 << pt << cm << "";
    QTest::newRow("whole 0 is empty") << "0" << 1 << pt << cm << "";
    QTest::newRow("whole -0.7 is a minus") << "-0.7" << 1 << pt << cm << "-";
    QTest::newRow("whole -2.6") << "-2.6" << 1 << pt << cm << "-3";
    QTest::newRow("whole millions") << "1234567.4" << 1 << pt << cm << "1,234,567";
    QTest::newRow("result 12756") << "12756" << 2 << pt << cm << "12,756";
    QTest::newRow("result one third") << "0.33333333333333333333" << 2 << pt << cm << "0.3333333333333";
    QTest::newRow("result 42") << "42" << 2 << pt << cm << "42";
    QTest::newRow("result 0") << "0" << 2 << pt << cm << "0";
    QTest::newRow("result 0.0004") << "0.0004" << 2 << pt << cm << "0.0004";
    // Thirteen decimals cannot show this value, so a plain 0 is expected, not an exponent.
    QTest::newRow("result 1.06e-19") << "1.0577315e-19" << 2 << pt << cm << "0";
    QTest::newRow("result 975 ly in km") << "9217898581612500" << 2 << pt << cm << "9,217,898,581,612,500";
    QTest::newRow("result German") << "12756" << 2 << cm << pt << "12.756";
    QTest::newRow("result French") << "1234567.5" << 2 << cm << nnbsp
                                   << QString(QStringLiteral("1") + nnbsp + "234" + nnbsp + "567,5");
    QTest::newRow("result Swiss") << "1234567.5" << 2 << pt << apos
                                  << QString(QStringLiteral("1") + apos + "234" + apos + "567.5");
    // The switch to exponent form is for large values only. The 16 digits of the 975 light year
    // row are still written out and grouped.
    QTest::newRow("result 10^18 in exponent form") << "1e18" << 2 << pt << cm << "1E18";
    QTest::newRow("result negative") << "-0.25" << 2 << pt << cm << "-0.25";
}

void TstUnits::patterns()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QString, decimal);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    // Kinds other than 0 and 1 select kResult, so a mistyped number in a row would not be reported
    // as such.
    const pattern::Pattern p = kind == 0 ? pattern::kSize : kind == 1 ? pattern::kWhole : pattern::kResult;
    // Only the first character of the decimal text is passed on, so that column must not be empty,
    // whereas the group separator goes in as a whole string.
    QCOMPARE(pattern::Format(Parse(value.toLatin1().constData()), p, decimal[0], group), expected);
}

// The rows close in on both limits. The lower one lies between 0.0004 and 0.0006, with zero itself
// allowed. The upper one lies between 975 and 1000 light years in kilometers, about 9.218e15 and
// 9.454e15.
void TstUnits::copyDecision_data()
{
    QTest::addColumn<QString>("r");
    QTest::addColumn<int>("expected");
    // The enum values are cast to int because QFETCH needs exactly the type declared for the
    // column.
    const int ok = int(units::Copy::Allowed), small = int(units::Copy::TooSmall), large = int(units::Copy::TooLarge);
    QTest::newRow("zero") << "0" << ok;
    QTest::newRow("0.0004") << "0.0004" << small;
    QTest::newRow("0.0006") << "0.0006" << ok;
    QTest::newRow("1.06e-19") << "1.0577315e-19" << small;
    QTest::newRow("negative") << "-5" << small;
    QTest::newRow("975 ly in km") << "9217898581612500" << ok;
    QTest::newRow("1000 ly in km") << "9454254955500000" << large;
    // A negative value is too small at -5 but too large here, so the upper limit applies to the
    // magnitude and has to win over the lower one. The value also lies beyond the range of double.
    QTest::newRow("huge negative") << "-1e4931" << large;
}

void TstUnits::copyDecision()
{
    QFETCH(QString, r);
    QFETCH(int, expected);
    QCOMPARE(int(units::CopyDecision(Parse(r.toLatin1().constData()))), expected);
}

void TstUnits::ungroupReadsEveryRegionalGrouping_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "12,756.5"
                             << "."
                             << ","
                             << "12756.5";
    // Only the group separator goes. The regional decimal symbol stays, so the result is 12756,5
    // and not yet a number with a point.
    QTest::newRow("German") << "12.756,5"
                            << ","
                            << "."
                            << "12756,5";
    QTest::newRow("French") << QString("12" + QString(QChar(0x202F)) + "756,5") << "," << QString(QChar(0x202F))
                            << "12756,5";
    QTest::newRow("Swiss") << QString("12" + QString(QChar(0x2019)) + "756.5") << "." << QString(QChar(0x2019))
                           << "12756.5";
    QTest::newRow("blank") << "1 234 567,25"
                           << ","
                           << " "
                           << "1234567,25";
    // A separator equal to the decimal symbol must not eat the decimals.
    QTest::newRow("separator is the decimal symbol") << "0,5"
                                                     << ","
                                                     << ","
                                                     << "0,5";
}

void TstUnits::ungroupReadsEveryRegionalGrouping()
{
    QFETCH(QString, shown);
    QFETCH(QString, decimal);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    QCOMPARE(pattern::Ungroup(shown, decimal[0], group), expected);
}

// This main creates no application object, which is enough because the tests only call functions
// and need no event loop.
QTEST_APPLESS_MAIN(TstUnits)
#include "tst_units.moc"
