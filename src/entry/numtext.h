#pragma once
// The number text rules: which texts are numbers, the entry checks and their
// messages, the pre-check of the distance and size boxes, and the general number
// format used wherever a value is written into an entry box.

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

namespace numtext {

// The largest value each kind of entry box takes.
constexpr int kDegreesMaximum = 89;
constexpr int kMinutesMaximum = 59;
constexpr long double kSecondsMaximum = 59.9L;
constexpr long double kLengthMaximum = 99999999999.0L; // distance, size and the amount to convert

// The separator that is not the decimal symbol: ',' for '.', '.' for ','.
QChar GroupingSymbol(QChar decimalSymbol);

// The decimal symbol for a regional decimal separator: '.' or ',', or nothing
// when the regional separator is neither and the program cannot run.
std::optional<QChar> DecimalSymbolFor(const QString &regionalDecimal);

// A decimal text: optional sign, digits with at most one decimal symbol (which
// may stand alone), optional exponent; blanks and control characters around it
// are ignored; at most 255 characters. A value outside the extended range is
// not a number; one too small for it reads as zero.
std::optional<long double> ReadDecimal(QStringView text, QChar decimalSymbol);

// ReadDecimal for texts the entry rules have already accepted: a text that
// does not read is a fault of the program, raised as std::runtime_error.
long double ToNumber(QStringView text, QChar decimalSymbol);

// An integer text: optional leading blanks or tabs, optional sign, digits,
// nothing after; at most 255 characters; within the signed 32-bit range.
std::optional<int> ReadInteger(QStringView text);

// The message for a rejected entry, or nothing when the text passes.
std::optional<QString> IntegerEntryError(const QString &text, const QString &prevText, int maximum);
std::optional<QString> FloatEntryError(const QString &text, const QString &prevText, long double maximum,
                                       QChar decimalSymbol);
// The same with a lower limit as well: "-95 is less than the allowed minimum value -90".
std::optional<QString> FloatRangeError(const QString &text, const QString &prevText, long double minimum,
                                       long double maximum, QChar decimalSymbol);

// Pre-check of the distance and size boxes; may rewrite text and then sets
// prevText to it. True when the text needs no full check.
bool FirstFloatOKtoGo(QString &text, int places, QChar decimalSymbol, QString &prevText);

// Removes the grouping symbol (the one of '.' and ',' that is not the decimal symbol).
QString RemoveGroupingSymbols(const QString &text, QChar decimalSymbol);

// Shortest text with at most 15 significant digits: positional for decimal
// exponents -5 to 14, exponent form beyond ("2.06264806247096E17", "1E15").
QString FormatGeneral(long double value, QChar decimalSymbol);

// "0", decimal symbol, "0": the zero text of a seconds box.
QString ZeroSecondsText(QChar decimalSymbol);

} // namespace numtext
