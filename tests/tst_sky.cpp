// The base angle from the sky: the diameters against Stellarium's own figures,
// the times and places as the user gives them, and the line the program prints.

#include "regional.h"
#include "sky/angularsize.h"
#include "stellariumtable.h"

#include <QTest>
#include <cmath>

namespace {
// Local time is central European, summer time from the last Sunday of March
// (a POSIX rule: no time zone database needed). Set before main, as Qt reads it.
const bool kCentralEurope = [] {
    // POSIX counts offsets west of Greenwich as positive, so CET-1 is one hour ahead of UTC and
    // CEST, with no offset of its own, two. The change in March comes at the default 2:00 and the
    // one in October at 3:00 summer time. The rows for local time and the skipped 2:30 rest on
    // this rule.
    qputenv("TZ", QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    return true;
}();

// In degrees, as the diameters are, so that the two can be compared without converting.
constexpr double kArcsecond = 1.0 / 3600.0;

// A time of a table, which must read.
std::optional<sky::Instant> Read(const QString &time)
{
    QString problem;
    const auto instant = sky::ReadInstant(time, problem);
    // A function that returns a value cannot use QVERIFY, so the reason goes to the log and the
    // empty result to the caller, which has to check it before dereferencing.
    if (!instant)
        qWarning("%s: %s", qPrintable(time), qPrintable(problem));
    return instant;
}
} // namespace

// Test columns hold their values by meta type, so these types must be declared before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(sky::Body)
Q_DECLARE_METATYPE(std::optional<sky::Place>)

class TstSky : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs the slots by name: the one ending in _data fills the table, and its partner
    // runs once for each row. Renaming one alone breaks the pair.
    void stellarium_data();
    void stellarium();
    void bodyNames_data();
    void bodyNames();
    void readInstant_data();
    void readInstant();
    void refusedInstant_data();
    void refusedInstant();
    void placeLimits_data();
    void placeLimits();
    void placeEntry_data();
    void placeEntry();
    void line_data();
    void line();
    void moonHigherIsLarger();
};

// Every row of Stellarium's table (scripts/stellarium-sizes.sh) within 1″.
void TstSky::stellarium_data()
{
    // The columns come before the rows, and each row streams its values in this order. QFETCH
    // finds them by name and type, so a change here must be made in stellarium() too.
    QTest::addColumn<sky::Body>("body");
    QTest::addColumn<QString>("time");
    QTest::addColumn<std::optional<sky::Place>>("place");
    QTest::addColumn<double>("expected"); // degrees, of sky::RadiusKm
    const auto rows = stellarium::ReadTable(QStringLiteral(ANGULON_SKY_TABLE));
    // A table that cannot be read must fail rather than pass for want of rows. The expected NaN
    // sees to that: even if the empty time were read, a comparison with NaN is false.
    if (!rows)
        QTest::newRow("the table is missing")
            << sky::Body::Moon << QString() << std::optional<sky::Place>() << std::nan("");
    // value_or returns a vector of its own, which lives until the loop ends; without a table it is
    // empty and the loop adds nothing.
    for (const stellarium::Row &row : rows.value_or(std::vector<stellarium::Row>())) {
        // A row with a body is named by the first three tab-separated fields of its text. One
        // without is named by its whole text and given NaN, so it shows up as a failure instead of
        // being dropped. The "%s" keeps a percent sign in the text from being taken as a format.
        if (row.body)
            QTest::addRow("%s", qPrintable(row.text.section(QLatin1Char('\t'), 0, 2)))
                << *row.body << row.time << row.place << row.degrees;
        else
            QTest::newRow(qPrintable(row.text)) << sky::Body::Moon << QString() << row.place << std::nan("");
    }
}

