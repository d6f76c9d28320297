// libFuzzer target for the number text rules and the code behind them.
//
// The first input byte chooses the decimal symbol, how the rest is decoded
// (UTF-8 or Latin-1) and whether it is a text or the bits of a value. Each
// text is judged by an independent reading of the rules and compared with
// numtext; each value that reads is written back and read again. Every value
// a box accepts then goes where the program takes it: the angle splits and
// their texts, the measured angle and its caption, the comparison, the
// conversion, and the patterns the labels show, read back as the copy
// buttons read them. A sanitizer report, an escaped fault or a broken round
// trip aborts.

#include "calc/angle.h"
#include "compare/comparison.h"
#include "convert/units.h"
#include "entry/numtext.h"
#include "entry/pattern.h"
#include "fault/sigfpe.h"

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
#include <optional>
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

// ---- beyond the text rules

// A shown number made readable again and read, as the copy buttons do.
std::optional<long double> ReadShown(const QString &shown, QChar d, const QString &group)
{
    return numtext::ReadDecimal(pattern::Ungroup(shown, d, group), d);
}

// The regional thousands separators a decimal symbol may meet.
QStringList GroupSeparators(QChar d)
{
    return {QString(numtext::GroupingSymbol(d)), QStringLiteral("\u00a0"), QStringLiteral("\u202f"),
            QStringLiteral("'")};
}

// A pattern's text reads back as the value to within its decimals, and the
// value read is shown the same way again.
void CheckPattern(long double v, pattern::Pattern p, QChar d, const QString &origin)
{
    if (!std::isfinite(v) || (p.minWholeDigits == 0 && std::fabs(v) < 1))
        return;
    for (const QString &group : GroupSeparators(d)) {
        const QString shown = pattern::Format(v, p, d, group);
        const QString detail = origin + QStringLiteral(" value ") + Show(v) + QStringLiteral(" shown ") + shown;
        const auto r = ReadShown(shown, d, group);
        CHECK(r, shown, detail);
        // Beyond 10^18 the general format's 15 digits, below it 18 digits and the pattern's decimals.
        const long double relative = std::fabs(v) >= 1e18L ? 1e-14L : 1e-17L;
        const long double tolerance = 0.5L * std::pow(10.0L, -p.decimals) * (1 + 1e-9L) + std::fabs(v) * relative;
        CHECK(std::fabs(*r - v) <= tolerance, shown, detail + QStringLiteral(" read ") + Show(*r));
        CHECK(pattern::Format(*r, p, d, group) == shown, shown, detail + QStringLiteral(" read ") + Show(*r));
    }
}

// The Convert page: every conversion of an amount, its display and its copy.
void CheckConvert(long double amount, QChar d)
{
    for (int from = 0; from < units::kUnitCount; ++from)
        for (int to = 0; to < units::kUnitCount; ++to) {
            long double r;
            try {
                r = units::Convert(amount, from, to);
            } catch (const ESigFpe &) {
                continue; // shown as too large
            }
            const QString origin = QStringLiteral("convert %1 -> %2").arg(from).arg(to);
            CheckPattern(r, pattern::kResult, d, origin);
            if (units::CopyDecision(r) != units::Copy::Allowed)
                continue;
            // What the copy buttons put into a box, which must take it as a number.
            const QString group = GroupSeparators(d).value(0);
            const auto read = ReadShown(pattern::Format(r, pattern::kResult, d, group), d, group);
            CHECK(read, Show(r), origin);
            long double copied = 0;
            try {
                copied = fpu::RoundTo(*read, 3);
            } catch (const ESigFpe &) {
                Fail("copy of a copyable result faulted", Show(r), origin);
            }
            const QString text = numtext::FormatGeneral(copied, d);
            CHECK(numtext::ReadDecimal(text, d), text, origin);
        }
}

// The Compare page: any size against every entry, on any ring and window.
void CheckCompare(long double size, int w, int h, QChar d)
{
    if (size == 0)
        return; // the page explains that no size is entered
    for (int unit = 0; unit < units::kUnitCount; ++unit)
        for (int entry = 0; entry < comparison::kEntryCount; ++entry)
            for (bool asRadius : {false, true}) {
                comparison::Outcome o;
                try {
                    o = comparison::Compare(unit, entry, size, asRadius, w, h);
                } catch (const ESigFpe &) {
                    Fail("the comparison faulted", Show(size), QStringLiteral("unit %1 entry %2").arg(unit).arg(entry));
                }
                const QString detail =
                    QStringLiteral("unit %1 entry %2 w %3 h %4 p %5").arg(unit).arg(entry).arg(w).arg(h).arg(Show(o.p));
                if (o.reason == comparison::Reason::None) {
                    CHECK(o.p > 10 && o.p <= 2.0L * h, Show(size), detail);
                    CHECK(fpu::RoundToInt64(o.p) <= 2LL * h, Show(size), detail);
                } else {
                    const QString sentence = comparison::RefusalSentence(QStringLiteral("X"), o.reason, size,
                                                                         units::UnitName(unit), d, QStringLiteral(","));
                    CHECK(sentence.endsWith(units::UnitName(unit) + QLatin1Char('.')), sentence, detail);
                }
            }
    CheckPattern(size, pattern::kSize, d, QStringLiteral("size"));
    CheckPattern(size, pattern::kWhole, d, QStringLiteral("size, whole"));
}

