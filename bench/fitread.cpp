// Fit to image on X11, as the Measure page does it, on a 3840 x 2160 Xvfb of its
// own: how long the windows beneath take to repaint once the circles go
// see-through, and then reading the circle's square and fitting the disc in it,
// for squares of about 1000 and 2000 device pixels. Prints figures; neither
// passes nor fails.
//   bench_fitread [rounds]   (default 20; each size in a process of its own)

#include "app/angulon.h"
#include "fit/fit.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"
#include "scenes.h"
#include "xvfb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <optional>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void Print(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s median %6.2f ms   p95 %6.2f ms   worst %6.2f ms\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
}

// A bright disc of the given diameter (device pixels) in the middle of the screen.
class Scene : public QWidget {
public:
    explicit Scene(double diameter)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        const QSize size = QGuiApplication::primaryScreen()->geometry().size() * devicePixelRatioF();
        scenes::Image im(size.width(), size.height(), 0.1f);
        scenes::Disc d;
        d.cx = size.width() / 2 + 0.3;
        d.cy = size.height() / 2 + 0.6;
        d.radius = diameter / 2;
        d.blur = 1;
        d.ground = 0.1;
        d.contrast = 0.7;
        scenes::Draw(im, d);
        image_ = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int g = std::clamp(int(std::lround(im.at(x, y) * 255)), 0, 255);
                image_.setPixel(x, y, qRgb(g, g, g));
            }
        image_.setDevicePixelRatio(devicePixelRatioF());
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(QPointF(0, 0), image_);
        ++paints;
    }

private:
    QImage image_;
};

QRgb PixelAt(const QPoint &device)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, device.x(), device.y(), 1, 1).toImage().pixel(0, 0);
}
} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    if (argc < 4) {
        // Scale factor and coarse bar: squares of about 1000 and 2000 device pixels.
        for (const char *run : {"1 72", "2 78"}) {
            std::fflush(stdout);
            const std::string cmd = std::string("'") + argv[0] + "' " + std::to_string(rounds) + " " + run;
            if (std::system(cmd.c_str()) != 0)
                return 1;
        }
        return 0;
    }
    const double scale = std::atof(argv[2]);
    const int coarse = std::atoi(argv[3]);
    qputenv("QT_SCALE_FACTOR", argv[2]);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    xvfb::Server server;
    if (!server.StartForQt(240, 260, int(1920 * scale), int(1080 * scale)))
        return 1;
    QApplication app(argc, argv);
    CreateWindows();
    Form2->move(1500, 0);
    Form2->TabControl1->setCurrentIndex(1);
    ScreenReader reader;
    {
        Form2->TrackBar3->setValue(coarse);
        const int d = MainForm->shpBase->width();
        Scene scene(d * 1.04 * scale);
        scene.show();
        MainForm->raise();
        MeasureForm->raise();
        QTest::qWait(800);
        const double cx = MainForm->Left + overlay::RingCentreOffset(MainForm->width(), d, scale);
        const double cy = MainForm->Top + overlay::RingCentreOffset(MainForm->height(), d, scale);
        const overlay::Rect s = overlay::FitReadSquare(cx, cy, d);
        // The ring's leftmost pixel, in logical pixels for grabWindow.
        const QPoint onRing(int(std::lround(cx - d / 2.0 + 0.5 / scale)), int(cy));
        std::vector<double> repaint, readFit, greyFit;
        for (int i = 0; i < rounds; ++i) {
            // From the circles going see-through until the screen shows the disc where the ring was.
            const QRgb ring = PixelAt(onRing);
            QElapsedTimer t;
            t.start();
            for (TOverlayForm *w : {static_cast<TOverlayForm *>(MainForm), static_cast<TOverlayForm *>(MeasureForm)})
                w->SetSeeThrough(true);
            while (PixelAt(onRing) == ring && t.elapsed() < 2000)
                QApplication::processEvents();
            repaint.push_back(t.nsecsElapsed() / 1e6);

            bool answered = false;
            std::optional<fit::Result> result;
            t.restart();
            const auto c = QObject::connect(&reader, &ScreenReader::done, [&](const QImage &image, const QString &) {
                QElapsedTimer g;
                g.start();
                const std::vector<float> grey = screen::GreyValues(image);
                const fit::GreyImage view{image.width(), image.height(), image.width(), grey.data()};
                result = fit::FitDiscEdge(view, overlay::ToImage({cx, cy, double(d)}, s, scale));
                greyFit.push_back(g.nsecsElapsed() / 1e6);
                answered = true;
            });
            reader.Read(QRect(s.left, s.top, s.width, s.height));
            while (!answered)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            readFit.push_back(t.nsecsElapsed() / 1e6);
            QObject::disconnect(c);
            for (TOverlayForm *w : {static_cast<TOverlayForm *>(MainForm), static_cast<TOverlayForm *>(MeasureForm)})
                w->SetSeeThrough(false);
            QTest::qWait(100);
            if (!result) {
                std::fprintf(stderr, "no fit\n");
                return 1;
            }
        }
        std::printf("-- scale factor %g: a %d-pixel circle, a square of %d x %d device pixels read\n", scale, d,
                    int(s.width * scale), int(s.height * scale));
        Print("repaint beneath once the circles are see-through", repaint);
        Print("read + fit (Read() to the fitted circle)", readFit);
        Print("  of which grey values and fit", greyFit);
    }
    return 0;
}
