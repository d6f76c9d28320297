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

// A point on the screen (device pixels) `outside` logical pixels beyond the
// left rim of the overlay's ring, on its horizontal through the centre.
QPoint BesideLeftRim(const TOverlayForm *w, int outside)
{
    const overlay::DeviceRing ring = w->RingLayout();
    return DeviceSquare(w).topLeft() + QPoint(ring.centreX - ring.diameter / 2 - Dev(outside), ring.centreY);
}

QStringList At(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// Presses the left button at `from`, moves the pointer by `travel` (device
// pixels) in two steps and lets go.
bool Drag(QPoint from, QPoint travel)
{
    QGuiApplication::sync(); // the X server has what the program asked of it
    return XDoTool(At(from) + QStringList{"mousedown", "1"} + At(from + travel / 2) + At(from + travel) +
                   QStringList{"mouseup", "1"});
}

bool Wheel(QPoint at, int button, bool shift = false)
{
    QGuiApplication::sync();
    QStringList args = At(at);
    if (shift)
        args << "keydown" << "shift";
    args << "click" << QString::number(button);
    if (shift)
        args << "keyup" << "shift";
    return XDoTool(args);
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
    void dragByTheRing_data() { ScaleRows({"1", "2"}); }
    void dragByTheRing();
    void wheelOverTheRing_data() { ScaleRows({"1", "2"}); }
    void wheelOverTheRing();
    void takenUnderAWindowManager_data() { ScaleRows({"1", "2"}); }
    void takenUnderAWindowManager();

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

// Either circle is taken by a band along its ring, also a few pixels beside its
// ink, and goes with the pointer; the inside stays click-through.
void TstHiDpiE2E::dragByTheRing()
{
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    Form2->RadioGroup2->SetItemIndex(1);
    // Three logical pixels outside the red ring: only the band takes it there.
    const QPoint base(MainForm->Left, MainForm->Top);
    QVERIFY(Drag(BesideLeftRim(MainForm, 3), QPoint(Dev(150), Dev(-60))));
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(MainForm->Left, MainForm->Top), base + QPoint(150, -60), 20000);
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), 0); // grabbing it selected it
    QCOMPARE(beneath_->presses, 0);
    // The measure circle, inside its own ring; the comparison overlay goes with it.
    const QPoint measure(MeasureForm->Left, MeasureForm->Top);
    QVERIFY(Drag(BesideLeftRim(MeasureForm, -2), QPoint(Dev(-40), Dev(25))));
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(MeasureForm->Left, MeasureForm->Top), measure + QPoint(-40, 25), 20000);
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), 1);
    QCOMPARE(QPoint(CompareForm->Left, CompareForm->Top), QPoint(MeasureForm->Left, MeasureForm->Top));
    QCOMPARE(QPoint(MainForm->Left, MainForm->Top), base + QPoint(150, -60));
    // Inside the moved base circle and well beside its ring, clicks reach the window beneath.
    const QRect square = DeviceSquare(MainForm);
    QGuiApplication::sync();
    QVERIFY(XDoTool(At(square.center()) + QStringList{"click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(beneath_->presses, 1, 20000);
    QVERIFY(XDoTool(At(BesideLeftRim(MainForm, 12)) + QStringList{"click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(beneath_->presses, 2, 20000);
    QCOMPARE(QPoint(MainForm->Left, MainForm->Top), base + QPoint(150, -60));
}

// The wheel over a ring sizes that circle through the bars: a fine step a
// notch, a coarse one with Shift.
void TstHiDpiE2E::wheelOverTheRing()
{
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
    QCOMPARE(MainForm->shpBase->width(), 190);
    const QPoint onBase = BesideLeftRim(MainForm, 2);
    QVERIFY(Wheel(onBase, 4));
    QTRY_COMPARE_WITH_TIMEOUT(MainForm->shpBase->width(), 191, 20000);
    QCOMPARE(Form2->TrackBar1->value(), 1);
    QVERIFY(Wheel(onBase, 5));
    QVERIFY(Wheel(onBase, 5));
    QTRY_COMPARE_WITH_TIMEOUT(MainForm->shpBase->width(), 189, 20000);
    QVERIFY(Wheel(onBase, 4, true));
    QTRY_COMPARE_WITH_TIMEOUT(MainForm->shpBase->width(), 200, 20000);
    QCOMPARE(Form2->TrackBar3->value(), 21);
    QCOMPARE(Form2->TrackBar1->value(), 0);
    // Over the measure ring: that circle is selected and sized, the base one stays.
    Form2->RadioGroup2->SetItemIndex(1);
    Form2->RadioGroup2->SetItemIndex(0);
    QVERIFY(Wheel(BesideLeftRim(MeasureForm, 0), 5));
    QTRY_COMPARE_WITH_TIMEOUT(MeasureForm->ShpMeasure1->width(), 94, 20000);
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), 1);
    QCOMPARE(MainForm->shpBase->width(), 200);
    QCOMPARE(beneath_->presses, 0);
}

// Under a window manager the band stays with its ring in the stacking order:
// a window raised over the ring takes the pointer there, until "Stay on top".
void TstHiDpiE2E::takenUnderAWindowManager()
{
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideMeasure->setChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    const QPoint base(MainForm->Left, MainForm->Top);
    QVERIFY(Drag(BesideLeftRim(MainForm, 3), QPoint(Dev(-100), Dev(40))));
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(MainForm->Left, MainForm->Top), base + QPoint(-100, 40), 20000);
    // Another program's window raised over the ring's left side.
    const QPoint rim = BesideLeftRim(MainForm, 3);
    Plain over(QColor(0, 255, 255));
    over.setGeometry(QRect(QPoint(int(rim.x() / Scale) - 60, int(rim.y() / Scale) - 60), QSize(120, 120)));
    over.show();
    over.raise();
    over.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&over, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(rim + QPoint(Dev(3), 0)) ==
            QColor(0, 255, 255),
        20000);
    QVERIFY(Drag(rim, QPoint(Dev(30), 0)));
    QTRY_COMPARE_WITH_TIMEOUT(over.presses, 1, 20000);
    QCOMPARE(QPoint(MainForm->Left, MainForm->Top), base + QPoint(-100, 40));
    // Above it, the ring is taken again.
    Form2->CheckBox1->setChecked(true);
    over.raise();
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(rim + QPoint(Dev(3), 0)) ==
            QColor(255, 0, 0),
        20000);
    QVERIFY(Drag(rim, QPoint(Dev(30), 0)));
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(MainForm->Left, MainForm->Top), base + QPoint(-70, 40), 20000);
    QCOMPARE(over.presses, 1);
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
    // Nor does the ring take the pointer there: a drag that starts on it beneath
    // the window moves nothing, and one on its right rim, after it, moves it
    // by that drag's travel alone.
    const QPoint start(MainForm->Left, MainForm->Top);
    QVERIFY(Drag(under.boundingRect().center(), QPoint(Dev(-30), Dev(20))));
    const overlay::DeviceRing layout = MainForm->RingLayout();
    const QPoint right = DeviceSquare(MainForm).topLeft() + QPoint(layout.centreX + layout.diameter / 2, layout.centreY);
    QVERIFY(!window.contains(right));
    QVERIFY(Drag(right, QPoint(Dev(40), Dev(10))));
    QTRY_VERIFY_WITH_TIMEOUT(QPoint(MainForm->Left, MainForm->Top) != start, 20000);
    QCOMPARE(QPoint(MainForm->Left, MainForm->Top), start + QPoint(40, 10));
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
        WantWindowManager |=
            QByteArray(argv[i]).startsWith("shapeHolds") || QByteArray(argv[i]).startsWith("takenUnder");
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(x.Display())); // for the window manager
    Server = &x;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    const int rc = testutil::ExecOnXServer<TstHiDpiE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_hidpi.moc"
