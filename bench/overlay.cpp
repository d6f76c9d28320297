// Response of the base circle's overlay on the X server in DISPLAY (a
// 1920 x 1080 screen gives a 972-pixel overlay): one coarse track bar step
// (new size, repaint, new mask) and one movement step, each timed until the
// events it posted have been handled.
//   bench_overlay --scale S   the same at scale factor S on an X server of its
//                             own, S times 1920 x 1080 device pixels

#include "app/angulon.h"
#include "fault/sigfpe.h"
#include "xvfb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Print(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s median %.3f ms   p95 %.3f ms   worst %.3f ms   (%zu steps)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

} // namespace

int main(int argc, char *argv[])
{
    fpu::ResetEnvironment();
    xvfb::Server server;
    if (argc == 3 && std::string(argv[1]) == "--scale") {
        const double scale = std::atof(argv[2]);
        if (!server.StartForQt(200, 220, int(std::lround(1920 * scale)), int(std::lround(1080 * scale))))
            return 1;
        qputenv("QT_SCALE_FACTOR", argv[2]);
        argc = 1;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CreateWindows();
    Settle(300);
    Form2->TabControl1->setCurrentIndex(1); // the Measure page shows the overlays
    Settle(500);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double dpr = MainForm->devicePixelRatioF();
    std::printf("screen %d x %d, overlay %d x %d, scale %g: %d x %d device pixels\n", screen.width(), screen.height(),
                MainForm->width(), MainForm->height(), dpr, overlay::ToDevice(MainForm->width(), dpr),
                overlay::ToDevice(MainForm->height(), dpr));

    constexpr int kSteps = 400;
    QSlider *coarse = Form2->TrackBar3;
    std::vector<double> resize, handler;
    QElapsedTimer t;
    int v = coarse->value(), dir = 1;
    for (int i = 0; i < kSteps; ++i) {
        if (v + dir > coarse->maximum() || v + dir < coarse->minimum())
            dir = -dir;
        v += dir;
        t.start();
        coarse->setValue(v);
        handler.push_back(t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        resize.push_back(t.nsecsElapsed() / 1e6);
    }
    Print("  of which the handler (size, mask)", handler);
    Print("coarse track bar step, repainted", resize);

    std::vector<double> move;
    for (int i = 0; i < kSteps; ++i) {
        MoveDirection = (i / 50) % 2 ? 2 : 3; // right, then left, in runs of 50
        t.start();
        MainForm->Timer1Timer(nullptr);
        QApplication::processEvents();
        move.push_back(t.nsecsElapsed() / 1e6);
    }
    MoveDirection = 0;
    Print("movement step", move);
    return 0;
}
