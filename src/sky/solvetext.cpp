/*
 * Turns solutions, refusals and sky places into the sentences shown to the user and copied to the
 * clipboard. The functions keep no state: angles come in as degrees, and the decimal symbol is
 * passed in wherever a fraction can be printed. Right ascension and declination are rounded to
 * whole seconds before they are split, so a carry runs through minutes and hours or degrees. Lines
 * telling that a solve failed end with the same advice, kByHand.
 */
#include "sky/solvetext.h"

#include "calc/angle.h"
#include "sky/chartreading.h"

#include <cmath>
#include <numbers>

namespace sky {

namespace {
// Starts with a space because it is joined straight after a sentence's full stop.
const QString kByHand = QStringLiteral(" Use chart mode by hand: choose the projection and size the base circle to an object of known angle.");

QString Number(double v, int decimals, QChar decimalSymbol)
{
    // QString::number writes a point whatever the locale, so replacing it is enough; with 0
    // decimals there is none to replace.
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), decimalSymbol);
}

QString TwoDigits(long long v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString Place(const std::optional<std::pair<double, double>> &p)
{
    return p ? RaText(p->first) + QLatin1Char(' ') + DecText(p->second) : QStringLiteral("off the chart");
}
} // namespace

QString RaText(double raDegrees)
{
    // 240 seconds of time make a degree. The inner fmod and the added 360 bring negative angles
    // into range: -10 becomes 350, or 84000 s, 23h 20m 00s. The last remainder catches rounding up
    // to a full day: 359.999 gives 86400 s, shown as 00h 00m 00s and not 24h.
    long long s = std::llround(std::fmod(std::fmod(raDegrees, 360.0) + 360.0, 360.0) * 240.0) % 86400;
    return QStringLiteral("%1h %2m %3s").arg(TwoDigits(s / 3600), TwoDigits(s / 60 % 60), TwoDigits(s % 60));
}

