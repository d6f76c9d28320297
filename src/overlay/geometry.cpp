#include "overlay/geometry.h"

#include <cmath>
#include <numbers>

namespace overlay {

Rect OverlayRect(int screenWidth, int screenHeight)
{
    Rect r;
    r.height = screenHeight * 90 / 100;
    r.width = r.height;
    r.top = screenHeight / 2 - r.height / 2;
    r.left = screenWidth / 2 - r.width / 2;
    return r;
}

Limits MovementLimits(const Rect &o, int screenWidth)
{
    return {o.top - o.height, o.top + o.height, -(o.width / 2), screenWidth - o.width / 2};
}

int CircleDiameter(int coarse, int fine, int scale)
{
    const int d = coarse * scale / 42 + fine;
    return d < 0 ? 0 : d;
}

void MoveStep(int &left, int &top, int direction, const Limits &l)
{
    switch (direction) {
    case 1:
        if (top > l.minTop)
            --top;
        break;
    case 2:
        if (left > l.minLeft)
            --left;
        break;
    case 3:
        if (left < l.maxLeft)
            ++left;
        break;
    case 4:
        if (top < l.maxTop)
            ++top;
        break;
    default:
        break;
    }
}

Offset SpokeOffset(int radius, int i)
{
    const long double a = i * 22.5L * std::numbers::pi_v<long double> / 180.0L;
    return {static_cast<int>(std::truncl(radius * ::cosl(a))), static_cast<int>(std::truncl(radius * ::sinl(a)))};
}

} // namespace overlay
