#pragma once
// The X11 side of the overlays: the shape of a native window, given to the X
// server in device pixels, and the name of the window manager.

#include <QRegion>
#include <QString>

class QWidget;

namespace overlay {

// Limits the window to the region (device pixels of its screen): outside it
// the window is neither drawn nor hit by the mouse. Creates the native window
// if it does not exist yet; off X11 the region goes to Qt in logical pixels.
// KeyRegion (overlay/overlayform.h) reads it back, without the owner's cut.
void SetMask(QWidget *window, const QRegion &device);
// Keeps the window beneath its owner where they overlap, whatever the window
// manager stacks: the owner's frame is cut out of every shape the window is
// given, and the shape follows the two windows' moves and the owner's size.
void KeepBeneath(QWidget *window, QWidget *owner);
// Whether the window's native window now is the one SetMask last shaped.
bool ShapeIsCurrent(const QWidget *window);

// The name the X11 window manager gives itself (_NET_WM_NAME of its check
// window); empty without one or off X11.
QString X11WindowManagerName();

} // namespace overlay