// The texts of the three angle boxes are accepted by those boxes.
void CheckAngleBoxes(const angle::AngleTexts &t, QChar d, const QString &origin)
{
    CHECK(!numtext::IntegerEntryError(t.deg, QString(), numtext::kDegreesMaximum), t.deg, origin);
    CHECK(!numtext::IntegerEntryError(t.min, QString(), numtext::kMinutesMaximum), t.min, origin);
    CHECK(!numtext::FloatEntryError(t.sec, QString(), numtext::kSecondsMaximum, d), t.sec, origin);
}

// The Measure page with a base angle read from the boxes, and Copy to Calculate.
void CheckMeasured(long double base, int wb, int wm, QChar d)
{
    long double m;
    try {
        m = angle::Measured(base, wb, wm);
    } catch (const ESigFpe &) {
        return; // refused
    }
    if (!angle::MeasuredInRange(m))
        return; // refused
    const QString origin = QStringLiteral("measured base %1 widths %2 %3").arg(Show(base)).arg(wb).arg(wm);
    const QString caption = angle::MeasuredCaption(m, d);
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]+) : ([0-9]+) : [0-9]+(?:[.,][0-9])? \\(deg : min : sec\\)")));
    const auto match = shape.match(caption);
    CHECK(match.hasMatch(), caption, origin);
    CHECK(match.captured(1).toInt() <= 89 && match.captured(2).toInt() <= 59, caption, origin);
    const angle::Dms t = angle::TruncatingSplit(m);
    QString sec = numtext::FormatGeneral(t.s, d);
    if (sec == QStringLiteral("0"))
        sec = numtext::ZeroSecondsText(d);
    CheckAngleBoxes({angle::WholeText(t.d), angle::WholeText(t.m), sec}, d, origin);
}

// The Calculate page: the angle of two lengths, written into its boxes and
// checked; a length computed from an angle, shown rounded.
void CheckCalculate(long double distance, long double size, long double degrees, int places, QChar d)
{
    const QString origin = QStringLiteral("distance %1 size %2").arg(Show(distance), Show(size));
    try {
        const long double theta = angle::FromLengths(distance, size);
        const angle::RoundedDms r = angle::RoundingSplit(theta);
        const angle::AngleTexts written = angle::Texts(r.result, d);
        (void)angle::AngleDisagrees(distance, size, written, d);
        if (theta >= 0 && theta < 89.99L)
            CheckAngleBoxes(written, d, origin);
    } catch (const ESigFpe &) {
        // reported as an inappropriate ratio
    }
    for (bool computeSize : {false, true}) {
        long double v;
        try {
            v = computeSize ? angle::SizeFromAngle(degrees, distance) : angle::DistanceFromAngle(degrees, size);
            v = fpu::RoundTo(v, places);
        } catch (const ESigFpe &) {
            continue; // reported as too large to compute
        }
        const QString text = numtext::FormatGeneral(v, d);
        CHECK(numtext::ReadDecimal(text, d), text, origin);
    }
}

// Whole numbers of any size become texts or a fault, never undefined behaviour.
void CheckWholeText(long double v)
{
    try {
        const QString t = angle::WholeText(std::truncl(v));
        CHECK(!t.isEmpty(), Show(v), QString());
    } catch (const ESigFpe &) {
        CHECK(!(std::fabs(v) < 9e18L), Show(v), QStringLiteral("refused in range"));
    }
}

// Everything a value that some box accepts goes through.
void CheckBeyond(const QString &text, QChar d, std::uint8_t knobs)
{
    const int w = 1 + (knobs & 0x0f) * 61;          // 1 … 916 pixels
    const int h = 100 + ((knobs >> 4) & 0x0f) * 60; // 100 … 1000 pixels
    const int places = knobs & 3;
    const auto v = numtext::ReadDecimal(text, d);
    if (v)
        CheckWholeText(*v);
    // Distance, size and the amount to convert.
    if (v && !numtext::FloatEntryError(text, QString(), numtext::kLengthMaximum, d)) {
        CheckConvert(*v, d);
        CheckCompare(*v, w, h, d);
        for (long double other : {1.0L, 1e-3L, 1e10L, -5.0L})
            for (long double degrees : {0.0L, 1e-5L, 30.5L, 89.99L}) {
                CheckCalculate(*v, other, degrees, places, d);
                CheckCalculate(other, *v, degrees, places, d);
            }
    }
    // A seconds box (the base angle's too, which the Measure page scales).
    if (v && !numtext::FloatEntryError(text, QString(), numtext::kSecondsMaximum, d))
        for (long double degrees : {0.0L, 1.0L, 89.0L})
            CheckMeasured(angle::FromDms(degrees, 0, *v), w, 1 + int(knobs) * 4, d);
    // Whole degrees and minutes.
    if (const auto k = numtext::ReadInteger(text);
        k && !numtext::IntegerEntryError(text, QString(), numtext::kDegreesMaximum)) {
        CheckMeasured(angle::FromDms(*k, 0, 0), w, 1 + int(knobs) * 4, d);
        CheckMeasured(angle::FromDms(0, *k, 0), w, 1 + int(knobs) * 4, d);
    }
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
        CheckBeyond(text, sym, data[size - 1]);
    }
    CheckInteger(text);
    return 0;
}
