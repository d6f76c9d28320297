#include "overlay/ringraster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace overlay {

namespace {
// Lines wider than a pixel are filled as the rectangles a flat-capped stroke
// would make: the stroker costs several times as much, and at a scale factor
// every line is wider than a pixel.
void DrawSpokes(QPainter &p, const QPoint &c, const QPen &pen, int radius)
{
    QLine lines[16];
    for (int i = 0; i < 8; ++i) {
        const Offset o = SpokeOffset(radius, i);
        lines[2 * i] = QLine(c, c + QPoint(o.dx, o.dy));
        lines[2 * i + 1] = QLine(c, c - QPoint(o.dx, o.dy));
    }
    if (pen.width() <= 1) {
        p.setPen(pen);
        p.drawLines(lines, 16);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    const qreal half = pen.width() / 2.0;
    for (const QLine &l : lines) {
        const QPointF d = QPointF(l.p2() - l.p1());
        const qreal length = std::hypot(d.x(), d.y());
        if (length == 0)
            continue;
        const QPointF n(-d.y() / length * half, d.x() / length * half);
        const QPointF a = QPointF(l.p1()), b = QPointF(l.p2());
        const QPointF quad[4] = {a + n, b + n, b - n, a - n};
        p.drawConvexPolygon(quad, 4);
    }
}

// The ring as a framed circle draws it: the outline inside the bounds. A
// wider outline is the band between two ellipses, filled, for the same reason.
void DrawRing(QPainter &p, const QRect &ring, QPen pen)
{
    const int pw = pen.width();
    if (ring.width() <= 0 || ring.height() <= 0 || pw <= 0)
        return;
    if (pw == 1) {
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(0, 0, -1, -1));
        return;
    }
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addEllipse(QRectF(ring));
    band.addEllipse(QRectF(ring.adjusted(pw, pw, -pw, -pw)));
    p.fillPath(band, pen.color());
}
} // namespace

void DrawRingOverlay(QPainter &p, const DeviceRing &ring, const QColor &ink)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, ring.windowWidth, ring.windowHeight), kKeyColour);
    const QPoint c(ring.centreX, ring.centreY);
    const int r = ring.diameter / 2;
    DrawSpokes(p, c, QPen(ink, ring.tickWidth, Qt::SolidLine, Qt::FlatCap), r);
    DrawSpokes(p, c, QPen(kKeyColour, 2 * ring.tickWidth, Qt::SolidLine, Qt::FlatCap), r * 90 / 100);
    DrawRing(p, QRect(c.x() - ring.diameter / 2, c.y() - ring.diameter / 2, ring.diameter, ring.diameter),
             QPen(ink, ring.penWidth));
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
