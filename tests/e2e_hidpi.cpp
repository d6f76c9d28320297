// The overlays on a real X server at a scale factor, as on a HiDPI laptop:
// what the screen shows over each overlay must be exactly its see-through mask,
// in device pixels. Each row is one scale factor, and a scale factor holds for
// a whole process, so main() takes it from the row named on the command line
// (e2e_hidpi ringsExact:2) and starts an X server of the matching size.

#include "regional.h"
#include "testutil.h"
#include "xvfb.h"

#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace testutil;

namespace {

// The desktop in logical pixels; the X server is this times the scale factor.
constexpr int kLogicalWidth = 1920;
constexpr int kLogicalHeight = 1080;
const QColor kBeneath(255, 0, 255);
double Scale = 1;
// Functions that need a window manager (minimising, stacking) start openbox.
bool WantWindowManager = false;
xvfb::Server *Server = nullptr;

int Dev(int logical)
{
    return overlay::ToDevice(logical, Scale);
}

// The screen once it has settled (two grabs alike): a large overlay at a large
// scale can take a while to reach the X server.
QImage SettledScreen()
{
    QImage last;
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(300);
        // grabWindow(0) returns device pixels.
        QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

// A plain window of one colour that records where it was pressed.
class Plain : public QWidget {
public:
    explicit Plain(const QColor &c)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, c);
        setPalette(pal);
        setGeometry(0, 0, kLogicalWidth, kLogicalHeight);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// The overlay window's square on the screen, in device pixels.
QRect DeviceSquare(const TOverlayForm *w)
{
    return QRect(Dev(w->Left), Dev(w->Top), Dev(w->width()), Dev(w->height()));
}

// The pixels of the screen inside the square that are not the window beneath, as a region.
QRegion Drawn(const QImage &screen, const QRect &square)
{
    QRegion drawn;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        int start = -1;
        for (int x = square.left(); x <= square.right() + 1; ++x) {
            const bool on = x <= square.right() && screen.pixelColor(x, y) != kBeneath;
            if (on && start < 0)
                start = x;
            else if (!on && start >= 0) {
                drawn += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return drawn;
}

// Where two regions differ, for a failure message.
QByteArray Difference(const QRegion &a, const QRegion &b)
{
    const QRegion d = a.xored(b);
    QString text = QStringLiteral("%1 rectangles differ").arg(d.rectCount());
    int shown = 0;
    for (const QRect &r : d) {
        if (++shown > 6)
            break;
        text += QStringLiteral(" [%1,%2 %3x%4 %5]")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(a.contains(r.topLeft()) ? QStringLiteral("drawn only") : QStringLiteral("mask only"));
    }
    return text.toUtf8();
}

// Pixels inside the region that are not of the colour.
int OtherThan(const QImage &screen, const QRegion &region, const QColor &colour)
{
    int n = 0;
    for (const QRect &r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += screen.pixelColor(x, y) != colour;
    return n;
}

bool XDoTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

void ScaleRows(std::initializer_list<const char *> scales = {"1.25", "1.5", "1.75", "2", "3"})
{
    QTest::addColumn<double>("scale");
    for (const char *s : scales)
        QTest::newRow(s) << QByteArray(s).toDouble();
}

// Over the two overlays the screen shows the window beneath and the rings'
// masks in their colours, and nothing else: no key colour, no blend. Empty
// when so, otherwise what differs.
QByteArray RingsOnScreen(const QImage &screen)
{
    const QRect square = DeviceSquare(MainForm);
    if (DeviceSquare(MeasureForm) != square)
        return "the overlays' squares differ";
    const QRegion base = overlay::KeyRegion(MainForm).translated(square.topLeft());
    const QRegion measure = overlay::KeyRegion(MeasureForm).translated(square.topLeft());
    if (base.isEmpty() || measure.isEmpty() || base.intersects(measure))
        return "the masks are empty or overlap";
    const QRegion drawn = Drawn(screen, square);
    if (!drawn.xored(base | measure).isEmpty())
        return Difference(drawn, base | measure);
    if (OtherThan(screen, base, QColor(255, 0, 0)) != 0 || OtherThan(screen, measure, QColor(0, 0, 255)) != 0)
        return "mask pixels not in their ring's colour";
    return {};
}

void VerifyRingsOnScreen(const QImage &screen)
{
    const QByteArray why = RingsOnScreen(screen);
    QVERIFY2(why.isEmpty(), why.constData());
}

// The same once the screen has caught up: a busy machine can take a while to
// map and paint a window.
void VerifyRingsOnScreenSoon()
{
    QByteArray why;
    for (int i = 0; i < 10; ++i)
        if ((why = RingsOnScreen(SettledScreen())).isEmpty())
            return;
    QVERIFY2(why.isEmpty(), why.constData());
}

// The 8-connected pieces that the pixels of one colour form inside a rectangle.
int Pieces(const QImage &screen, const QRect &within, const QColor &colour)
{
    const QRect r = within.intersected(screen.rect());
    std::vector<char> seen(size_t(r.width()) * size_t(r.height()), 0);
    const auto index = [&](QPoint p) { return size_t(p.y() - r.top()) * size_t(r.width()) + size_t(p.x() - r.left()); };
    const QRgb want = colour.rgb();
    int pieces = 0;
    std::vector<QPoint> stack;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (seen[index({x, y})] || screen.pixel(x, y) != want)
                continue;
            ++pieces;
            stack.assign(1, QPoint(x, y));
            seen[index({x, y})] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (r.contains(q) && !seen[index(q)] && screen.pixel(q) == want) {
                            seen[index(q)] = 1;
                            stack.push_back(q);
                        }
                    }
            }
        }
    return pieces;
}

void MinimiseAndRestore()
{
    Form2->showMinimized();
    QTRY_VERIFY(!MainForm->isVisible());
    // As a user would: restore once the window manager has iconified the
    // window, or its late iconify undoes the restore.
    QTRY_VERIFY(!Form2->windowHandle()->isExposed());
    Form2->showNormal();
    Form2->activateWindow();
    QTRY_VERIFY(MainForm->isVisible());
    QTRY_VERIFY(MeasureForm->isVisible());
}

bool ForThisProcess(double scale)
{
    return std::fabs(scale - Scale) < 1e-9;
}
} // namespace

class TstHiDpiE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ringsExact_data() { ScaleRows(); }
    void ringsExact();
    void hatchedCircleExact_data() { ScaleRows(); }
    void hatchedCircleExact();
    void shapeHoldsWithStayOnTopFirst_data() { ScaleRows({"1", "2"}); }
    void shapeHoldsWithStayOnTopFirst();
    void shapeHoldsWithStayOnTopLater_data() { ScaleRows({"1", "2"}); }
    void shapeHoldsWithStayOnTopLater();
    void ringInOnePiece_data() { ScaleRows({"1", "1.5", "2"}); }
    void ringInOnePiece();
    void ringBeneathTheControlWindow_data() { ScaleRows({"1.5", "2"}); }
    void ringBeneathTheControlWindow();

private:
    Plain *beneath_ = nullptr;
};

