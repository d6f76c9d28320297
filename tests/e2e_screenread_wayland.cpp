// Reading the screen on a Wayland desktop, end to end: a headless sway with
// XWayland and the desktop's Screenshot portal (xdg-desktop-portal and its
// wlroots backend), a native Wayland window of this test showing a pattern that
// names each pixel over the whole output, and this test's reader under
// XWayland, where an X11 grab would be black. The pattern program and the
// reader are this binary again (--show-pattern, --read); everything runs as an
// unprivileged user (XWayland turns away clients of root) in a folder of its
// own, and the compositor's process group ends with the test.

#include "compositor.h"
#include "overlay/screenread.h"
#include "pixelpattern.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace headless;
using namespace pixelpattern;

namespace {

const char *const kPatternArg = "--show-pattern";
const char *const kReadArg = "--read";
// The wlroots backend has grim write every screenshot to this one file.
const char *const kPortalFile = "/tmp/out.png";
constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
constexpr int kStartSeconds = 30;

// ---- the two programs inside the session

// A native Wayland window over the whole output, painting Marker() in its
// buffer's pixels; it says so once shown and stays until its input closes.
int ShowPattern(int argc, char **argv)
{
    QApplication app(argc, argv);
    Pattern w;
    w.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&w, 10000))
        return 3;
    QTest::qWait(500);
    std::printf("shown %d %d %g\n", w.width(), w.height(), w.devicePixelRatioF());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}

