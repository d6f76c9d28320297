#pragma once
// Where a fitted circle goes and what the Measure page says of a fit: the square
// read around a circle, the mapping between the read image and the desktop, the
// whole-pixel place and track bar positions of a fitted diameter, and the texts.

#include "fit/fit.h"
#include "overlay/geometry.h"

#include <QChar>
#include <QString>
#include <optional>

namespace overlay {

// The centre of a ring of `diameter` in a window `windowSize` wide, from the
// window's edge, in logical pixels: where it is drawn in device pixels.
double RingCentreOffset(int windowSize, int diameter, double devicePixelRatio);

// The square read around a circle centred at (cx, cy) (logical pixels of the
// desktop): the ring and a third of its radius beyond, for an edge or a star
// that lies off the ring, and a margin for a star's image.
Rect FitReadSquare(double cx, double cy, int diameter);

// A circle in the read image (device pixels) as the desktop's logical pixels,
// the image lying at `square` with `devicePixelRatio` device pixels a logical one.
fit::Circle ToDesktop(const fit::Circle &inImage, const Rect &square, double devicePixelRatio);
fit::Circle ToImage(const fit::Circle &onDesktop, const Rect &square, double devicePixelRatio);
// A point of the read image (a fitted star) on the desktop, as ToDesktop maps a circle's centre.
fit::Point ToDesktop(const fit::Point &inImage, const Rect &square, double devicePixelRatio);

// The bar positions nearest to `diameter` (coarse 0…100, fine −10…10) for the
// circle scale, the coarse one as close as the fine bar allows.
struct Bars {
    int coarse = 0, fine = 0;
    bool operator==(const Bars &) const = default;
};
Bars BarsForDiameter(int diameter, int scale = 400);

} // namespace overlay

namespace fitreport {

enum class Target { DiscEdge, StarPair };

// "Base circle: disc edge, diameter 194.80 ± 0.03 px"; "Measure circle: star
// pair, separation 100.60 ± 0.02 px": logical pixels, two decimals.
QString Fitted(bool base, Target target, double diameter, double error, QChar decimalSymbol);
// "Base circle: no disc edge found near the circle."
QString NothingFound(bool base, Target target);
// Why the fit refused, in one line with what to do; `error` (logical pixels)
// is an uncertain edge's. "Base circle: the edge is too uncertain (± 0.8 px); zoom in."
QString Refused(bool base, Target target, fit::Refusal::Reason reason, double error, QChar decimalSymbol);
// "The screen could not be read: " and the reason.
QString Unreadable(const QString &reason);

} // namespace fitreport
