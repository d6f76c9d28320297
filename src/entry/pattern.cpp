#include "entry/pattern.h"

#include "entry/numtext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pattern {

namespace {

// Decimal digits of |v| with 18 significant digits and the decimal exponent
// of the first digit, as the number formatting of the toolkit works.
void Digits(long double v, std::string &digits, int &exponent)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    exponent = std::stoi(s.substr(e + 1));
}

QString Group(const std::string &whole, const QString &separator)
{
    QString out;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += QLatin1Char(whole[i]);
    }
    return out;
}

} // namespace

QString Format(long double value, Pattern p, QChar decimalSymbol, const QString &groupSeparator)
{
    if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e18L)
        return numtext::FormatGeneral(value, decimalSymbol);
    const bool negative = std::signbit(value) && value != 0;
    // A pattern without a required digit and without decimals shows nothing
    // of a value below one in size, not even its rounding up.
    if (p.minWholeDigits == 0 && p.decimals == 0 && std::fabs(value) < 1)
        return negative ? QStringLiteral("-") : QString();

    std::string digits;
    int exponent = 0;
    if (value == 0) {
        digits = "0";
        exponent = 0;
    } else {
        Digits(value, digits, exponent);
    }
    // Place the digits: whole part from exponent+1 digits, then decimals.
    // Work on a fixed-point string of (wholeCount + decimals) digits, rounded half up.
    const int wholeCount = exponent >= 0 ? exponent + 1 : 0;
    std::string fixed; // whole digits then p.decimals decimals
    const int leadingZeros = exponent < 0 ? -exponent - 1 : 0;
    fixed.assign(leadingZeros, '0');
    fixed += digits;
    const int keep = wholeCount + p.decimals;
    if (int(fixed.size()) < keep + 1)
        fixed.append(keep + 1 - fixed.size(), '0');
    const bool roundUp = fixed[keep] >= '5';
    fixed.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (fixed[i] == '9') {
                fixed[i] = '0';
            } else {
                ++fixed[i];
                break;
            }
        }
        if (i < 0)
            fixed.insert(fixed.begin(), '1');
    }
    const int wholeLen = int(fixed.size()) - p.decimals;
    std::string whole = fixed.substr(0, wholeLen);
    std::string decimals = fixed.substr(wholeLen);
    while (!whole.empty() && whole[0] == '0')
        whole.erase(whole.begin());
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    if (int(whole.size()) < p.minWholeDigits)
        whole.insert(0, p.minWholeDigits - whole.size(), '0');

    QString out = Group(whole, groupSeparator);
    if (!decimals.empty())
        out += decimalSymbol + QString::fromLatin1(decimals.data(), qsizetype(decimals.size()));
    if (negative && (whole.find_first_not_of('0') != std::string::npos || !decimals.empty()))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString Ungroup(const QString &text, QChar decimalSymbol, const QString &groupSeparator)
{
    QString t = text;
    if (!groupSeparator.isEmpty() && groupSeparator != QString(decimalSymbol))
        t.remove(groupSeparator);
    return numtext::RemoveGroupingSymbols(t, decimalSymbol);
}

} // namespace pattern
