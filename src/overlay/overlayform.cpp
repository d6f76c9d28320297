#include "overlay/overlayform.h"

#include "app/controls.h"
#include "overlay/geometry.h"

#include <QBitmap>
#include <QPainter>

namespace overlay {

namespace {
const QColor kKeyColour(255, 255, 255);
}

void SetUpOverlayWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint);
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kKeyColour);
    window->setPalette(pal);
}

void ApplyColourKey(QWidget *window)
{
    const QImage image = window->grab().toImage();
    const QBitmap keyed = QBitmap::fromImage(image.createMaskFromColor(kKeyColour.rgb(), Qt::MaskOutColor));
    const QRegion region(keyed);
    // An empty mask means "no mask" to Qt and would show the whole white square.
    window->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

void PaintTicks(QPainter &p, const QSize &box, const TShape *ring, int thickness)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), box), kKeyColour);
    const QPoint c(box.width() / 2, box.height() / 2);
    auto spokes = [&](const QColor &colour, int width, int radius) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            const Offset o = SpokeOffset(radius, i);
            p.drawLine(c, c + QPoint(o.dx, o.dy));
            p.drawLine(c, c - QPoint(o.dx, o.dy));
        }
    };
    const int r = ring->width() / 2;
    spokes(ring->pen().color(), thickness, r);
    spokes(kKeyColour, 2 * thickness, r * 90 / 100);
}

} // namespace overlay
