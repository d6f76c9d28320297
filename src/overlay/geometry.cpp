/*
 * Turns screen sizes, bar positions and pointer travel into whole-pixel places, and a ring into
 * the device pixels it is drawn and gripped in. The functions share no state; MoveStep alone
 * changes its arguments. RingInDevicePixels feeds RingGripBand, whose band InGripBand tests by
 * point and GripRuns lists by row, both counting the band's edges as inside. For a fit,
 * FitReadSquare picks the square, ToImage and ToDesktop convert across it, and BarsForDiameter
 * searches CircleDiameter for matching bars.
 */
#include "overlay/geometry.h"

#include <algorithm>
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

Rect OverlayRect(const Rect &screen)
{
    Rect r = OverlayRect(screen.width, screen.height);
    r.left += screen.left;
    r.top += screen.top;
    return r;
}

Limits MovementLimits(const Rect &o, const Rect &desktop)
{
    // On a 1920 × 1080 desktop with a 972 square, centredTop is 54, so top may run from -918 to
    // 1026.
    const int centredTop = desktop.top + desktop.height / 2 - o.height / 2;
    return {std::min(centredTop - o.height, desktop.top - o.height / 2),
            std::max(centredTop + o.height, desktop.top + desktop.height - o.height / 2), desktop.left - o.width / 2,
            desktop.left + desktop.width - o.width / 2};
}

int CircleDiameter(int coarse, int fine, int scale)
{
    // Multiplying before the integer division keeps precision: 50 × 400 / 42 is 476, while 50 ×
    // (400 / 42) would be 450.
    const int d = coarse * scale / 42 + fine;
    return d < 0 ? 0 : d;
}

void MoveStep(int &left, int &top, Direction direction, const Limits &l)
{
    switch (direction) {
    case Direction::Up:
        // Only the bound ahead is tested, so a window already outside the limits can still step
        // back in.
        if (top > l.minTop)
            --top;
        break;
    case Direction::Left:
        if (left > l.minLeft)
            --left;
        break;
    case Direction::Right:
        if (left < l.maxLeft)
            ++left;
        break;
    case Direction::Down:
        if (top < l.maxTop)
            ++top;
        break;
    default:
        break;
    }
}

Place DragPlace(int left, int top, int dx, int dy, double dpr, const Limits &l)
{
    const auto along = [dpr](int from, int travel, int lo, int hi) {
        const int to = from + int(std::lround(travel / dpr));
        // The range is widened to include the start, so an overlay already outside does not jump:
        // from -20 with lo 0 it may stay or come in, but not pass below -20.
        return std::clamp(to, std::min(lo, from), std::max(hi, from));
    };
    return {along(left, dx, l.minLeft, l.maxLeft), along(top, dy, l.minTop, l.maxTop)};
}

Offset SpokeOffset(int radius, int i)
{
    const long double a = i * 22.5L * std::numbers::pi_v<long double> / 180.0L;
    // Truncation also clears the tiny cosine that a rounded pi leaves at spoke 4. Radius 100,
    // spoke 1 gives (92, 38).
    return {static_cast<int>(std::truncl(radius * ::cosl(a))), static_cast<int>(std::truncl(radius * ::sinl(a)))};
}

int ToDevice(int logical, double dpr)
{
    return static_cast<int>(std::lround(logical * dpr));
}

int DeviceLineWidth(int logical, double dpr)
{
    return logical <= 0 ? 0 : std::max(1, ToDevice(logical, dpr));
}

DeviceRing RingInDevicePixels(int windowWidth, int windowHeight, int diameter, int penWidth, int thickness, double dpr)
{
    DeviceRing r;
    r.windowWidth = ToDevice(windowWidth, dpr);
    r.windowHeight = ToDevice(windowHeight, dpr);
    // The centre as the window's own halving puts it, so ring and ticks stay concentric.
    r.centreX = ToDevice(windowWidth / 2, dpr);
    r.centreY = ToDevice(windowHeight / 2, dpr);
    r.diameter = std::max(0, ToDevice(diameter, dpr));
    r.penWidth = DeviceLineWidth(penWidth, dpr);
    r.tickWidth = DeviceLineWidth(thickness, dpr);
    return r;
}

GripBand RingGripBand(const DeviceRing &ring, double dpr)
{
    if (ring.diameter <= 0 || ring.penWidth <= 0)
        return {};
    // The ring's pixels lie on the circle through the centres of its outermost
    // pixels, (d - 1) / 2 from the centre of its square, and pen - 1 inside it.
    const int margin = std::max(ToDevice(kGripMargin, dpr), (kMinGripWidth - ring.penWidth + 1) / 2);
    const int r = ring.diameter / 2;
    const double rim = (ring.diameter - 1) / 2.0;
    GripBand b;
    // An even diameter has its middle between two pixels: 100 gives r 50 and rim 49.5, putting the
    // band's centre half a pixel before ring.centreX. For 101 the two coincide.
    b.centreX = ring.centreX - r + rim;
    b.centreY = ring.centreY - r + rim;
    b.outer = rim + margin + 0.5;
    // Diameter 100, pen 1 and ratio 1 give margin 4, outer 54 and inner 45. On a small ring inner
    // stops at 0 and the band is a full disc.
    b.inner = std::max(0.0, rim - (ring.penWidth - 1) - margin - 0.5);
    return b;
}

