/*
 * Settles from the environment how the screen is read, how long the portal may take and whether
 * overlays use alpha; each call reads the variables afresh.
 */
#include "screen/session.h"

#include <QByteArray>
#include <QtGlobal>

namespace screen {

bool OnWaylandDesktop()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
}

SourceKind ChosenSource()
{
    // Any other value, or none, leaves the choice to the desktop test.
    const QByteArray forced = qgetenv("ANGULON_SCREEN_SOURCE").toLower();
    if (forced == "x11")
        return SourceKind::X11;
    if (forced == "portal")
        return SourceKind::Portal;
    return OnWaylandDesktop() ? SourceKind::Portal : SourceKind::X11;
}

int PortalWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ANGULON_PORTAL_TIMEOUT_MS", &ok);
    // Unset, unreadable, zero or negative values give 30000.
    return ok && ms > 0 ? ms : 30000;
}

bool OverlayAlpha(bool onX11, bool compositing)
{
    const QByteArray forced = qgetenv("ANGULON_OVERLAY_ALPHA");
    if (forced == "1")
        return true;
    if (forced == "0")
        return false;
    return onX11 && (compositing || OnWaylandDesktop());
}

} // namespace screen
