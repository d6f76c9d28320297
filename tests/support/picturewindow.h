#pragma once
// A frameless window that shows a picture 1:1 at a place of the desktop: the
// chart beneath the circles in the end-to-end tests.

#include <QImage>
#include <QPainter>
#include <QWidget>

class PictureWindow : public QWidget {
public:
    PictureWindow(const QImage &image, const QRect &place) : image_(image)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), image_);
    }

private:
    QImage image_;
};
