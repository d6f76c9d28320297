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
                            << QStringLiteral(".mutter-Xwaylandauth.*");
    // Weston starts XWayland with the first X client.
    QTest::newRow("weston") << QStringList{QStringLiteral("weston"),
                                           QStringLiteral("--backend=headless-backend.so"),
                                           QStringLiteral("--use-pixman"),
                                           QStringLiteral("--xwayland"),
                                           QStringLiteral("--width=%1").arg(kScreenWidth),
                                           QStringLiteral("--height=%1").arg(kScreenHeight),
                                           QStringLiteral("--socket=angulon-test")}
                            << QStringLiteral("xserver listening on display :(\\d+)") << QString();
}

void TstWaylandE2E::measurePageUnderCompositor()
{
    QFETCH(QStringList, command);
    QFETCH(QString, announcement);
    QFETCH(QString, authFile);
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
