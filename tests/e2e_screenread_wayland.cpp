// Reading the screen on a Wayland desktop, end to end: a headless sway with
// XWayland and the desktop's Screenshot portal (xdg-desktop-portal and its
// wlroots backend), a native Wayland window of this test showing a pattern that
// names each pixel over the whole output, and this test's reader under
// XWayland, where an X11 grab would be black. Then Fit to image the same way:
// a native window shows a drawn disc, and the program's windows under XWayland
// fit the base circle to it. The pattern and disc programs, the reader and the
// program are this binary again (--show-pattern, --show-disc, --read, --fit);
// everything runs as an unprivileged user (XWayland turns away clients of root)
// in a folder of its own, and the compositor's process group ends with the test.

#include "app/angulon.h"
#include "compositor.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "screen/readerror.h"
#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"
#include "pixelpattern.h"
#include "scenes.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace headless;
using namespace pixelpattern;

namespace {

const char *const kPatternArg = "--show-pattern";
const char *const kReadArg = "--read";
const char *const kDiscArg = "--show-disc";
const char *const kFitArg = "--fit";
const char *const kRingsArg = "--show-rings";
// The wlroots backend has grim write every screenshot to this one file.
const char *const kPortalFile = "/tmp/out.png";
constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
constexpr int kStartSeconds = 30;

// The disc, in logical pixels from the middle of the output: near the base
// circle the program puts there (190 px), a fraction of a pixel off the grid.
constexpr double kDiscDx = 13.3, kDiscDy = -7.6, kDiscDiameter = 194.8;

// ---- the two programs inside the session

// Says "shown <width> <height> <ratio>" once the window is on the screen, then
// keeps it there until the program's input closes (or `lifetimeMs` passes).
int ShowUntilInputCloses(QApplication &app, QWidget &w, int lifetimeMs)
{
    if (!QTest::qWaitForWindowExposed(&w, 10000))
        return 3;
    QTest::qWait(500);
    std::printf("shown %d %d %g\n", w.width(), w.height(), w.devicePixelRatioF());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    QTimer::singleShot(lifetimeMs, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}

// A native Wayland window over the whole output, painting Marker() in its
// buffer's pixels; it says so once shown and stays until its input closes.
int ShowPattern(int argc, char **argv)
{
    QApplication app(argc, argv);
    Pattern w;
    w.showFullScreen();
    return ShowUntilInputCloses(app, w, 60000);
}

// What a user allows once in the desktop's dialog: screenshots by programs
// outside a sandbox. Nothing could answer that dialog here.
bool GrantScreenshots()
{
    QDBusMessage grant = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("SetPermission"));
    grant << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString()
          << QStringList{QStringLiteral("yes")};
    const QDBusMessage granted = QDBusConnection::sessionBus().call(grant, QDBus::Block, 20000);
    if (granted.type() == QDBusMessage::ErrorMessage) {
        std::printf("error -1: permission store: %s\n", qPrintable(granted.errorMessage()));
        std::fflush(stdout);
        return false;
    }
    return true;
}

// Reads each rectangle (x,y,w,h) given after the output folder, one after the
// other, and writes each image there (read-N.png) or says why not.
int ReadScreen(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!GrantScreenshots())
        return 2;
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

// A native Wayland window over the whole output showing a bright disc on dark
// ground, drawn in its buffer's pixels; like the pattern, it stays until its
// input closes.
class DiscWindow : public QWidget {
public:
    DiscWindow()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        const QSize device(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        if (image_.size() != device) {
            scenes::Image im(device.width(), device.height(), 0.1f);
            scenes::Disc disc;
            disc.cx = (width() / 2.0 + kDiscDx) * dpr;
            disc.cy = (height() / 2.0 + kDiscDy) * dpr;
            disc.radius = kDiscDiameter / 2 * dpr;
            disc.blur = 0.8 * dpr;
            disc.ground = 0.1;
            disc.contrast = 0.7;
            scenes::Draw(im, disc);
            image_ = QImage(device, QImage::Format_RGB32);
            for (int y = 0; y < device.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image_.scanLine(y));
                for (int x = 0; x < device.width(); ++x) {
                    const int g = std::clamp(int(std::lround(im.at(x, y) * 255)), 0, 255);
                    line[x] = qRgb(g, g, g);
                }
            }
            image_.setDevicePixelRatio(dpr);
        }
        QPainter p(this);
        p.drawImage(QPointF(0, 0), image_);
    }

private:
    QImage image_;
};

