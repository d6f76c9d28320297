#pragma once
// The program's connection to the X server, shared by the shapes of the
// overlays and the reading of the screen.

#include <xcb/xcb.h>

namespace screen {

// Qt's own connection, only on the xcb platform (the offscreen platform can
// offer an X11 interface of its own without one); null elsewhere.
xcb_connection_t *XConnection();

// The screen of the display the connection was opened on.
xcb_screen_t *XScreen(xcb_connection_t *c);

} // namespace screen
