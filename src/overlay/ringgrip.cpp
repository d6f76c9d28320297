/*
 * Puts an input-only X window over the overlay's band and turns the raw pointer events it gets
 * into drag and wheel signals. Follow sets the window's place, shape and visibility, and on
 * mapping it calls Restack to set the height in the stack. The native event filter handles button
 * and motion events of that window itself; a change of the root's stacking property starts a timer
 * that ends in Restack too. mapped_ ties the two paths together, since Restack does nothing while
 * the grip is unmapped.
 */
#include "overlay/ringgrip.h"

#include "overlay/xshape.h"
#include "screen/x11.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

namespace overlay {

namespace {
// The theme's open and closed hand, or the cursor font's nearest.
xcb_cursor_t LoadCursor(xcb_connection_t *c, std::initializer_list<const char *> names)
{
    xcb_cursor_context_t *context = nullptr;
    if (xcb_cursor_context_new(c, screen::XScreen(c), &context) < 0)
        return XCB_CURSOR_NONE;
    xcb_cursor_t cursor = XCB_CURSOR_NONE;
    // Names are tried in order and the first one found wins; if none loads, the result is
    // XCB_CURSOR_NONE, with which a window shows its parent's cursor.
    for (const char *name : names)
        if ((cursor = xcb_cursor_load_cursor(context, name)) != XCB_CURSOR_NONE)
            break;
    xcb_cursor_context_free(context);
    return cursor;
}

// Adds to the events this connection takes from the window, Qt's among them.
void AddEvents(xcb_connection_t *c, xcb_window_t w, quint32 events)
{
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!a)
        return;
    // Setting an event mask replaces this client's whole mask on the window, so the bits already
    // selected are read back and kept; otherwise Qt would stop getting its own events.
    const quint32 mask = a->your_event_mask | events;
    free(a);
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
}

constexpr quint32 kGripEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_1_MOTION;
} // namespace

RingGrip *RingGrip::Make(QWidget *overlay)
{
    xcb_connection_t *c = screen::XConnection();
    if (!c)
        return nullptr;
    // Only reserves an id on the client side; the constructor creates the window under it.
    const xcb_window_t w = xcb_generate_id(c);
    return new RingGrip(overlay, w);
}

