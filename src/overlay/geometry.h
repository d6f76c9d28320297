#pragma once
// Geometry of the overlay circle windows: the overlay square, the movement
// limits, the circle size from the track bars and the tick marks.

namespace overlay {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct Limits {
    int minTop = 0, maxTop = 0, minLeft = 0, maxLeft = 0;
};

// The overlay square: 90 % of the screen height, centred on the screen.
Rect OverlayRect(int screenWidth, int screenHeight);
// One whole window height up or down; sideways until the circle's centre reaches a screen edge.
Limits MovementLimits(const Rect &overlay, int screenWidth);

// Circle diameter in pixels: coarse × scale div 42 + fine; never below 0.
int CircleDiameter(int coarse, int fine, int scale = 400);

// One movement step of one pixel in direction 1 up, 2 left, 3 right, 4 down,
// within the limits; any other direction does not move.
void MoveStep(int &left, int &top, int direction, const Limits &limits);

// Offset from the centre of spoke i (0 to 7) at radius r: trunc(r cos a), trunc(r sin a), a = i × 22.5°.
struct Offset {
    int dx = 0, dy = 0;
};
Offset SpokeOffset(int radius, int i);

} // namespace overlay
