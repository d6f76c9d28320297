/*
 * Decides which texts count as numbers, words the messages for refused entries, and writes values
 * as text with the program's decimal symbol. The entry checks return an optional message, where
 * nothing means accepted, and rest on ReadInteger and ReadDecimal, which return nothing for a text
 * they cannot read. ReadDecimal rebuilds its text with a full stop before the C library reads it,
 * so the user's locale has no say in reading or in FormatGeneral. FirstFloatOKtoGo stands apart:
 * it runs before the full check and may change both its caller's text and the text to reinstate.
 */
#include "entry/numtext.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <string>

namespace numtext {

namespace {

// ReadDecimal applies this after trimming, while ReadInteger counts leading blanks as well.
constexpr int kMaxTextLength = 255;

// Only builds the text; putting prevText back is left to the caller. Character 13 parts the two
// lines.
QString NotValidMessage(const QString &shown, const QString &prevText)
{
    return shown + QStringLiteral(" is not a valid number.") + QChar(13) +
           QStringLiteral("Reinstating the previous value ") + prevText;
}

QString AboveMaximumMessage(const QString &shown, const QString &maximum, const QString &prevText)
{
    return shown + QStringLiteral(" is greater than the allowed maximum value ") + maximum + QChar(13) +
           QStringLiteral("Reinstating the previous value ") + prevText;
}

QString BelowMinimumMessage(const QString &shown, const QString &minimum, const QString &prevText)
{
    return shown + QStringLiteral(" is less than the allowed minimum value ") + minimum + QChar(13) +
           QStringLiteral("Reinstating the previous value ") + prevText;
}

// strtold in the "C" locale: the user's locale (set by the toolkit) must not
// change how the program reads its own canonical texts.
long double ReadCanonical(const std::string &s)
{
    // Made on the first call and kept for the life of the program, so later calls reuse one locale
    // object.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtold_l(s.c_str(), nullptr, c);
}

// Takes the ten ASCII digits only. QChar::isDigit would also take digits of other scripts, which
// do not survive the cast to char in ReadDecimal.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QChar GroupingSymbol(QChar decimalSymbol)
{
    return decimalSymbol == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
}

std::optional<QChar> DecimalSymbolFor(const QString &regionalDecimal)
{
    if (regionalDecimal == QStringLiteral("."))
        return QLatin1Char('.');
    if (regionalDecimal == QStringLiteral(","))
        return QLatin1Char(',');
    return std::nullopt;
}

std::optional<long double> ReadDecimal(QStringView text, QChar decimalSymbol)
{
    // Trims everything up to code 32 at both ends, so tabs and line breaks go as well as blanks.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    const QStringView t = text.mid(b, e - b);
    if (t.isEmpty() || t.size() > kMaxTextLength)
        return std::nullopt;

    std::string canonical;
    qsizetype i = 0;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        canonical += char(t[i++].unicode());
    int digits = 0;
    bool decimal = false;
    // Stops at the first character that is neither a digit nor the first decimal symbol. With '.'
    // as the symbol, "1,234.5" stops at the comma and is refused below, so grouped numbers must be
    // ungrouped first.
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsDigit(c)) {
            canonical += char(c.unicode());
            ++digits;
        } else if (c == decimalSymbol && !decimal) {
            canonical += '.';
            decimal = true;
        } else {
            break;
        }
    }
    // Refuses a sign alone or a text that starts with a letter. A decimal symbol without digits
    // goes on and reads as zero.
    if (digits == 0 && !decimal)
        return std::nullopt;
    // Whatever is left must be a complete exponent: "1.5e3" is read, while "1.5e", "1.5e+" and
    // "1.5e3x" are refused.
    if (i < t.size()) {
        if (t[i] != QLatin1Char('E') && t[i] != QLatin1Char('e'))
            return std::nullopt;
        canonical += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            canonical += char(t[i++].unicode());
        int expDigits = 0;
        for (; i < t.size() && IsDigit(t[i]); ++i, ++expDigits)
            canonical += char(t[i].unicode());
        if (expDigits == 0 || i < t.size())
            return std::nullopt;
    }
    if (digits == 0)
        return 0.0L; // the decimal symbol alone
    const long double v = ReadCanonical(canonical);
    // strtold gives infinity for a value that is too large. A value too small comes back as zero
    // or nearly so and is kept.
    if (std::isinf(v))
        return std::nullopt;
    return v;
}

long double ToNumber(QStringView text, QChar decimalSymbol)
{
    if (const auto v = ReadDecimal(text, decimalSymbol))
        return *v;
    throw std::runtime_error("'" + text.toString().toStdString() + "' is not a valid floating point value");
}

