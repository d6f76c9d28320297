#pragma once
// Keeping the program's windows above a full-screen window: which window they
// are to belong to, from what the window manager says of the desktop.

#include <QList>

namespace overlay {

// The desktop as the window manager lists it (X11 window ids).
struct Desktop {
    QList<quint32> stacking;   // the managed windows, bottom to top
    QList<quint32> fullScreen; // those of them shown full screen
    QList<quint32> minimised;  // those of them minimised
    quint32 active = 0;        // the focused window, 0 for none
};

// The full-screen window the program's windows are made transients of, so that
// the window manager keeps them above it; 0 for none. A window manager lifts a
// focused full-screen window over windows that only ask to stay on top, but
// keeps a window's transients above it.
// `own`: the program's windows on screen; `current`: the window named now.
// None while one of ours is focused: a transient is minimised with its owner.
// Minimised with the window named, ours stay its transients, so that they come
// back with it.
// A window once named stays so while it is full screen, or ours would drop
// beneath it again as soon as they were above it.
quint32 FullScreenOwner(const Desktop &desktop, const QList<quint32> &own, quint32 current);

} // namespace overlay
