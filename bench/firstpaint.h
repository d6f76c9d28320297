#pragma once
// Shared by the start-up programs: ends the program as soon as the watched
// window has painted for the first time, and prints the peak memory. When
// BENCH_T0 holds the launch time (bash's $EPOCHREALTIME), it also prints the
// milliseconds from the launch until the X server reported the window mapped
// and until its first paint had been flushed.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace firstpaint {

// Milliseconds since BENCH_T0, or a negative number without it.
inline double SinceLaunch()
{
    static const char *t0 = std::getenv("BENCH_T0");
    if (!t0 || !*t0)
        return -1;
    char *end = nullptr;
    const double sec = std::strtod(t0, &end);
    // $EPOCHREALTIME follows the locale's decimal point.
    const double usec = (end && (*end == '.' || *end == ',')) ? std::strtod(end + 1, nullptr) : 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (double(now.tv_sec) - sec) * 1e3 + double(now.tv_nsec) / 1e6 - usec / 1e3;
}

// The part of xcb's map notification that names the window (no xcb headers needed).
struct MapNotify {
    uint8_t response_type, pad0;
    uint16_t sequence;
    uint32_t event, window;
};
constexpr uint8_t kMapNotify = 19;

} // namespace firstpaint

class ExitAfterFirstPaint : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ExitAfterFirstPaint(QWidget *window) : window_(window)
    {
        window->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }

protected:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (mappedMs_ < 0 && type == "xcb_generic_event_t") {
            const auto *ev = static_cast<const firstpaint::MapNotify *>(message);
            if ((ev->response_type & 0x7f) == firstpaint::kMapNotify && ev->window == uint32_t(window_->winId()))
                mappedMs_ = firstpaint::SinceLaunch();
        }
        return false;
    }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Queued: the paint itself, and its flush to the screen, come first.
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    const double painted = firstpaint::SinceLaunch();
                    if (painted >= 0)
                        std::printf("mapped_ms %.2f\npainted_ms %.2f\n", mappedMs_, painted);
                    rusage u{};
                    getrusage(RUSAGE_SELF, &u);
                    std::printf("maxrss_kib %ld\n", u.ru_maxrss);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *window_;
    double mappedMs_ = -1;
    bool done_ = false;
};
