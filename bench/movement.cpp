// Holds an arrow of the Measure page for two seconds at each speed on an Xvfb
// of its own and prints how fast the base circle's window moved, against the
// nominal 20, 50 and 1000 pixels a second. Also prints what rebuilding the
// colour key costs for a full-size ring.

#include "app/angulon.h"
#include "overlay/ringraster.h"
#include "xvfb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void HoldArrow(int speedItem, const char *name, int nominal)
{
    // From the left limit to the right: room for 1920 pixels.
    MainForm->SetPlace(OverlayMinLeft, MainForm->Top);
    Form2->RadioGroup1->SetItemIndex(speedItem);
    Wait(200);
    const int start = MainForm->Left;
    QElapsedTimer t;
    t.start();
    emit Form2->SpeedButton3->pressed();
    Wait(2000);
    emit Form2->SpeedButton3->released();
    const double seconds = t.nsecsElapsed() / 1e9;
    const int moved = MainForm->Left - start;
    std::printf("%-7s interval %2d ms: %5d px in %.3f s = %7.1f px/s (nominal %4d)%s\n", name,
                MainForm->Timer1->interval(), moved, seconds, moved / seconds, nominal,
                MainForm->Left >= OverlayMaxLeft ? "  [stopped at the limit]" : "");
}

void ColourKeyCost()
{
    // The largest ring the bars make, in the 972-pixel window of a 1080-line screen.
    std::vector<double> us;
    for (int i = 0; i < 200; ++i) {
        const int d = 952 - (i % 2) * 10; // alternate so nothing can be reused
        QElapsedTimer t;
        t.start();
        const QRegion r = overlay::RingRegion(overlay::RingInDevicePixels(972, 972, d, 1 + i % 3, 1 + i % 3, 1.0));
        us.push_back(t.nsecsElapsed() / 1e3);
        if (r.isEmpty())
            std::printf("empty region?\n");
    }
    std::sort(us.begin(), us.end());
    std::printf("colour key of a 952 px ring in a 972 px window: median %.0f us, 90th percentile %.0f us\n",
                us[us.size() / 2], us[us.size() * 9 / 10]);
}

} // namespace

int main(int argc, char **argv)
{
    xvfb::Server server;
    if (!server.StartForQt(180, 200, 1920, 1080))
        return 1;
    {
        QApplication app(argc, argv);
        CreateWindows();
        Form2->TabControl1->setCurrentIndex(1);
        Wait(300);
        std::printf("Holding the right arrow for 2 s under Xvfb (1920 x 1080):\n");
        HoldArrow(0, "Slow", 20);
        HoldArrow(1, "Medium", 50);
        HoldArrow(2, "Fast", 1000);
        ColourKeyCost();
        const auto windows = QApplication::topLevelWidgets();
        qDeleteAll(windows);
    }
    server.Stop();
    return 0;
}
