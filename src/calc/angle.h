#pragma once
// The angle relation between distance, size and subtended angle, the splits of
// an angle into degrees, minutes and seconds, and the texts the boxes show.
// Everything is in extended precision; faults surface as ESigFpe.

#include <QChar>
#include <QString>

namespace angle {

struct Dms {
    long double d = 0, m = 0, s = 0; // whole degrees, whole minutes, seconds
};

// Seconds of 60 become one minute more, and minutes of 60 one degree more.
Dms Carried(Dms dms);

struct AngleTexts {
    QString deg, min, sec;
    bool operator==(const AngleTexts &) const = default;
};

// θ = 2 × arcsin((S × 0.5) / D) × (180 / π), in decimal degrees.
// Raises ESigFpe when the ratio lies outside -1 … 1 (or D is 0).
long double FromLengths(long double distance, long double size);

// size = sin((π / 180) × (A × 0.5)) × distance × 2
long double SizeFromAngle(long double degrees, long double distance);
// distance = (size / sin((π / 180) × (A × 0.5))) × 0.5; 0 for an angle of exactly 0.
long double DistanceFromAngle(long double degrees, long double size);

long double FromDms(long double d, long double m, long double s);

// Truncating split: seconds cut to tenths.
Dms TruncatingSplit(long double degrees);

// Rounding split: seconds rounded to hundredths, then cut to tenths, with the
// carry into minutes and degrees. `beforeCarry` holds d and m as first found.
struct RoundedDms {
    Dms beforeCarry;
    Dms result;
    bool carried = false;
};
RoundedDms RoundingSplit(long double degrees);

// Raises ESigFpe for a value outside the signed 64-bit range (or NaN).
QString WholeText(long double whole);
// The seconds text: the zero-seconds text for 0, otherwise the general format.
QString SecondsText(long double seconds, QChar decimalSymbol);
AngleTexts Texts(const Dms &dms, QChar decimalSymbol);
// "d : m : s", the seconds in the general format.
QString SpacedText(const Dms &dms, QChar decimalSymbol);

// The two texts the angle of distance and size may be written as: the
// truncating split (T1) and the one a tenth of a second more (T2), carried.
AngleTexts TruncatingTexts(long double degrees, QChar decimalSymbol);
AngleTexts AlternativeTexts(long double degrees, QChar decimalSymbol);

// Whether the warning mark shows for the angle in the boxes against distance and size.
bool AngleDisagrees(long double distance, long double size, const AngleTexts &boxes, QChar decimalSymbol);

// The message shown when the angle cannot be recomputed from distance and size.
QString RatioErrorMessage(const QString &prevDistSizeText);

// Measured angle: base angle scaled by the ratio of the two diameters on screen.
long double Measured(long double baseDegrees, int baseWidth, int measureWidth);
// The same with diameters fitted to a fraction of a pixel (a base of 0 or less counts as 1).
long double Measured(long double baseDegrees, long double baseWidth, long double measureWidth);
constexpr long double kMeasuredLimit = 89.9999L;
// Whether a measured angle may be shown and copied: 0 to kMeasuredLimit.
bool MeasuredInRange(long double degrees);
// "d : m : s (deg : min : sec)" of the truncating split.
QString MeasuredCaption(long double degrees, QChar decimalSymbol);

} // namespace angle
