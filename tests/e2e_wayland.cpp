// The program on a Wayland desktop, through XWayland: each row starts a
// headless compositor of its own, runs the program there and shows the Measure
// page, then asks the X server where the overlays are and whether it is still
// alive. The program runs as a child process (this binary with
// --show-measure-page), since a Qt application cannot change its X server.

#include "compositor.h"
#include "regional.h"
#include "testutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace headless;
using namespace testutil;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// The overlays on a 1920 × 1080 screen: 90 % of its height, centred.
constexpr int kOverlaySize = 972;
const QPoint kOverlayPlace((kScreenWidth - kOverlaySize) / 2, (kScreenHeight - kOverlaySize) / 2);
constexpr int kStartSeconds = 20;
constexpr int kBaseSteps = 30;
const char *const kDriverArg = "--show-measure-page";

// Where the X server has a window: its absolute place, size and map state.
struct XGeometry {
    QRect rect;
    bool viewable = false;
};

XGeometry AskXServer(const QString &window, const QProcessEnvironment &env)
{
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, env);
    auto field = [&](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch m = re.match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    XGeometry g;
    g.rect = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    g.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    return g;
}

QString TransientFor(const QString &window, const QProcessEnvironment &env)
{
    const QString prop =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")}, env);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(prop);
    return m.hasMatch() ? m.captured(1) : prop.trimmed();
}

// The compositor's own screenshot of its output, each taken in a folder of its
// own (the tool names the file); taken again until two in a row agree and
// `ready` holds for them. Null if none could be taken.
QImage SettledScreenshot(const QStringList &command, const QProcessEnvironment &env, const QString &dir,
                         const std::function<bool(const QImage &)> &ready)
{
    static int count = 0;
    QImage last;
    for (QDeadlineTimer d(20000); !d.hasExpired(); QTest::qWait(50)) {
        const QString folder = QDir(dir).filePath(QStringLiteral("shot-%1").arg(++count));
        QDir().mkpath(folder);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return {};
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        if (files.isEmpty())
            return {};
        const QImage now = QImage(QDir(folder).filePath(files.first())).convertToFormat(QImage::Format_RGB32);
        if (now == last && ready(now))
            return now;
        last = now;
    }
    return {};
}

// The child: the program's windows on the compositor's X server, the Measure
// page shown; it prints the windows the parent is to look at and stays until
// its standard input closes.
int ShowMeasurePage(int argc, char **argv)
{
    QApplication app(argc, argv);
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    if (!QTest::qWaitForWindowExposed(MainForm, 10000) || !QTest::qWaitForWindowExposed(MeasureForm, 10000))
        return 3;
    // The arrow buttons' step moves the base circle: a window manager that
    // keeps windows where it put them would show it at its first place.
    MoveDirection = 3;
    for (int i = 0; i < kBaseSteps; ++i)
        MainForm->Timer1Timer(MainForm->Timer1);
    // The parent waits for the X server to show the moves; here they need only be sent.
    QCoreApplication::processEvents();
    auto line = [](const char *name, QWidget *w, int left, int top) {
        std::printf("%s 0x%llx %d %d %d %d\n", name, static_cast<unsigned long long>(w->winId()), left, top, w->width(),
                    w->height());
    };
    line("Form2", Form2, Form2->x(), Form2->y());
    line("MainForm", MainForm, MainForm->Left, MainForm->Top);
    line("MeasureForm", MeasureForm, MeasureForm->Left, MeasureForm->Top);
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    QTimer::singleShot(30000, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}

} // namespace

class TstWaylandE2E : public QObject {
    Q_OBJECT
private slots:
    void measurePageUnderCompositor_data();
    void measurePageUnderCompositor();
};

