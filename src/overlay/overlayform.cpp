#include "overlay/overlayform.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace overlay {

namespace {
const QColor kKeyColour(255, 255, 255);
constexpr const char *kKeyRegionProperty = "angulonKeyRegion";
// The native window the shape was last given to.
constexpr const char *kShapedWindowProperty = "angulonShapedWindow";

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
    // An empty region would mean "no mask" and show the whole white square.
    const QRegion shape = device.isEmpty() ? QRegion(-1, -1, 1, 1) : device;
    // Only the xcb platform's connection shapes our windows (the offscreen
    // platform can offer an X11 interface of its own without one).
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *c =
            x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr) {
        std::vector<xcb_rectangle_t> rects;
        rects.reserve(size_t(shape.rectCount()));
        for (const QRect &r : shape)
            rects.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
        // Many runs (a hatched circle at a large scale has tens of thousands)
        // go in several requests: the first sets the shape, the others add to
        // it. Each stays within the core request length: the X server took a
        // longer one (sent as a big request) as an empty shape.
        constexpr size_t kHeaderBytes = 16;
        const size_t perRequest =
            (size_t(xcb_get_setup(c)->maximum_request_length) * 4 - kHeaderBytes) / sizeof(xcb_rectangle_t);
        for (size_t i = 0; i < rects.size(); i += perRequest)
            xcb_shape_rectangles(c, i == 0 ? XCB_SHAPE_SO_SET : XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING,
                                 XCB_CLIP_ORDERING_YX_BANDED, xcb_window_t(id), 0, 0,
                                 quint32(std::min(perRequest, rects.size() - i)), rects.data() + i);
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

// A ring one pixel wide whose bounding square is `ring`, as pixels (pixel i at
// coordinate i): one pixel a step along each eighth of the circle, so the ring
// is one 8-connected line at any size.
std::vector<QPoint> ThinRingPixels(const QRect &ring)
{
    const int d = ring.width();
    std::vector<QPoint> pixels;
    if (d <= 0)
        return pixels;
    // Twice the centre and the offsets, to stay in whole numbers whether the
    // centre lies on a pixel (odd diameter) or between two (even diameter).
    const int cx2 = 2 * ring.left() + d - 1, cy2 = 2 * ring.top() + d - 1;
    const double r2 = d - 1; // twice the radius
    const int parity = (d - 1) % 2;
    for (int ox2 = parity;; ox2 += 2) {
        int oy2 = int(std::lround((std::sqrt(std::max(0.0, r2 * r2 - double(ox2) * ox2)) - parity) / 2)) * 2 + parity;
        if (ox2 > oy2)
            break;
        for (const QPoint o : {QPoint(ox2, oy2), QPoint(oy2, ox2)})
            for (const int sx : {-1, 1})
                for (const int sy : {-1, 1})
                    pixels.emplace_back((cx2 + sx * o.x()) / 2, (cy2 + sy * o.y()) / 2);
    }
    return pixels;
}

// The sixteen tick marks, 22.5 degrees apart, from `inner` to the ring. Each is
// drawn as that part alone, not as a whole spoke with its inner part painted
// over in the key colour: on a large ring the cover strayed from the spoke and
// left a trail of dots. A thin tick ends on a pixel of the thin ring; a wide one
// in the middle of the wide ring's band, so each meets its ring at any size.
void DrawTicks(QPainter &p, const QPoint &centre, const QRect &ring, const std::vector<QPoint> &thinRing,
               const QPen &pen, int inner, int ringWidth)
{
    const int width = pen.width();
    if (ring.width() <= 0 || width <= 0)
        return;
    const bool thin = !thinRing.empty();
    // Thin ticks start from the window's centre pixel, as the spokes always have;
    // wide ones from the centre of the ring's band.
    const QPointF c = thin ? QPointF(centre) : QRectF(ring).center();
    const qreal outer = thin ? ring.width() / 2.0 : (ring.width() - ringWidth) / 2.0;
    if (outer <= inner)
        return;
    QLineF lines[16];
    for (int i = 0; i < 16; ++i) {
        const qreal a = i * 22.5 * M_PI / 180;
        const QPointF u(std::cos(a), std::sin(a));
        QPointF end = c + u * outer;
        if (thin)
            end = *std::min_element(thinRing.begin(), thinRing.end(), [&](const QPoint &x, const QPoint &y) {
                return QLineF(end, x).length() < QLineF(end, y).length();
            });
        // A square cap reaches half a pixel back past the start too.
        lines[i] = QLineF(c + u * (thin ? inner + 0.5 : inner), end);
    }
    if (thin) {
        // A square cap: a flat one leaves out the last pixel, the one on the ring.
        p.setPen(QPen(pen.color(), 1, Qt::SolidLine, Qt::SquareCap));
        p.drawLines(lines, 16);
        return;
    }
    // Filled as the rectangles a flat-capped stroke would make: the stroker
    // costs several times as much, and at a scale factor every line is wide.
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    const qreal half = width / 2.0;
    for (const QLineF &l : lines) {
        const qreal length = l.length();
        const QPointF n(-l.dy() / length * half, l.dx() / length * half);
        const QPointF quad[4] = {l.p1() + n, l.p2() + n, l.p2() - n, l.p1() - n};
        p.drawConvexPolygon(quad, 4);
    }
}

// A wide ring: the band of the pen's width inside the square's edge, filled
// rather than stroked (the stroker costs several times as much).
void DrawWideRing(QPainter &p, const QRect &ring, const QColor &ink, int pw)
{
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addEllipse(QRectF(ring));
    band.addEllipse(QRectF(ring.adjusted(pw, pw, -pw, -pw)));
    p.fillPath(band, ink);
}
// The name the X11 window manager gives itself (_NET_WM_NAME of its check
// window); empty without one or off X11.
QString X11WindowManagerName()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !x11->connection())
        return {};
    xcb_connection_t *c = x11->connection();
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    const auto property = [c](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
        QByteArray value;
        if (xcb_get_property_reply_t *r =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr)) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
        }
        return value;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray check = property(root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != sizeof(xcb_window_t))
        return {};
    xcb_window_t wm;
    std::memcpy(&wm, check.constData(), sizeof wm);
    return QString::fromUtf8(property(wm, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
}
} // namespace