void TstSky::stellarium()
{
    QFETCH(sky::Body, body);
    QFETCH(QString, time);
    QFETCH(std::optional<sky::Place>, place);
    QFETCH(double, expected);
    const auto instant = Read(time);
    QVERIFY(instant);
    const double ours = static_cast<double>(sky::DiameterDegrees(body, sky::UniversalTime(*instant), place));
    // The comparison is in degrees, the message in arcseconds: 0.567265° × 3600 is 2042.154″. A
    // NaN on either side makes the condition false and so fails the row.
    QVERIFY2(
        std::abs(ours - expected) <= kArcsecond,
        qPrintable(
            QStringLiteral("%1″ here, %2″ in Stellarium").arg(ours * 3600, 0, 'f', 3).arg(expected * 3600, 0, 'f', 3)));
}

void TstSky::bodyNames_data()
{
    QTest::addColumn<QString>("name");
    // The indices fix the order of sky::kBodies, with the Moon at 0, Saturn at 6 and Neptune at 8;
    // reordering that array means changing these rows.
    QTest::addColumn<int>("body"); // index in kBodies, -1 for none
    QTest::newRow("Moon") << "Moon" << 0;
    QTest::newRow("lower case") << "moon" << 0;
    QTest::newRow("upper case") << "SATURN" << 6;
    QTest::newRow("mixed") << "nEpTuNe" << 8;
    QTest::newRow("Sun") << "sun" << 1;
    QTest::newRow("not a body here") << "Pluto" << -1;
    // Case is ignored but blanks are not trimmed, so a name must match in full.
    QTest::newRow("a blank too many") << "Moon " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TstSky::bodyNames()
{
    QFETCH(QString, name);
    QFETCH(int, body);
    const auto found = sky::BodyNamed(name);
    // This comes first because QCOMPARE leaves the function on failure: past it, a found body
    // means an index of 0 or more, and -1 is never cast to std::size_t below.
    QCOMPARE(found.has_value(), body >= 0);
    if (found)
        QCOMPARE(*found, sky::kBodies[std::size_t(body)]);
}

void TstSky::readInstant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // the instant, ISO 8601 in UTC with milliseconds
    QTest::addColumn<QString>("shown");
    QTest::newRow("Z") << "2023-08-31T01:36:00Z"
                       << "2023-08-31T01:36:00.000Z"
                       << "2023-08-31 01:36:00 UTC";
    QTest::newRow("lower-case z, no seconds") << "2023-08-31t01:36z"
                                              << "2023-08-31T01:36:00.000Z"
                                              << "2023-08-31 01:36:00 UTC";
    QTest::newRow("a blank for the T") << "2023-08-31 01:36:00Z"
                                       << "2023-08-31T01:36:00.000Z"
                                       << "2023-08-31 01:36:00 UTC";
    // The offset is subtracted to reach UTC, 03:36 - 2:00 = 01:36, while the shown text keeps the
    // clock time and the offset as given.
    QTest::newRow("offset east") << "2023-08-31T03:36:00+02:00"
                                 << "2023-08-31T01:36:00.000Z"
                                 << "2023-08-31 03:36:00 UTC+02:00";
    // 22:06 + 3:30 is 25:36, so 01:36 on the next day. The offset may be written without a colon
    // but is shown with one.
    QTest::newRow("offset west over midnight") << "2023-08-30T22:06:00-0330"
                                               << "2023-08-31T01:36:00.000Z"
                                               << "2023-08-30 22:06:00 UTC-03:30";
    QTest::newRow("offset in hours") << "2023-08-31T10:36+09"
                                     << "2023-08-31T01:36:00.000Z"
                                     << "2023-08-31 10:36:00 UTC+09:00";
    // A zero offset is shown just like Z, without +00:00.
    QTest::newRow("offset zero is UTC") << "2023-08-31T01:36:00+00:00"
                                        << "2023-08-31T01:36:00.000Z"
                                        << "2023-08-31 01:36:00 UTC";
    QTest::newRow("fraction of a second") << "2023-08-31T01:36:00.25Z"
                                          << "2023-08-31T01:36:00.250Z"
                                          << "2023-08-31 01:36:00.25 UTC";
    // A comma serves as the decimal symbol too, and digits past the third are dropped, not
    // rounded: .123987 gives .123, where rounding would give .124.
    QTest::newRow("fraction cut to the millisecond") << "2023-08-31T01:36:00,123987Z"
                                                     << "2023-08-31T01:36:00.123Z"
                                                     << "2023-08-31 01:36:00.123 UTC";
    // Without Z or an offset the time is local; the shown text says so and adds the offset in
    // force on that date, here two hours for summer.
    QTest::newRow("local summer time") << "2023-08-31T03:36:00"
                                       << "2023-08-31T01:36:00.000Z"
                                       << "2023-08-31 03:36:00 local time (UTC+02:00)";
    QTest::newRow("local winter time") << "1900-01-01T01:00:00"
                                       << "1900-01-01T00:00:00.000Z"
                                       << "1900-01-01 01:00:00 local time (UTC+01:00)";
    // 2100 divides by 100 but not by 400 and has no 29 February, so 23:00 plus one hour is already
    // 1 March.
    QTest::newRow("leap day") << "2100-02-28T23:00:00-01:00"
                              << "2100-03-01T00:00:00.000Z"
                              << "2100-02-28 23:00:00 UTC-01:00";
}