void TstWaylandE2E::measurePageUnderCompositor_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("authFile");
    // How to take a screenshot of the compositor's output, if it has a way.
    QTest::addColumn<QStringList>("screenshot");
    const QString size = QStringLiteral("%1x%2").arg(kScreenWidth).arg(kScreenHeight);
    // GNOME's compositor needs a session bus; it starts XWayland at once.
    QTest::newRow("mutter") << QStringList{QStringLiteral("dbus-run-session"),
                                           QStringLiteral("--"),
                                           QStringLiteral("mutter"),
                                           QStringLiteral("--wayland"),
                                           QStringLiteral("--headless"),
                                           QStringLiteral("--virtual-monitor"),
                                           size,
                                           QStringLiteral("--wayland-display=angulon-test")}
                            << QStringLiteral("Using public X11 display :(\\d+)")
                            << QStringLiteral(".mutter-Xwaylandauth.*") << QStringList();
    // Weston starts XWayland with the first X client; its screenshot tool
    // needs the debugging protocols.
    QTest::newRow("weston") << QStringList{QStringLiteral("weston"),
                                           QStringLiteral("--backend=headless-backend.so"),
                                           QStringLiteral("--use-pixman"),
                                           QStringLiteral("--xwayland"),
                                           QStringLiteral("--width=%1").arg(kScreenWidth),
                                           QStringLiteral("--height=%1").arg(kScreenHeight),
                                           QStringLiteral("--socket=angulon-test"),
                                           QStringLiteral("--debug")}
                            << QStringLiteral("xserver listening on display :(\\d+)") << QString()
                            << QStringList{QStringLiteral("weston-screenshooter")};
}

