/*
 * Maps logical rectangles to device pixels one monitor at a time, leaving the monitor's corner
 * unscaled and scaling only offsets from it and sizes.
 */
#include "screen/devicemap.h"

#include "overlay/geometry.h"

namespace screen {

int MonitorOf(const QRect &logical, const std::vector<Monitor> &monitors)
{
    const QPoint c = logical.center();
    int nearest = -1;
    qint64 best = -1;
    for (int i = 0; i < int(monitors.size()); ++i) {
        const QRect g = monitors[size_t(i)].logical;
        // Zero while the centre lies within the monitor's span; right() is the last column inside,
        // so x = 1920 is 1 away from a monitor covering 0 to 1919.
        const qint64 dx = c.x() < g.left() ? g.left() - c.x() : c.x() > g.right() ? c.x() - g.right() : 0;
        const qint64 dy = c.y() < g.top() ? g.top() - c.y() : c.y() > g.bottom() ? c.y() - g.bottom() : 0;
        // On equal distances the earlier monitor in the list wins.
        if (best < 0 || dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = i;
        }
    }
    return nearest;
}

QRect ToDevice(const QRect &logical, const Monitor &monitor)
{
    const double f = monitor.ratio;
    const QPoint o = monitor.logical.topLeft();
    // With the corner at x = 1920 and a ratio of 2, logical x = 2020 becomes 1920 + 200 = 2120.
    const QPoint topLeft = o + QPoint(overlay::ToDevice(logical.x() - o.x(), f), overlay::ToDevice(logical.y() - o.y(), f));
    return QRect(topLeft, QSize(overlay::ToDevice(logical.width(), f), overlay::ToDevice(logical.height(), f)));
}

QRect NativeGeometry(const Monitor &monitor)
{
    const QRect g = monitor.logical;
    return QRect(g.topLeft(), QSize(overlay::ToDevice(g.width(), monitor.ratio), overlay::ToDevice(g.height(), monitor.ratio)));
}

} // namespace screen
