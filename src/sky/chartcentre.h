#pragma once
// Where a chart's centre is: a planetarium keeps its view's centre in the
// middle of its window, so by default the centre is the middle of the window
// beneath the base circle.

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

namespace sky {

// A top-level window of the desktop and where it lies; `within` names the
// windows inside it, such as the client a window manager's frame holds.
struct TopLevel {
    quint32 id = 0;
    QRect rect;
    QList<quint32> within = {};
};

// The topmost window of `stacking` (listed bottom first) that holds `point`
// and neither is nor holds one of `own`; nothing when no other window is there.
std::optional<QRect> WindowAt(const std::vector<TopLevel> &stacking, QPoint point, const QList<quint32> &own);

// The middle of a window or screen, as a planetarium centres its view: x + w/2, y + h/2.
QPoint Middle(const QRect &r);

} // namespace sky