void TstSky::readInstant()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    QFETCH(QString, shown);
    QString problem;
    const auto instant = sky::ReadInstant(text, problem);
    QVERIFY2(instant, qPrintable(problem));
    QCOMPARE(instant->given.toUTC().toString(Qt::ISODateWithMs), utc);
    QCOMPARE(sky::InstantText(*instant), shown);
    // The Julian day of the instant: 2460187.5 is 2023-08-31 0h UT.
    const double jd = sky::UniversalTime(*instant);
    // The way back from the Julian day: 2440587.5 is 1970-01-01 0h UT and a day has 86400000 ms. A
    // double of this size resolves about 0.04 ms, so rounding restores the millisecond, where
    // truncation could land one too low.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(std::llround((jd - 2440587.5) * 86400000.0)), Qt::UTC)
                 .toString(Qt::ISODateWithMs),
             utc);
}

void TstSky::refusedInstant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    // The problems come in kinds: text of the wrong shape, a shape that is no real date or time,
    // an offset out of range, a year out of range, and a local time that did not occur.
    QTest::newRow("a date alone") << "2023-08-31"
                                  << "'2023-08-31' is not a time like 2023-08-31T01:36:00Z";
    QTest::newRow("words") << "yesterday"
                           << "'yesterday' is not a time like 2023-08-31T01:36:00Z";
    QTest::newRow("two-digit year") << "23-08-31T01:36Z"
                                    << "'23-08-31T01:36Z' is not a time like 2023-08-31T01:36:00Z";
    QTest::newRow("a zone name") << "2023-08-31T01:36:00 CEST"
                                 << "'2023-08-31T01:36:00 CEST' is not a time like 2023-08-31T01:36:00Z";
    QTest::newRow("no such day") << "2023-02-29T00:00Z"
                                 << "'2023-02-29T00:00Z' is not a date and time of the calendar";
    // Hour 24 is refused, not read as midnight of the next day.
    QTest::newRow("hour 24") << "2023-08-31T24:00Z"
                             << "'2023-08-31T24:00Z' is not a date and time of the calendar";
    QTest::newRow("minute 60") << "2023-08-31T01:60Z"
                               << "'2023-08-31T01:60Z' is not a date and time of the calendar";
    // This message quotes the offset alone, with its sign, not the whole text.
    QTest::newRow("offset past 14 hours") << "2023-08-31T01:36+15:00"
                                          << "'+15:00' is not an offset from UTC";
    QTest::newRow("offset minutes 60") << "2023-08-31T01:36+01:60"
                                       << "'+01:60' is not an offset from UTC";
    // This row and the next are the nearest whole minutes outside the allowed years.
    QTest::newRow("before 1800") << "1799-12-31T23:59Z"
                                 << "the year 1799 is outside 1800 to 2200";
    QTest::newRow("after 2200") << "2201-01-01T00:00Z"
                                << "the year 2201 is outside 1800 to 2200";
    // The clocks jump from 2:00 to 3:00 on 2023-03-26.
    QTest::newRow("skipped local time") << "2023-03-26T02:30:00"
                                        << "2023-03-26T02:30:00 is skipped in local time by a change of the clocks";
}