// A row runs only in the process started for its scale factor; there, the
// program's windows come up over a window of one colour.
void TstHiDpiE2E::init()
{
    QFETCH(double, scale);
    if (!ForThisProcess(scale))
        QSKIP("runs in a process of its own scale factor: e2e_hidpi function:<scale>");
    beneath_ = new Plain(kBeneath);
    beneath_->show();
    QVERIFY(QTest::qWaitForWindowExposed(beneath_, 20000));
    // The window manager comes once the window beneath is up: mapped while
    // openbox was starting, that window was now and then never shown.
    if (WantWindowManager)
        QVERIFY(Server->StartWindowManager());
    CreateWindows();
    Form2->move(0, 0); // beside the overlays' square, which it would otherwise cover in part
}

void TstHiDpiE2E::cleanup()
{
    delete beneath_;
    beneath_ = nullptr;
}

void TstHiDpiE2E::ringsExact()
{
    QFETCH(double, scale);
    Form2->TabControl1->setCurrentIndex(1); // both rings: base 190, measure 95 logical pixels
    Form2->RadioGroup2->SetItemIndex(1);
    Form2->UpDown2->SetPosition(2);
    Form2->UpDown2Click(Form2->UpDown2); // a thicker measure ring and ticks
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    QCOMPARE(MainForm->shpBase->width(), 190);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), 95);
    QCOMPARE(MainForm->devicePixelRatioF(), scale);
    // Readings stay in logical pixels: the same angle as at scale 1.
    Form2->edDeg1->setText(QStringLiteral("2"));
    Form2->CalcMeasuredAngle();
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("1 : 0 : 0 (deg : min : sec)"));

    const QImage screen = SettledScreen();
    QCOMPARE(screen.size(), QSize(Dev(kLogicalWidth), Dev(kLogicalHeight)));
    const QRect square = DeviceSquare(MainForm);
    VerifyRingsOnScreen(screen);
    if (QTest::currentTestFailed())
        return;

    // The ring's colour at its radius all round (within a device pixel of the
    // ray: a one-pixel ring has diagonal steps a sampled ray can pass between).
    const overlay::DeviceRing ring = MainForm->RingLayout();
    QCOMPARE(ring.diameter, Dev(190));
    QCOMPARE(ring.penWidth, overlay::DeviceLineWidth(1, scale));
    const QPoint c = square.topLeft() + QPoint(ring.centreX, ring.centreY);
    for (int deg = 0; deg < 360; deg += 3) {
        const double a = deg * M_PI / 180;
        bool red = false;
        for (int r = ring.diameter / 2 - ring.penWidth - 1; r <= ring.diameter / 2 && !red; ++r) {
            const QPoint p = c + QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a))));
            for (int dy = -1; dy <= 1 && !red; ++dy)
                for (int dx = -1; dx <= 1 && !red; ++dx)
                    red = screen.pixelColor(p + QPoint(dx, dy)) == QColor(255, 0, 0);
        }
        QVERIFY2(red, qPrintable(QStringLiteral("no red at %1 degrees").arg(deg)));
    }

    // Inside both rings the window beneath shows and takes the click.
    QCOMPARE(screen.pixelColor(c), kBeneath);
    const QPoint inside = c + QPoint(Dev(20), Dev(10));
    QVERIFY(XDoTool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"}));
    QTRY_COMPARE(beneath_->presses, 1);
}

