/*
 * Reads typed times and places, checks them against their limits and writes the one-line result.
 * Compute turns the instant into a Julian date, has the body's diameter worked out for it and the
 * place, and joins the name, InstantText, PlaceText and the angle into the line. The readers
 * refuse bad input with a text that says why. Compute does no range checks of its own; the Problem
 * functions serve for those. Numbers in the result line use a full stop, while ReadPlaceEntry
 * follows the decimal symbol it is given.
 */
#include "sky/angularsize.h"

#include "calc/reading.h"
#include "entry/numtext.h"

#include <QRegularExpression>
#include <cmath>

namespace sky {

namespace {

constexpr QChar kDegree(0x00B0);
constexpr int kMaxOffsetMinutes = 14 * 60; // the widest zone in use, UTC+14

// Numbers in the line: the shortest text, a full stop whatever the region.
QString Number(double value)
{
    return numtext::FormatGeneral(value, QLatin1Char('.'));
}

// The sign comes from the seconds because the minutes are made absolute first: -12600 gives 210
// minutes and so "UTC-03:30". Odd seconds of an offset are cut.
QString OffsetText(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("UTC");
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// "+02:00", "+0200", "+02" → seconds east of Greenwich, or nothing past UTC±14:00.
std::optional<int> ReadOffset(const QString &text)
{
    // Relies on the pattern in ReadInstant for a sign and two digits at the front. "-03:30" gives
    // 3 hours and 30 minutes, and the sign then applies to the whole sum: -60 * 210 = -12600.
    const int hours = text.mid(1, 2).toInt();
    const QString rest = text.mid(3).remove(QLatin1Char(':'));
    const int minutes = rest.isEmpty() ? 0 : rest.toInt();
    // Minutes are tested apart, or "+01:75" would pass as 135 minutes. Exactly 14:00 is still
    // accepted.
    if (minutes > 59 || hours * 60 + minutes > kMaxOffsetMinutes)
        return std::nullopt;
    return (text[0] == QLatin1Char('-') ? -60 : 60) * (hours * 60 + minutes);
}

} // namespace

JulianDay UniversalTime(const Instant &instant)
{
    // 2440587.5 is the Julian date of 1970-01-01 00:00 UTC, where the milliseconds start. Noon of
    // that day gives 0.5 + 2440587.5 = 2440588. The count since the epoch already allows for the
    // instant's zone.
    return static_cast<double>(instant.given.toMSecsSinceEpoch()) / 86400000.0 + 2440587.5;
}

std::optional<Instant> ReadInstant(const QString &text, QString &problem)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. A fraction can
    // only follow seconds. The case option also lets in a small "t" or "z".
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T "
                       "](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        problem = QStringLiteral("'%1' is not a time like 2023-08-31T01:36:00Z").arg(text);
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Fractions of a second to the millisecond, cut.
    const int ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // The fraction "5" is padded to "500" ms and "98765" is cut to "987". Seconds left out are
    // captured as an empty string, which toInt turns into 0.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern only counts digits, so 30 February, hour 24 and second 60 are caught here.
    if (!date.isValid() || !time.isValid()) {
        problem = QStringLiteral("'%1' is not a date and time of the calendar").arg(text);
        return std::nullopt;
    }
    // Both end years are allowed. The year tested is the one written, in its own zone, so the
    // moment in UTC may fall just outside.
    if (date.year() < kFirstYear || date.year() > kLastYear) {
        problem = QStringLiteral("the year %1 is outside %2 to %3").arg(date.year()).arg(kFirstYear).arg(kLastYear);
        return std::nullopt;
    }
    const QString zone = m.captured(8).toUpper();
    Instant instant;
    if (zone.isEmpty()) {
        instant = {QDateTime(date, time, Qt::LocalTime), Instant::Zone::Local};
        // Qt may answer a skipped local time with an invalid value or with a shifted one, so the
        // result is also compared with what was asked: 02:30 fails where the clocks go from 02:00
        // to 03:00. A time that occurs twice passes, and Qt picks one of the two.
        if (!instant.given.isValid() || instant.given.time() != time || instant.given.date() != date) {
            problem = QStringLiteral("%1 is skipped in local time by a change of the clocks").arg(text);
            return std::nullopt;
        }
    } else if (zone == QStringLiteral("Z")) {
        instant = {QDateTime(date, time, Qt::UTC), Instant::Zone::Utc};
    } else {
        const std::optional<int> offset = ReadOffset(zone);
        if (!offset) {
            problem = QStringLiteral("'%1' is not an offset from UTC").arg(zone);
            return std::nullopt;
        }
        instant = {QDateTime(date, time, Qt::OffsetFromUTC, *offset), Instant::Zone::Offset};
    }
    return instant;
}

std::optional<QString> LatitudeProblem(double degrees)
{
    if (std::abs(degrees) > 90)
        return QStringLiteral("latitude %1 is beyond 90%2").arg(Number(degrees)).arg(kDegree);
    return std::nullopt;
}

std::optional<QString> LongitudeProblem(double degrees)
{
    if (std::abs(degrees) > 180)
        return QStringLiteral("longitude %1 is beyond 180%2").arg(Number(degrees)).arg(kDegree);
    return std::nullopt;
}

std::optional<QString> HeightProblem(double metres)
{
    if (metres < kHeightMinimum || metres > kHeightMaximum)
        return QStringLiteral("height %1 m is outside %2 to %3 m")
            .arg(Number(metres), Number(kHeightMinimum), Number(kHeightMaximum));
    return std::nullopt;
}

// Tries the forms in order: nothing, a lone sign, a number with a hemisphere's letter, then a
// plain signed number. Whatever the letter branch cannot read as a number falls through to the
// last check, which words its own refusal.
PlaceEntry ReadPlaceEntry(const QString &text, Axis axis, const QString &prevText, QChar decimalSymbol)
{
    using State = PlaceEntry::State;
    const bool latitude = axis == Axis::Latitude;
    const long double limit = latitude ? 90 : 180;
    // Keeps the user's text at the head of the message and puts the notice about the previous
    // value after a carriage return.
    const auto refused = [&](const QString &why) {
        return PlaceEntry{State::Refused, 0,
                          text + why + QChar(13) + QStringLiteral("Reinstating the previous value ") + prevText};
    };
    if (text.isEmpty())
        return {};
    const QString t = text.trimmed();
    if (t == QStringLiteral("-") || t == QStringLiteral("+"))
        return {State::Begun, 0, {}};
    // Blanks alone pass the empty test above but trim to nothing, and back() must not be called on
    // an empty string.
    const QChar letter = t.isEmpty() ? QChar() : t.back().toUpper();
    const QString own = latitude ? QStringLiteral("NS") : QStringLiteral("EW");
    const QString other = latitude ? QStringLiteral("EW") : QStringLiteral("NS");
    if (t.size() > 1 && (own.contains(letter) || other.contains(letter))) {
        const QString number = t.chopped(1).trimmed();
        // "1e" is one degree east: an exponent needs digits after its letter.
        if (const auto v = numtext::ReadDecimal(number, decimalSymbol)) {
            // A letter of the other axis is refused only once the rest has proved to be a number.
            if (other.contains(letter))
                return refused(latitude ? QStringLiteral(" is not a latitude: north is N, south is S.")
                                        : QStringLiteral(" is not a longitude: east is E, west is W."));
            if (number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+')))
                return refused(QStringLiteral(" has a sign and a hemisphere: give one of them."));
            // A sign was refused above, so the upper limit is the only one to test: "90 S" becomes
            // -90, "90.1 S" is refused.
            if (*v > limit)
                return refused(QStringLiteral(" is greater than the allowed maximum value ") +
                               numtext::FormatGeneral(limit, decimalSymbol));
            const bool negative = letter == QLatin1Char('S') || letter == QLatin1Char('W');
            return {State::Degrees, negative ? -*v : *v, {}};
        }
    }
    // The limits here are signed, since without a letter the sign gives the hemisphere. The number
    // is converted only after this check has found nothing wrong.
    if (const auto message = numtext::FloatRangeError(text, prevText, -limit, limit, decimalSymbol))
        return {State::Refused, 0, *message};
    return {State::Degrees, numtext::ToNumber(text, decimalSymbol), {}};
}

QString InstantText(const Instant &instant)
{
    QString text = instant.given.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (const int ms = instant.given.time().msec(); ms != 0) {
        // The padding to three digits keeps the place value: 50 ms becomes "050" and then ".05",
        // not ".5". The trimming loop always ends, as ms is not 0 here.
        QString fraction = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    const QString offset = OffsetText(instant.given.offsetFromUtc());
    if (instant.zone == Instant::Zone::Local)
        return text + QStringLiteral(" local time (") + offset + QLatin1Char(')');
    return text + QLatin1Char(' ') + offset;
}

QString PlaceText(const std::optional<Place> &place)
{
    if (!place)
        return QStringLiteral("the Earth's centre");
    // The letter carries the sign, so the numbers are written without one. Zero counts as north
    // and east.
    QString text = Number(std::abs(place->latitude)) + kDegree +
                   (place->latitude < 0 ? QStringLiteral(" S ") : QStringLiteral(" N ")) +
                   Number(std::abs(place->longitude)) + kDegree +
                   (place->longitude < 0 ? QStringLiteral(" W") : QStringLiteral(" E"));
    if (place->height != 0)
        text += QStringLiteral(" at ") + Number(place->height) + QStringLiteral(" m");
    return text;
}

AngularSize Compute(Body body, const Instant &instant, const std::optional<Place> &place)
{
    const long double degrees = DiameterDegrees(body, UniversalTime(instant), place);
    // Only the degrees, minutes and seconds in the line are rounded to tenths; the returned
    // degrees and the six-decimal figure come from the unrounded value.
    const angle::Dms dms = reading::RoundedToTenths(degrees);
    const QString name = body == Body::Saturn ? QStringLiteral("Saturn's globe without its rings") : BodyName(body);
    return {degrees, name + QStringLiteral(", ") + InstantText(instant) + QStringLiteral(", seen from ") +
                         PlaceText(place) + QStringLiteral(": ") +
                         reading::SymbolText(dms, reading::Fixed(dms.s, 1, QLatin1Char('.'))) + QStringLiteral(" (") +
                         reading::Fixed(degrees, 6, QLatin1Char('.')) + kDegree + QLatin1Char(')')};
}

} // namespace sky
