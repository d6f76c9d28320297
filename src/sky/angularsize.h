#pragma once
// A body's angular size for a time and place as the program states it: the
// time as the user gives it (ISO 8601), the place's limits, and the one line
// that the command line prints and the sky dialog shows.

#include "sky/ephemeris.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace sky {

// The years the ephemerides are used for.
constexpr int kFirstYear = 1800;
constexpr int kLastYear = 2200;
// Highest and lowest place above sea level, in metres.
constexpr double kHeightMaximum = 100000;
constexpr double kHeightMinimum = -1000;

// A moment as it was given: in UTC, at an offset from UTC, or in local time.
struct Instant {
    enum class Zone { Utc, Offset, Local };
    QDateTime given; // in its own zone
    Zone zone = Zone::Utc;
};

JulianDay UniversalTime(const Instant &instant);

// "YYYY-MM-DDThh:mm[:ss[.s…]]" (a blank may stand for the T) followed by "Z",
// "±hh:mm", "±hhmm" or "±hh", or by nothing for local time. On a refusal,
// `problem` says what is wrong.
std::optional<Instant> ReadInstant(const QString &text, QString &problem);

// What is wrong with a latitude (-90 … 90), a longitude (-180 … 180) or a
// height, in a few words; nothing when it is fine.
std::optional<QString> LatitudeProblem(double degrees);
std::optional<QString> LongitudeProblem(double degrees);
std::optional<QString> HeightProblem(double metres);

// A latitude or longitude as the user types it: signed degrees ("-12.5" is
// south or west), or unsigned degrees and the hemisphere's letter ("12.5 S",
// "22.5w"). A lone sign is a number begun, not yet one.
enum class Axis { Latitude, Longitude };
struct PlaceEntry {
    enum class State { Empty, Begun, Degrees, Refused };
    State state = State::Empty;
    long double degrees = 0;
    QString message; // Refused: what is wrong, then "Reinstating the previous value " and prevText
};
PlaceEntry ReadPlaceEntry(const QString &text, Axis axis, const QString &prevText, QChar decimalSymbol);

// "2023-08-31 01:36:00 UTC", "2023-08-31 03:36:00 UTC+02:00",
// "2023-08-31 03:36:00 local time (UTC+02:00)".
QString InstantText(const Instant &instant);
// "12.5° S 22.5° W", with " at 2400 m" above sea level; "the Earth's centre" for none.
QString PlaceText(const std::optional<Place> &place);

struct AngularSize {
    long double degrees = 0;
    // "Moon, 2023-08-31 01:36:00 UTC, seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)"
    QString line;
};
AngularSize Compute(Body body, const Instant &instant, const std::optional<Place> &place);

} // namespace sky
