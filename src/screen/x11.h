#pragma once
// The program's connection to the X server, shared by the shapes of the
// overlays and the reading of the screen.

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace screen {

// Qt's own connection, only on the xcb platform (the offscreen platform can
// offer an X11 interface of its own without one); null elsewhere.
xcb_connection_t *XConnection();

// The number of the screen the connection was opened on (DISPLAY's).
int XScreenNumber();

// The screen of the display the connection was opened on.
xcb_screen_t *XScreen(xcb_connection_t *c);

// The atom of a name, made if the server has none yet.
xcb_atom_t XAtom(xcb_connection_t *c, const char *name);

// A window's property of 32-bit values of the type (windows, atoms);
// empty when it has none or one of another type.
std::vector<std::uint32_t> XValues(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

} // namespace screen
