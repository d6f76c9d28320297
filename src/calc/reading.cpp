/*
 * Works out how far a measured angle can be off when each diameter carries its own error, and
 * writes angles, percentages and uncertainties as text. The numbers are rounded first and then
 * joined into a caption or a clipboard line; an absent uncertainty drops its part of the text.
 * Nothing is kept between calls.
 */
#include "calc/reading.h"

#include "calc/angle.h"
#include "entry/numtext.h"
#include "fault/sigfpe.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace reading {

std::optional<long double> Uncertainty(long double baseDegrees, int baseWidth, int measureWidth)
{
    return Uncertainty(baseDegrees, Diameter{static_cast<long double>(baseWidth)},
                       Diameter{static_cast<long double>(measureWidth)});
}

std::optional<long double> Uncertainty(long double baseDegrees, Diameter base, Diameter measure)
{
    const long double b = base.value, m = measure.value;
    // As long as the errors are not negative, this keeps both factors of the divisor below
    // positive.
    if (b <= base.error)
        return std::nullopt;
    // For B = 90, b = 100, m = 50 and both errors 1 this is 90·150 / (100·99), about 1.36 degrees.
    return baseDegrees * (b * measure.error + m * base.error) / (b * (b - base.error));
}

angle::Dms RoundedToTenths(long double degrees)
{
    angle::Dms r;
    r.d = std::truncl(degrees);
    const long double rm = (degrees - r.d) * 60.0L;
    r.m = std::truncl(rm);
    // 600 is 60 seconds times ten, so rounding to a whole number rounds to tenths. 0.99999 degrees
    // gives 0, 59 and 60.0 here, which is why the result still goes through Carried.
    r.s = std::nearbyintl((rm - r.m) * 600.0L) / 10.0L;
    return angle::Carried(r);
}

QString Fixed(long double value, int decimals, QChar decimalSymbol)
{
    char buf[128];
    // to_chars writes a point whatever the locale and adds no terminating zero, so the length is
    // taken from res.ptr. A number too long for the buffer raises ESigFpe.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        throw ESigFpe();
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    text.replace(QLatin1Char('.'), decimalSymbol);
    return text;
}

QString SymbolText(const angle::Dms &dms, const QString &seconds)
{
    return angle::WholeText(dms.d) + QChar(0x00B0) + QLatin1Char(' ') + angle::WholeText(dms.m) + QChar(0x2032) +
           QLatin1Char(' ') + seconds + QChar(0x2033);
}

namespace {
QString Symbols(const angle::Dms &a, QChar decimalSymbol)
{
    return SymbolText(a, numtext::FormatGeneral(a.s, decimalSymbol));
}
} // namespace

QString TwoSignificant(long double value, QChar decimalSymbol)
{
    // The negated test catches NaN along with zero and negative values, none of which has a usable
    // logarithm.
    if (!(value > 0))
        return Fixed(0, 1, decimalSymbol);
    const int exponent = int(std::floor(std::log10(value)));
    // 0.017 has exponent -2 and gets three decimals; 12 has exponent 1 and gets none. From 100 up
    // the clamp at zero leaves the whole digits as they are.
    int decimals = std::max(0, 1 - exponent);
    // 0.0996 rounds to 0.10, not 0.100.
    if (decimals > 0 && std::fabs(std::nearbyintl(value * std::pow(10.0L, decimals))) >= 100)
        --decimals;
    return Fixed(value, decimals, decimalSymbol);
}

QString UncertaintyCaption(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol,
                           Percent percent)
{
    if (!uncertainty)
        return QString();
    QString text = QStringLiteral("± ") + angle::SpacedText(RoundedToTenths(*uncertainty), decimalSymbol);
    if (measured != 0.0L) {
        const long double p = 100.0L * *uncertainty / measured;
        text += QStringLiteral(" (") +
                (percent == Percent::OneDecimal ? Fixed(p, 1, decimalSymbol) : TwoSignificant(p, decimalSymbol)) +
                QStringLiteral(" %)");
    }
    return text;
}

QString ClipboardLine(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol)
{
    const QString line = Symbols(angle::TruncatingSplit(measured), decimalSymbol);
    // Formatted from the angle itself and not from its split, so it loses nothing to the split.
    const QString degrees = Fixed(measured, 6, decimalSymbol) + QChar(0x00B0);
    if (!uncertainty)
        return line + QStringLiteral(" (") + degrees + QLatin1Char(')');
    return line + QStringLiteral(" ± ") + Symbols(RoundedToTenths(*uncertainty), decimalSymbol) + QStringLiteral(" (") +
           degrees + QStringLiteral(" ± ") + Fixed(*uncertainty, 6, decimalSymbol) + QChar(0x00B0) + QLatin1Char(')');
}

} // namespace reading
