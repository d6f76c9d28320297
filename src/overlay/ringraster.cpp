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
        if (thin) {
            const auto squared = [&](const QPoint &x) {
                const qreal dx = x.x() - end.x(), dy = x.y() - end.y();
                return dx * dx + dy * dy;
            };
            end = *std::min_element(thinRing.begin(), thinRing.end(),
                                    [&](const QPoint &x, const QPoint &y) { return squared(x) < squared(y); });
        }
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
} // namespace

void DrawRingOverlay(QPainter &p, const DeviceRing &ring, const QColor &ink, const QColor &ground)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // Copied, not blended: a transparent ground must clear the last ring.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, ring.windowWidth, ring.windowHeight), ground);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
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

namespace {
// The gap round the star and the arms beyond it, in units.
constexpr int kMarkGap = 3, kMarkArm = 4;
} // namespace

std::vector<QRect> StarMarkRects(const std::vector<QPoint> &centres, int unit)
{
    unit = std::max(1, unit);
    std::vector<QRect> rects;
    for (const QPoint &c : centres)
        for (int k = kMarkGap; k < kMarkGap + kMarkArm; ++k)
            for (int dx : {-1, 1})
                for (int dy : {-1, 1})
                    rects.emplace_back(c.x() + dx * k * unit - unit / 2, c.y() + dy * k * unit - unit / 2, unit, unit);
    return rects;
}

void DrawStarMarks(QPainter &p, const std::vector<QPoint> &centres, int unit, const QColor &ink)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect &r : StarMarkRects(centres, unit))
        p.fillRect(r, ink);
}

} // namespace overlay