QRegion KeyRegion(const QWidget *window)
{
    return window->property(kKeyRegionProperty).value<QRegion>();
}

void SetUpOverlayWindow(QWidget *window)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint;
    // Weston's X window manager keeps every window it manages where it puts it
    // and answers each move with its own place; the overlays must be placed
    // where the user moves them, so there they go unmanaged.
    static const bool unmanaged = X11WindowManagerName().startsWith(QLatin1String("Weston"));
    if (unmanaged)
        flags |= Qt::BypassWindowManagerHint;
    window->setWindowFlags(flags);
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kKeyColour);
    window->setPalette(pal);
}

namespace {
// Names the owner as the overlay's transient parent when the overlay is first
// shown (its native window then exists and is not yet mapped), so that start-up
// makes no native window for an overlay. A window manager minimises a transient
// together with its owner, and Qt would map the overlay minimised again the
// next time it is shown: it is shown unminimised.
class Owned : public QObject {
public:
    Owned(QWidget *window, QWidget *owner) : QObject(window), owner_(owner) {}
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (e->type() != QEvent::Show)
            return false;
        if (owner_ && w->windowHandle() && !w->windowHandle()->transientParent()) {
            owner_->winId();
            w->windowHandle()->setTransientParent(owner_->windowHandle());
        }
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return false;
    }

private:
    QPointer<QWidget> owner_;
};
} // namespace

void SetOwner(QWidget *window, QWidget *owner)
{
    window->installEventFilter(new Owned(window, owner));
}

void ApplyColourKey(QWidget *window)
{
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // MaskInColor marks the white pixels; as a bitmap those are color0, so the
    // region is everything that is not white.
    const QBitmap keyed = QBitmap::fromImage(image.createMaskFromColor(kKeyColour.rgb(), Qt::MaskInColor));
    SetMask(window, QRegion(keyed));
}

void DrawRingOverlay(QPainter &p, const DeviceRing &ring, const QColor &ink)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, ring.windowWidth, ring.windowHeight), kKeyColour);
    const int r = ring.diameter / 2;
    const QRect square(ring.centreX - r, ring.centreY - r, ring.diameter, ring.diameter);
    if (ring.diameter <= 0 || ring.penWidth <= 0)
        return;
    const std::vector<QPoint> thinRing = ring.penWidth == 1 ? ThinRingPixels(square) : std::vector<QPoint>();
    DrawTicks(p, QPoint(ring.centreX, ring.centreY), square, thinRing, QPen(ink, ring.tickWidth), r * 90 / 100,
              ring.penWidth);
    if (ring.penWidth == 1) {
        p.setPen(QPen(ink, 1));
        p.drawPoints(thinRing.data(), int(thinRing.size()));
    } else {
        DrawWideRing(p, square, ink, ring.penWidth);
    }
}