// Reads each rectangle (x,y,w,h) given after the output folder, one after the
// other, and writes each image there (read-N.png) or says why not.
int ReadScreen(int argc, char **argv)
{
    QApplication app(argc, argv);
    // What a user allows once in the desktop's dialog: screenshots by programs
    // outside a sandbox. Nothing could answer that dialog here.
    QDBusMessage grant = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("SetPermission"));
    grant << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString()
          << QStringList{QStringLiteral("yes")};
    const QDBusMessage granted = QDBusConnection::sessionBus().call(grant, QDBus::Block, 20000);
    if (granted.type() == QDBusMessage::ErrorMessage) {
        std::printf("error -1: permission store: %s\n", qPrintable(granted.errorMessage()));
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    ScreenReader reader;
    for (int i = 3; i < argc; ++i) {
        const QStringList f = QString::fromLatin1(argv[i]).split(QLatin1Char(','));
        const QRect rect(f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt(), f.value(3).toInt());
        QImage image;
        QString error;
        bool answered = false;
        int turns = 0; // of the event loop while the portal works
        QEventLoop loop;
        const auto c = QObject::connect(&reader, &ScreenReader::done, [&](const QImage &im, const QString &e) {
            image = im;
            error = e;
            answered = true;
            loop.quit();
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
        tick.start(10);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        reader.Read(rect);
        const bool inside = answered;
        if (!inside)
            loop.exec();
        QObject::disconnect(c);
        if (!answered)
            error = QStringLiteral("no answer within 30 s");
        else if (inside)
            error = QStringLiteral("answered from inside Read()");
        if (!error.isEmpty()) {
            std::printf("error %d: %s\n", i - 3, qPrintable(error));
        } else {
            image.save(QDir(out).filePath(QStringLiteral("read-%1.png").arg(i - 3)));
            std::printf("read %d %d %d %g %lld %d\n", i - 3, image.width(), image.height(), image.devicePixelRatio(),
                        t.elapsed(), turns);
        }
        std::fflush(stdout);
    }
    return 0;
}

// ---- the test's side

bool AsRoot()
{
    return geteuid() == 0;
}

// A headless sway session of an unprivileged user: its compositor, XWayland,
// session bus, PipeWire and, on demand, the portal, all in one process group.
class SwaySession {
public:
    ~SwaySession() { Stop(); }

    bool Start(int scale, QString *why)
    {
        dir_ = QStringLiteral("/tmp/angulon-sway-%1-%2").arg(getpid()).arg(++count_);
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_);
        chmod(QFile::encodeName(dir_).constData(), 0755);
        for (const char *sub : {"home", "run", "out", "bin"}) {
            const QString p = Path(QString::fromLatin1(sub));
            QDir().mkpath(p);
            chmod(QFile::encodeName(p).constData(), qstrcmp(sub, "run") == 0 ? 0700 : 0755);
            if (AsRoot() && qstrcmp(sub, "bin") != 0)
                (void)!chown(QFile::encodeName(p).constData(), kUser, kUser);
        }
        // The test binary itself runs as the user: a copy the user may execute.
        program_ = Path(QStringLiteral("bin/%1").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        if (!QFile::copy(QCoreApplication::applicationFilePath(), program_)) {
            *why = QStringLiteral("cannot copy the test program to ") + program_;
            return false;
        }
        chmod(QFile::encodeName(program_).constData(), 0755);
        // X servers keep their sockets here; XWayland of an ordinary user cannot make it.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix")) && QDir().mkdir(QStringLiteral("/tmp/.X11-unix")))
            chmod("/tmp/.X11-unix", 01777);

        Write(QStringLiteral("sway.conf"), QStringLiteral("xwayland enable\n"
                                                         "output HEADLESS-1 resolution %1x%2 scale %3\n")
                                               .arg(kOutputWidth)
                                               .arg(kOutputHeight)
                                               .arg(scale));
        // The compositor's displays: its Wayland socket in the session's own
        // folder, and the X display whose lock file names it. The portal starts
        // on the first call, from the session bus, which must know them first.
        // The wlroots backend (0.7) leaves a message that comes while it starts
        // unread until the next one, which held the portal's own start for the
        // bus's 25 s: it is woken and asked until it answers.
        Write(QStringLiteral("session.sh"), QStringLiteral(R"sh(pipewire &
sway -c "$1" &
sway=$!
for i in $(seq 200); do
  for lock in /tmp/.X*-lock; do
    if [ "$(tr -d ' \n' < "$lock" 2>/dev/null)" = "$sway" ]; then n=${lock#/tmp/.X}; DISPLAY=:${n%-lock}; fi
  done
  for s in "$XDG_RUNTIME_DIR"/wayland-*; do [ -S "$s" ] && WAYLAND_DISPLAY=${s##*/}; done
  [ -n "$DISPLAY" ] && [ -n "$WAYLAND_DISPLAY" ] && break
  sleep 0.1
done
export DISPLAY WAYLAND_DISPLAY
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
for i in $(seq 50); do
  dbus-send --session --print-reply --reply-timeout=500 --dest=org.freedesktop.impl.portal.desktop.wlr \
    /org/freedesktop/portal/desktop org.freedesktop.DBus.Peer.Ping > /dev/null 2>&1 && break
done
printf '%s\n' "DISPLAY=$DISPLAY" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" > "$2.part"
mv "$2.part" "$2"
wait
)sh"));
        // A session bus that starts the portal and what it needs, and nothing
        // else: the documents portal, which cannot mount its file system here,
        // could hold the portal's start for the bus's 25 s.
        QDir().mkpath(Path(QStringLiteral("services")));
        for (const char *name : {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.PermissionStore",
                                 "org.freedesktop.impl.portal.desktop.wlr", "org.freedesktop.impl.portal.desktop.gtk",
                                 "ca.desrt.dconf"})
            QFile::copy(QStringLiteral("/usr/share/dbus-1/services/%1.service").arg(QString::fromLatin1(name)),
                        Path(QStringLiteral("services/%1.service").arg(QString::fromLatin1(name))));
        Write(QStringLiteral("bus.conf"),
              QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                             "<auth>EXTERNAL</auth><servicedir>%1</servicedir>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                  .arg(Path(QStringLiteral("services"))));
        const QString ready = Path(QStringLiteral("run/ready"));
        QStringList cmd = AsUser({QStringLiteral("env"), QStringLiteral("-i")});
        cmd << BaseEnvironment() << QStringLiteral("XDG_CURRENT_DESKTOP=sway") << QStringLiteral("WLR_BACKENDS=headless")
            << QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1") << QStringLiteral("dbus-run-session")
            << QStringLiteral("--config-file=") + Path(QStringLiteral("bus.conf")) << QStringLiteral("--")
            << QStringLiteral("sh") << Path(QStringLiteral("session.sh")) << Path(QStringLiteral("sway.conf")) << ready;
        log_ = Path(QStringLiteral("session.log"));
        if (!compositor_.Start(cmd, Path(QStringLiteral("run")), log_)) {
            *why = QStringLiteral("cannot start the session");
            return false;
        }
        for (QDeadlineTimer d(kStartSeconds * 1000); !QFileInfo::exists(ready); QTest::qWait(100))
            if (d.hasExpired() || !compositor_.Running()) {
                *why = QStringLiteral("sway did not come up within %1 s: %2").arg(kStartSeconds).arg(LastLines(log_, 6));
                return false;
            }
        QFile f(ready);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        env_.clear();
        for (const QString &line : BaseEnvironment())
            env_.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            env_.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        env_.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        // A sanitized build's programs report as the test's own settings say.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                env_.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        return true;
    }

    void Stop()
    {
        compositor_.Stop();
        if (!dir_.isEmpty())
            QDir(dir_).removeRecursively();
        dir_.clear();
    }

    // A program of the session: the command, as the session's user, with the
    // session's environment (and the platform plugin given).
    void Launch(QProcess &p, const QStringList &args, const char *platform) const
    {
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        p.setProcessEnvironment(env);
        const QStringList cmd = AsUser(QStringList{program_} + args);
        p.start(cmd.first(), cmd.mid(1));
    }

    QString Path(const QString &name) const { return QDir(dir_).filePath(name); }
    QString Log() const { return LastLines(log_, 12); }
    bool Running() const { return compositor_.Running(); }

private:
    static constexpr uid_t kUser = 65534; // nobody

    static QStringList AsUser(const QStringList &cmd)
    {
        if (!AsRoot())
            return cmd;
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kUser),
                           QStringLiteral("--regid=%1").arg(kUser), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               cmd;
    }
    QStringList BaseEnvironment() const
    {
        return {QStringLiteral("HOME=") + Path(QStringLiteral("home")),
                QStringLiteral("XDG_RUNTIME_DIR=") + Path(QStringLiteral("run")),
                QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8"),
                // No accessibility bus for the portal's dialogs: none is running.
                QStringLiteral("NO_AT_BRIDGE=1")};
    }
    void Write(const QString &name, const QString &text) const
    {
        QFile f(Path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toLocal8Bit());
    }

    static inline int count_ = 0;
    QString dir_, program_, log_;
    Compositor compositor_;
    QProcessEnvironment env_;
};

QStringList Missing()
{
    QStringList missing;
    for (const char *p : {"sway", "Xwayland", "pipewire", "grim", "dbus-run-session", "dbus-update-activation-environment",
                          "dbus-send", "setpriv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            missing << QString::fromLatin1(p);
    for (const char *f : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr",
                          "/usr/libexec/xdg-desktop-portal-gtk"})
        if (!QFileInfo::exists(QString::fromLatin1(f)))
            missing << QString::fromLatin1(f);
    return missing;
}

// One line of a program of the session, within the time.
QString ReadLine(QProcess &p, int ms)
{
    p.waitForStarted();
    for (QDeadlineTimer d(ms); !p.canReadLine() && !d.hasExpired() && p.state() == QProcess::Running;)
        p.waitForReadyRead(100);
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

} // namespace

class TstScreenReadWayland : public QObject {
    Q_OBJECT
private slots:
    void portalUnderSway_data();
    void portalUnderSway();
};

void TstScreenReadWayland::portalUnderSway_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("scale 1") << 1;
    // The desktop scaled for HiDPI: XWayland sees half the pixels the screenshot has.
    QTest::newRow("scale 2") << 2;
}

void TstScreenReadWayland::portalUnderSway()
{
    QFETCH(int, scale);
    if (const QStringList missing = Missing(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed (scripts/deps.sh test): ") + missing.join(QLatin1Char(' '))));
    // Another program's screenshot is none of our business.
    if (QFileInfo::exists(QString::fromLatin1(kPortalFile)))
        QSKIP("/tmp/out.png, the wlroots portal's screenshot file, is in the way");

    SwaySession session;
    QString why;
    QVERIFY2(session.Start(scale, &why), qPrintable(why));

    QProcess pattern;
    session.Launch(pattern, {QString::fromLatin1(kPatternArg)}, "wayland");
    const QString shown = ReadLine(pattern, 20000);
    QVERIFY2(shown.startsWith(QLatin1String("shown")),
             qPrintable(shown + QString::fromLocal8Bit(pattern.readAllStandardError()) + session.Log()));
    QCOMPARE(shown, QStringLiteral("shown %1 %2 %3").arg(kOutputWidth / scale).arg(kOutputHeight / scale).arg(scale));

    // Rectangles in the X server's pixels, as the reader under XWayland has them.
    const QSize xDesktop(kOutputWidth / scale, kOutputHeight / scale);
    const QList<QRect> rects = {
        QRect(101, 57, 333, 222),
        QRect(xDesktop.width() - 100, xDesktop.height() - 50, 200, 150),
        QRect(-30, -20, 100, 90),
    };
    QStringList args{QString::fromLatin1(kReadArg), session.Path(QStringLiteral("out"))};
    for (const QRect &r : rects)
        args << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    QProcess reader;
    session.Launch(reader, args, "xcb");
    QVERIFY(reader.waitForFinished(90000));
    const QStringList lines =
        QString::fromLocal8Bit(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString errors = QString::fromLocal8Bit(reader.readAllStandardError());
    QCOMPARE(lines.size(), rects.size());

    for (int i = 0; i < rects.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char(' '));
        QVERIFY2(f.first() == QLatin1String("read"), qPrintable(lines.at(i) + errors + session.Log()));
        // read <n> <width> <height> <ratio> <ms> <event loop turns>
        qInfo("%s", qPrintable(lines.at(i)));
        // The image has the screenshot's pixels: the X server's rectangle at the desktop's scale...
        const QRect r = rects.at(i);
        QCOMPARE(f.mid(1, 4), (QStringList{QString::number(i), QString::number(r.width() * scale),
                                           QString::number(r.height() * scale), QString::number(scale)}));
        // ...and the event loop ran while the portal worked.
        QVERIFY2(f.at(6).toInt() > 0, qPrintable(lines.at(i)));
        const QImage image(session.Path(QStringLiteral("out/read-%1.png").arg(i)));
        QCOMPARE(image.size(), r.size() * scale);
        const QRect output(0, 0, kOutputWidth, kOutputHeight);
        int wrong = 0;
        QString first;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPoint p = r.topLeft() * scale + QPoint(x, y);
                const QRgb want = output.contains(p) ? Marker(p.x(), p.y()) : qRgb(0, 0, 0);
                const QRgb got = image.pixel(x, y) | 0xff000000u;
                if (got != want && wrong++ == 0)
                    first = QStringLiteral("(%1, %2): %3 for %4")
                                .arg(x)
                                .arg(y)
                                .arg(got, 8, 16, QLatin1Char('0'))
                                .arg(want, 8, 16, QLatin1Char('0'));
            }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("rectangle %1: %2 pixels differ, first %3").arg(i).arg(wrong).arg(first)));
    }
    // The portal's file went with the reading.
    QVERIFY(!QFileInfo::exists(QString::fromLatin1(kPortalFile)));

    pattern.closeWriteChannel();
    QVERIFY(pattern.waitForFinished(10000));
    QVERIFY2(session.Running(), qPrintable(session.Log()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kPatternArg) == 0)
        return ShowPattern(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], kReadArg) == 0)
        return ReadScreen(argc, argv);
    // The test itself needs no display; its programs run on the compositor's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TstScreenReadWayland test;
    const int rc = QTest::qExec(&test, argc, argv);
    // A reading that failed half way may leave the portal's file behind.
    if (QFileInfo f(QString::fromLatin1(kPortalFile)); f.exists() && f.ownerId() == 65534)
        QFile::remove(f.filePath());
    return rc;
}

#include "e2e_screenread_wayland.moc"
