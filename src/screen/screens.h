#pragma once
// The desktop's monitors as Qt has them, and the pictures read from them.

#include "screen/devicemap.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>

namespace screen {

// Qt's screens as monitors.
std::vector<Monitor> Monitors();

// `logical` in the device pixels of the X server, mapped by the screen that
// holds its centre (or, off every screen, the nearest), as Qt places a window
// there; `ratio` receives that screen's device pixel ratio.
QRect ToDevice(const QRect &logical, qreal *ratio = nullptr);

// The part of a screenshot of the whole desktop beneath `device`, a rectangle
// in the X server's device pixels on a desktop of `xDesktop` device pixels;
// the screenshot may be of another scale (a Wayland desktop scaled for HiDPI).
// Black where the rectangle leaves the screenshot; the device pixel ratio
// `ratio` times the screenshot's scale.
QImage CutOut(const QImage &screenshot, const QSize &xDesktop, const QRect &device, qreal ratio);

// The grey values (luma) of an RGB32 image, row by row without gaps: what the fit works on.
std::vector<float> GreyValues(const QImage &image);

} // namespace screen