std::optional<int> ReadInteger(QStringView text)
{
    if (text.isEmpty() || text.size() > kMaxTextLength)
        return std::nullopt;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    // Only one sign is taken; a second one fails the digit test below.
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        return std::nullopt;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        // The test after each digit stops v soon after it passes 32 bits, so even 255 digits
        // cannot overflow the 64-bit sum. The bound is one above the largest int so that
        // "-2147483648" can be read; the same number without a minus is refused after the loop.
        v = v * 10 + (text[i].unicode() - '0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(v);
}

// Readability is tested before the limit, so a text gets one message at most. No lower limit is
// tested, and a negative number passes.
std::optional<QString> IntegerEntryError(const QString &text, const QString &prevText, int maximum)
{
    const auto v = ReadInteger(text);
    if (!v)
        return NotValidMessage(text, prevText);
    if (*v > maximum)
        return AboveMaximumMessage(text, QString::number(maximum), prevText);
    return std::nullopt;
}

std::optional<QString> FloatEntryError(const QString &text, const QString &prevText, long double maximum,
                                       QChar decimalSymbol)
{
    // Lets the zero text of a seconds box through without reading it.
    if (text == ZeroSecondsText(decimalSymbol))
        return std::nullopt;
    QString shown = text;
    // Affects the message only: "100." in a seconds box is reported as "100.0 is greater than the
    // allowed maximum value 59.9". The text read below is the original one.
    if (text.size() >= 2 && text.endsWith(QString(QLatin1Char('0')) + decimalSymbol))
        shown += QLatin1Char('0');
    const auto v = ReadDecimal(text, decimalSymbol);
    if (!v)
        return NotValidMessage(shown, prevText);
    if (*v > maximum)
        return AboveMaximumMessage(shown, FormatGeneral(maximum, decimalSymbol), prevText);
    return std::nullopt;
}

std::optional<QString> FloatRangeError(const QString &text, const QString &prevText, long double minimum,
                                       long double maximum, QChar decimalSymbol)
{
    // The first check covers unreadable and too large texts, so a text that gets past it reads as
    // a number and only the lower limit remains.
    if (auto message = FloatEntryError(text, prevText, maximum, decimalSymbol))
        return message;
    if (const auto v = ReadDecimal(text, decimalSymbol); v && *v < minimum)
        return BelowMinimumMessage(text, FormatGeneral(minimum, decimalSymbol), prevText);
    return std::nullopt;
}

bool FirstFloatOKtoGo(QString &text, int places, QChar decimalSymbol, QString &prevText)
{
    // These two may be the start of a longer number, so they pass with both text and prevText
    // untouched.
    if (text == QStringLiteral("0") || text == QString(decimalSymbol))
        return true;
    // With three places an empty text becomes "0.000", or "0,000" where the comma is the decimal
    // symbol.
    if (text.isEmpty()) {
        text = QStringLiteral("0") + decimalSymbol + QString(places, QLatin1Char('0'));
        prevText = text;
        return true;
    }
    // Cutting a text with an exponent would silently change its value
    // ("1.5E16" would become "1.5E1"), so it goes to the full check whole.
    if (text.contains(QLatin1Char('E')) || text.contains(QLatin1Char('e')))
        return false;
    // Cuts extra decimals without rounding. With three places "12.3456" has its symbol at 2 and
    // four characters after it, so it is cut to 6 characters, "12.345". True does not mean the
    // rest of the text reads as a number; DistSizeBoxChange checks that itself.
    const qsizetype dot = text.indexOf(decimalSymbol);
    if (dot >= 0 && text.size() - dot - 1 > places) {
        text.truncate(dot + 1 + places);
        prevText = text;
        return true;
    }
    return false;
}

QString RemoveGroupingSymbols(const QString &text, QChar decimalSymbol)
{
    QString r = text;
    r.remove(GroupingSymbol(decimalSymbol));
    return r;
}

QString FormatGeneral(long double value, QChar decimalSymbol)
{
    // Negative zero compares equal too, so it is written without a sign.
    if (value == 0.0L)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits, already rounded. Even
    // with a sign and a four-digit exponent this fills less than half the buffer, so the
    // conversion has room.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    // s is "[-]d.ddddddddddddddde[+-]xx"
    const bool negative = s[0] == '-';
    const std::size_t ePos = s.find('e');
    std::string digits;
    for (std::size_t k = negative ? 1 : 0; k < ePos; ++k)
        if (s[k] != '.')
            digits += s[k];
    // Read after rounding, so a value just under 100 that rounds up has digits starting with 1 and
    // exponent 2.
    const int exponent = std::stoi(s.substr(ePos + 1));
    // Drops closing zeros but leaves at least one digit, which the branches below rely on.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (negative)
        out += QLatin1Char('-');
    const int n = int(digits.size());
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            // Fills up with zeros where the digits run out: 1500 has digits "15" and exponent 3,
            // giving "15" and then "00". For 1234.5 the digits "12345" give "1234", and the rest
            // follows the symbol.
            for (int k = 0; k <= exponent; ++k)
                out += QLatin1Char(k < n ? digits[k] : '0');
            if (n > exponent + 1) {
                out += decimalSymbol;
                out += QString::fromLatin1(digits.data() + exponent + 1, n - exponent - 1);
            }
        } else {
            out += QLatin1Char('0');
            out += decimalSymbol;
            // For 0.00123 the digits are "123" and the exponent is -3, so two zeros stand between
            // the symbol and the digits.
            out += QString(-exponent - 1, QLatin1Char('0'));
            out += QString::fromLatin1(digits.data(), n);
        }
    } else {
        out += QLatin1Char(digits[0]);
        // A single digit gets no decimal symbol: 1E15, not 1.E15.
        if (n > 1) {
            out += decimalSymbol;
            out += QString::fromLatin1(digits.data() + 1, n - 1);
        }
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        // Written without a plus sign or leading zeros, a form that ReadDecimal accepts when the
        // text is read back from a box.
        out += QString::number(std::abs(exponent));
    }
    return out;
}

QString ZeroSecondsText(QChar decimalSymbol)
{
    return QStringLiteral("0") + decimalSymbol + QStringLiteral("0");
}

} // namespace numtext