void TstSky::refusedInstant()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QString said;
    // ReadInstant reports through both its result and its second argument: the result must be
    // empty and the text must match to the letter.
    QVERIFY(!sky::ReadInstant(text, said));
    QCOMPARE(said, problem);
}

void TstSky::placeLimits_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("problem"); // the first one found, empty for none
    // The limits themselves are allowed, and the date line may be given as -180 or 180.
    QTest::newRow("the poles and the date line") << 90.0 << -180.0 << 0.0 << "";
    QTest::newRow("south pole, east") << -90.0 << 180.0 << -1000.0 << "";
    QTest::newRow("latitude over 90") << 90.5 << 0.0 << 0.0 << "latitude 90.5 is beyond 90°";
    QTest::newRow("latitude under -90") << -95.0 << 0.0 << 0.0 << "latitude -95 is beyond 90°";
    QTest::newRow("longitude over 180") << 0.0 << 180.25 << 0.0 << "longitude 180.25 is beyond 180°";
    // A longitude is not wrapped round: -360 is refused although it points to the same meridian as
    // 0.
    QTest::newRow("longitude 360") << 0.0 << -360.0 << 0.0 << "longitude -360 is beyond 180°";
    QTest::newRow("above 100 km") << 0.0 << 0.0 << 100001.0 << "height 100001 m is outside -1000 to 100000 m";
    QTest::newRow("too deep") << 0.0 << 0.0 << -1500.0 << "height -1500 m is outside -1000 to 100000 m";
}

void TstSky::placeLimits()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, height);
    QFETCH(QString, problem);
    // Each check returns a text only for a value out of range. The later ones run only while
    // nothing is found, so latitude comes before longitude and longitude before height.
    std::optional<QString> found = sky::LatitudeProblem(latitude);
    if (!found)
        found = sky::LongitudeProblem(longitude);
    if (!found)
        found = sky::HeightProblem(height);
    // A null QString equals an empty one, so no problem found matches the rows with "".
    QCOMPARE(found.value_or(QString()), problem);
}

