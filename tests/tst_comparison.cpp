// The comparison table, the limits of the drawn circle and the sentences.
#include "compare/comparison.h"
#include "convert/units.h"
#include "fault/sigfpe.h"
#include "longdouble.h"
#include "regional.h"

#include <QTest>
#include <cmath>

using comparison::Reason;

namespace {

// Every cell for a measured size of 2 in the unit of the row: the ratio,
// worked out in exact arithmetic, or "small" / "large" for the cells that
// cannot be compared at all. Alpha Centauri drawn as diameter.
const char *const kCells[9][9] = {
    {"21", "6378", "7479900000", "large", "large", "large", "large", "large", "large"},
    {"13", "3986", "4647790350", "large", "large", "large", "large", "large", "large"},
    {"small", "0.006378", "7479.8935", "large", "large", "large", "large", "large", "large"},
    {"small", "0.003986", "4647.79035", "large", "large", "large", "large", "large", "large"},
    {"small", "0.0000428805916342590624811637641960", "50", "large", "large", "large", "large", "large", "large"},
    {"small", "small", "small", "2", "72.5", "60", "7000", "50000", "5000000"},
    {"small", "small", "small", "0.612783091717341668291292519005", "22.2133870747536354755593538139",
     "18.3834927515202500487387755701", "2144.74082101069583901952381652", "15319.5772929335417072823129751",
     "1531957.72929335417072823129751"},
    {"small", "small", "small", "0.000612783091717341668291292519005", "0.0222133870747536354755593538139",
     "0.0183834927515202500487387755701", "2.14474082101069583901952381652", "15.3195772929335417072823129751",
     "1531.95772929335417072823129751"},
    {"small", "small", "small", "small", "0.0000725", "0.00006", "0.007", "0.05", "5"},
};

// kPoint is the decimal sign and kComma the grouping sign. The grouping sign is a QString because
// RefusalSentence takes it as text, while EntryText is given a single character.
const QChar kPoint('.');
const QString kComma(QStringLiteral(","));

} // namespace

// QTest pairs each slot with the slot of the same name plus _data and runs it once per row; the
// two slots without such a partner run once. Q_OBJECT in a .cpp file needs the .moc include at the
// end, or the slots have no meta-object code to link.
class TstComparison : public QObject {
    Q_OBJECT
private slots:
    void ratioTable_data();
    void ratioTable();
    void alphaCentauriAsRadiusDoubles_data();
    void alphaCentauriAsRadiusDoubles();
    void limitsOfTheCircle_data();
    void limitsOfTheCircle();
    void negativeSizeIsTooSmall();
    void entryTexts_data();
    void entryTexts();
    void beyondTheExtendedRange_data();
    void beyondTheExtendedRange();
    void sentences_data();
    void sentences();
    void labelsAndSunMarker();
};

// Makes 81 rows, one per cell of kCells. The values streamed into a row must follow the order and
// the types of the columns, since QFETCH looks them up by name and exact type.
void TstComparison::ratioTable_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("expected");
    for (int u = 0; u < 9; ++u)
        for (int c = 0; c < 9; ++c)
            QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(units::UnitName(u)).arg(c)))
                << u << c << QString::fromLatin1(kCells[u][c]);
}

void TstComparison::ratioTable()
{
    QFETCH(int, unit);
    QFETCH(int, entry);
    QFETCH(QString, expected);
    // Sized 2 and as diameter, as kCells assumes. The kilometre and mile rows expect each unit's
    // own rounded figure from the entry's text, not a conversion: the marathon gives 42 / 2 = 21
    // in kilometres and 26 / 2 = 13 in miles.
    const comparison::Ratio r = comparison::ScaleRatio(unit, entry, 2, false);
    if (expected == QStringLiteral("small")) {
        QCOMPARE(r.reason, Reason::MuchTooSmall);
    } else if (expected == QStringLiteral("large")) {
        QCOMPARE(r.reason, Reason::MuchTooLarge);
    } else {
        // A failed QCOMPARE leaves the function, so the ratio below is looked at only when there
        // is one.
        QCOMPARE(r.reason, Reason::None);
        // The temporary byte array lives until the end of the full expression, so the pointer into
        // it is still valid while Parse reads it.
        const long double want = Parse(expected.toLatin1().constData());
        // The tolerance is relative: for a wanted 50 it is 400 × 2^-64, about 2.2e-17. That is 4
        // to 8 steps of a format with a 64-bit mantissa, so arithmetic done in double would miss
        // it. The message narrows the ratio to double, so a miss in the last bits can print just
        // like the wanted value.
        QVERIFY2(std::fabs(r.r - want) <= 8 * std::fabs(want) * 0x1p-64L,
                 qPrintable(QStringLiteral("got %1, want %2").arg(double(r.r), 0, 'g', 17).arg(expected)));
    }
    // The drawing decision carries a refusal of the table unchanged.
    if (r.reason != Reason::None)
        QCOMPARE(comparison::Compare(unit, entry, 2, true, 100, 540).reason, r.reason);
}

