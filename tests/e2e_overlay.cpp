// The base and measure overlays on a real X server: what the screen shows,
// where clicks go, stacking above other programs and minimising. Each test
// starts its own Xvfb (and openbox where a window manager is needed).

#include "regional.h"
#include "testutil.h"
#include "xvfb.h"

#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <string>

using namespace testutil;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
const QColor kBeneath(255, 0, 255);
const QColor kLater(0, 255, 255);
const QColor kRed(255, 0, 0);

xvfb::Server *Server = nullptr;

// The window manager starts once the program's first windows are up (mapped
// while openbox was starting, a window was now and then never shown); it takes
// over the windows already there.
bool WindowManagerUp()
{
    static bool up = false;
    if (!up)
        up = Server->StartWindowManager();
    return up;
}

QColor At(const QImage &img, QPoint p)
{
    return img.pixelColor(p);
}

// A plain window of one colour that records where it was pressed.
class Plain : public QWidget {
public:
    explicit Plain(const QColor &c, const QRect &geometry)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, c);
        setPalette(pal);
        setGeometry(geometry);
    }
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent *e) override { presses << e->globalPosition().toPoint(); }
};

bool XDoTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

QPoint BaseCentre()
{
    return QPoint(MainForm->Left + MainForm->width() / 2, MainForm->Top + MainForm->height() / 2);
}

// Red pixels in a square around the base ring's centre.
int RedAround(const QImage &screen, QPoint c, int half)
{
    int n = 0;
    for (int y = c.y() - half; y <= c.y() + half; ++y)
        for (int x = c.x() - half; x <= c.x() + half; ++x)
            n += At(screen, QPoint(x, y)) == kRed;
    return n;
}
} // namespace

class TstOverlayE2E : public QObject {
    Q_OBJECT
private slots:
    void ringOnScreen();
    void clickReachesTheWindowBeneath();
    void stayOnTopAboveAWindowRaisedLater();
    void minimisingHidesTheOverlays();
    void controlWindowAboveTheRings_data();
    void controlWindowAboveTheRings();
};

void TstOverlayE2E::ringOnScreen()
{
    Plain beneath(kBeneath, QRect(0, 0, kScreenWidth, kScreenHeight));
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideMeasure->setChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    const QImage screen = GrabScreen();
    const QPoint c = BaseCentre();
    QCOMPARE(c, QPoint(960, 540));
    // The centre and the inside of the ring show the window beneath.
    QCOMPARE(At(screen, c), kBeneath);
    QCOMPARE(At(screen, c + QPoint(40, 30)), kBeneath);
    // Outside the ring too, but still inside the overlay's square.
    QCOMPARE(At(screen, c + QPoint(300, 300)), kBeneath);
    // The ring: red at the radius the bars give (coarse 20: 190 px), nothing red outside it.
    QRect red;
    for (int y = c.y() - 200; y <= c.y() + 200; ++y)
        for (int x = c.x() - 200; x <= c.x() + 200; ++x)
            if (At(screen, QPoint(x, y)) == kRed)
                red |= QRect(x, y, 1, 1);
    QCOMPARE(red, QRect(c.x() - 95, c.y() - 95, 190, 190));
    // Ticks from 90 % of the radius to the rim, on the four axes.
    for (const QPoint dir : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        for (int r = 0; r <= 83; ++r)
            QCOMPARE(At(screen, c + dir * r), kBeneath);
        for (int r = 86; r <= 94; ++r)
            QCOMPARE(At(screen, c + dir * r), kRed);
    }
    // Larger with the coarse bar: the ring follows.
    Form2->TrackBar3->setValue(42);
    const QImage bigger = GrabScreen();
    QCOMPARE(At(bigger, c + QPoint(-200, 0)), kRed);
    QCOMPARE(At(bigger, c + QPoint(-95, 0)), kBeneath);
}

