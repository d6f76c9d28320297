#pragma once
// Shared by the two start-up programs: ends the program as soon as the watched
// window has painted for the first time, and prints the peak memory.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>
#include <sys/resource.h>

class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(QObject *window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Queued: the paint itself, and its flush to the screen, come first.
            QMetaObject::invokeMethod(
                qApp,
                [] {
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
    bool done_ = false;
};
