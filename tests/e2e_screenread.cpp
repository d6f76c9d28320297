// Reading the screen beneath a circle on a real X server: windows of this test
// draw a pattern that names each device pixel, and the reader must return
// exactly those pixels where Qt put the window, black off the screens. A scale
// factor and the screens hold for a whole process, so main() takes them from
// the row named on the command line (e2e_screenread exactPixels:2) and starts
// an X server to match.

#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"
#include "pixelpattern.h"
#include "xvfb.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <xcb/xcb.h>

using namespace pixelpattern;

namespace {

struct Setup {
    const char *name;
    double scale;
    int width, height; // of the X server, device pixels
    bool twoMonitors;  // side by side, each half the width
};
const Setup kSetups[] = {
    {"1", 1, 1920, 1080, false},
    {"1.5", 1.5, 2880, 1620, false},
    {"2", 2, 3840, 2160, false},
    {"2-two-screens", 2, 3840, 1080, true},
};
const Setup *Current = nullptr;

const QRgb kGround = qRgb(0x20, 0x30, 0x40);

// Where the X server has a window, in its device pixels.
QRect XGeometry(QWidget *w)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const xcb_window_t id = xcb_window_t(w->winId());
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!g)
        return QRect();
    xcb_translate_coordinates_reply_t *t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, g->root, 0, 0), nullptr);
    const QRect r = t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(t);
    std::free(g);
    return r;
}

// Each screen covered by a window of one colour, so that a read in the wrong
// place shows it.
class Ground {
public:
    Ground()
    {
        for (QScreen *s : QGuiApplication::screens()) {
            auto *w = new QWidget;
            w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            w->setAutoFillBackground(true);
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, QColor(kGround));
            w->setPalette(pal);
            w->setGeometry(s->geometry());
            w->show();
            windows_.push_back(w);
        }
    }
    ~Ground() { qDeleteAll(windows_); }
    bool Exposed() const
    {
        for (QWidget *w : windows_)
            if (!QTest::qWaitForWindowExposed(w))
                return false;
        return true;
    }

private:
    QList<QWidget *> windows_;
};

struct Outcome {
    QImage image;
    QString error;
    bool emittedInside = false;
};

Outcome ReadNow(ScreenReader &reader, const QRect &logical)
{
    Outcome o;
    QSignalSpy spy(&reader, &ScreenReader::done);
    reader.Read(logical);
    o.emittedInside = !spy.isEmpty();
    if (!spy.wait(5000))
        return o;
    o.image = spy.first().at(0).value<QImage>();
    o.error = spy.first().at(1).toString();
    return o;
}

bool ForThisProcess(const QString &setup)
{
    return Current && setup == QLatin1String(Current->name);
}

void SetupRows()
{
    QTest::addColumn<QString>("setup");
    for (const Setup &s : kSetups)
        QTest::newRow(s.name) << QString::fromLatin1(s.name);
}

} // namespace

class TstScreenReadE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exactPixels_data() { SetupRows(); }
    void exactPixels();
    void oneAnswerPerRead_data() { SetupRows(); }
    void oneAnswerPerRead();
};

void TstScreenReadE2E::init()
{
    QFETCH(QString, setup);
    if (!ForThisProcess(setup))
        QSKIP("runs in a process of its own set-up: e2e_screenread function:<setup>");
    if (Current->twoMonitors && QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("xrandr is not installed (scripts/deps.sh test)");
    QCOMPARE(QGuiApplication::screens().size(), Current->twoMonitors ? 2 : 1);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), Current->scale);
}