// Tiled, not full screen: sway hides the floating windows of other programs
// (the overlays) behind a full-screen one. Stacking desktops (KWin, GNOME
// Shell) place a new window where they like: there "full" puts the disc over
// the whole output, and the overlays stay above it once it loses the focus.
int ShowDisc(int argc, char **argv)
{
    QApplication app(argc, argv);
    DiscWindow w;
    if (argc > 2 && qstrcmp(argv[2], "full") == 0)
        w.showFullScreen();
    else
        w.show();
    return ShowUntilInputCloses(app, w, 90000);
}

// Pixels of the red or blue ring in a screenshot of the grey scene.
int RingPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += std::abs(qRed(c) - qGreen(c)) > 60 || std::abs(qBlue(c) - qGreen(c)) > 60;
        }
    return n;
}

// The compositor's own screenshot (grim, which the portal's backend runs too)
// of the whole output, or of a rectangle of the X server.
bool Screenshot(const QString &file, const QRect &r = QRect())
{
    QProcess grim;
    QStringList args;
    if (r.isValid())
        args << QStringLiteral("-g") << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    grim.start(QStringLiteral("grim"), args << file);
    return grim.waitForFinished(5000) && grim.exitCode() == 0;
}

// The ring pixels in a screenshot of a rectangle of the X server, -1 if none was taken.
int RingPixelsOnScreen(const QRect &r, const QString &file)
{
    return Screenshot(file, r) ? RingPixels(QImage(file)) : -1;
}

// The program's windows under XWayland over a picture: a screenshot of the
// picture alone (beneath.png), then one once the compositor shows the rings
// and has settled (shown.png); it says where the windows are, in the X
// server's pixels.
int ShowRings(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!Screenshot(out.filePath(QStringLiteral("beneath.png"))))
        return 2;
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    if (!QTest::qWaitForWindowExposed(MainForm, 10000) || !QTest::qWaitForWindowExposed(MeasureForm, 10000))
        return 3;
    const QString shown = out.filePath(QStringLiteral("shown.png"));
    QImage last;
    for (QDeadlineTimer d(20000); !d.hasExpired(); QTest::qWait(50)) {
        if (!Screenshot(shown))
            return 4;
        const QImage now(shown);
        if (RingPixels(now) > 0 && now == last)
            break;
        last = now;
    }
    auto line = [](const char *name, const QRect &r) {
        std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
    };
    line("MainForm", QRect(MainForm->Left, MainForm->Top, MainForm->width(), MainForm->height()));
    line("MeasureForm", QRect(MeasureForm->Left, MeasureForm->Top, MeasureForm->width(), MeasureForm->height()));
    line("Form2", Form2->frameGeometry());
    std::printf("alpha %d\n", int(MainForm->testAttribute(Qt::WA_TranslucentBackground)));
    std::fflush(stdout);
    return 0;
}