QRegion RingRegion(const DeviceRing &ring)
{
    // Only the ring's square can hold ink (spokes end at the rim), and at a large
    // scale factor the window is four times the pixels: draw and scan just that.
    const int margin = std::max(ring.penWidth, 2 * ring.tickWidth) + 2;
    const QRect box = QRect(ring.centreX - ring.diameter / 2 - margin, ring.centreY - ring.diameter / 2 - margin,
                            ring.diameter + 2 * margin, ring.diameter + 2 * margin)
                          .intersected(QRect(0, 0, ring.windowWidth, ring.windowHeight));
    if (box.isEmpty())
        return {};
    // 32-bit pixels: the raster engine's fast paths paint these several times
    // faster than a one-bit image, which more than pays for the larger fill.
    static QImage canvas;
    if (canvas.width() < box.width() || canvas.height() < box.height())
        canvas = QImage(box.size().expandedTo(canvas.size()), QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        p.setClipRect(QRect(QPoint(0, 0), box.size()));
        p.translate(-box.topLeft());
        DrawRingOverlay(p, ring, Qt::black);
    }

    // Runs of ink on each row; a row equal to the one above only makes that band taller.
    std::vector<QRect> rects;
    std::vector<QRect> row, previous;
    int bandStart = 0;
    const int w = box.width();
    const quint32 key = kKeyColour.rgb();
    const quint64 keyPair = (quint64(key) << 32) | key;
    auto flush = [&](int y) {
        for (QRect r : previous) {
            r.setTop(bandStart);
            r.setBottom(y - 1);
            rects.push_back(r.translated(box.topLeft()));
        }
    };
    for (int y = 0; y < box.height(); ++y) {
        row.clear();
        const quint32 *line = reinterpret_cast<const quint32 *>(canvas.constScanLine(y));
        int x = 0;
        while (x < w) {
            // Skip key pixels two at a time.
            while (x + 1 < w) {
                quint64 pair;
                std::memcpy(&pair, line + x, sizeof pair);
                if (pair != keyPair)
                    break;
                x += 2;
            }
            while (x < w && line[x] == key)
                ++x;
            if (x >= w)
                break;
            const int start = x;
            while (x < w && line[x] != key)
                ++x;
            row.emplace_back(start, y, x - start, 1);
        }
        const bool same = row.size() == previous.size() &&
                          std::equal(row.begin(), row.end(), previous.begin(), [](const QRect &a, const QRect &b) {
                              return a.left() == b.left() && a.right() == b.right();
                          });
        if (!same) {
            flush(y);
            previous.swap(row);
            bandStart = y;
        }
    }
    flush(box.height());

    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace overlay

TOverlayForm::TOverlayForm(const char *name)
{
    setObjectName(QString::fromLatin1(name));
    overlay::SetUpOverlayWindow(this);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter &p) {
        if (!ring_) {
            p.fillRect(PaintBox1->rect(), Qt::white);
            return;
        }
        // Device pixels from here on, exactly as RingRegion draws the mask.
        const qreal dpr = devicePixelRatioF();
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        overlay::DrawRingOverlay(p, RingLayout(), ring_->pen().color());
    };
}

void TOverlayForm::ShowRing(TShape *ring, const int *thickness)
{
    ring_ = ring;
    thickness_ = thickness;
    ring->SetDrawn(false); // the window draws it, in device pixels
    connect(ring, &TShape::looksChanged, this, [this] { UpdateColourKey(); });
}

void TOverlayForm::SetPlace(int left, int top)
{
    Left = left;
    Top = top;
    move(left, top);
}

void TOverlayForm::SetSquare(const overlay::Rect &square)
{
    resize(square.width, square.height);
    PaintBox1->setGeometry(0, 0, square.width, square.height);
    SetPlace(square.left, square.top);
}

overlay::DeviceRing TOverlayForm::RingLayout() const
{
    return overlay::RingInDevicePixels(width(), height(), ring_->width(), ring_->pen().width(), *thickness_,
                                       devicePixelRatioF());
}

void TOverlayForm::UpdateColourKey()
{
    if (isVisible()) {
        if (ring_)
            overlay::SetMask(this, overlay::RingRegion(RingLayout()));
        else
            overlay::ApplyColourKey(this);
    }
    if (ring_)
        PaintBox1->update();
}

void TOverlayForm::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible && windowHandle() &&
        property(overlay::kShapedWindowProperty).value<WId>() != windowHandle()->winId())
        Guard([this] { UpdateColourKey(); });
}

void TOverlayForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!screenHooked_ && windowHandle()) {
        screenHooked_ = true;
        // Another screen may have another pixel ratio: the mask is in device pixels.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { UpdateColourKey(); });
    }
    if (OnShow)
        Guard(OnShow);
}
