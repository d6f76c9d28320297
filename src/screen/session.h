#pragma once
// What kind of desktop session this is, and so how the screen is read.

namespace screen {

// Whether the session is a Wayland desktop's: there no client may place its own
// windows (the program runs through XWayland), and XWayland reads only black,
// so the screen is read through the desktop's Screenshot portal.
bool OnWaylandDesktop();

enum class SourceKind { X11, Portal };
// How the screen is read: the portal on a Wayland desktop, the X server
// elsewhere. ANGULON_SCREEN_SOURCE=x11 or =portal forces either (for tests).
SourceKind ChosenSource();

// How long a read through the portal may take, from the request to the
// picture (the user may be asked to allow it): 30 s, or
// ANGULON_PORTAL_TIMEOUT_MS (for tests).
int PortalWaitMs();

// Whether the overlays draw with per-pixel alpha beside their X shape: wherever
// a compositor draws the X windows, since some (sway's, Weston's) ignore X shapes
// and would show a black square. That is always so on a Wayland desktop, and on
// X11 when a compositing manager runs (`compositing`); an X server alone keeps
// the key colour, as do platforms other than X11 (`onX11`).
// ANGULON_OVERLAY_ALPHA=1 or =0 forces either (for tests).
bool OverlayAlpha(bool onX11, bool compositing);

} // namespace screen