// Units 5, 6 and 7 are the ones in which column 3 of kCells holds a ratio; in the others Alpha
// Centauri is refused and there is nothing to double.
void TstComparison::alphaCentauriAsRadiusDoubles_data()
{
    QTest::addColumn<int>("unit");
    QTest::newRow("light years") << 5;
    QTest::newRow("parsecs") << 6;
    QTest::newRow("kilo parsecs") << 7;
}

void TstComparison::alphaCentauriAsRadiusDoubles()
{
    QFETCH(int, unit);
    const auto diameter = comparison::ScaleRatio(unit, 3, 0.01L, false);
    const auto radius = comparison::ScaleRatio(unit, 3, 0.01L, true);
    QCOMPARE(radius.reason, Reason::None);
    // Doubling changes only the binary exponent, so no tolerance is needed. In light years the
    // diameter gives 4 / 0.01 = 400 and the radius 800.
    QCOMPARE(radius.r, 2 * diameter.r);
    // Only Alpha Centauri has the choice.
    QCOMPARE(comparison::ScaleRatio(unit, 4, 0.01L, true).r, comparison::ScaleRatio(unit, 4, 0.01L, false).r);
}

// The diameter of the circle is P = R × w. It is drawn when it is above 10 and at most 2 × h, so
// the lower limit is itself refused and the upper one is allowed.
void TstComparison::limitsOfTheCircle_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("reason");
    // Given for refused rows too: Compare has to report the diameter it refused, not only the
    // reason.
    QTest::addColumn<double>("p");
    // Light years against Alpha Centauri as diameter: R = 4 / S.
    QTest::newRow("P exactly 10 is refused") << 5 << 3 << "4" << 10 << 540 << int(Reason::TooSmall) << 10.0;
    // R = 4 / 3.9999999 = 1.000000025, times a width of 10.
    QTest::newRow("P just above 10 is drawn") << 5 << 3 << "3.9999999" << 10 << 540 << int(Reason::None) << 10.00000025;
    QTest::newRow("P exactly 2 x H is drawn") << 5 << 3 << "4" << 1080 << 540 << int(Reason::None) << 1080.0;
    QTest::newRow("P just above 2 x H is refused")
        << 5 << 3 << "3.9999999" << 1080 << 540 << int(Reason::TooLarge) << 1080.000027;
    // With w = 9 and h = 4, P = 9 breaks both limits: it is not above 10, yet it is above 2 × 4 =
    // 8. The upper limit has the last word.
    QTest::newRow("too large replaces too small") << 5 << 3 << "4" << 9 << 4 << int(Reason::TooLarge) << 9.0;
    // 12756 / 600 = 21.26, times 40 is 850.4, which lies between 10 and 1080.
    QTest::newRow("600 km against the Earth") << 0 << 1 << "600" << 40 << 540 << int(Reason::None) << 850.4;
    // 42 / 1 × 100 = 4200, above 2 × 540 = 1080.
    QTest::newRow("1 km against the marathon") << 0 << 0 << "1" << 100 << 540 << int(Reason::TooLarge) << 4200.0;
}

void TstComparison::limitsOfTheCircle()
{
    QFETCH(int, unit);
    QFETCH(int, entry);
    QFETCH(QString, size);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, reason);
    QFETCH(double, p);
    const auto o = comparison::Compare(unit, entry, Parse(size.toLatin1().constData()), false, w, h);
    QCOMPARE(int(o.reason), reason);
    // The two rows around 10 differ by less than this tolerance, so it is the reason checked above
    // that tells them apart.
    QVERIFY2(std::fabs(double(o.p) - p) < 1e-6, qPrintable(QString::number(double(o.p), 'g', 17)));
}

