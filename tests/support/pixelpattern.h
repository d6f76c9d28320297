#pragma once
// A pattern that names each device pixel, for tests that read the screen.

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace pixelpattern {

// Names device pixel (x, y) of a window up to 2048 pixels wide and high; the
// blue channel's top bit tells it from the ground beneath.
inline QRgb Marker(int x, int y)
{
    return qRgb(x & 255, y & 255, 0x80 | (x >> 8) << 3 | (y >> 8));
}

// A frameless window that paints Marker() in its own device pixels.
class Pattern : public QWidget {
public:
    explicit Pattern(const QRect &logical = QRect())
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (!logical.isNull())
            setGeometry(logical);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        const QSize device(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        QImage image(device, QImage::Format_RGB32);
        for (int y = 0; y < device.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < device.width(); ++x)
                line[x] = Marker(x, y);
        }
        image.setDevicePixelRatio(dpr);
        QPainter p(this);
        p.drawImage(QPointF(0, 0), image);
    }
};

} // namespace pixelpattern
