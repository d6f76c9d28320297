/*
 * Works out how far a measured angle may be off, given the errors of two circle diameters, and
 * turns angle and uncertainty into text. The uncertainty stays in decimal degrees until a text is
 * built; only then is it split into degrees, minutes and seconds. An empty uncertainty gives an
 * empty caption, and a clipboard line without the ± parts.
 */
#include "overlay/reading.h"

#include "calc/angle.h"
#include "entry/numtext.h"
#include "fault/sigfpe.h"

#include <charconv>
#include <cmath>

namespace reading {

std::optional<long double> Uncertainty(long double baseDegrees, int baseWidth, int measureWidth)
{
    return Uncertainty(baseDegrees, Diameter{long double(baseWidth)}, Diameter{long double(measureWidth)});
}

std::optional<long double> Uncertainty(long double baseDegrees, Diameter base, Diameter measure)
{
    const long double b = base.value, m = measure.value;
    // Keeps the divisor below above zero: a base no larger than its own error has no upper bound.
    if (b <= base.error)
        return std::nullopt;
    // Equals baseDegrees * ((m + measure.error) / (b - base.error) - m / b), the largest upward
    // deviation. With 10 degrees, b = 100, m = 50 and both errors 1, it is 10 * 150 / 9900, about
    // 0.15 degrees.
    return baseDegrees * (b * measure.error + m * base.error) / (b * (b - base.error));
}

Dms RoundedToTenths(long double degrees)
{
    Dms r;
    r.d = std::truncl(degrees);
    const long double rm = (degrees - r.d) * 60.0L;
    r.m = std::truncl(rm);
    r.s = std::nearbyintl((rm - r.m) * 600.0L) / 10.0L;
    // Rounding can reach a full minute, so it carries: 1.99999 degrees splits into 1, 59 and 60.0,
    // and becomes 2, 0, 0.
    if (r.s >= 60.0L) {
        r.s = 0.0L;
        r.m += 1.0L;
        if (r.m >= 60.0L) {
            r.m = 0.0L;
            r.d += 1.0L;
        }
    }
    return r;
}

QString Fixed(long double value, int decimals, QChar decimalSymbol)
{
    char buf[128];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // Fails when the digits do not fit the buffer.
    if (res.ec != std::errc())
        throw ESigFpe();
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    text.replace(QLatin1Char('.'), decimalSymbol);
    return text;
}

namespace {
QString Spaced(long double d, long double m, long double s, QChar decimalSymbol)
{
    return angle::WholeText(d) + QStringLiteral(" : ") + angle::WholeText(m) + QStringLiteral(" : ") +
           numtext::FormatGeneral(s, decimalSymbol);
}

QString Symbols(long double d, long double m, long double s, QChar decimalSymbol)
{
    return angle::WholeText(d) + QChar(0x00B0) + QLatin1Char(' ') + angle::WholeText(m) + QChar(0x2032) +
           QLatin1Char(' ') + numtext::FormatGeneral(s, decimalSymbol) + QChar(0x2033);
}
} // namespace

QString UncertaintyCaption(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol)
{
    if (!uncertainty)
        return QString();
    const Dms u = RoundedToTenths(*uncertainty);
    QString text = QStringLiteral("± ") + Spaced(u.d, u.m, u.s, decimalSymbol);
    // A zero angle has no percentage, as it would be the divisor.
    if (measured != 0.0L)
        text +=
            QStringLiteral(" (") + Fixed(100.0L * *uncertainty / measured, 1, decimalSymbol) + QStringLiteral(" %)");
    return text;
}

QString ClipboardLine(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol)
{
    const angle::Dms a = angle::TruncatingSplit(measured);
    QString line = Symbols(a.d, a.m, a.s, decimalSymbol);
    const QString degrees = Fixed(measured, 6, decimalSymbol) + QChar(0x00B0);
    if (!uncertainty)
        return line + QStringLiteral(" (") + degrees + QLatin1Char(')');
    const Dms u = RoundedToTenths(*uncertainty);
    return line + QStringLiteral(" ± ") + Symbols(u.d, u.m, u.s, decimalSymbol) + QStringLiteral(" (") + degrees +
           QStringLiteral(" ± ") + Fixed(*uncertainty, 6, decimalSymbol) + QChar(0x00B0) + QLatin1Char(')');
}

} // namespace reading
