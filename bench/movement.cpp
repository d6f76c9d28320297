// Holds an arrow of the Measure page for two seconds at each speed on an Xvfb
// of its own and prints how fast the base circle's window moved, against the
// nominal 20, 50 and 1000 pixels a second. Also prints what rebuilding the
// colour key costs for a full-size ring.

#include "app/angulon.h"
#include "overlay/overlayform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// An Xvfb on a free display between :180 and :199; its pid, or -1.
pid_t StartXvfb(int &display)
{
    for (int n = 180; n < 200; ++n) {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ready[0]);
            const std::string d = ":" + std::to_string(n), fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-displayfd",
                   fd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string answer;
        pollfd p{ready[0], POLLIN, 0};
        char buf[16];
        while (answer.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            const ssize_t got = read(ready[0], buf, sizeof buf);
            if (got <= 0)
                break;
            answer.append(buf, size_t(got));
        }
        close(ready[0]);
        if (!answer.empty() && std::stoi(answer) == n) {
            display = n;
            return pid;
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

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
    const QSize window(972, 972);
    std::vector<double> us;
    for (int i = 0; i < 200; ++i) {
        const int d = 952 - (i % 2) * 10; // alternate so nothing can be reused
        QElapsedTimer t;
        t.start();
        const QRegion r =
            overlay::RingRegion(window, QRect(486 - d / 2, 486 - d / 2, d, d), QPen(Qt::red, 1 + i % 3), 1 + i % 3);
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
    int display = -1;
    pid_t xvfb = StartXvfb(display);
    if (xvfb < 0) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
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
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 0;
}
