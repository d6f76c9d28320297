#pragma once
// A frameless window that shows a picture 1:1 at a place of the desktop: the
// chart beneath the circles in the end-to-end tests.

#include "app/angulon.h"
#include "windowstest.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>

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

// The chart shown, then the program's windows over it with the Measure page
// open: where the end-to-end tests that measure on a chart begin.
class ChartBeneath {
public:
    void open(const QImage &image, const QRect &place)
    {
        chart_ = std::make_unique<PictureWindow>(image, place);
        chart_->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart_.get()));
        CreateWindows();
        Form2->move(0, 0);
        Form2->TabControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    }
    const PictureWindow *window() const { return chart_.get(); }
    void close()
    {
        testutil::StopWindows();
        chart_.reset();
    }

private:
    std::unique_ptr<PictureWindow> chart_;
};
