/*
 * Finds Qt's X11 connection and wraps the few XCB requests made over it. XAtom and XValues each
 * wait for their reply, and a failed request comes back as XCB_ATOM_NONE or an empty list. The
 * connection is used unchecked, so callers must first test XConnection's result for null.
 */
#include "screen/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>

namespace screen {

xcb_connection_t *XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int XScreenNumber()
{
    int number = 0;
    char *host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY; the host string it allocates is the caller's to free.
    if (xcb_parse_display(nullptr, &host, &display, &number))
        std::free(host);
    return number;
}

xcb_screen_t *XScreen(xcb_connection_t *c)
{
    const int number = XScreenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops on the last screen, so too large a number still yields a valid one.
    for (int i = 0; i < number && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.data;
}

xcb_atom_t XAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

std::vector<std::uint32_t> XValues(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr);
    if (r && r->type == type && r->format == 32) {
        const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        // The length is in bytes: 12 bytes make 3 values.
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

} // namespace screen
