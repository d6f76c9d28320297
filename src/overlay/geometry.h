#pragma once
// Geometry of the overlay circle windows: the overlay square, the movement
// limits, the circle size from the track bars and the tick marks, and the
// square a fit reads around a circle, mapped to the read image and back.

#include "fit/fit.h"

#include <vector>

namespace overlay {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct Limits {
    int minTop = 0, maxTop = 0, minLeft = 0, maxLeft = 0;
};

// The overlay square: 90 % of the screen height, centred on the screen.
Rect OverlayRect(int screenWidth, int screenHeight);
// The same square on a screen that lies at (screen.left, screen.top) of the desktop.
Rect OverlayRect(const Rect &screen);
// One whole window height up or down from the place centred on the desktop (the
// bounding rectangle of all screens), and at least until the circle's centre
// reaches its top or bottom edge; sideways until the circle's centre reaches its
// left or right edge. On one screen at the origin: the screen's own limits.
Limits MovementLimits(const Rect &overlay, const Rect &desktop);

// Circle diameter in pixels: coarse × scale div 42 + fine; never below 0.
int CircleDiameter(int coarse, int fine, int scale = 400);

// The direction of a movement step. Its values are the codes MoveDirection
// holds (an int of the shared state), so a code converts with a cast; a code
// outside them moves nowhere, as None does.
enum class Direction { None = 0, Up = 1, Left = 2, Right = 3, Down = 4 };

// One movement step of one pixel in the direction, within the limits.
void MoveStep(int &left, int &top, Direction direction, const Limits &limits);

// Where an overlay taken at (left, top) goes once the pointer has travelled
// (dx, dy) device pixels: that travel in the nearest whole logical pixels,
// within the limits, or (as a movement step) no farther outside them than it was.
struct Place {
    int left = 0, top = 0;
    bool operator==(const Place &) const = default;
};
Place DragPlace(int left, int top, int dx, int dy, double devicePixelRatio, const Limits &limits);

// Offset from the centre of spoke i (0 to 7) at radius r: trunc(r cos a), trunc(r sin a), a = i × 22.5°.
struct Offset {
    int dx = 0, dy = 0;
};
Offset SpokeOffset(int radius, int i);

// ---- Device pixels. Sizes, places and the measured angle stay in logical
// pixels; only the drawing of a ring and its see-through mask, which must agree
// pixel for pixel, is done in the device pixels of the window's screen.

// A logical length in device pixels, rounded as the window system scales a window.
int ToDevice(int logical, double devicePixelRatio);
// A line width in whole device pixels (one logical pixel wide, so a ring looks
// as thick at any scale), at least one for any visible width, 0 for none.
int DeviceLineWidth(int logical, double devicePixelRatio);

// A ring overlay in the device pixels of its window: the window's size, the
// ring's centre and diameter, the ring's pen and the ticks' thickness.
struct DeviceRing {
    int windowWidth = 0, windowHeight = 0;
    int centreX = 0, centreY = 0, diameter = 0;
    int penWidth = 0, tickWidth = 0;
};
// The ring of `diameter` (logical) centred in a window of the given logical size.
// At a ratio of 1 these are the logical figures themselves.
DeviceRing RingInDevicePixels(int windowWidth, int windowHeight, int diameter, int penWidth, int thickness,
                              double devicePixelRatio);

// ---- The band along a ring that takes the pointer: the ring's pixels and a
// few logical pixels either side, never narrower than a pointer can find.
constexpr int kGripMargin = 4;   // logical pixels either side of the ring
constexpr int kMinGripWidth = 8; // device pixels across, ring and margins

// Pixel (x, y) is in the band when its centre lies within [inner, outer] of
// (centreX, centreY), device pixels of the window.
struct GripBand {
    double centreX = 0, centreY = 0, inner = 0, outer = 0;
};
// The band of a ring as RingInDevicePixels lays it out; outer 0 when no ring is drawn.
GripBand RingGripBand(const DeviceRing &ring, double devicePixelRatio);
bool InGripBand(const GripBand &band, int x, int y);
// The band as runs of pixels, one or two per row, top to bottom and left to
// right, cut to the window.
std::vector<Rect> GripRuns(const GripBand &band, int windowWidth, int windowHeight);

// ---- Screens of different scale.
struct ScreenScale {
    double devicePixelRatio = 1;
    double pixelSize = 0; // millimetres per device pixel; 0 when unknown
};
// Whether diameters read on two screens compare: the same device pixel ratio and
// the same physical pixel size (within half a percent; sizes the screen does not
// report are taken to agree).
bool SameScale(const ScreenScale &a, const ScreenScale &b);

// ---- A fit: the square read around a circle and back.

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