RingGrip::RingGrip(QWidget *overlay, quint32 window) : QObject(overlay), overlay_(overlay), window_(window)
{
    xcb_connection_t *c = screen::XConnection();
    root_ = screen::XScreen(c)->root;
    openCursor_ = LoadCursor(c, {"openhand", "grab", "hand2"});
    closedCursor_ = LoadCursor(c, {"closedhand", "grabbing", "fleur"});
    // Unmanaged: it goes wherever its overlay is, just above it.
    const quint32 values[] = {1, kGripEvents, openCursor_};
    // The values must follow the order of the mask's bits: override-redirect, event mask, cursor.
    // An input-only window needs depth and border 0, and X refuses a zero size, hence 1 by 1 until
    // Follow sets the real one.
    xcb_create_window(c, 0, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    // A window manager's restacking, added to what Qt and KeepAbove already
    // take. Not the root's substructure nor the overlay's own restacking:
    // restacked in step with those as openbox started, the grip left openbox
    // unable to map the next window it managed.
    stackingAtom_ = screen::XAtom(c, "_NET_CLIENT_LIST_STACKING");
    AddEvents(c, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(c);
    // A zero single shot merges a burst of property changes into one Restack, run from the event
    // loop and not inside the event filter.
    restack_.setSingleShot(true);
    restack_.setInterval(0);
    connect(&restack_, &QTimer::timeout, this, &RingGrip::Restack);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

RingGrip::~RingGrip()
{
    // The application object may already be gone when the grip is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void RingGrip::Follow(const QRect &device, const std::vector<Rect> &band, bool shown)
{
    xcb_connection_t *c = screen::XConnection();
    if (!c)
        return;
    shown = shown && !band.empty() && device.isValid();
    if (!shown) {
        if (mapped_)
            xcb_unmap_window(c, window_);
        mapped_ = false;
        xcb_flush(c);
        return;
    }
    if (device != device_) {
        const quint32 g[] = {quint32(device.x()), quint32(device.y()), quint32(device.width()),
                             quint32(device.height())};
        xcb_configure_window(c, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             g);
        device_ = device;
    }
    QVector<QRect> rects;
    rects.reserve(qsizetype(band.size()));
    for (const Rect &r : band)
        rects.append(QRect(r.left, r.top, r.width, r.height));
    QRegion region;
    // setRects expects rectangles that don't overlap, sorted by top and then by left, so the band
    // must arrive in that order.
    region.setRects(rects.constData(), int(rects.size()));
    if (region != band_) {
        SetInputShape(window_, region);
        band_ = region;
    }
    if (!mapped_) {
        xcb_map_window(c, window_);
        mapped_ = true;
        // Property changes seen while unmapped led to no restacking, so the place in the stack is
        // put right now.
        Restack();
    }
    xcb_flush(c);
}

void RingGrip::Restack()
{
    xcb_connection_t *c = screen::XConnection();
    if (!c || !mapped_ || !overlay_->windowHandle())
        return;
    // The overlay's top-level window: its own, or the frame a window manager put it in.
    xcb_window_t top = xcb_window_t(overlay_->windowHandle()->winId());
    for (;;) {
        xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!t)
            return;
        const xcb_window_t parent = t->parent;
        free(t);
        if (parent == root_ || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    xcb_query_tree_reply_t *t = xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr);
    if (!t)
        return;
    const xcb_window_t *children = xcb_query_tree_children(t);
    const int n = xcb_query_tree_children_length(t);
    int at = -1, grip = -1;
    // The tree lists children from bottom to top, so a higher index is higher on screen. With [A,
    // top, B, grip], at is 1 and grip is 3; the grip belongs at 2 and is put beneath B.
    for (int i = 0; i < n; ++i) {
        at = children[i] == top ? i : at;
        grip = children[i] == window_ ? i : grip;
    }
    // Nothing is sent when the overlay's window is not in the list or the grip is already in
    // place. This also means the sibling named below is never the grip itself.
    if (at < 0 || grip == at + 1) {
        free(t);
        return;
    }
    // Directly above the overlay's window: beneath the one above it.
    if (at + 1 < n) {
        const quint32 below[] = {children[at + 1], XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
    } else {
        const quint32 highest[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, highest);
    }
    free(t);
    xcb_flush(c);
}

bool RingGrip::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto *e = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    switch (e->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *p = static_cast<const xcb_property_notify_event_t *>(message);
        if (p->window == root_ && p->atom == stackingAtom_)
            restack_.start();
        return false;
    }
    case XCB_BUTTON_PRESS: {
        const auto *b = static_cast<const xcb_button_press_event_t *>(message);
        if (b->event != window_)
            return false;
        if (b->detail == 1) {
            holding_ = true;
            pressedAt_ = QPoint(b->root_x, b->root_y);
            // The press has already started an automatic grab, which shows the open hand; this
            // swaps the cursor for the length of the hold. The event mask must be passed again, or
            // motion and release would be lost.
            xcb_change_active_pointer_grab(screen::XConnection(), closedCursor_, b->time, kGripEvents);
            xcb_flush(screen::XConnection());
            emit pressed();
        } else if (b->detail == 4 || b->detail == 5) {
            emit wheeled(b->detail == 4 ? 1 : -1, b->state & XCB_MOD_MASK_SHIFT);
        }
        // True keeps the event from Qt, also for buttons that do nothing here.
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto *m = static_cast<const xcb_motion_notify_event_t *>(message);
        if (m->event != window_)
            return false;
        if (holding_)
            emit dragged(m->root_x - pressedAt_.x(), m->root_y - pressedAt_.y());
        return true;
    }
    case XCB_BUTTON_RELEASE: {
        const auto *b = static_cast<const xcb_button_release_event_t *>(message);
        if (b->event != window_)
            return false;
        if (b->detail == 1 && holding_) {
            holding_ = false;
            emit released();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace overlay