void TstComparison::negativeSizeIsTooSmall()
{
    for (int u = 0; u < 9; ++u)
        for (int c = 0; c < 9; ++c) {
            // The refusals of the table depend on unit and entry, so the reason found for size 2
            // is the one expected for -2 as well.
            const auto table = comparison::ScaleRatio(u, c, 2, false).reason;
            const auto o = comparison::Compare(u, c, -2, false, 100, 540);
            // Where the table has a ratio, a negative size makes P negative and so not above 10:
            // in light years Alpha Centauri gives 4 / -2 × 100 = -200. A "much too" reason must
            // not be replaced by TooSmall.
            QCOMPARE(o.reason, table == Reason::None ? Reason::TooSmall : table);
        }
}

void TstComparison::entryTexts_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first, point") << 0 << QChar('.') << "Olympic Marathon (26 miles, 42 kilometers)";
    // This comma separates two measures and groups no digits, so swapping every comma for a full
    // stop would spoil the text.
    QTest::newRow("first, comma keeps its comma") << 0 << QChar(',') << "Olympic Marathon (26 miles, 42 kilometers)";
    QTest::newRow("Earth, point") << 1 << QChar('.') << "Diameter of Earth (7,972 miles, 12,756 kilometers)";
    // Both kinds of comma in one text: those inside 7,972 and 12,756 become full stops, the one
    // after "miles" stays.
    QTest::newRow("Earth, comma") << 1 << QChar(',') << "Diameter of Earth (7.972 miles, 12.756 kilometers)";
    QTest::newRow("Alpha Centauri") << 3 << QChar(',') << "Distance to Alpha Centauri (4 light years)";
    QTest::newRow("47 Tuc") << 5 << QChar('.') << "Diameter of 47 Tuc - GC in Tucana (120 light years)";
    QTest::newRow("last, point") << 8 << QChar('.') << "Size of Local Group (10,000,000 light years)";
    QTest::newRow("last, comma") << 8 << QChar(',') << "Size of Local Group (10.000.000 light years)";
    // Entries run from 0 to 8; the first index beyond them gives an empty text.
    QTest::newRow("past the end") << 9 << QChar('.') << "";
}

void TstComparison::entryTexts()
{
    QFETCH(int, entry);
    QFETCH(QChar, decimal);
    QFETCH(QString, expected);
    QCOMPARE(comparison::EntryText(entry, decimal), expected);
}

// A ratio or a diameter that leaves the extended range is a refusal like any
// circle too large or too small, never a fault.
void TstComparison::beyondTheExtendedRange_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("entry");
    // Kept as text because these sizes lie far outside the range of double, where 1e-4931 would
    // become 0. Parse turns them into long double.
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("reason");
    // 42 / 1e-4931 = 4.2e4932, above the largest extended value of about 1.19e4932.
    QTest::newRow("tiny size: ratio") << 0 << 0 << "1e-4931" << int(Reason::TooLarge);
    QTest::newRow("tiny size, divided first") << 0 << 2 << "1e-4931" << int(Reason::TooLarge);
    // The ratio still fits, 12756 / 1.2756e-4927 = 1e4931; only the multiplication by the width of
    // 100 overflows.
    QTest::newRow("tiny size: diameter") << 0 << 1 << "1.2756e-4927" << int(Reason::TooLarge);
    // The ratio overflows on the negative side, about -1e4938, so the answer is too small rather
    // than too large.
    QTest::newRow("tiny negative size") << 5 << 8 << "-1e-4931" << int(Reason::TooSmall);
    // The other end of the range: the ratio, about -8.6e-4935, is nearer to zero than the smallest
    // normal extended value, about 3.4e-4932.
    QTest::newRow("huge negative size") << 4 << 1 << "-1e4930" << int(Reason::TooSmall);
}

