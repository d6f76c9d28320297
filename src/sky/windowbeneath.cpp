/*
 * Answers which desktop window lies under a logical point by asking the X server, and gives its
 * rectangle or middle back in logical pixels. Both queries go through FindBeneath, which works in
 * device pixels: Stacking lists the windows, Places measures them and WindowAt picks one. The
 * device point and scale are kept with the result because Logical needs them for the way back. No
 * window list is kept between calls, while the screen lookups at the end use Qt alone.
 */
#include "sky/windowbeneath.h"

#include "screen/screens.h"
#include "screen/session.h"
#include "screen/x11.h"
#include "sky/chartcentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace sky {

namespace {
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
// XCB replies come from malloc and belong to the caller, so they are released with free; a null
// reply stays null and must be tested before use.
template <class T> Reply<T> Take(T *reply)
{
    return Reply<T>(reply, &std::free);
}

// The top-level windows, bottom first: the window manager's stacking list of
// its clients where there is one, else the root's children, which are then
// the windows themselves.
std::vector<xcb_window_t> Stacking(xcb_connection_t *c, xcb_window_t root)
{
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    // With only-if-exists set to 1, a name nobody has interned gives XCB_ATOM_NONE instead of a
    // new atom.
    const auto atom = Take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const auto list = Take(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
        // An absent or empty property falls through to the root's children.
        if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
            // The length is in bytes and each id takes 4, so 12 bytes are 3 windows. The ids are
            // copied before the reply is freed.
            return {ids, ids + xcb_get_property_value_length(list.get()) / 4};
        }
    }
    const auto tree = Take(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// Where each shown window lies on the root, in device pixels; the requests go out together.
std::vector<TopLevel> Places(xcb_connection_t *c, xcb_window_t root, const std::vector<xcb_window_t> &windows)
{
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t w : windows)
        asked.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                         xcb_translate_coordinates(c, w, root, 0, 0)});
    std::vector<TopLevel> places;
    for (size_t i = 0; i < windows.size(); ++i) {
        // All three replies are collected before any test, so skipping a window leaves none
        // queued. A window destroyed since it was listed gives null replies and is dropped.
        const auto a = Take(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
        const auto g = Take(xcb_get_geometry_reply(c, asked[i].geometry, nullptr));
        const auto o = Take(xcb_translate_coordinates_reply(c, asked[i].origin, nullptr));
        if (!a || !g || !o || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // The origin comes from the translation because the geometry's own x and y are relative to
        // the parent, which may be a window manager's frame.
        places.push_back({windows[i], QRect(o->dst_x, o->dst_y, g->width, g->height)});
    }
    return places;
}

QList<quint32> Ids(const QList<QWidget *> &windows)
{
    QList<quint32> ids;
    // winId() would create a native window where there is none, so widgets without a platform
    // handle are passed over.
    for (const QWidget *w : windows)
        if (w && w->windowHandle() && w->windowHandle()->handle())
            ids << quint32(w->winId());
    return ids;
}
} // namespace

// The window beneath `point` in device pixels, with the point there and the
// scale of the screen it lies on.
namespace {
struct Beneath {
    QRect window;
    QPoint device;
    qreal ratio = 1;
};

std::optional<Beneath> FindBeneath(QPoint point, const QList<QWidget *> &own)
{
    if (screen::OnWaylandDesktop())
        return std::nullopt;
    xcb_connection_t *c = screen::XConnection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = screen::XScreen(c)->root;
    Beneath b;
    b.device = screen::ToDevice(QRect(point, QSize(1, 1)), &b.ratio).topLeft();
    const auto window = WindowAt(Places(c, root, Stacking(c, root)), b.device, Ids(own));
    if (!window)
        return std::nullopt;
    b.window = *window;
    return b;
}

// A device point back to logical pixels around `point`, by the scale of its screen.
QPoint Logical(QPoint point, const Beneath &b, QPoint device)
{
    // At ratio 2, with point (960, 540) at device (1920, 1080), a corner at device (200, 80) is
    // offset by (-1720, -1000) and becomes (100, 40).
    const QPoint offset = device - b.device;
    return point + QPoint(qRound(offset.x() / b.ratio), qRound(offset.y() / b.ratio));
}

} // namespace

std::optional<QRect> WindowBeneath(QPoint point, const QList<QWidget *> &own)
{
    const auto b = FindBeneath(point, own);
    if (!b)
        return std::nullopt;
    return QRect(Logical(point, *b, b->window.topLeft()),
                 QSize(qRound(b->window.width() / b->ratio), qRound(b->window.height() / b->ratio)));
}

std::optional<QPoint> MiddleOfWindowBeneath(QPoint point, const QList<QWidget *> &own)
{
    const auto b = FindBeneath(point, own);
    if (!b)
        return std::nullopt;
    // The middle is taken in device pixels, not from the already rounded logical rectangle.
    return Logical(point, *b, Middle(b->window));
}

QRect ScreenAt(QPoint point)
{
    const QScreen *s = QGuiApplication::screenAt(point);
    // A point in a gap between screens belongs to none of them.
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s->geometry();
}

QPoint MiddleOfScreenAt(QPoint point)
{
    return Middle(ScreenAt(point));
}

} // namespace sky
