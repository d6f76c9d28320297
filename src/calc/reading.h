#pragma once
// A reading of the measuring circles: how far to trust it, and the texts it is
// shown and copied as. Each diameter is fitted by eye to about one pixel.

#include "calc/angle.h"

#include <QChar>
#include <QString>
#include <optional>

namespace reading {

// The larger half-width of B·(m−1)/(b+1) … B·(m+1)/(b−1) around B·m/b:
// U = B·(b+m) / (b·(b−1)), in degrees. Nothing for a base of one pixel or less.
std::optional<long double> Uncertainty(long double baseDegrees, int baseWidth, int measureWidth);

// A diameter as a reading uses it: sized by eye to a pixel, or fitted to the
// image with the fit's standard error.
struct Diameter {
    long double value = 0;
    long double error = 1;
};
// The same bound with each diameter off by its own error eb, em:
// U = B·(b·em + m·eb) / (b·(b − eb)). Nothing while b is not above eb.
std::optional<long double> Uncertainty(long double baseDegrees, Diameter base, Diameter measure);

// Degrees, minutes and seconds with the seconds rounded to the nearest tenth,
// carried into minutes and degrees.
angle::Dms RoundedToTenths(long double degrees);

// How the percentage of a caption is written: with one decimal, or to two
// significant digits ("0.017", "0.30", "1.2", "12"), which a chart's small
// errors need.
enum class Percent { OneDecimal, TwoSignificant };

// "± d : m : s (p %)", the percentage relative to the measured angle; without
// it for a zero measured angle; empty without an uncertainty.
QString UncertaintyCaption(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol,
                           Percent percent = Percent::OneDecimal);

// A non-negative value to two significant digits, as Percent::TwoSignificant writes it.
QString TwoSignificant(long double value, QChar decimalSymbol);

// One line for the clipboard: "d° m′ s″ ± d° m′ s″ (a° ± u°)", the measured
// angle split as its label shows it, the decimal degrees with six decimals.
QString ClipboardLine(long double measured, std::optional<long double> uncertainty, QChar decimalSymbol);

// "d° m′ s″" with the seconds written as given.
QString SymbolText(const angle::Dms &dms, const QString &seconds);

// A fixed number of decimals with the given decimal symbol.
QString Fixed(long double value, int decimals, QChar decimalSymbol);

} // namespace reading
