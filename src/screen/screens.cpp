/*
 * Maps a logical rectangle to device pixels, cuts that rectangle out of a screenshot and turns an
 * image into grey values. For a portal read, ToDevice() comes first; its rectangle and ratio then
 * go to CutOut() on the decoding thread.
 */
#include "screen/screens.h"
#include "screen/grey.h"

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
    // With no monitor to choose, a default Monitor does the mapping.
    const Monitor m = at >= 0 ? monitors[size_t(at)] : Monitor{};
    if (ratio)
        *ratio = m.ratio;
    return ToDevice(logical, m);
}

QImage CutOut(const QImage &screenshot, const QSize &xDesktop, const QRect &device, qreal ratio)
{
    if (screenshot.isNull() || xDesktop.isEmpty() || device.isEmpty())
        return QImage();
    // A screenshot 3840 wide of a 1920 wide desktop gives sx = 2: x 100, width 50 becomes x 200,
    // width 100.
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
        // If wanted starts at x = -10, inside starts at 0 and the part is drawn at 10.
        p.drawImage(inside.topLeft() - wanted.topLeft(), part);
    }
    // Set after painting, since QPainter would scale its coordinates by it.
    out.setDevicePixelRatio(ratio * (sx + sy) / 2);
    return out;
}

std::vector<float> GreyValues(const QImage &image)
{
    return GreyOfRgb32(reinterpret_cast<const std::uint32_t *>(image.constBits()), image.width(), image.height(),
                       image.bytesPerLine() / 4);
}

} // namespace screen