void TstComparison::beyondTheExtendedRange()
{
    QFETCH(int, unit);
    QFETCH(int, entry);
    QFETCH(QString, size);
    QFETCH(int, reason);
    comparison::Outcome o;
    try {
        // Parse runs inside the try as well, so a fault while reading the size also fails the row.
        o = comparison::Compare(unit, entry, Parse(size.toLatin1().constData()), false, 100, 540);
    } catch (const ESigFpe &) {
        // QFAIL returns from the function, so the comparison below does not see an outcome that
        // was left unset.
        QFAIL("the fault escaped");
    }
    QCOMPARE(int(o.reason), reason);
}

void TstComparison::sentences_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("much too large") << int(Reason::MuchTooLarge) << 3 << "3" << 0
                                    << "The Distance to Alpha Centauri (4 light years) is much too large to "
                                       "compare on screen against the "
                                       "measured size of 3 Kilometers.";
    // The unit name is used as it stands, so a size of 1 still reads "1 Kilometers".
    QTest::newRow("too large") << int(Reason::TooLarge) << 0 << "1" << 0
                               << "The Olympic Marathon (26 miles, 42 kilometers) is too large to compare on "
                                  "screen against the measured "
                                  "size of 1 Kilometers.";
    QTest::newRow("too small, grouped") << int(Reason::TooSmall) << 1 << "12756" << 1
                                        << "The Diameter of Earth (7,972 miles, 12,756 kilometers) is too "
                                           "small to compare on screen against the "
                                           "measured size of 12,756 Miles.";
    QTest::newRow("much too small, decimals") << int(Reason::MuchTooSmall) << 2 << "0.7" << 5
                                              << "The Diameter of Solar System (100 astronomical units) is "
                                                 "much too small to compare on screen against "
                                                 "the measured size of 0.7 Light years.";
    // 2.6 has no exact binary form; the sentence must show neither a rounded 3 nor a tail of stray
    // digits.
    QTest::newRow("2.6 keeps its decimal") << int(Reason::TooLarge) << 0 << "2.6" << 0
                                           << "The Olympic Marathon (26 miles, 42 kilometers) is too large "
                                              "to compare on screen against the measured "
                                              "size of 2.6 Kilometers.";
}

void TstComparison::sentences()
{
    QFETCH(int, reason);
    QFETCH(int, entry);
    QFETCH(QString, size);
    QFETCH(int, unit);
    QFETCH(QString, expected);
    // RefusalSentence only words the reason it is handed and is given no width or height. The rows
    // therefore need not be cases that Compare would refuse in the same way.
    QCOMPARE(comparison::RefusalSentence(comparison::EntryText(entry, kPoint), Reason(reason),
                                         Parse(size.toLatin1().constData()), units::UnitName(unit), kPoint, kComma),
             expected);
}

void TstComparison::labelsAndSunMarker()
{
    QCOMPARE(comparison::ZeroSizeSentence(),
             QStringLiteral("No value has yet been entered for the size of the object"));
    // The leading and trailing spaces are part of the label text, here and in the descriptions
    // below.
    QCOMPARE(comparison::ObjectSizeText(QStringLiteral("12,756"), QStringLiteral("Kilometers")),
             QStringLiteral(" Size of object : 12,756 Kilometers "));
    QCOMPARE(comparison::DescriptionText(comparison::EntryText(3, kPoint), 3, true),
             QStringLiteral(" Distance to Alpha Centauri (4 light years) (as radius) "));
    QCOMPARE(comparison::DescriptionText(comparison::EntryText(3, kPoint), 3, false),
             QStringLiteral(" Distance to Alpha Centauri (4 light years) (as diameter) "));
    // The flag is true here, yet no suffix is expected: only entry 3 has a choice between radius
    // and diameter.
    QCOMPARE(comparison::DescriptionText(comparison::EntryText(2, kPoint), 2, true),
             QStringLiteral(" Diameter of Solar System (100 astronomical units) "));
    // Entry 2 shows the marker whatever the flag says, entry 3 only as radius, and the other seven
    // not at all.
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(comparison::SunMarkerShown(c, true), c == 2 || c == 3);
        QCOMPARE(comparison::SunMarkerShown(c, false), c == 2);
    }
}

// Runs without an application object, which is enough because these tests call plain functions and
// use no widgets or event loop.
QTEST_APPLESS_MAIN(TstComparison)
#include "tst_comparison.moc"
