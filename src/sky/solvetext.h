#pragma once
// The texts of a solved chart: the solution's line, why a chart was not
// solved, the sky places and position angle shown while it is, and what
// Copy reading adds.

#include "sky/chartsolve.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace sky {

// "12h 23m 00s", rounded to the second of time.
QString RaText(double raDegrees);
// "+57° 15′ 00″", rounded to the second of arc.
QString DecText(double decDegrees);

// "Chart solved: stereographic, centre 12h 23m 00s +57° 15′ 00″, 53.86 px/°,
// 126 stars, 0.07 px rms", with the projection that fits about as well, if
// any, and `pxPerRadian` the scale on the desktop.
QString SolutionLine(const Solution &s, double pxPerRadian, QChar decimalSymbol);
// The second line while solved: the solution is the picture's as it was.
QString SolutionHoldsLine();
// After a solve that came to nothing while an earlier solution is in force.
QString EarlierSolutionHoldsLine();
// Why it was not solved, with the advice to use chart mode by hand.
QString RefusalLine(const Refusal &r, QChar decimalSymbol);
// What to install when solve-field or its index files are missing.
QString MissingLine(const QStringList &packages);
// While solve-field runs.
QString ProgressLine(int seconds);
// solve-field could not be started or ended abnormally.
QString FailedLine(const QString &why);

// "Base 12h 23m 00s +57° 15′ 00″ · Measure …": each circle's centre on the sky.
QString CentresLine(const std::optional<std::pair<double, double>> &base,
                    const std::optional<std::pair<double, double>> &measure);
// "position angle 123.4° (north through east)".
QString PositionAngleText(double degrees, QChar decimalSymbol);
// The base circle's own angle beside the base angle: "on the sky 0° 31′ 04.5″".
QString BaseOnSkyText(double degrees, QChar decimalSymbol);

// What Copy reading adds while solved: ", solved chart: base 0.517821° on the
// sky, base centre …, measure centre …, position angle …".
QString ClipboardAdditions(double baseDegrees, const std::optional<std::pair<double, double>> &baseCentre,
                           const std::optional<std::pair<double, double>> &measureCentre,
                           std::optional<double> positionAngle, QChar decimalSymbol);

} // namespace sky