void TstHiDpiE2E::hatchedCircleExact()
{
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1);
    CompareWithHalfTheRing(); // with both labels below the circle
    QVERIFY(CompareForm->isVisible());
    QCOMPARE(CompareForm->shpCompare->width(), 200);
    QVERIFY(CompareForm->lblCompareUnitDisplay->isVisible());
    QVERIFY(CompareForm->lblObjectSize->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(CompareForm));

    const QImage screen = SettledScreen();
    const QRect square = DeviceSquare(CompareForm);
    QCOMPARE(DeviceSquare(MainForm), square);
    QRegion masks;
    for (const TOverlayForm *w : {static_cast<TOverlayForm *>(MainForm), static_cast<TOverlayForm *>(MeasureForm),
                                  static_cast<TOverlayForm *>(CompareForm)})
        masks |= overlay::KeyRegion(w).translated(square.topLeft());
    // What shows over the overlays is exactly their masks, and nothing of them is white.
    const QRegion drawn = Drawn(screen, square);
    QVERIFY2(drawn.xored(masks).isEmpty(), Difference(drawn, masks));
    int white = 0;
    for (const QRect &r : masks)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                white += screen.pixelColor(x, y) == Qt::white;
    QCOMPARE(white, 0);
    // The hatch's gaps show the window beneath.
    const QPoint c = square.topLeft() + QPoint(Dev(CompareForm->width() / 2), Dev(CompareForm->height() / 2));
    int gaps = 0;
    for (int d = -Dev(80); d <= Dev(80); ++d)
        gaps += screen.pixelColor(c + QPoint(d, d / 3)) == kBeneath;
    QVERIFY(gaps > Dev(40));
}

