#pragma once
// What the Measure page says of a fit, one line per circle.

#include "fit/fit.h"

#include <QChar>
#include <QString>
#include <optional>

namespace fitreport {

enum class Target { DiscEdge, StarPair };

// "Base circle: disc edge, diameter 194.80 ± 0.03 px"; "Measure circle: star
// pair, separation 100.60 ± 0.02 px": logical pixels, two decimals.
QString Fitted(bool base, Target target, double diameter, double error, QChar decimalSymbol);
// An oblate disc: "Base circle: disc edge, equatorial diameter 119.52 ± 0.05
// px, polar 111.92 px". The error is the equatorial diameter's.
QString FittedOblate(bool base, double equatorial, double error, double polar, QChar decimalSymbol);
// A pair among several offered: "Measure circle: star pair, separation
// 292.02 ± 0.05 px (1 of 3; Next pair for another)"; index counts from 0.
// Alone, the fitted line as it is.
QString Offered(const QString &fitted, int index, int count);
// The offered pair after `index`: after the last, the first again.
int NextOffered(int index, int count);
// "Base circle: no disc edge found near the circle."
QString NothingFound(bool base, Target target);
// Why the fit refused, in one line with what to do; `error` (logical pixels)
// is an uncertain edge's. "Base circle: the edge is too uncertain (± 0.8 px); zoom in."
QString Refused(bool base, Target target, fit::Refusal::Reason reason, double error, QChar decimalSymbol);
// "The screen could not be read: " and the reason.
QString Unreadable(const QString &reason);

} // namespace fitreport
