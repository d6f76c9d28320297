// libFuzzer target for the number text rules and the general number format.
//
// The first input byte chooses the decimal symbol, how the rest is decoded
// (UTF-8 or Latin-1) and whether it is a text or the bits of a value. Each
// text is judged by an independent reading of the rules and compared with
// numtext; each value that reads is written back and read again.

#include "entry/numtext.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char *what, const QString &text, const QString &detail = {})
{
    std::fprintf(stderr, "FAIL: %s\n  text: \"%s\"\n  %s\n", what, qUtf8Printable(text), qUtf8Printable(detail));
    std::abort();
}

#define CHECK(cond, text, detail)                                                                                      \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            Fail(#cond, text, detail);                                                                                 \
    } while (0)

QString Show(long double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
    return QString::fromLatin1(buf);
}

// Trims the characters up to code 32 at both ends.
QString Trimmed(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

const QRegularExpression &DecimalPattern(QChar d)
{
    static const QRegularExpression dot(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]*)(?:[eE][+-]?[0-9]+)?")));
    static const QRegularExpression comma(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(?:[0-9]+,?[0-9]*|,[0-9]*)(?:[eE][+-]?[0-9]+)?")));
    return d == QLatin1Char('.') ? dot : comma;
}

const QRegularExpression &IntegerPattern()
{
    static const QRegularExpression p(QRegularExpression::anchoredPattern(QStringLiteral("[ \\t]*([+-]?)([0-9]+)")));
    return p;
}

// The rules read independently: syntax by a pattern, value by from_chars.
struct DecimalExpectation {
    bool syntax = false;
    std::errc ec{};
    long double value = 0;
};

DecimalExpectation ExpectDecimal(const QString &text, QChar d)
{
    DecimalExpectation x;
    const QString t = Trimmed(text);
    if (t.isEmpty() || t.size() > 255 || !DecimalPattern(d).match(t).hasMatch())
        return x;
    x.syntax = true;
    std::string s = t.toStdString();
    for (char &c : s)
        if (c == char(d.unicode()))
            c = '.';
    if (s[0] == '+')
        s.erase(0, 1);
    const bool negative = s[0] == '-';
    const std::size_t mantissaEnd = s.find_first_of("eE");
    const std::string mantissa = s.substr(negative ? 1 : 0, mantissaEnd - (negative ? 1 : 0));
    if (mantissa == ".") {
        x.value = 0; // the decimal symbol alone
        return x;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x.value);
    if (r.ptr != s.data() + s.size() && r.ec == std::errc())
        Fail("from_chars stopped early", text);
    x.ec = r.ec;
    return x;
}

void CheckDecimal(const QString &text, QChar d)
{
    const auto got = numtext::ReadDecimal(text, d);
    const auto want = ExpectDecimal(text, d);
    if (!want.syntax) {
        CHECK(!got, text, QStringLiteral("read as ") + Show(got.value_or(0)));
        return;
    }
    if (want.ec == std::errc()) {
        CHECK(got, text, QStringLiteral("expected ") + Show(want.value));
        CHECK(*got == want.value || (std::isnan(*got) && std::isnan(want.value)), text,
              Show(*got) + QStringLiteral(" vs ") + Show(want.value));
    } else {
        // Out of range: too large is not a number, too small reads as (nearly) zero.
        CHECK(!got || std::fabs(*got) <= LDBL_MIN, text, QStringLiteral("read as ") + Show(got.value_or(0)));
    }
    // An accepted text holds no grouping symbol, so removing them changes nothing.
    if (got)
        CHECK(numtext::RemoveGroupingSymbols(text, d) == text, text, QString());
}

void CheckRoundTrip(long double v, QChar d, const QString &origin)
{
    if (!std::isfinite(v))
        return;
    const QString t = numtext::FormatGeneral(v, d);
    const QString detail = origin + QStringLiteral(" value ") + Show(v) + QStringLiteral(" written ") + t;
    CHECK(t.size() <= 24, t, detail);
    CHECK(!t.contains(numtext::GroupingSymbol(d)), t, detail);
    const auto w = numtext::ReadDecimal(t, d);
    CHECK(w, t, detail);
    CHECK(numtext::FormatGeneral(*w, d) == t, t, detail + QStringLiteral(" re-read ") + Show(*w));
    if (std::fabs(v) >= LDBL_MIN)
        CHECK(std::fabs(*w - v) <= std::fabs(v) * 1e-14L, t, detail + QStringLiteral(" re-read ") + Show(*w));
    CHECK((v == 0) == (t == QStringLiteral("0")), t, detail);
    CHECK((v < 0) == t.startsWith(QLatin1Char('-')), t, detail);
    // Exponent form exactly outside the decimal exponents -5 to 14.
    const qsizetype e = t.indexOf(QLatin1Char('E'));
    const int digits =
        int(std::count_if(t.begin(), e < 0 ? t.end() : t.begin() + e, [](QChar c) { return c.isDigit(); }));
    if (e >= 0) {
        const int exponent = t.mid(e + 1).toInt();
        CHECK(exponent < -5 || exponent > 14, t, detail);
        CHECK(digits <= 15, t, detail);
    } else {
        CHECK(*w == 0 || (std::fabs(*w) >= 1e-5L && std::fabs(*w) < 1e15L), t, detail);
        // Leading zeros of a small number are not significant.
        QString sig = t;
        sig.remove(QLatin1Char('-')).remove(d);
        while (sig.startsWith(QLatin1Char('0')))
            sig.remove(0, 1);
        CHECK(sig.size() <= 15, t, detail);
        CHECK(!t.contains(d) || !t.endsWith(QLatin1Char('0')), t, detail);
    }
    // Both decimal symbols give the same text but for the symbol.
    const QChar other = numtext::GroupingSymbol(d);
    QString swapped = numtext::FormatGeneral(v, other);
    swapped.replace(other, d);
    CHECK(swapped == t, t, detail + QStringLiteral(" other symbol ") + swapped);
}

void CheckInteger(const QString &text)
{
    const auto got = numtext::ReadInteger(text);
    const auto m = IntegerPattern().match(text);
    bool ok = text.size() <= 255 && m.hasMatch();
    long long want = 0;
    if (ok) {
        QString digits = m.captured(2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 10) {
            ok = false;
        } else {
            want = digits.toLongLong();
            if (m.captured(1) == QStringLiteral("-"))
                want = -want;
            ok = want >= INT32_MIN && want <= INT32_MAX;
        }
    }
    CHECK(bool(got) == ok, text, QStringLiteral("got ") + QString::number(got.value_or(0)));
    if (ok)
        CHECK(*got == want, text, QString::number(*got) + QStringLiteral(" vs ") + QString::number(want));

    const QString prev = QStringLiteral("prev");
    for (int maximum : {89, 59, 0, -1, INT32_MAX}) {
        const auto msg = numtext::IntegerEntryError(text, prev, maximum);
        CHECK(bool(msg) == !(got && *got <= maximum), text, QString::number(maximum));
        if (msg) {
            const QString tail = QChar(13) + QStringLiteral("Reinstating the previous value prev");
            CHECK(msg->startsWith(text) && msg->endsWith(tail), text, *msg);
            const QString body = msg->mid(text.size(), msg->size() - text.size() - tail.size());
            CHECK(body == QStringLiteral(" is not a valid number.") ||
                      body == QStringLiteral(" is greater than the allowed maximum value ") + QString::number(maximum),
                  text, *msg);
        }
    }
}

void CheckFloatEntry(const QString &text, QChar d)
{
    const auto v = numtext::ReadDecimal(text, d);
    const QString zeroSeconds = numtext::ZeroSecondsText(d);
    for (long double maximum : {59.9L, 99999999999.0L}) {
        const auto msg = numtext::FloatEntryError(text, QStringLiteral("p"), maximum, d);
        const bool pass = text == zeroSeconds || (v && *v <= maximum);
        CHECK(bool(msg) != pass, text, Show(maximum));
        if (msg)
            CHECK(msg->endsWith(QChar(13) + QStringLiteral("Reinstating the previous value p")), text, *msg);
    }
}

void CheckFirstFloat(const QString &text, QChar d)
{
    for (int places : {1, 2, 3}) {
        QString t = text, prev = QStringLiteral("\x01unchanged");
        const bool ok = numtext::FirstFloatOKtoGo(t, places, d, prev);
        const QString detail =
            QStringLiteral("places %1 -> \"%2\" prev \"%3\" result %4").arg(places).arg(t, prev).arg(ok);
        if (text == QStringLiteral("0") || text == QString(d)) {
            CHECK(ok && t == text && prev == QStringLiteral("\x01unchanged"), text, detail);
        } else if (text.isEmpty()) {
            CHECK(ok && t == QStringLiteral("0") + d + QString(places, QLatin1Char('0')) && prev == t, text, detail);
        } else if (t != text) {
            // A cut: a prefix ending exactly `places` characters after the first
            // decimal symbol, never taking an exponent mark with it.
            CHECK(ok && prev == t && text.startsWith(t), text, detail);
            const qsizetype dot = t.indexOf(d);
            CHECK(dot >= 0 && t.size() - dot - 1 == places, text, detail);
            CHECK(!text.contains(QLatin1Char('e'), Qt::CaseInsensitive), text, detail);
        } else {
            CHECK(!ok && prev == QStringLiteral("\x01unchanged"), text, detail);
            const qsizetype dot = text.indexOf(d);
            CHECK(dot < 0 || text.size() - dot - 1 <= places || text.contains(QLatin1Char('e'), Qt::CaseInsensitive),
                  text, detail);
        }
    }
}

void CheckGrouping(const QString &text, QChar d)
{
    const QString r = numtext::RemoveGroupingSymbols(text, d);
    const QChar g = numtext::GroupingSymbol(d);
    CHECK(!r.contains(g), text, r);
    CHECK(r.size() == text.size() - text.count(g), text, r);
    CHECK(numtext::RemoveGroupingSymbols(r, d) == r, text, r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const QChar d = (mode & 1) ? QLatin1Char(',') : QLatin1Char('.');

    if (mode & 4) {
        // The bits of a value: any finite extended real, denormals included.
        std::int64_t mantissa = 0;
        std::int16_t exponent = 0;
        std::memcpy(&mantissa, rest, std::min<std::size_t>(sizeof mantissa, size - 1));
        if (size - 1 > sizeof mantissa)
            std::memcpy(&exponent, rest + sizeof mantissa,
                        std::min<std::size_t>(sizeof exponent, size - 1 - sizeof mantissa));
        const long double v = std::ldexp(static_cast<long double>(mantissa), exponent % 16500);
        CheckRoundTrip(v, d, QStringLiteral("bits"));
        return 0;
    }

    const QString text = (mode & 2) ? QString::fromLatin1(rest, n) : QString::fromUtf8(rest, n);
    for (QChar sym : {QLatin1Char('.'), QLatin1Char(',')}) {
        CheckDecimal(text, sym);
        CheckFloatEntry(text, sym);
        CheckFirstFloat(text, sym);
        CheckGrouping(text, sym);
        if (const auto v = numtext::ReadDecimal(text, sym))
            CheckRoundTrip(*v, sym, QStringLiteral("text"));
    }
    CheckInteger(text);
    return 0;
}