// "Stay on top" ticked before the circles were ever shown, then the ways the
// user hides and shows them: each time the screen shows the rings and nothing
// of their white squares.
void TstHiDpiE2E::shapeHoldsWithStayOnTopFirst()
{
    Form2->CheckBox1->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
    MinimiseAndRestore();
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
    Form2->CheckBox1->setChecked(false);
    Form2->TabControl1->setCurrentIndex(0);
    Form2->TabControl1->setCurrentIndex(1);
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
}

// The other order: the circles shown first, then the option on and off.
void TstHiDpiE2E::shapeHoldsWithStayOnTopLater()
{
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    Form2->CheckBox1->setChecked(true);
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
    MinimiseAndRestore();
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
    Form2->CheckBox1->setChecked(false);
    MinimiseAndRestore();
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
    Form2->cbHideBase->setChecked(true);
    Form2->CheckBox1->setChecked(true);
    Form2->cbHideBase->setChecked(false);
    QTRY_VERIFY(MainForm->isVisible());
    VerifyRingsOnScreenSoon();
    if (QTest::currentTestFailed())
        return;
}

// The ring and its sixteen ticks are one solid line at every size and thickness.
void TstHiDpiE2E::ringInOnePiece()
{
    Form2->cbHideMeasure->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    for (int thickness = 1; thickness <= 3; ++thickness) {
        Form2->UpDown2->SetPosition(thickness);
        Form2->UpDown2Click(Form2->UpDown2);
        for (int coarse : {100, 97, 61, 20, 3}) {
            Form2->TrackBar3->setValue(coarse);
            const QImage screen = SettledScreen();
            QVERIFY2(Pieces(screen, DeviceSquare(MainForm), QColor(255, 0, 0)) == 1,
                     qPrintable(QStringLiteral("coarse %1, thickness %2: %3 pieces")
                                    .arg(coarse)
                                    .arg(thickness)
                                    .arg(Pieces(screen, DeviceSquare(MainForm), QColor(255, 0, 0)))));
        }
    }
}

void TstHiDpiE2E::ringBeneathTheControlWindow()
{
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideMeasure->setChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    // Over the base ring's left rim (190 px wide about 960, 540).
    Form2->move(440, 450);
    const QRect window(Dev(440), Dev(450), Dev(Form2->width()), Dev(Form2->height()));
    const QRegion ring = overlay::KeyRegion(MainForm).translated(DeviceSquare(MainForm).topLeft());
    const QRegion under = ring.intersected(window);
    QVERIFY(!under.isEmpty());
    QVERIFY(!ring.subtracted(window).isEmpty());
    const QImage own = Form2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(own.size(), window.size());
    // Beneath the window its own pixels show; the rest of the ring in its colour.
    const QImage screen = SettledScreen();
    int wrong = OtherThan(screen, ring.subtracted(window), QColor(255, 0, 0));
    for (const QRect &r : under)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                wrong += screen.pixel(x, y) != own.pixel(x - window.x(), y - window.y());
    QCOMPARE(wrong, 0);
}

int main(int argc, char **argv)
{
    Scale = testutil::RowScale(argc, argv);
    xvfb::Server x;
    if (!x.Start(180, 200, Dev(kLogicalWidth), Dev(kLogicalHeight))) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        WantWindowManager |= QByteArray(argv[i]).startsWith("shapeHolds");
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(x.Display())); // for the window manager
    Server = &x;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    const int rc = testutil::ExecOnXServer<TstHiDpiE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_hidpi.moc"
