#pragma once
// A ring overlay in device pixels: drawn for the screen and drawn again, into
// an image of its own, to find the pixels that make its see-through shape.

#include "overlay/geometry.h"

#include <QColor>
#include <QRect>
#include <QRegion>
#include <vector>

class QPainter;

namespace overlay {

// The colour key: white pixels of an overlay are neither drawn nor hit.
inline const QColor kKeyColour(255, 255, 255);

// Draws a ring overlay in device pixels: the ground everywhere (the key colour,
// or transparent for a window with per-pixel alpha), the sixteen tick marks (the
// outer 10 % of each spoke, in the ink), then the ring over them.
void DrawRingOverlay(QPainter &p, const DeviceRing &ring, const QColor &ink, const QColor &ground = kKeyColour);

// The non-white pixels of a ring overlay, drawn into an image of its own rather
// than rendering the whole window, so that a resize step stays under a millisecond.
QRegion RingRegion(const DeviceRing &ring);

// Marks on the two stars a fit measured, in device pixels of the window: a
// small X round each centre with a gap over the star itself, its arms `unit`
// pixels thick (the window's pixel ratio, rounded), clear of the ring's
// tangent at the star.
std::vector<QRect> StarMarkRects(const std::vector<QPoint> &centres, int unit);
void DrawStarMarks(QPainter &p, const std::vector<QPoint> &centres, int unit, const QColor &ink);

} // namespace overlay