// The program's windows under XWayland over the disc: how long the compositor
// takes to show the see-through circles once their shapes are emptied (and, to
// compare, once the overlays are hidden); then Fit to image with the base
// circle, as the user has it and with the overlays hidden, and each time what
// it wrote and where it put the circle.
int FitOverDisc(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!GrantScreenshots())
        return 2;
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    if (!QTest::qWaitForWindowExposed(MainForm, 10000) || !QTest::qWaitForWindowExposed(MeasureForm, 10000))
        return 3;
    const QString probe = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("probe.png"));
    const QRect square(MainForm->Left, MainForm->Top, MainForm->width(), MainForm->height());
    auto seeThrough = [](bool on) {
        for (TOverlayForm *w : {static_cast<TOverlayForm *>(MainForm), static_cast<TOverlayForm *>(MeasureForm),
                                static_cast<TOverlayForm *>(CompareForm)})
            w->SetSeeThrough(on);
    };
    // The rings first on the screen, then off: the last screenshot begun with
    // them and the end of the first without them bound the compositor's delay.
    auto ringsOn = [&] {
        int rings = 0;
        for (QDeadlineTimer d(10000); (rings = RingPixelsOnScreen(square, probe)) <= 0 && !d.hasExpired();)
            QTest::qWait(50);
        return rings;
    };
    QElapsedTimer t;
    auto ringsOff = [&](const char *name, const std::function<void()> &off) {
        const int rings = ringsOn();
        t.restart();
        off();
        qint64 lastWith = -1, firstWithout = -1;
        while (t.elapsed() < 5000) {
            const qint64 begun = t.elapsed();
            QCoreApplication::processEvents();
            if (RingPixelsOnScreen(square, probe) == 0) {
                firstWithout = t.elapsed();
                break;
            }
            lastWith = begun;
        }
        std::printf("%s %d %lld %lld\n", name, rings, lastWith, firstWithout);
    };
    const QList<QWidget *> overlays{MainForm, MeasureForm, CompareForm};
    // grim needs a wlroots compositor; elsewhere (KWin, GNOME Shell) only the fits run.
    if (RingPixelsOnScreen(square, probe) >= 0) {
        ringsOff("repaint", [&] { seeThrough(true); });
        seeThrough(false);
        // As a reference, the same for the overlays taken off the screen.
        ringsOff("unmap", [&] {
            for (QWidget *w : overlays)
                w->hide();
        });
        for (QWidget *w : overlays)
            w->show();
        ringsOn();
    } else {
        QTest::qWait(500);
    }

    // Fit to image as the user has it, then with the overlays out of the way.
    auto fit = [&](const char *name) {
        // A second fit may well write the same line as the first.
        const QString before = QStringLiteral("(fitting)");
        Form2->lblFitResult->setText(before);
        t.restart();
        QTest::mouseClick(Form2->btnFitCircle, Qt::LeftButton);
        for (QDeadlineTimer d(30000); Form2->lblFitResult->text() == before && !d.hasExpired();)
            QTest::qWait(10);
        const qint64 took = t.elapsed();
        const int d = MainForm->shpBase->width();
        const double dpr = MainForm->devicePixelRatioF();
        std::printf("%s %lld %d %d %.2f %.2f %s\n", name, took, d,
                    overlay::CircleDiameter(Form2->TrackBar3->value(), Form2->TrackBar1->value()),
                    MainForm->Left + overlay::RingCentreOffset(MainForm->width(), d, dpr),
                    MainForm->Top + overlay::RingCentreOffset(MainForm->height(), d, dpr),
                    qPrintable(Form2->lblFitResult->text()));
        std::fflush(stdout);
    };
    fit("shown");
    // Now and then headless sway at scale 2 keeps showing hidden X windows in its
    // screenshots for seconds; the fit then says so, and the user presses again.
    if (Form2->lblFitResult->text().endsWith(screen::ReadErrorText(screen::ReadError::CirclesStayed)))
        fit("shown");
    for (QWidget *w : overlays)
        w->hide();
    QTest::qWait(300);
    fit("hidden");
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

    // config: lines for sway's configuration beyond the output's.
    bool Start(int scale, QString *why, const QString &config = QString())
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
                                               .arg(scale) +
                                           config);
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

