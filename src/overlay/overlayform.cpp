#include "overlay/overlayform.h"

#include "app/controls.h"
#include "overlay/geometry.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <cstring>
#include <vector>

namespace overlay {

namespace {
const QColor kKeyColour(255, 255, 255);
constexpr const char *kKeyRegionProperty = "angulonKeyRegion";

// The shape goes to the native window only. QWidget::setMask would also clip
// every paint to it, and the raster engine's clip buffer grows with height ×
// rectangle count: for a hatched circle that is hundreds of megabytes a paint.
void SetMask(QWidget *window, const QRegion &region)
{
    window->setProperty(kKeyRegionProperty, region);
    window->winId(); // creates the native window if it does not exist yet
    // An empty mask means "no mask" and would show the whole white square.
    window->windowHandle()->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

void DrawSpokes(QPainter &p, const QPoint &c, const QPen &pen, int radius)
{
    p.setPen(pen);
    for (int i = 0; i < 8; ++i) {
        const Offset o = SpokeOffset(radius, i);
        p.drawLine(c, c + QPoint(o.dx, o.dy));
        p.drawLine(c, c - QPoint(o.dx, o.dy));
    }
}

void DrawTicks(QPainter &p, const QPoint &c, int ringWidth, const QColor &ink, const QColor &key, int thickness)
{
    const int r = ringWidth / 2;
    DrawSpokes(p, c, QPen(ink, thickness, Qt::SolidLine, Qt::FlatCap), r);
    DrawSpokes(p, c, QPen(key, 2 * thickness, Qt::SolidLine, Qt::FlatCap), r * 90 / 100);
}

// The ring as a framed circle draws it: the outline inside the bounds.
void DrawRing(QPainter &p, const QRect &ring, QPen pen)
{
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    pen.setJoinStyle(Qt::MiterJoin);
    const int pw = pen.width();
    p.setPen(pw > 0 ? pen : QPen(Qt::NoPen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring.adjusted(pw / 2, pw / 2, -(pw + 1) / 2, -(pw + 1) / 2));
}
} // namespace

QRegion KeyRegion(const QWidget *window)
{
    return window->property(kKeyRegionProperty).value<QRegion>();
}

void SetUpOverlayWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint);
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kKeyColour);
    window->setPalette(pal);
}

namespace {
// A window manager minimises a transient together with its owner, and Qt
// would map the overlay minimised again the next time it is shown.
class ShowUnminimised : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (e->type() == QEvent::Show && (w->windowState() & Qt::WindowMinimized))
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return false;
    }
};
} // namespace

void SetOwner(QWidget *window, QWidget *owner)
{
    // Both native windows must exist; Qt writes WM_TRANSIENT_FOR when the overlay is mapped.
    window->winId();
    owner->winId();
    window->windowHandle()->setTransientParent(owner->windowHandle());
    window->installEventFilter(new ShowUnminimised(window));
}

void ApplyColourKey(QWidget *window)
{
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // MaskInColor marks the white pixels; as a bitmap those are color0, so the
    // region is everything that is not white.
    const QBitmap keyed = QBitmap::fromImage(image.createMaskFromColor(kKeyColour.rgb(), Qt::MaskInColor));
    SetMask(window, QRegion(keyed));
}

void PaintTicks(QPainter &p, const QSize &box, const TShape *ring, int thickness)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), box), kKeyColour);
    DrawTicks(p, QPoint(box.width() / 2, box.height() / 2), ring->width(), ring->pen().color(), kKeyColour, thickness);
}

QRegion RingRegion(const QSize &window, const QRect &ring, const QPen &ringPen, int thickness)
{
    if (window.isEmpty())
        return {};
    // 32-bit pixels: the raster engine's fast paths paint these several times
    // faster than a one-bit image, which more than pays for the larger fill.
    static QImage canvas;
    if (canvas.size() != window)
        canvas = QImage(window, QImage::Format_RGB32);
    canvas.fill(kKeyColour.rgb());
    const QColor ink(0, 0, 0);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawTicks(p, QPoint(window.width() / 2, window.height() / 2), ring.width(), ink, kKeyColour, thickness);
        QPen pen = ringPen;
        pen.setColor(ink);
        DrawRing(p, ring, pen);
    }

    // Runs of ink on each row; a row equal to the one above only makes that band taller.
    std::vector<QRect> rects;
    std::vector<QRect> row, previous;
    int bandStart = 0;
    const int w = window.width();
    const quint32 key = kKeyColour.rgb();
    const quint64 keyPair = (quint64(key) << 32) | key;
    auto flush = [&](int y) {
        for (QRect r : previous) {
            r.setTop(bandStart);
            r.setBottom(y - 1);
            rects.push_back(r);
        }
    };
    for (int y = 0; y < window.height(); ++y) {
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
    flush(window.height());

    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

void ApplyRingKey(QWidget *window, const TShape *ring, int thickness)
{
    SetMask(window, RingRegion(window->size(), ring->geometry(), ring->pen(), thickness));
}

} // namespace overlay
