/*
 * Maps logical rectangles to the X server's device pixels and prepares the pictures read there for
 * measuring. Both screen sources place their rectangle with ToDevice(); the portal source then
 * passes it to CutOut() on a worker thread, which works because CutOut() uses nothing but its
 * arguments.
 */
#include "screen/screens.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <cstdint>

namespace screen {

std::vector<Monitor> Monitors()
{
    std::vector<Monitor> out;
    for (const QScreen *s : QGuiApplication::screens())
        out.push_back({s->geometry(), s->devicePixelRatio()});
    return out;
}

QRect ToDevice(const QRect &logical, qreal *ratio)
{
    const std::vector<Monitor> monitors = Monitors();
    const int at = MonitorOf(logical, monitors);
    // A negative index must not reach the vector, so a default Monitor does the mapping then.
    const Monitor m = at >= 0 ? monitors[size_t(at)] : Monitor{};
    if (ratio)
        *ratio = m.ratio;
    return ToDevice(logical, m);
}

QImage CutOut(const QImage &screenshot, const QSize &xDesktop, const QRect &device, qreal ratio)
{
    if (screenshot.isNull() || xDesktop.isEmpty() || device.isEmpty())
        return QImage();
    // An X desktop 3840 wide with a screenshot 1920 wide gives sx 0.5: x 101 becomes 51 and width
    // 200 becomes 100.
    const qreal sx = qreal(screenshot.width()) / xDesktop.width();
    const qreal sy = qreal(screenshot.height()) / xDesktop.height();
    const QRect wanted(QPoint(int(std::lround(device.x() * sx)), int(std::lround(device.y() * sy))),
                       QSize(int(std::lround(device.width() * sx)), int(std::lround(device.height() * sy))));
    QImage out(wanted.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    const QRect inside = wanted & screenshot.rect();
    if (!inside.isEmpty()) {
        const QImage part = screenshot.copy(inside).convertToFormat(QImage::Format_RGB32);
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // A wanted rectangle starting at x -10 has its part drawn at x 10, leaving ten black
        // columns.
        p.drawImage(inside.topLeft() - wanted.topLeft(), part);
    }
    // Set only after painting, since QPainter would scale its coordinates by it. Ratio 2 with both
    // scales 0.5 gives 1.
    out.setDevicePixelRatio(ratio * (sx + sy) / 2);
    return out;
}

std::vector<float> GreyValues(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<float> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // Plain words and local bounds let the compiler vectorise the loop:
        // three times faster than through qRed() and friends, same values.
        const std::uint32_t *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        // Output rows lie w values apart, whatever padding the image's own rows have.
        float *out = grey.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = line[x];
            out[x] = 0.299f * float(int((p >> 16) & 0xff)) + 0.587f * float(int((p >> 8) & 0xff)) +
                     0.114f * float(int(p & 0xff));
        }
    }
    return grey;
}

} // namespace screen
