#pragma once
// Logical pixels of the desktop (Qt's global coordinates) and the X server's
// device pixels. Qt keeps each monitor's top left corner where the X server has
// it and scales from there, so each monitor maps by its own ratio.

#include <QRect>
#include <vector>

namespace screen {

struct Monitor {
    QRect logical;
    double ratio = 1;
};

// The monitor that holds the centre of `logical`, or else the nearest one: its
// index in `monitors`, -1 when there is none.
int MonitorOf(const QRect &logical, const std::vector<Monitor> &monitors);

// `logical` in device pixels, mapped as Qt places a window there on `monitor`.
QRect ToDevice(const QRect &logical, const Monitor &monitor);

// Where the X server has the monitor, in device pixels.
QRect NativeGeometry(const Monitor &monitor);

} // namespace screen