void TstWaylandE2E::measurePageUnderCompositor()
{
    QFETCH(QStringList, command);
    QFETCH(QString, announcement);
    QFETCH(QString, authFile);
    QFETCH(QStringList, screenshot);
    if (QStandardPaths::findExecutable(command.first()).isEmpty() ||
        QStandardPaths::findExecutable("Xwayland").isEmpty())
        QSKIP(qPrintable(command.first() + QStringLiteral(" or Xwayland is not installed (scripts/deps.sh test)")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(runtime));
    chmod(QFile::encodeName(runtime).constData(), 0700);
    const QString log = dir.filePath(QStringLiteral("compositor.log"));
    Compositor compositor;
    QVERIFY(compositor.Start(command, runtime, log));

    // The compositor names its X display in its log.
    QString display;
    const QRegularExpression announced(announcement);
    for (int i = 0; i < kStartSeconds * 10 && display.isEmpty() && compositor.Running(); ++i) {
        QTest::qWait(100);
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = announced.match(QString::fromLocal8Bit(f.readAll()));
            if (m.hasMatch())
                display = QLatin1Char(':') + m.captured(1);
        }
    }
    if (display.isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 did not start an X server here within %2 s: %3")
                             .arg(command.join(QLatin1Char(' ')))
                             .arg(kStartSeconds)
                             .arg(LastLines(log, 3))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    if (!authFile.isEmpty()) {
        // The X server may take a moment after its display is announced.
        QStringList found;
        for (int i = 0; i < 50 && found.isEmpty(); ++i, QTest::qWait(100))
            found = QDir(runtime).entryList({authFile}, QDir::Files | QDir::Hidden);
        QVERIFY2(!found.isEmpty(), qPrintable(LastLines(log, 5)));
        env.insert(QStringLiteral("XAUTHORITY"), QDir(runtime).filePath(found.first()));
    }

    // The output before the program: the desktop's background, settled.
    QProcessEnvironment wayland = env;
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("angulon-test"));
    QImage before;
    if (!screenshot.isEmpty()) {
        before = SettledScreenshot(screenshot, wayland, dir.path(), [](const QImage &) { return true; });
        QVERIFY2(!before.isNull(), qPrintable(screenshot.first() + QStringLiteral(" took no screenshot: ") + LastLines(log, 5)));
    }

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kDriverArg)});
    QVERIFY(program.waitForStarted());
    QMap<QString, QStringList> windows;
    QDeadlineTimer deadline(kStartSeconds * 1000);
    while (windows.size() < 3 && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        while (program.canReadLine()) {
            const QStringList f = QString::fromLatin1(program.readLine()).split(QLatin1Char(' '));
            windows[f.first()] = f.mid(1);
        }
    }
    QVERIFY2(windows.size() == 3,
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError()) + LastLines(log, 5)));

    const QString control = windows[QStringLiteral("Form2")].at(0);
    for (const char *name : {"MainForm", "MeasureForm"}) {
        const QStringList w = windows[QString::fromLatin1(name)];
        const QRect placed(w.at(1).toInt(), w.at(2).toInt(), w.at(3).toInt(), w.at(4).toInt());
        // The program places the overlay by today's rule on the compositor's screen
        // (the base circle then moved by the arrow buttons' step)...
        const QPoint moved(qstrcmp(name, "MainForm") == 0 ? kBaseSteps : 0, 0);
        QCOMPARE(placed, QRect(kOverlayPlace + moved, QSize(kOverlaySize, kOverlaySize)));
        // ...the X server shows it at that size, where the program put it once
        // the compositor has taken the moves (a busy machine lags behind)...
        XGeometry x = AskXServer(w.at(0), env);
        for (QDeadlineTimer settled(10000); x.rect.topLeft() != placed.topLeft() && !settled.hasExpired();
             QTest::qWait(50))
            x = AskXServer(w.at(0), env);
        QVERIFY2(x.viewable, name);
        QCOMPARE(x.rect.size(), placed.size());
        QCOMPARE(x.rect.topLeft(), placed.topLeft());
        // ...as a transient of the control window, not of a window that is never mapped.
        QCOMPARE(TransientFor(w.at(0), env), control);
    }

    // The compositor draws only the rings over what lies beneath (it ignores
    // the X shape where it draws, and the square was black).
    if (!screenshot.isEmpty()) {
        const QColor red(255, 0, 0), blue(0, 0, 255);
        QRegion overlays;
        for (const char *name : {"MainForm", "MeasureForm"}) {
            const QStringList w = windows[QString::fromLatin1(name)];
            overlays += QRect(w.at(1).toInt(), w.at(2).toInt(), w.at(3).toInt(), w.at(4).toInt());
        }
        // The control window, its frame and shadow, where the X server has it
        // (the program cannot know where the compositor put it).
        const XGeometry c = AskXServer(control, env);
        QVERIFY(c.viewable);
        overlays -= c.rect.adjusted(-100, -100, 100, 100);
        const auto count = [&](const QImage &shot, int *others, QString *first) {
            int rings = 0;
            for (const QRect &r : overlays)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QColor is = shot.pixelColor(x, y), was = before.pixelColor(x, y);
                        if (is == was)
                            continue;
                        if (is == red || is == blue)
                            ++rings;
                        else if (others && (*others)++ == 0)
                            *first = QStringLiteral("(%1, %2): %3 over %4").arg(x).arg(y).arg(is.name(), was.name());
                    }
            return rings;
        };
        const QImage after = SettledScreenshot(screenshot, wayland, dir.path(),
                                               [&](const QImage &shot) { return count(shot, nullptr, nullptr) > 0; });
        QVERIFY2(!after.isNull(), "the rings never showed on the screen");
        QCOMPARE(after.size(), before.size());
        int others = 0;
        QString first;
        const int rings = count(after, &others, &first);
        qInfo("ring pixels %d, others %d %s", rings, others, qPrintable(first));
        QVERIFY2(others == 0,
                 qPrintable(QStringLiteral("%1 pixels neither beneath nor a ring, first %2").arg(others).arg(first)));
    }

    // The X server and its compositor outlive the overlays: the server still
    // answers, and the program has not lost its connection.
    int rc = -1;
    Run(QStringLiteral("xwininfo"), {QStringLiteral("-root")}, env, &rc);
    QCOMPARE(rc, 0);
    program.write("\n");
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("connection broke")), qPrintable(errors));
    QVERIFY2(compositor.Running(), qPrintable(LastLines(log, 5)));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString compositorLog = QString::fromLocal8Bit(f.readAll());
    QVERIFY2(!compositorLog.contains(QStringLiteral("Segmentation fault")), qPrintable(LastLines(log, 12)));
    // GNOME's compositor warns of a transient parent it does not manage.
    QVERIFY2(!compositorLog.contains(QStringLiteral("Invalid WM_TRANSIENT_FOR")), qPrintable(LastLines(log, 12)));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kDriverArg) == 0)
        return ShowMeasurePage(argc, argv);
    // The test itself needs no display; the program runs on the compositor's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TstWaylandE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "e2e_wayland.moc"
