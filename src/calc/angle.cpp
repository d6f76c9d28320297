/*
 * Converts between lengths, decimal degrees and degree-minute-second texts. Arithmetic that can
 * fault runs inside fpu::Checked, so callers handle ESigFpe instead of testing for infinities. Two
 * splits exist side by side: the rounding one also reports the figures before its carry, while the
 * truncating one feeds the captions and the check of the boxes.
 */
#include "calc/angle.h"

#include "entry/numtext.h"
#include "fault/sigfpe.h"

#include <cmath>
#include <numbers>

namespace angle {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
}

long double FromLengths(long double distance, long double size)
{
    // Half the size over the distance is the sine of half the angle. Distance 2 and size 2 give
    // asin(0.5) = 30 degrees, doubled to 60.
    return fpu::Checked([&] { return 2.0L * ::asinl((size * 0.5L) / distance) * (180.0L / kPi); });
}

long double SizeFromAngle(long double degrees, long double distance)
{
    return fpu::Checked([&] { return ::sinl((kPi / 180.0L) * (degrees * 0.5L)) * distance * 2.0L; });
}

long double DistanceFromAngle(long double degrees, long double size)
{
    // The sine of 0 is 0, and the division below would fault.
    if (degrees == 0.0L)
        return 0.0L;
    return fpu::Checked([&] { return (size / ::sinl((kPi / 180.0L) * (degrees * 0.5L))) * 0.5L; });
}

long double FromDms(long double d, long double m, long double s)
{
    return fpu::Checked([&] { return d + m / 60.0L + s / 3600.0L; });
}

Dms Carried(Dms dms)
{
    // Seconds of 60 or more are set to 0, not reduced by 60, so this suits values that have just
    // reached 60. 1:59:60 becomes 1:60:0 and then 2:0:0.
    if (dms.s < 60.0L)
        return dms;
    dms.s = 0.0L;
    dms.m += 1.0L;
    if (dms.m >= 60.0L) {
        dms.m = 0.0L;
        dms.d += 1.0L;
    }
    return dms;
}

Dms TruncatingSplit(long double degrees)
{
    // An angle made from whole tenths of a second lands a few units in the last
    // place below its value about half the time, and the cut would then lose a
    // whole tenth (0:0:2.0 shown as 0:0:1.9). A nudge of one part in 10^15,
    // far below a tenth of a second and far above that noise, keeps it.
    degrees *= 1.0L + 1e-15L;
    // For 1.5125 degrees: d is 1, 0.5125 * 60 = 30.75 gives m = 30, and 0.75 * 60 = 45 gives s =
    // 45.0.
    Dms r;
    r.d = std::truncl(degrees);
    const long double rm = (degrees - r.d) * 60.0L;
    r.m = std::truncl(rm);
    const long double s = (rm - r.m) * 60.0L;
    r.s = std::truncl(s * 10.0L) / 10.0L;
    return r;
}

RoundedDms RoundingSplit(long double degrees)
{
    RoundedDms r;
    r.beforeCarry.d = std::truncl(degrees);
    const long double rm = (degrees - r.beforeCarry.d) * 60.0L;
    r.beforeCarry.m = std::truncl(rm);
    const long double s = (rm - r.beforeCarry.m) * 60.0L;
    // Two steps: 12.297 becomes 1230 hundredths and is then cut to 12.3, where the truncating
    // split gives 12.2. 59.996 becomes 6000 and ends as 60.0, which needs the carry.
    const long double h = std::nearbyintl(s * 100.0L);
    r.result = r.beforeCarry;
    r.result.s = std::truncl(h / 10.0L) / 10.0L;
    r.beforeCarry.s = r.result.s;
    // An exact comparison works here, since 600 / 10 has no rounding error.
    r.carried = r.result.s == 60.0L;
    r.result = Carried(r.result);
    return r;
}

