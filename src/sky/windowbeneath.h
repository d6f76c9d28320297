#pragma once
// The chart's default centre from the desktop: the middle of the window
// beneath a point, found from the X server.

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace sky {

// The top-level window under `point` (logical pixels of the desktop) that is
// none of `own`, in logical pixels; nothing as for its middle, below.
std::optional<QRect> WindowBeneath(QPoint point, const QList<QWidget *> &own);

// The middle of the top-level window under `point` (logical pixels of the
// desktop) that is none of `own`, in logical pixels; nothing
// where the windows cannot be known (off X11, or on a Wayland desktop, whose
// XWayland sees only its own clients) or when no other window is there.
std::optional<QPoint> MiddleOfWindowBeneath(QPoint point, const QList<QWidget *> &own);

// The screen that holds `point` (or the primary screen), and its middle.
QRect ScreenAt(QPoint point);
QPoint MiddleOfScreenAt(QPoint point);

} // namespace sky