void TstSky::placeEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("latitude"); // else longitude
    QTest::addColumn<QChar>("decimal");
    // Passed as int because the enum is not declared as a meta type here.
    QTest::addColumn<int>("state"); // sky::PlaceEntry::State
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("why"); // the message's first line
    using State = sky::PlaceEntry::State;
    const QChar dot('.'), comma(',');
    QTest::newRow("empty") << "" << true << dot << int(State::Empty) << 0.0 << "";
    // A sign alone has a state of its own and no message, so it is neither a number nor an error.
    QTest::newRow("lone minus") << "-" << true << dot << int(State::Begun) << 0.0 << "";
    QTest::newRow("lone plus, blanks around") << " + " << false << dot << int(State::Begun) << 0.0 << "";
    // A sign with the decimal symbol already counts as a number, namely 0.
    QTest::newRow("minus and the decimal symbol") << "-." << true << dot << int(State::Degrees) << 0.0 << "";
    QTest::newRow("south by sign") << "-12.5" << true << dot << int(State::Degrees) << -12.5 << "";
    QTest::newRow("south by letter, comma") << "12,5 S" << true << comma << int(State::Degrees) << -12.5 << "";
    QTest::newRow("west, lower case, blanks") << " 22.5  w " << false << dot << int(State::Degrees) << -22.5 << "";
    // An e with no digits after it is the hemisphere; in the next row digits follow, and 1e2 is
    // 100.
    QTest::newRow("east by letter alone after digits") << "1e" << false << dot << int(State::Degrees) << 1.0 << "";
    QTest::newRow("an exponent, not east") << "1e2" << false << dot << int(State::Degrees) << 100.0 << "";
    QTest::newRow("the limit by letter") << "180 W" << false << dot << int(State::Degrees) << -180.0 << "";
    // The limit is applied to the number before the letter turns its sign, so 180.5 W is called
    // greater than 180, not less than -180.
    QTest::newRow("beyond by letter") << "180.5 W" << false << dot << int(State::Refused) << 0.0
                                      << "180.5 W is greater than the allowed maximum value 180";
    QTest::newRow("beyond by sign") << "-90.5" << true << dot << int(State::Refused) << 0.0
                                    << "-90.5 is less than the allowed minimum value -90";
    QTest::newRow("east in a latitude") << "1e" << true << dot << int(State::Refused) << 0.0
                                        << "1e is not a latitude: north is N, south is S.";
    QTest::newRow("sign and letter") << "+5 N" << true << dot << int(State::Refused) << 0.0
                                     << "+5 N has a sign and a hemisphere: give one of them.";
    QTest::newRow("letter first") << "S 12" << true << dot << int(State::Refused) << 0.0
                                  << "S 12 is not a valid number.";
    // With a dot as the decimal symbol the comma is refused; it is not skipped to make 125. The
    // same text with a comma as the symbol is -12.5 above.
    QTest::newRow("grouping symbol") << "12,5 S" << true << dot << int(State::Refused) << 0.0
                                     << "12,5 S is not a valid number.";
}

void TstSky::placeEntry()
{
    QFETCH(QString, text);
    QFETCH(bool, latitude);
    QFETCH(QChar, decimal);
    QFETCH(int, state);
    QFETCH(double, degrees);
    QFETCH(QString, why);
    // The "7" stands for the previous value, which the message of a refused entry must name.
    const sky::PlaceEntry e =
        sky::ReadPlaceEntry(text, latitude ? sky::Axis::Latitude : sky::Axis::Longitude, QStringLiteral("7"), decimal);
    QCOMPARE(int(e.state), state);
    QCOMPARE(double(e.degrees), degrees);
    // An entry that is not refused must leave the message empty. In a refusal a carriage return,
    // not a line feed, parts the two lines.
    if (why.isEmpty())
        QCOMPARE(e.message, QString());
    else
        QCOMPARE(e.message, why + QChar(13) + QStringLiteral("Reinstating the previous value 7"));
}