QString DecText(double decDegrees)
{
    // Rounded as one count of arc seconds: 57.99999 gives 208800, so 58° 00′ 00″ and not 57° 59′
    // 60″. The sign is taken apart from the size, as -0.5° has 0 whole degrees to carry it;
    // -0.0001° rounds to 0 and gets a plus.
    const long long s = std::llround(std::fabs(decDegrees) * 3600.0);
    return QStringLiteral("%1%2° %3′ %4″")
        .arg(decDegrees < 0 && s > 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(TwoDigits(s / 3600), TwoDigits(s / 60 % 60), TwoDigits(s % 60));
}

QString SolutionLine(const Solution &s, double pxPerRadian, QChar decimalSymbol)
{
    // The scale comes per radian and is shown per degree: 3086 px a radian is 53.86 px/°.
    QString line = QStringLiteral("Chart solved: %1, centre %2 %3, %4 px/°, %5 stars, %6 px rms")
                       .arg(ProjectionName(s.model.projection), RaText(s.model.ra), DecText(s.model.dec),
                            Number(pxPerRadian * std::numbers::pi / 180, 2, decimalSymbol))
                       .arg(s.stars)
                       .arg(Number(s.rms, 2, decimalSymbol));
    if (s.alike)
        line += QStringLiteral(" (%1 fits about as well)").arg(ProjectionName(*s.alike));
    return line;
}

QString SolutionHoldsLine()
{
    return QStringLiteral("Holds for the picture as it was when solved; Clear drops it.");
}

QString EarlierSolutionHoldsLine()
{
    return QStringLiteral("The earlier solution still holds; Clear drops it.");
}

QString RefusalLine(const Refusal &r, QChar decimalSymbol)
{
    // One decimal below ten seconds, so a run that stopped at once reads 0.4 s and not 0 s.
    const QString seconds = Number(r.seconds, r.seconds < 10 ? 1 : 0, decimalSymbol);
    auto quoted = [](const QString &text) { return QStringLiteral("“%1”").arg(text); };
    QString why;
    // Each case must leave a sentence closed by a full stop, since the advice follows directly.
    // There is no default, so a new reason needs its own case or its text stays empty.
    switch (r.why) {
    // Counts stars found in the picture, hence kMinSources; the next case counts matched ones,
    // against kMinStars.
    case SolveFailure::TooFewStars:
        why = QStringLiteral("too few stars (%1 found, %2 needed).").arg(r.stars).arg(kMinSources);
        break;
    case SolveFailure::TooFewMatches:
        why = QStringLiteral("too few stars matched (%1 matched, %2 needed).").arg(r.stars).arg(kMinStars);
        break;
    case SolveFailure::TooWide:
        // An rms above 0 comes from a fit that was tried; at 0 the field's width itself is the
        // reason given.
        if (r.rms > 0)
            why = QStringLiteral("too wide a field; no projection fits its stars within %1 px (best %2 px rms).")
                      .arg(Number(kMaxRmsPx, 1, decimalSymbol), Number(r.rms, 2, decimalSymbol));
        else
            why = QStringLiteral("too wide a field for the index files (over %1° across).")
                      .arg(Number(kWidestField, 0, decimalSymbol));
        break;
    case SolveFailure::TimeLimit:
        why = QStringLiteral("no solution within the time limit; solve-field was stopped after %1 s.").arg(seconds);
        break;
    case SolveFailure::Stopped:
        why = r.signalled ? QStringLiteral("solve-field was ended by signal %1 after %2 s").arg(r.code).arg(seconds)
                          : QStringLiteral("solve-field stopped with exit code %1 after %2 s").arg(r.code).arg(seconds);
        // The detail is joined on after the arg calls, so a %1 inside it stays as it is.
        why += r.detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + quoted(r.detail) + QLatin1Char('.');
        break;
    case SolveFailure::NoMatches:
        why = QStringLiteral("solve-field gave no matches file and did not say why") +
              (r.detail.isEmpty() ? QStringLiteral(" (it wrote nothing).")
                                  : QStringLiteral("; its last line: ") + quoted(r.detail) + QLatin1Char('.'));
        break;
    case SolveFailure::Unreadable:
        why = QStringLiteral("solve-field's matches cannot be read: %1.").arg(r.detail);
        break;
    case SolveFailure::Corrupt:
        why = QStringLiteral("solve-field's matches are corrupt (%1).").arg(r.detail);
        break;
    case SolveFailure::NoSolution:
        // With no star count to give, the sentence leaves it out instead of speaking of 0 stars.
        why = r.stars > 0 ? QStringLiteral("solve-field found no solution for the %1 stars it found (it tried for %2 s).")
                                .arg(r.stars)
                                .arg(seconds)
                          : QStringLiteral("solve-field found no solution (it tried for %1 s).").arg(seconds);
        break;
    }
    return QStringLiteral("Chart not solved: ") + why + kByHand;
}

QString MissingLine(const QStringList &packages)
{
    // The list is joined twice: with "and" for reading, with spaces for the command to be typed.
    return QStringLiteral("Solving a chart needs astrometry.net and its index files: install the Debian packages %1 "
                          "(sudo apt-get install %2).")
        .arg(packages.join(QStringLiteral(" and ")), packages.join(QLatin1Char(' ')));
}

QString ProgressLine(int seconds)
{
    return QStringLiteral("Solving the chart… %1 s (Cancel stops it)").arg(seconds);
}

QString FailedLine(const QString &why)
{
    // The reason stands mid-sentence and the full stop is added here, so it should come without
    // one.
    return QStringLiteral("Chart not solved: solve-field %1.").arg(why) + kByHand;
}

QString CentresLine(const std::optional<std::pair<double, double>> &base,
                    const std::optional<std::pair<double, double>> &measure)
{
    return QStringLiteral("Base %1 · Measure %2").arg(Place(base), Place(measure));
}

QString PositionAngleText(double degrees, QChar decimalSymbol)
{
    return QStringLiteral("position angle %1° (north through east)").arg(Number(degrees, 1, decimalSymbol));
}

QString BaseOnSkyText(double degrees, QChar decimalSymbol)
{
    const angle::Dms d = angle::TruncatingSplit(degrees);
    return QStringLiteral("on the sky %1° %2′ %3″")
        .arg(angle::WholeText(d.d), angle::WholeText(d.m), Number(double(d.s), 1, decimalSymbol));
}

QString ClipboardAdditions(double baseDegrees, const std::optional<std::pair<double, double>> &baseCentre,
                           const std::optional<std::pair<double, double>> &measureCentre,
                           std::optional<double> positionAngle, QChar decimalSymbol)
{
    // Six decimals of a degree are steps of 0.0036″, finer than the tenth of a second
    // BaseOnSkyText shows.
    QString s = QStringLiteral(", solved chart: base %1° on the sky, base centre %2, measure centre %3")
                    .arg(Number(baseDegrees, 6, decimalSymbol), Place(baseCentre), Place(measureCentre));
    if (positionAngle)
        s += QStringLiteral(", ") + PositionAngleText(*positionAngle, decimalSymbol);
    return s;
}

} // namespace sky