// The range test is a negated "inside", so that NaN, which fails both comparisons, is refused too.
// 2^63 itself is excluded because the largest signed value is one less.
QString WholeText(long double whole)
{
    // A real outside the range of the integer it becomes has no defined conversion.
    if (!(whole >= -0x1p63L && whole < 0x1p63L))
        throw ESigFpe();
    return QString::number(static_cast<qlonglong>(whole));
}

QString SecondsText(long double seconds, QChar decimalSymbol)
{
    if (seconds == 0.0L)
        return numtext::ZeroSecondsText(decimalSymbol);
    return numtext::FormatGeneral(seconds, decimalSymbol);
}

AngleTexts Texts(const Dms &dms, QChar decimalSymbol)
{
    return {WholeText(dms.d), WholeText(dms.m), SecondsText(dms.s, decimalSymbol)};
}

QString SpacedText(const Dms &dms, QChar decimalSymbol)
{
    return WholeText(dms.d) + QStringLiteral(" : ") + WholeText(dms.m) + QStringLiteral(" : ") +
           numtext::FormatGeneral(dms.s, decimalSymbol);
}

AngleTexts TruncatingTexts(long double degrees, QChar decimalSymbol)
{
    return Texts(TruncatingSplit(degrees), decimalSymbol);
}

AngleTexts AlternativeTexts(long double degrees, QChar decimalSymbol)
{
    Dms t = TruncatingSplit(degrees);
    t.s += 0.1L;
    return Texts(Carried(t), decimalSymbol);
}

bool AngleDisagrees(long double distance, long double size, const AngleTexts &boxes, QChar decimalSymbol)
{
    // With neither length entered there is nothing to contradict; with just one of them no angle
    // can match.
    if (distance == 0.0L && size == 0.0L)
        return false;
    if (distance == 0.0L || size == 0.0L)
        return true;
    // Two lengths other than zero count as disagreeing with a zero angle, even if their true angle
    // is too small to show in tenths.
    if (boxes == AngleTexts{QStringLiteral("0"), QStringLiteral("0"), numtext::ZeroSecondsText(decimalSymbol)})
        return true;
    long double theta;
    try {
        theta = FromLengths(distance, size);
    } catch (const ESigFpe &) {
        return true;
    }
    // Texts are compared, not numbers, so an equal value typed in another form, such as a leading
    // zero, counts as different.
    return boxes != TruncatingTexts(theta, decimalSymbol) && boxes != AlternativeTexts(theta, decimalSymbol);
}

QString RatioErrorMessage(const QString &prevDistSizeText)
{
    const QString crcr = QString(QChar(13)) + QChar(13);
    return QStringLiteral("Cannot calculate the angle subtended by the object.") + crcr +
           QStringLiteral("Inappropriate ratio of distance to size.") + crcr +
           QStringLiteral("Reinstating previous entry of ") + prevDistSizeText + QStringLiteral(".");
}

long double Measured(long double baseDegrees, int baseWidth, int measureWidth)
{
    const int wb = baseWidth <= 0 ? 1 : baseWidth;
    // Multiplied first, in extended precision: widths of 150 over 100 scale by 1.5, where dividing
    // the integers first would give 1.
    return fpu::Checked([&] { return baseDegrees * measureWidth / wb; });
}

long double Measured(long double baseDegrees, long double baseWidth, long double measureWidth)
{
    const long double wb = baseWidth <= 0 ? 1 : baseWidth;
    return fpu::Checked([&] { return baseDegrees * measureWidth / wb; });
}

bool MeasuredInRange(long double degrees)
{
    // NaN fails both comparisons and so counts as out of range.
    return degrees >= 0.0L && degrees <= kMeasuredLimit;
}

QString MeasuredCaption(long double degrees, QChar decimalSymbol)
{
    return SpacedText(TruncatingSplit(degrees), decimalSymbol) + QStringLiteral(" (deg : min : sec)");
}

} // namespace angle
