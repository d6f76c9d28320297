#include "sky/windowbeneath.h"

#include "screen/screens.h"
#include "screen/session.h"
#include "screen/x11.h"
#include "sky/chartcentre.h"

#include <QApplication>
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
// the windows themselves or a window manager's frames around them.
struct Stack {
    std::vector<xcb_window_t> windows;
    bool clients = false;
};

Stack Stacking(xcb_connection_t *c, xcb_window_t root)
{
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    const auto atom = Take(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const auto list = Take(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
        if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
            return {{ids, ids + xcb_get_property_value_length(list.get()) / 4}, true};
        }
    }
    const auto tree = Take(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return {{children, children + xcb_query_tree_children_length(tree.get())}, false};
}

// The windows inside each of `windows`, to the depth at which window managers
// put their clients in frames; the requests of a level go out together.
std::vector<QList<quint32>> Within(xcb_connection_t *c, const std::vector<xcb_window_t> &windows)
{
    constexpr int kDepth = 3;
    std::vector<QList<quint32>> within(windows.size());
    std::vector<std::pair<size_t, xcb_window_t>> level;
    for (size_t i = 0; i < windows.size(); ++i)
        level.emplace_back(i, windows[i]);
    for (int depth = 0; depth < kDepth && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(level.size());
        for (const auto &[top, w] : level)
            asked.push_back(xcb_query_tree(c, w));
        std::vector<std::pair<size_t, xcb_window_t>> next;
        for (size_t k = 0; k < level.size(); ++k) {
            const auto tree = Take(xcb_query_tree_reply(c, asked[k], nullptr));
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            for (int j = 0; j < xcb_query_tree_children_length(tree.get()); ++j) {
                within[level[k].first] << children[j];
                next.emplace_back(level[k].first, children[j]);
            }
        }
        level = std::move(next);
    }
    return within;
}

// Where each shown window lies on the root, in device pixels; the requests go out together.
std::vector<TopLevel> Places(xcb_connection_t *c, xcb_window_t root, const Stack &stack)
{
    const std::vector<xcb_window_t> &windows = stack.windows;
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
    const auto within = stack.clients ? std::vector<QList<quint32>>(windows.size()) : Within(c, windows);
    std::vector<TopLevel> places;
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto a = Take(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
        const auto g = Take(xcb_get_geometry_reply(c, asked[i].geometry, nullptr));
        const auto o = Take(xcb_translate_coordinates_reply(c, asked[i].origin, nullptr));
        if (!a || !g || !o || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        places.push_back({windows[i], QRect(o->dst_x, o->dst_y, g->width, g->height), within[i]});
    }
    return places;
}

// The X11 windows of ours now and of every window that belongs to one of
// them (a dialog, a box, a list's popup). Qt makes a new X11 window when it
// shows a window whose stay-on-top hint changed (a window manager's hop to
// another desktop and back does that), and QWidget::winId() can still name
// the old one.
QList<quint32> Ids(const QList<QWidget *> &own)
{
    QList<quint32> ids;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        bool ours = false;
        for (const QWidget *p = w; p && !ours; p = p->parentWidget())
            ours = own.contains(p);
        if (ours && w->windowHandle() && w->windowHandle()->handle())
            ids << quint32(w->windowHandle()->winId());
    }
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
