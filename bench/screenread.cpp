// Reading the screen beneath a circle from the X server: squares of 1000 and
// 2000 device pixels on a 3840 x 2160 Xvfb of its own, at scale factor 1 and
// 2, from Read() to done(), beside Qt's own QScreen::grabWindow for the same
// square. Prints figures; neither passes nor fails.
//   bench_screenread [rounds]   (default 30)

#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"
#include "xvfb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop for about ms milliseconds. processEvents returns as soon as nothing is
// pending, so the loop polls rather than sleeps, and the last pass may run a little past the
// limit.
void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes its own copy to sort, so the caller's order stays. The list must not be empty.
void Print(const char *what, int side, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // Indices round down and the upper middle stands for the median: 30 reads give elements 15 and
    // 28, while 3 reads give 1 and 2, where p95 equals the worst.
    std::printf("%-40s %4d²  median %6.2f ms   p95 %6.2f ms   worst %6.2f ms   (%zu reads)\n", what, side,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

// Something other than one colour on the screen, as a photograph would be.
class Noise : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The masks keep each channel within a byte: the tile at x 48, y 32 gets red 336 & 255 =
        // 80, green 416 & 255 = 160 and blue 48 ^ 32 = 16.
        for (int y = 0; y < height(); y += 16)
            for (int x = 0; x < width(); x += 16)
                p.fillRect(x, y, 16, 16, QColor::fromRgb(qRgb(x * 7 & 255, y * 13 & 255, (x ^ y) & 255)));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Text that is not a number reads as 0 and so becomes 3 rounds.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const char *scale = argc > 2 ? argv[2] : nullptr;
    if (!scale) {
        // Each scale factor in a process of its own.
        for (const char *s : {"1", "2"}) {
            std::fflush(stdout);
            const std::string cmd = std::string("'") + argv[0] + "' " + std::to_string(rounds) + " " + s;
            // A failure at factor 1 ends the run before factor 2 is tried.
            if (std::system(cmd.c_str()) != 0)
                return 1;
        }
        return 0;
    }
    // Cleared before QApplication exists, because Qt consults them when it picks its platform.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    xvfb::Server server;
    if (!server.StartForQt(220, 240, 3840, 2160))
        return 1;
    // Qt reads this once, while the application object is built, so it must be set first and
    // cannot change later in the process.
    qputenv("QT_SCALE_FACTOR", scale);
    QApplication app(argc, argv);
    Noise noise;
    noise.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    noise.setGeometry(QGuiApplication::primaryScreen()->geometry());
    noise.show();
    Settle(500);

    const double factor = std::atof(scale);
    std::printf("-- scale factor %s\n", scale);
    ScreenReader reader;
    for (const int side : {1000, 2000}) {
        // Qt takes logical units: at factor 2 a side of 2000 is asked for as 1000, and its top at
        // 29 lands on device row 58, so the square ends at 2058, within 2160.
        const int logical = int(side / factor);
        const QRect square(37, 29, logical, logical);
        std::vector<double> ours, qt;
        // Two extra rounds warm things up and are left out of the figures.
        for (int i = 0; i < rounds + 2; ++i) {
            QImage image;
            QString error;
            bool answered = false;
            // Connected before Read(), so even an answer given during that call is caught. The
            // lambda holds references to this round's locals and must be disconnected before they
            // go.
            const auto c = QObject::connect(&reader, &ScreenReader::done, [&](const QImage &im, const QString &e) {
                image = im;
                error = e;
                answered = true;
            });
            QElapsedTimer t;
            t.start();
            reader.Read(square);
            // Sleeps until events arrive instead of spinning, and is skipped if the answer has
            // already come.
            while (!answered)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double a = t.nsecsElapsed() / 1e6;
            QObject::disconnect(c);
            // The size is checked in device pixels, outside the timed span. An empty image fails
            // here too, and the error text is printed.
            if (image.size() != QSize(side, side)) {
                std::fprintf(stderr, "read %dx%d: %s\n", image.width(), image.height(), qPrintable(error));
                return 1;
            }
            // toImage() is inside the timing, so both methods are measured up to a QImage in hand.
            t.restart();
            const QImage grabbed = QGuiApplication::primaryScreen()
                                       ->grabWindow(0, square.x(), square.y(), square.width(), square.height())
                                       .toImage();
            const double b = t.nsecsElapsed() / 1e6;
            if (i >= 2) {
                ours.push_back(a);
                qt.push_back(b);
            }
        }
        Print("ScreenReader, Read() to done()", side, ours);
        Print("QScreen::grabWindow (blocks)", side, qt);
    }
    return 0;
}