// Circles inside a screen, across the edge between two screens and partly off
// the desktop on each side: the read is the circle's window exactly, black
// where the window leaves the X server's screens.
void TstScreenReadE2E::exactPixels()
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QList<QPair<const char *, QRect>> circles = {
        {"inside", QRect(101, 57, 333, 333)},
        {"one pixel", QRect(40, 30, 1, 1)},
        {"off the left and top", QRect(-50, -70, 200, 180)},
        {"off the right and bottom", QRect(desktop.right() - 120, desktop.bottom() - 90, 211, 211)},
    };
    if (Current->twoMonitors) {
        const QRect second = QGuiApplication::screens().at(1)->geometry();
        const QRect first = QGuiApplication::screens().at(0)->geometry();
        circles.append({"across the screens", QRect(first.right() - 80, 100, 120, 120)});
        circles.append({"on the second screen", QRect(second.x() + 30, second.y() + 20, 150, 150)});
    }
    Ground ground;
    QVERIFY(ground.Exposed());
    QRegion monitors;
    for (const QScreen *s : QGuiApplication::screens())
        monitors += QRect(s->geometry().topLeft(), s->geometry().size() * s->devicePixelRatio());

    ScreenReader reader;
    // Each image as it came, kept while the reader reads on (the reader may
    // hand out the very memory the X server wrote into).
    QList<QPair<QImage, QImage>> kept;
    for (const auto &[name, logical] : circles) {
        Pattern window(logical);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposed is not painted yet: the pattern's first paint reaches the X
        // server in this time; a read before it would fail the pixel check.
        QTest::qWait(200);
        const QRect placed = XGeometry(&window);
        QVERIFY2(!placed.isEmpty(), name);

        const Outcome o = ReadNow(reader, logical);
        QVERIFY2(!o.emittedInside, name);
        QVERIFY2(o.error.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), o.error)));
        QVERIFY2(!o.image.isNull(), name);
        QCOMPARE(o.image.format(), QImage::Format_RGB32);
        QCOMPARE(o.image.devicePixelRatio(), Current->scale);
        // Qt's window, in the X server's device pixels, and nothing of the ground.
        QCOMPARE(o.image.size(), placed.size());
        int wrong = 0;
        QString first;
        for (int y = 0; y < placed.height(); ++y)
            for (int x = 0; x < placed.width(); ++x) {
                const bool shown = monitors.contains(placed.topLeft() + QPoint(x, y));
                const QRgb want = shown ? Marker(x, y) : qRgb(0, 0, 0);
                const QRgb got = o.image.pixel(x, y);
                if (got != want && wrong++ == 0)
                    first = QStringLiteral("(%1, %2): %3 for %4")
                                .arg(x)
                                .arg(y)
                                .arg(got, 8, 16, QLatin1Char('0'))
                                .arg(want, 8, 16, QLatin1Char('0'));
            }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 at %2: %3 pixels differ, first %4")
                                            .arg(QLatin1String(name))
                                            .arg(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(placed.x())
                                                     .arg(placed.y())
                                                     .arg(placed.width())
                                                     .arg(placed.height()))
                                            .arg(wrong)
                                            .arg(first)));
        kept.append({o.image, o.image.copy()});
    }
    for (const auto &[image, copy] : kept)
        QVERIFY(image == copy);
}

// Each Read() answers once, after it returns; a second one while the first is
// under way is turned away without disturbing it; a circle off every screen is
// an error.
void TstScreenReadE2E::oneAnswerPerRead()
{
    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    reader.Read(QRect(10, 10, 100, 100));
    QVERIFY(reader.Busy());
    reader.Read(QRect(20, 20, 50, 50));
    QVERIFY(spy.isEmpty());
    QTRY_COMPARE(spy.size(), 2);
    // No third answer is to come: one sent by mistake has this long to arrive.
    QTest::qWait(100);
    QCOMPARE(spy.size(), 2);
    QVERIFY(!reader.Busy());
    // The refusal comes first, the reading under way after it.
    QVERIFY(spy.at(0).at(0).value<QImage>().isNull());
    QVERIFY(!spy.at(0).at(1).toString().isEmpty());
    QCOMPARE(spy.at(1).at(0).value<QImage>().deviceIndependentSize(), QSizeF(100, 100));
    QVERIFY(spy.at(1).at(1).toString().isEmpty());

    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    for (const QRect &off : {QRect(desktop.right() + 500, 0, 100, 100), QRect(-300, -300, 100, 100), QRect()}) {
        const Outcome o = ReadNow(reader, off);
        QVERIFY(!o.emittedInside);
        QVERIFY(o.image.isNull());
        QVERIFY(!o.error.isEmpty());
        QVERIFY(!reader.Busy());
    }

    // A reader that goes while its reading is under way leaves nothing behind.
    auto *gone = new ScreenReader;
    gone->Read(QRect(0, 0, 500, 500));
    delete gone;
    // The dead reader's answer, were it sent, would arrive in this time and crash the next read.
    QTest::qWait(100);
    QCOMPARE(ReadNow(reader, QRect(0, 0, 10, 10)).image.size(), QSize(10, 10) * Current->scale);
}

int main(int argc, char **argv)
{
    // The set-up named on the command line ("function:set-up"); without one, the first.
    Current = &kSetups[0];
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (const int colon = int(a.indexOf(':')); colon > 0)
            for (const Setup &s : kSetups)
                if (a.mid(colon + 1) == s.name)
                    Current = &s;
    }
    // An X server of our own, even when this runs inside a Wayland session.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    xvfb::Server x;
    if (!x.Start(200, 220, Current->width, Current->height)) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const QString display = QStringLiteral(":%1").arg(x.Display());
    if (Current->twoMonitors) {
        // Two monitors side by side in one root window, as RandR reports a
        // desktop across two screens; the server's own output goes off.
        const int half = Current->width / 2;
        const QString h = QString::number(Current->height);
        const QStringList steps[] = {
            {"--setmonitor", "left", QStringLiteral("%1/500x%2/280+0+0").arg(half).arg(h), "none"},
            {"--setmonitor", "right", QStringLiteral("%1/500x%2/280+%1+0").arg(half).arg(h), "none"},
            {"--output", "screen", "--off"},
        };
        for (const QStringList &args : steps) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xrandr"), args);
            p.waitForFinished(10000);
        }
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Current->scale));
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int rc;
    {
        QApplication app(argc, argv);
        TstScreenReadE2E test;
        rc = QTest::qExec(&test, argc, argv);
    }
    x.Stop();
    return rc;
}

#include "e2e_screenread.moc"
