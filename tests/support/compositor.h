#pragma once
// Headless Wayland compositors for the end-to-end tests: one started in a
// process group of its own, with its log, and short runs of helper programs.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace headless {

// A compositor and everything it starts, in a process group of its own so that
// one signal ends them all; the group also ends if this process is killed.
// This process adopts what the group leaves orphaned, to reap it at the end.
class Compositor {
public:
    bool Start(const QStringList &args, const QString &runtimeDir, const QString &log)
    {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        const QByteArray logPath = QFile::encodeName(log);
        const QByteArray runtime = QFile::encodeName(runtimeDir);
        std::vector<QByteArray> argBytes;
        for (const QString &a : args)
            argBytes.push_back(a.toLocal8Bit());
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            (void)!freopen("/dev/null", "r", stdin);
            (void)!freopen(logPath.constData(), "w", stdout);
            dup2(fileno(stdout), fileno(stderr));
            std::vector<char *> argv;
            for (QByteArray &a : argBytes)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid_ > 0;
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            usleep(100000);
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // The group's other processes, once ours to reap.
        for (int i = 0; i < 50; ++i) {
            const pid_t reaped = waitpid(-pid_, nullptr, WNOHANG);
            if (reaped < 0)
                break;
            if (reaped == 0)
                usleep(20000);
        }
        pid_ = -1;
    }
    ~Compositor() { Stop(); }

private:
    pid_t pid_ = -1;
};

// Runs a program to its end (10 s at most) and returns what it printed.
inline QString Run(const QString &program, const QStringList &args, const QProcessEnvironment &env, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    const bool done = p.waitForFinished(10000);
    if (exitCode)
        *exitCode = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The last n lines of a log, on one line, for a failure message.
inline QString LastLines(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, int(lines.size()) - n)).join(QStringLiteral(" | "));
}

} // namespace headless