// A session whose native window shows the disc alone in the tiles, borderless,
// over the whole output; the control window floats almost wholly off it, out
// of the way of a read.
void StartOverDisc(SwaySession &session, QProcess &disc, int scale)
{
    QString why;
    QVERIFY2(session.Start(scale, &why,
                           QStringLiteral("default_border none\n"
                                          "for_window [shell=\"xwayland\" title=\"^Angulon$\"] floating enable, "
                                          "move position -440 0\n")),
             qPrintable(why));
    session.Launch(disc, {QString::fromLatin1(kDiscArg)}, "wayland");
    QCOMPARE(ReadLine(disc, 20000),
             QStringLiteral("shown %1 %2 %3").arg(kOutputWidth / scale).arg(kOutputHeight / scale).arg(scale));
}

} // namespace

class TstScreenReadWayland : public QObject {
    Q_OBJECT
private slots:
    void init();
    void portalUnderSway_data();
    void portalUnderSway();
    void fitUnderSway_data();
    void fitUnderSway();
    void ringsAloneUnderSway_data();
    void ringsAloneUnderSway();
};

void TstScreenReadWayland::init()
{
    if (const QStringList missing = Missing(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed (scripts/deps.sh test): ") + missing.join(QLatin1Char(' '))));
    // Another program's screenshot is none of our business.
    if (QFileInfo::exists(QString::fromLatin1(kPortalFile)))
        QSKIP("/tmp/out.png, the wlroots portal's screenshot file, is in the way");
}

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

void TstScreenReadWayland::fitUnderSway_data()
{
    portalUnderSway_data();
}

void TstScreenReadWayland::fitUnderSway()
{
    QFETCH(int, scale);

    SwaySession session;
    QProcess disc;
    StartOverDisc(session, disc, scale);
    if (QTest::currentTestFailed())
        return;

    QProcess program;
    session.Launch(program, {QString::fromLatin1(kFitArg), session.Path(QStringLiteral("out"))}, "xcb");
    QVERIFY(program.waitForFinished(90000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QMap<QString, QStringList> lines;
    for (const QString &l :
         QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qInfo("%s", qPrintable(l));
        lines.insert(l.section(QLatin1Char(' '), 0, 0), l.split(QLatin1Char(' ')).mid(1));
    }
    QVERIFY2(program.exitCode() == 0 && lines.contains(QStringLiteral("hidden")),
             qPrintable(QStringList(lines.keys()).join(QLatin1Char('|')) + errors + session.Log()));

    // repaint <ring pixels shown> <last screenshot begun with rings, ms> <first without, ended, ms>
    const QStringList repaint = lines.value(QStringLiteral("repaint"));
    QVERIFY2(repaint.value(0).toInt() > 0, "the rings never showed on the screen");
    // <name> <ms> <ring width> <bars' diameter> <centre x> <centre y> <line>
    const QStringList shown = lines.value(QStringLiteral("shown"));
    const QString head = QStringLiteral("Base circle: disc edge, diameter ");
    // sway draws an X window's whole rectangle whatever its shape, so emptied
    // shapes leave the overlays over the disc: on a Wayland desktop the fit
    // hides them for the read, and the user's fit finds the disc.
    QVERIFY2(shown.mid(5).join(QLatin1Char(' ')).startsWith(head), qPrintable(shown.join(QLatin1Char(' '))));
    QVERIFY2(std::fabs(shown.mid(5).join(QLatin1Char(' ')).mid(head.size()).section(QLatin1Char(' '), 0, 0)
                           .replace(QLatin1Char(','), QLatin1Char('.')).toDouble() - kDiscDiameter) < 0.15,
             qPrintable(shown.join(QLatin1Char(' '))));

    // With the overlays hidden beforehand the same: the portal's screenshot,
    // fitted and the circle placed at whole pixels.
    const QStringList hidden = lines.value(QStringLiteral("hidden"));
    const QString line = hidden.mid(5).join(QLatin1Char(' '));
    QVERIFY2(line.startsWith(head), qPrintable(line + errors));
    const double fitted = line.mid(head.size()).section(QLatin1Char(' '), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    QVERIFY2(std::fabs(fitted - kDiscDiameter) < 0.15, qPrintable(line));
    QCOMPARE(hidden.value(1).toInt(), int(std::lround(kDiscDiameter)));
    QCOMPARE(hidden.value(2).toInt(), int(std::lround(kDiscDiameter)));
    const QPointF centre(kOutputWidth / scale / 2.0 + kDiscDx, kOutputHeight / scale / 2.0 + kDiscDy);
    QVERIFY2(std::fabs(hidden.value(3).toDouble() - centre.x()) <= 0.75 && std::fabs(hidden.value(4).toDouble() - centre.y()) <= 0.75,
             qPrintable(hidden.join(QLatin1Char(' '))));
    // The portal's file went with the reading.
    QVERIFY(!QFileInfo::exists(QString::fromLatin1(kPortalFile)));

    disc.closeWriteChannel();
    QVERIFY(disc.waitForFinished(10000));
    QVERIFY2(session.Running(), qPrintable(session.Log()));
}

void TstScreenReadWayland::ringsAloneUnderSway_data()
{
    portalUnderSway_data();
}

// sway draws an X window's whole rectangle whatever its shape: the circles
// over a native window's picture must draw only their rings, not a black
// square that hides the picture.
void TstScreenReadWayland::ringsAloneUnderSway()
{
    QFETCH(int, scale);
    SwaySession session;
    QProcess disc;
    StartOverDisc(session, disc, scale);
    if (QTest::currentTestFailed())
        return;

    QProcess program;
    session.Launch(program, {QString::fromLatin1(kRingsArg), session.Path(QStringLiteral("out"))}, "xcb");
    QVERIFY(program.waitForFinished(90000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QMap<QString, QRect> windows;
    bool alpha = false;
    for (const QString &l :
         QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = l.split(QLatin1Char(' '));
        if (f.first() == QLatin1String("alpha"))
            alpha = f.value(1) == QLatin1String("1");
        else if (f.size() == 5)
            windows.insert(f.first(), QRect(f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), f.at(4).toInt()));
    }
    QVERIFY2(program.exitCode() == 0 && windows.size() == 3, qPrintable(errors + session.Log()));
    QVERIFY(alpha);

    const QImage beneath = QImage(session.Path(QStringLiteral("out/beneath.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage shown = QImage(session.Path(QStringLiteral("out/shown.png"))).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(kOutputWidth, kOutputHeight));
    QCOMPARE(beneath.size(), shown.size());
    const auto device = [scale](const QRect &r) { return QRect(r.topLeft() * scale, r.size() * scale); };
    const QRegion overlays =
        (QRegion(device(windows.value(QStringLiteral("MainForm")))) + device(windows.value(QStringLiteral("MeasureForm")))) -
        device(windows.value(QStringLiteral("Form2")));
    // Over the picture the screen changes only where a ring or a tick lies,
    // and there it is the ring's own colour.
    int ring = 0, other = 0;
    QString first;
    for (const QRect &r : overlays)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb was = beneath.pixel(x, y), is = shown.pixel(x, y);
                if (is == was)
                    continue;
                if (is == qRgb(255, 0, 0) || is == qRgb(0, 0, 255))
                    ++ring;
                else if (other++ == 0)
                    first = QStringLiteral("(%1, %2): %3 over %4").arg(x).arg(y).arg(is, 8, 16).arg(was, 8, 16);
            }
    qInfo("ring pixels %d, others %d %s", ring, other, qPrintable(first));
    QVERIFY2(ring > 0, "no ring on the screen");
    QVERIFY2(other == 0, qPrintable(QStringLiteral("%1 pixels neither the picture nor a ring, first %2").arg(other).arg(first)));

    disc.closeWriteChannel();
    QVERIFY(disc.waitForFinished(10000));
    QVERIFY2(session.Running(), qPrintable(session.Log()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kPatternArg) == 0)
        return ShowPattern(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kDiscArg) == 0)
        return ShowDisc(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], kFitArg) == 0)
        return FitOverDisc(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], kReadArg) == 0)
        return ReadScreen(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], kRingsArg) == 0)
        return ShowRings(argc, argv);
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
