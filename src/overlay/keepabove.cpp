#include "overlay/keepabove.h"

#include "overlay/stacking.h"
#include "screen/x11.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <xcb/xcb.h>

namespace overlay {

namespace {
quint32 First(const std::vector<std::uint32_t> &values)
{
    return values.empty() ? 0 : values.front();
}

// The window's X11 window now: Qt makes a new one when it shows a window whose
// stay-on-top hint changed, and QWidget::winId() can still name the old one.
quint32 XWindow(const QWidget *w)
{
    return w && w->windowHandle() ? quint32(w->windowHandle()->winId()) : 0;
}
} // namespace

KeepAbove::KeepAbove(QWidget *control, const QList<QWidget *> &windows) : QObject(control), control_(control)
{
    for (QWidget *w : windows)
        windows_ << w;
    update_.setSingleShot(true);
    update_.setInterval(0);
    connect(&update_, &QTimer::timeout, this, &KeepAbove::Update);
    if (xcb_connection_t *c = screen::XConnection()) {
        root_ = screen::XScreen(c)->root;
        stackingAtom_ = screen::XAtom(c, "_NET_CLIENT_LIST_STACKING");
        activeAtom_ = screen::XAtom(c, "_NET_ACTIVE_WINDOW");
        // The root's changes, added to those Qt already takes.
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
        const quint32 mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        free(a);
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

KeepAbove::~KeepAbove()
{
    if (root_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KeepAbove::SetOn(bool on)
{
    on_ = on;
    Update();
}

bool KeepAbove::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t" || (!on_ && !named_))
        return false;
    const auto *e = static_cast<const xcb_generic_event_t *>(message);
    if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto *p = static_cast<const xcb_property_notify_event_t *>(message);
        if (p->window == root_ && (p->atom == stackingAtom_ || p->atom == activeAtom_))
            update_.start();
    }
    return false;
}

void KeepAbove::Update()
{
    xcb_connection_t *c = screen::XConnection();
    const quint32 control = XWindow(control_);
    if (!c || !control)
        return;
    QList<quint32> own;
    for (const QPointer<QWidget> &w : windows_)
        if (w && w->isVisible() && !w->isMinimized() && XWindow(w))
            own << XWindow(w);
    Desktop desktop;
    for (std::uint32_t w : screen::XValues(c, root_, stackingAtom_, XCB_ATOM_WINDOW))
        desktop.stacking << w;
    desktop.active = First(screen::XValues(c, root_, activeAtom_, XCB_ATOM_WINDOW));
    const xcb_atom_t state = screen::XAtom(c, "_NET_WM_STATE");
    const xcb_atom_t fullScreen = screen::XAtom(c, "_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t hidden = screen::XAtom(c, "_NET_WM_STATE_HIDDEN");
    for (quint32 w : std::as_const(desktop.stacking)) {
        if (own.contains(w))
            continue;
        const auto states = screen::XValues(c, w, state, XCB_ATOM_ATOM);
        const auto has = [&states](xcb_atom_t a) { return std::find(states.begin(), states.end(), a) != states.end(); };
        if (has(fullScreen))
            desktop.fullScreen << w;
        if (has(hidden))
            desktop.minimised << w;
    }
    // Qt names the control window as the circles' transient parent, and none
    // for the control window. A window's is ours while it is the one we named:
    // Qt names its own again when it shows a window. The control window goes
    // first, so that the circles never belong to it while it still belongs to
    // the full-screen window (openbox would leave them in its layer).
    QList<std::pair<quint32, quint32>> current{{control, 0}};
    for (const QPointer<QWidget> &w : windows_)
        if (w != control_ && XWindow(w))
            current.append({XWindow(w), 0});
    for (auto &[w, parent] : current)
        parent = First(screen::XValues(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW));
    const quint32 ours = named_ && current.front().second == named_ ? named_ : 0;
    const quint32 owner = on_ ? FullScreenOwner(desktop, own, ours) : 0;
    for (const auto &[w, parent] : std::as_const(current)) {
        if (owner && own.contains(w) && parent != owner) {
            if (!named_ || parent != named_)
                before_[w] = parent;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
        } else if (named_ && parent == named_ && owner != named_) {
            if (const quint32 back = before_.value(w))
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                    &back);
            else
                xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
        }
    }
    named_ = owner;
    xcb_flush(c);
}

} // namespace overlay
