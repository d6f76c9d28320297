#pragma once
// An X server of the caller's own for tests and benchmarks that need a real one.

#include <QProcess>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace xvfb {

// Starts a program that ends with this process, even if this one is killed.
// Its output goes to /dev/null unless keepFd (a descriptor to pass on) is given.
inline pid_t Spawn(const std::vector<std::string> &args, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        if (keepFd < 0) {
            (void)!freopen("/dev/null", "w", stdout);
            (void)!freopen("/dev/null", "w", stderr);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline void Stop(pid_t &pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Starts Xvfb on the first display in [first, last) that it confirms serving
// (-displayfd), so that parallel runs never share one. Returns its pid, or -1.
inline pid_t Start(int first, int last, int width, int height, int &display)
{
    for (int n = first; n < last; ++n) {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_t pid = Spawn({"Xvfb", ":" + std::to_string(n), "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
                           "-displayfd", std::to_string(ready[1])},
                          ready[1]);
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
        Stop(pid);
    }
    return -1;
}

// An Xvfb of our own and, when asked, openbox on it; both end with this object.
class Server {
public:
    bool Start(int first, int last, int width, int height)
    {
        xvfb_ = xvfb::Start(first, last, width, height, display_);
        return xvfb_ > 0;
    }
    // Start, then point Qt's xcb platform at the server (before the
    // QApplication is made); says why on standard error when it cannot.
    bool StartForQt(int first, int last, int width, int height)
    {
        if (!Start(first, last, width, height)) {
            std::fprintf(stderr, "could not start Xvfb\n");
            return false;
        }
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display_));
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    // The window manager announces itself on the root window; wait for that.
    bool StartWindowManager()
    {
        wm_ = Spawn({"openbox", "--sm-disable"});
        for (int i = 0; i < 100; ++i) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(2000);
            if (xprop.readAll().contains("window id"))
                return true;
            usleep(50000);
        }
        return false;
    }
    void Stop()
    {
        xvfb::Stop(wm_);
        xvfb::Stop(xvfb_);
    }
    ~Server() { Stop(); }
    int Display() const { return display_; }

private:
    pid_t xvfb_ = -1, wm_ = -1;
    int display_ = -1;
};

} // namespace xvfb