void TstOverlayE2E::clickReachesTheWindowBeneath()
{
    Plain beneath(kBeneath, QRect(0, 0, kScreenWidth, kScreenHeight));
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    GrabScreen();
    const QPoint c = BaseCentre();
    // At the centre of both overlays: the click goes through to the window beneath.
    QVERIFY(XDoTool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"}));
    QTRY_COMPARE(beneath.presses, QList<QPoint>{c});
    // On the ring (the left rim of the base circle): the overlay takes it.
    QVERIFY(XDoTool({"mousemove", QString::number(c.x() - 95), QString::number(c.y()), "click", "1"}));
    QTest::qWait(300);
    QCOMPARE(beneath.presses.size(), 1);
    // Beside the ring, inside the overlay's square: the window beneath again.
    QVERIFY(XDoTool({"mousemove", QString::number(c.x() - 300), QString::number(c.y() + 10), "click", "1"}));
    QTRY_COMPARE(beneath.presses.size(), 2);
}

void TstOverlayE2E::stayOnTopAboveAWindowRaisedLater()
{
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideMeasure->setChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(WindowManagerUp());
    const QPoint c = BaseCentre();
    // Without the option a program raised later covers the ring.
    Plain later(kLater, QRect(c.x() - 150, c.y() - 150, 300, 300));
    later.show();
    later.raise();
    later.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QCOMPARE(RedAround(GrabScreen(), c, 120), 0);
    // With it, the ring stays above, also when the other window is raised again.
    Form2->CheckBox1->setChecked(true);
    later.raise();
    later.activateWindow();
    QTest::qWait(300);
    const QImage screen = GrabScreen();
    QVERIFY(RedAround(screen, c, 120) > 500);
    QCOMPARE(At(screen, c), kLater);
    // The control window too.
    QVERIFY(Form2->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Shown again after hiding, the ring still stays above.
    Form2->cbHideBase->setChecked(true);
    Form2->cbHideBase->setChecked(false);
    later.raise();
    later.activateWindow();
    QVERIFY(RedAround(GrabScreen(), c, 120) > 500);
    // Unticked: the other window covers it again when raised.
    Form2->CheckBox1->setChecked(false);
    later.raise();
    later.activateWindow();
    QTest::qWait(300);
    QCOMPARE(RedAround(GrabScreen(), c, 120), 0);
}

void TstOverlayE2E::minimisingHidesTheOverlays()
{
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QVERIFY(WindowManagerUp());
    const QPoint c = BaseCentre();
    QVERIFY(RedAround(GrabScreen(), c, 100) > 500);
    // As the user does it: through the window manager.
    QVERIFY(XDoTool({"windowminimize", QString::number(Form2->winId())}));
    QTRY_VERIFY(Form2->isMinimized());
    QTRY_VERIFY(!MainForm->isVisible());
    QVERIFY(!MeasureForm->isVisible());
    QCOMPARE(RedAround(GrabScreen(), c, 100), 0);
    Form2->showNormal();
    Form2->activateWindow();
    QTRY_VERIFY(MainForm->isVisible());
    QVERIFY(MeasureForm->isVisible());
    QTRY_VERIFY(RedAround(GrabScreen(), c, 100) > 500);
}

void TstOverlayE2E::controlWindowAboveTheRings_data()
{
    QTest::addColumn<bool>("base");
    QTest::addColumn<bool>("stayOnTop");
    QTest::newRow("base circle") << true << false;
    QTest::newRow("measure circle") << false << false;
    QTest::newRow("base circle, stay on top") << true << true;
    QTest::newRow("measure circle, stay on top") << false << true;
}

void TstOverlayE2E::controlWindowAboveTheRings()
{
    QFETCH(bool, base);
    QFETCH(bool, stayOnTop);
    CreateWindows();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QVERIFY(WindowManagerUp());
    if (stayOnTop)
        Form2->CheckBox1->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1);
    (base ? Form2->cbHideMeasure : Form2->cbHideBase)->setChecked(true);
    Form2->RadioGroup2->SetItemIndex(base ? 0 : 1);
    // The largest circle reaches under the control window at the top right.
    Form2->TrackBar3->setValue(100);
    TOverlayForm *overlay = base ? static_cast<TOverlayForm *>(MainForm) : MeasureForm;
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    const QColor ink = (base ? MainForm->shpBase : MeasureForm->ShpMeasure1)->pen().color();
    const auto screen = [] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Once the window manager has framed the control window, the user clicks it.
    QTRY_VERIFY(Form2->frameGeometry() != Form2->geometry());
    QVERIFY(XDoTool({"windowactivate", "--sync", QString::number(Form2->winId())}));
    const QRegion ring = overlay::KeyRegion(overlay).translated(overlay->Left, overlay->Top);
    const QRect client(Form2->mapToGlobal(QPoint(0, 0)), Form2->size());
    const QRegion beneath = ring.intersected(client.adjusted(4, 4, -4, -4));
    QVERIFY2(!beneath.isEmpty(), "the ring passes under the control window");
    const QRect inside = *beneath.begin();
    const QPoint p = inside.topLeft();
    // Where the ring passes beneath the control window, the window shows...
    const QColor own = Form2->grab().toImage().pixelColor(p - client.topLeft());
    QVERIFY(own != ink);
    QTRY_COMPARE(screen().pixelColor(p), own);
    // ...and beside it the ring does.
    const QRegion outside = ring.subtracted(QRegion(Form2->frameGeometry().adjusted(-4, -4, 4, 4)));
    QVERIFY(!outside.isEmpty());
    QCOMPARE(screen().pixelColor(outside.begin()->topLeft()), ink);
    // So it stays when the circle is shown again, in front.
    (base ? Form2->cbHideBase : Form2->cbHideMeasure)->setChecked(true);
    (base ? Form2->cbHideBase : Form2->cbHideMeasure)->setChecked(false);
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    QTRY_COMPARE(screen().pixelColor(outside.begin()->topLeft()), ink);
    QCOMPARE(screen().pixelColor(p), own);
}

int main(int argc, char **argv)
{
    xvfb::Server x;
    Server = &x;
    if (!x.Start(160, 180, kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(x.Display())); // for the window manager
    const int rc = testutil::ExecOnXServer<TstOverlayE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_overlay.moc"
