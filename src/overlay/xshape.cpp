#include "overlay/xshape.h"

#include "overlay/overlayform.h"
#include "screen/x11.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace overlay {

namespace {
constexpr const char *kKeyRegionProperty = "angulonKeyRegion";
// The native window the shape was last given to.
constexpr const char *kShapedWindowProperty = "angulonShapedWindow";
// The owner's frame as last cut out of the shape, device pixels of the window.
constexpr const char *kCutProperty = "angulonShapeCut";
constexpr const char *kBeneathName = "angulonBeneath";

// A window manager keeps a transient above its owner, so the overlays would
// cover the control window: instead their shapes leave it out.
class Beneath : public QObject {
public:
    Beneath(QWidget *window, QWidget *owner) : QObject(window), window_(window), owner_(owner)
    {
        setObjectName(QLatin1String(kBeneathName));
        window->installEventFilter(this);
        owner->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (ShapeIsCurrent(window_) && Cut() != window_->property(kCutProperty).toRect())
                SetMask(window_, KeyRegion(window_));
            break;
        default:
            break;
        }
        return false;
    }
    // The owner's frame over the window, in the window's device pixels.
    QRect Cut() const
    {
        if (!owner_ || !owner_->isVisible() || owner_->isMinimized())
            return {};
        // The overlays' own places: under a window manager pos() can lag behind a move.
        const auto *overlay = qobject_cast<const TOverlayForm *>(window_);
        const QPoint at = overlay ? QPoint(overlay->Left, overlay->Top) : window_->pos();
        const QRect frame = owner_->frameGeometry().translated(-at).intersected(window_->rect());
        if (frame.isEmpty())
            return {};
        const qreal dpr = window_->devicePixelRatioF();
        return QRectF(frame.x() * dpr, frame.y() * dpr, frame.width() * dpr, frame.height() * dpr).toAlignedRect();
    }

private:
    QWidget *window_;
    QPointer<QWidget> owner_;
};

const Beneath *BeneathOf(const QWidget *window)
{
    return static_cast<const Beneath *>(
        window->findChild<QObject *>(QLatin1String(kBeneathName), Qt::FindDirectChildrenOnly));
}

// Many runs (a hatched circle at a large scale has tens of thousands) go in
// several requests: the first sets the shape, the others add to it. Each stays
// within the core request length: the X server took a longer one (sent as a
// big request) as an empty shape.
void SendShape(xcb_connection_t *c, xcb_window_t window, const QRegion &shape)
{
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(shape.rectCount()));
    for (const QRect &r : shape)
        rects.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    constexpr size_t kHeaderBytes = 16;
    const size_t perRequest =
        (size_t(xcb_get_setup(c)->maximum_request_length) * 4 - kHeaderBytes) / sizeof(xcb_rectangle_t);
    for (size_t i = 0; i < rects.size(); i += perRequest)
        xcb_shape_rectangles(c, i == 0 ? XCB_SHAPE_SO_SET : XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0, quint32(std::min(perRequest, rects.size() - i)),
                             rects.data() + i);
}
} // namespace

// The shape goes to the native window only. QWidget::setMask would also clip
// every paint to it, and the raster engine's clip buffer grows with height ×
// rectangle count: for a hatched circle that is hundreds of megabytes a paint.
// On X11 the shape is given in device pixels directly: QWindow::setMask takes
// logical pixels and scales them, which cannot express half a logical pixel, so
// at a scale factor the mask and the painted ring would disagree at the edges.
void SetMask(QWidget *window, const QRegion &device)
{
    window->setProperty(kKeyRegionProperty, device);
    window->winId(); // creates the native window if it does not exist yet
    // The QWindow's, not the widget's: the widget keeps the first window's id
    // when Qt re-creates the native window.
    const WId id = window->windowHandle()->winId();
    window->setProperty(kShapedWindowProperty, QVariant::fromValue(id));
    const Beneath *beneath = BeneathOf(window);
    const QRect cut = beneath ? beneath->Cut() : QRect();
    window->setProperty(kCutProperty, cut);
    const QRegion shown = device.subtracted(cut);
    // An empty region would mean "no mask" and show the whole white square.
    const QRegion shape = shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown;
    if (xcb_connection_t *c = screen::XConnection()) {
        SendShape(c, xcb_window_t(id), shape);
        return;
    }
    // Elsewhere the mask goes in logical pixels, exact at a ratio of 1.
    const qreal dpr = window->devicePixelRatioF();
    if (dpr == 1.0) {
        window->windowHandle()->setMask(shape);
        return;
    }
    QRegion logical;
    for (const QRect &r : shape)
        logical += QRectF(r.x() / dpr, r.y() / dpr, r.width() / dpr, r.height() / dpr).toAlignedRect();
    window->windowHandle()->setMask(logical);
}

void KeepBeneath(QWidget *window, QWidget *owner)
{
    new Beneath(window, owner);
}

bool ShapeIsCurrent(const QWidget *window)
{
    return window->windowHandle() &&
           window->property(kShapedWindowProperty).value<WId>() == window->windowHandle()->winId();
}

QRegion KeyRegion(const QWidget *window)
{
    return window->property(kKeyRegionProperty).value<QRegion>();
}

QString X11WindowManagerName()
{
    xcb_connection_t *c = screen::XConnection();
    if (!c)
        return {};
    const auto property = [c](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
        QByteArray value;
        if (xcb_get_property_reply_t *r =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr)) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
        }
        return value;
    };
    const xcb_window_t root = screen::XScreen(c)->root;
    const auto check = screen::XValues(c, root, screen::XAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != 1)
        return {};
    return QString::fromUtf8(property(check[0], screen::XAtom(c, "_NET_WM_NAME"), screen::XAtom(c, "UTF8_STRING")));
}

} // namespace overlay
