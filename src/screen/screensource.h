#pragma once
// One way of reading the desktop's pixels: from the X server, or through a
// Wayland desktop's Screenshot portal. ScreenReader holds the one chosen at start.

#include "screen/readerror.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace screen {

class ScreenSource : public QObject {
public:
    // The image (device pixels, Format_RGB32, its device pixel ratio set; what
    // lies off every screen black), or why there is none.
    using Answer = std::function<void(const QImage &image, std::optional<ReadError> error)>;

    // Reads the desktop beneath `logical`, a rectangle in logical pixels of the
    // desktop, without blocking the event loop; answers at least once, maybe
    // from inside this call. The reader takes the first answer.
    virtual void Read(const QRect &logical, Answer answer) = 0;
    // The answer has been taken: what is left of the read goes.
    virtual void End() = 0;
    // Whether our own windows must leave the screen for a read. A compositor may
    // draw an X window's whole rectangle whatever its shape (wlroots does), so
    // under one they are hidden; on X11 an empty shape lets the pixels beneath
    // through without unmapping anything a window manager would move or restack.
    virtual bool HidesWindows() const = 0;
};

std::unique_ptr<ScreenSource> MakeX11Source();
std::unique_ptr<ScreenSource> MakePortalSource();

} // namespace screen