bool InGripBand(const GripBand &b, int x, int y)
{
    const double dx = x - b.centreX, dy = y - b.centreY, d2 = dx * dx + dy * dy;
    return b.outer > 0 && d2 <= b.outer * b.outer && d2 >= b.inner * b.inner;
}

std::vector<Rect> GripRuns(const GripBand &b, int windowWidth, int windowHeight)
{
    std::vector<Rect> runs;
    if (b.outer <= 0)
        return runs;
    const auto run = [&](int y, int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, windowWidth - 1);
        if (from <= to)
            runs.push_back({from, y, to - from + 1, 1});
    };
    const int top = std::max(0, int(std::ceil(b.centreY - b.outer)));
    const int bottom = std::min(windowHeight - 1, int(std::floor(b.centreY + b.outer)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y - b.centreY;
        const double xo = std::sqrt(std::max(0.0, b.outer * b.outer - dy * dy));
        const int left = int(std::ceil(b.centreX - xo)), right = int(std::floor(b.centreX + xo));
        // A row clear of the inner circle is one run; the test also keeps the root below from
        // going negative.
        if (std::fabs(dy) >= b.inner) {
            run(y, left, right);
            continue;
        }
        const double xi = std::sqrt(b.inner * b.inner - dy * dy);
        run(y, left, int(std::floor(b.centreX - xi)));
        run(y, int(std::ceil(b.centreX + xi)), right);
    }
    return runs;
}

bool SameScale(const ScreenScale &a, const ScreenScale &b)
{
    if (std::fabs(a.devicePixelRatio - b.devicePixelRatio) > 1e-9)
        return false;
    if (a.pixelSize <= 0 || b.pixelSize <= 0)
        return true;
    // Sizes 0.250 and 0.251 agree: they differ by 0.001, and 0.001255 is allowed.
    return std::fabs(a.pixelSize - b.pixelSize) <= 0.005 * std::max(a.pixelSize, b.pixelSize);
}

double RingCentreOffset(int windowSize, int diameter, double dpr)
{
    const int device = ToDevice(diameter, dpr);
    // One half is an integer division and the other is not, so an odd ring gains half a device
    // pixel: window 500, diameter 101, ratio 1 gives 250.5.
    return (ToDevice(windowSize / 2, dpr) - device / 2 + device / 2.0) / dpr;
}

Rect FitReadSquare(double cx, double cy, int diameter)
{
    // Two thirds of the diameter is four thirds of the radius: diameter 100 gives 67 + 12 = 79, a
    // square 158 wide.
    const int half = int(std::ceil(diameter * 2.0 / 3.0)) + 12;
    return {int(std::floor(cx)) - half, int(std::floor(cy)) - half, 2 * half, 2 * half};
}

fit::Circle ToDesktop(const fit::Circle &c, const Rect &square, double dpr)
{
    return {square.left + c.cx / dpr, square.top + c.cy / dpr, c.diameter / dpr};
}

fit::Point ToDesktop(const fit::Point &p, const Rect &square, double dpr)
{
    const fit::Circle c = ToDesktop(fit::Circle{p.x, p.y, 0}, square, dpr);
    return {c.cx, c.cy};
}

fit::Circle ToImage(const fit::Circle &c, const Rect &square, double dpr)
{
    return {(c.cx - square.left) * dpr, (c.cy - square.top) * dpr, c.diameter * dpr};
}

Bars BarsForDiameter(int diameter, int scale)
{
    Bars best{0, -10};
    int bestMiss = -1;
    for (int coarse = 0; coarse <= 100; ++coarse) {
        // For 480, coarse 50 gives 476 with fine 4 and coarse 51 gives 485 with fine -5; both hit,
        // and fine 4 wins. A size out of reach, such as 1000, ends at 100 and 10.
        const int fine = std::clamp(diameter - CircleDiameter(coarse, 0, scale), -10, 10);
        const int miss = std::abs(CircleDiameter(coarse, fine, scale) - diameter);
        // Of equal misses the smallest fine step: the bars then read as the size.
        if (bestMiss < 0 || miss < bestMiss || (miss == bestMiss && std::abs(fine) < std::abs(best.fine))) {
            best = {coarse, fine};
            bestMiss = miss;
        }
    }
    return best;
}

} // namespace overlay