void TstSky::line_data()
{
    QTest::addColumn<sky::Body>("body");
    QTest::addColumn<QString>("time");
    QTest::addColumn<std::optional<sky::Place>>("place");
    QTest::addColumn<QString>("line");
    // Each is Stellarium's figure too, within its last digit (the table's rows of these dates).
    QTest::newRow("Moon from a place") << sky::Body::Moon << "2023-08-31T01:36:00Z"
                                       << std::optional(sky::Place{-12.5, -22.5, 0})
                                       << "Moon, 2023-08-31 01:36:00 UTC, seen from 12.5° S 22.5° W: 0° 34′ 2.2″ "
                                          "(0.567265°)";
    // An empty place selects the Earth's centre, which makes the Moon smaller here than in the row
    // above.
    QTest::newRow("Moon from the Earth's centre")
        << sky::Body::Moon << "2023-08-31T01:36:00Z" << std::optional<sky::Place>()
        << "Moon, 2023-08-31 01:36:00 UTC, seen from the Earth's centre: 0° 33′ 25.7″ (0.557142°)";
    // This row needs the time zone set at the top: 05:00 is summer time, 03:00 UTC. The height is
    // printed when it is not 0.
    QTest::newRow("Saturn's globe, local time, a height")
        << sky::Body::Saturn << "2032-09-27T05:00:00" << std::optional(sky::Place{28.76, -17.88, 2400})
        << "Saturn's globe without its rings, 2032-09-27 05:00:00 local time (UTC+02:00), seen from 28.76° N "
           "17.88° W at 2400 m: 0° 0′ 18.5″ (0.005131°)";
    QTest::newRow("Sun, an offset")
        << sky::Body::Sun << "2024-01-03T01:00:00+01:00" << std::optional(sky::Place{-45, 170, 0})
        << "Sun, 2024-01-03 01:00:00 UTC+01:00, seen from 45° S 170° E: 0° 32′ 31.1″ (0.541969°)";
    // Latitude 0, longitude 0 is a real place and must not be taken for a missing one; zero counts
    // as north and east.
    QTest::newRow("the equator and the prime meridian")
        << sky::Body::Jupiter << "1951-10-02T00:00:00Z" << std::optional(sky::Place{0, 0, 0})
        << "Jupiter, 1951-10-02 00:00:00 UTC, seen from 0° N 0° E: 0° 0′ 49.9″ (0.013869°)";
}

void TstSky::line()
{
    QFETCH(sky::Body, body);
    QFETCH(QString, time);
    QFETCH(std::optional<sky::Place>, place);
    QFETCH(QString, line);
    const auto instant = Read(time);
    QVERIFY(instant);
    const sky::AngularSize size = sky::Compute(body, *instant, place);
    QCOMPARE(size.line, line);
    // The figure beside the line must be the one DiameterDegrees gives for the same input, so the
    // two routes cannot drift apart.
    QCOMPARE(size.degrees, sky::DiameterDegrees(body, sky::UniversalTime(*instant), place));
}

// The Moon overhead is nearer by about one Earth radius than seen from the
// Earth's centre; on the horizon about as far. At 2023-08-31 01:36 UT it stood
// near the zenith of 12.5° S 22.5° W (Stellarium: altitude 85.7°), and had set
// for the opposite side of the Earth.
void TstSky::moonHigherIsLarger()
{
    const auto instant = Read(QStringLiteral("2023-08-31T01:36:00Z"));
    QVERIFY(instant);
    const double ut = sky::UniversalTime(*instant);
    const double centre = sky::DistanceKm(sky::Body::Moon, ut, std::nullopt);
    const double overhead = sky::DistanceKm(sky::Body::Moon, ut, sky::Place{-12.5, -22.5, 0});
    // The opposite point of the Earth: the latitude changes sign and the longitude moves by 180°,
    // -22.5 + 180 = 157.5.
    const double below = sky::DistanceKm(sky::Body::Moon, ut, sky::Place{12.5, 157.5, 0});
    // At an altitude of 85.7° the gain is 6378 × sin 85.7°, about 6360 km. That is some 18 km
    // short of the full radius, which the 30 km allow for.
    QVERIFY2(std::abs(centre - overhead - 6378) < 30, qPrintable(QString::number(centre - overhead)));
    QVERIFY2(std::abs(below - centre - 6378) < 30, qPrintable(QString::number(below - centre)));
    // The diameters of these two cases in line_data() give 0.567265 / 0.557142, about 1.018, so
    // 1.016 leaves a little room.
    QVERIFY(sky::DiameterDegrees(sky::Body::Moon, ut, sky::Place{-12.5, -22.5, 0}) >
            sky::DiameterDegrees(sky::Body::Moon, ut, std::nullopt) * 1.016);
}

// The macro writes main itself, with a QCoreApplication and no display, which is why the time zone
// is set in a static initialiser.
QTEST_GUILESS_MAIN(TstSky)
#include "tst_sky.moc"
