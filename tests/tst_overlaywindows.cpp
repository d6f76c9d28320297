// The overlay windows on a screen of a known size: their square, the movement
// limits, the see-through mask and the movement steps.

#include "overlay/geometry.h"
#include "overlay/overlayform.h"
#include "overlay/ringraster.h"
#include "regional.h"
#include "screen/session.h"
#include "testutil.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

using namespace testutil;

namespace {
// Pixels of the window that are not white, as a region.
QRegion InkOf(QWidget *w)
{
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRegion ink;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= img.width(); ++x) {
            const bool on = x < img.width() && (line[x] & 0xffffff) != 0xffffff;
            if (on && start < 0)
                start = x;
            else if (!on && start >= 0) {
                ink += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return ink;
}

// Whether the mask, within the window, is exactly the drawn ink.
bool MaskIsInk(QWidget *w, bool expectInk = true)
{
    const QRegion ink = InkOf(w);
    const QRegion diff = ink.xored(overlay::KeyRegion(w) & w->rect());
    if (!diff.isEmpty())
        qWarning() << "mask and ink differ at" << diff.boundingRect() << "rects" << diff.rectCount();
    return diff.isEmpty() && ink.isEmpty() != expectInk;
}
} // namespace

class TstOverlayWindows : public WindowsTest {
    Q_OBJECT
public:
    TstOverlayWindows() : WindowsTest({"alphaKeepsTheShape"}) {}

private slots:
    void square_1920x1080();
    void square_1280x1024();
    void firstActivationHides();
    void maskIsTheRingAndTicks_data();
    void maskIsTheRingAndTicks();
    void maskFollowsEveryChange();
    void starMarks_data();
    void starMarks();
    void colourKeyOfAnyWindow();
    void ticksRunFromNinetyPercentToTheRim();
    void timersStepWithinLimits();
    void measureStepCarriesComparison();
    void heldArrowMovesAtTheSpeed();
    void bandHoldsTheRing_data();
    void bandHoldsTheRing();
    void alphaChosen_data();
    void alphaChosen();
    void alphaKeepsTheShape_data();
    void alphaKeepsTheShape();
};

namespace {
void CheckSquare(int sw, int sh, int left, int top, int size, QList<int> limits)
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(sw, sh));
    for (QWidget *w :
         {static_cast<QWidget *>(MainForm), static_cast<QWidget *>(MeasureForm), static_cast<QWidget *>(CompareForm)}) {
        QCOMPARE(w->size(), QSize(size, size));
        QCOMPARE(w->pos(), QPoint(left, top));
    }
    QCOMPARE(MainForm->Left, left);
    QCOMPARE(MeasureForm->Top, top);
    QCOMPARE((QList<int>{OverlayMinTop, OverlayMaxTop, OverlayMinLeft, OverlayMaxLeft}), limits);
    QCOMPARE(BaseCircleSize, 400);
    QCOMPARE(MeasureCircleSize, 400);
    // At start-up nothing but the control window is on screen.
    QVERIFY(!MainForm->isVisible());
    QVERIFY(!MeasureForm->isVisible());
    QVERIFY(!CompareForm->isVisible());
    QVERIFY(FirstActivation);
    // The measure circle keeps its design size until it is first selected.
    QCOMPARE(MeasureForm->ShpMeasure1->size(), QSize(65, 65));
    QCOMPARE(MeasureForm->ShpMeasure1->pos(), QPoint(size / 2 - 32, size / 2 - 32));
}
} // namespace

void TstOverlayWindows::square_1920x1080()
{
    CheckSquare(1920, 1080, 474, 54, 972, {-918, 1026, -486, 1434});
}

void TstOverlayWindows::square_1280x1024()
{
    CheckSquare(1280, 1024, 180, 52, 921, {-869, 973, -460, 820});
}

void TstOverlayWindows::firstActivationHides()
{
    MainForm->show();
    MainForm->activateWindow();
    QTRY_VERIFY(!MainForm->isVisible());
    // Once the Measure page has been shown, activation raises it instead.
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(!FirstActivation);
    QVERIFY(MainForm->isVisible());
    MainForm->FormActivate(MainForm);
    QVERIFY(MainForm->isVisible());
}

void TstOverlayWindows::maskIsTheRingAndTicks_data()
{
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<bool>("base");
    QTest::addColumn<bool>("shown");
    // The screen is 800 × 600 here: the window is 540 px square.
    QTest::newRow("base 190, thin") << 20 << 0 << 1 << true << true;
    QTest::newRow("base 203, thickness 2") << 21 << 3 << 2 << true << true;
    QTest::newRow("base 533, thickness 3") << 56 << 0 << 3 << true << true;
    QTest::newRow("measure 281, thickness 3") << 30 << -4 << 3 << false << true;
    QTest::newRow("measure 590, ring beyond the edges, ticks cut") << 62 << 0 << 2 << false << true;
    QTest::newRow("measure 962, nothing inside the window") << 100 << 10 << 1 << false << false;
    QTest::newRow("measure 5") << 0 << 5 << 1 << false << true;
}

void TstOverlayWindows::maskIsTheRingAndTicks()
{
    QFETCH(int, coarse);
    QFETCH(int, fine);
    QFETCH(int, thickness);
    QFETCH(bool, base);
    QFETCH(bool, shown);
    Form2->TabControl1->setCurrentIndex(1);
    Form2->RadioGroup2->SetItemIndex(base ? 0 : 1);
    Form2->TrackBar3->setValue(coarse);
    Form2->TrackBar1->setValue(fine);
    Form2->UpDown2->SetPosition(thickness);
    Form2->UpDown2Click(Form2->UpDown2);
    QWidget *w = base ? static_cast<QWidget *>(MainForm) : static_cast<QWidget *>(MeasureForm);
    TShape *ring = base ? MainForm->shpBase : MeasureForm->ShpMeasure1;
    const int d = overlay::CircleDiameter(coarse, fine);
    QCOMPARE(ring->width(), d);
    QVERIFY(MaskIsInk(w, shown));
    const QPoint c(w->width() / 2, w->height() / 2);
    QVERIFY(!overlay::KeyRegion(w).contains(c));
    // The rim on the horizontal through the centre is in the mask when it lies in the window.
    const QPoint rim(ring->x(), c.y());
    if (rim.x() >= 0)
        QVERIFY(overlay::KeyRegion(w).contains(rim));
}

void TstOverlayWindows::starMarks_data()
{
    QTest::addColumn<bool>("base");
    QTest::addColumn<QPointF>("first");  // the stars, from the window's top left (logical pixels)
    QTest::addColumn<QPointF>("second");
    QTest::newRow("base, across the middle") << true << QPointF(150.4, 270.5) << QPointF(389.6, 269.7);
    QTest::newRow("measure, slanting") << false << QPointF(200.2, 180.9) << QPointF(340.8, 359.1);
    QTest::newRow("measure, a star at the window's edge") << false << QPointF(1.5, 100.5) << QPointF(300.5, 400.5);
}

// The marks on a fitted pair's stars: in the ring's colour round each star,
// the star itself left clear, drawn exactly where the window takes the mouse
// and gone when cleared.
void TstOverlayWindows::starMarks()
{
    QFETCH(bool, base);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    Form2->TabControl1->setCurrentIndex(1);
    TOverlayForm *w = base ? static_cast<TOverlayForm *>(MainForm) : static_cast<TOverlayForm *>(MeasureForm);
    const QColor ink = (base ? MainForm->shpBase : MeasureForm->ShpMeasure1)->pen().color();
    const QPointF origin(w->Left, w->Top);
    w->SetStarMarks({origin + first, origin + second});
    QVERIFY(MaskIsInk(w));
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPointF &star : {first, second}) {
        const QPoint at(int(std::floor(star.x())), int(std::floor(star.y())));
        if (!overlay::RingRegion(w->RingLayout()).contains(at))
            QCOMPARE(img.pixelColor(at), QColor(Qt::white));
        for (const QPoint arm : {QPoint(4, 4), QPoint(-4, 4), QPoint(4, -4), QPoint(-4, -4)})
            if (img.rect().contains(at + arm)) {
                QCOMPARE(img.pixelColor(at + arm), ink);
                QVERIFY(overlay::KeyRegion(w).contains(at + arm));
            }
    }
    w->SetStarMarks({});
    QVERIFY(MaskIsInk(w));
    const QImage cleared = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint arm = QPoint(int(std::floor(first.x())), int(std::floor(first.y()))) + QPoint(4, 4);
    QCOMPARE(cleared.pixelColor(arm), QColor(Qt::white));
    QVERIFY(!overlay::KeyRegion(w).contains(arm));
}

void TstOverlayWindows::maskFollowsEveryChange()
{
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(MaskIsInk(MainForm));
    // Larger: the mask must grow with the ring (a grab under the old mask would not show it).
    Form2->TrackBar3->setValue(60);
    QVERIFY(MaskIsInk(MainForm));
    // Thicker ticks and ring.
    Form2->UpDown2->SetPosition(3);
    Form2->UpDown2Click(Form2->UpDown2);
    QVERIFY(MaskIsInk(MainForm));
    // Recoloured: the same pixels, still all ink.
    Form2->Shape7MouseDown(Form2->Shape7);
    QVERIFY(MaskIsInk(MainForm));
    QCOMPARE(MainForm->grab().toImage().pixelColor(MainForm->shpBase->x() + 1, MainForm->height() / 2),
             QColor(255, 255, 0));
    // Smaller again.
    Form2->TrackBar3->setValue(5);
    QVERIFY(MaskIsInk(MainForm));
    // The other window, while hidden: its mask is ready when it shows.
    Form2->cbHideMeasure->setChecked(true);
    Form2->RadioGroup2->SetItemIndex(1);
    Form2->TrackBar3->setValue(33);
    Form2->cbHideMeasure->setChecked(false);
    QVERIFY(MaskIsInk(MeasureForm));
}

void TstOverlayWindows::colourKeyOfAnyWindow()
{
    // The rendering key used by the comparison overlay: whatever is not white.
    QWidget w;
    overlay::SetUpOverlayWindow(&w);
    w.resize(100, 100);
    auto *ring = new TShape(&w, TShape::Circle);
    ring->setPen(QPen(QColor(255, 0, 0), 2));
    ring->setBrush(Qt::NoBrush);
    ring->setGeometry(20, 20, 60, 60);
    overlay::ApplyColourKey(&w);
    QVERIFY(overlay::KeyRegion(&w).contains(QPoint(20, 50)));
    QVERIFY(overlay::KeyRegion(&w).contains(QPoint(79, 50)));
    QVERIFY(!overlay::KeyRegion(&w).contains(QPoint(50, 50)));
    QVERIFY(!overlay::KeyRegion(&w).contains(QPoint(5, 5)));
    QVERIFY(MaskIsInk(&w));
    // All white: nothing of the window remains.
    ring->hide();
    overlay::ApplyColourKey(&w);
    QVERIFY((overlay::KeyRegion(&w) & w.rect()).isEmpty());
}

void TstOverlayWindows::ticksRunFromNinetyPercentToTheRim()
{
    Form2->TabControl1->setCurrentIndex(1); // base circle 190
    const QImage img = MainForm->grab().toImage();
    const QPoint c(MainForm->width() / 2, MainForm->height() / 2);
    const QColor red(255, 0, 0), white(255, 255, 255);
    // The horizontal and the vertical spokes: ink from 85 px (95 × 90 div 100) to the rim at 95.
    for (const QPoint dir : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        for (int r = 0; r < 84; ++r)
            QCOMPARE(img.pixelColor(c + dir * r), white);
        for (int r = 86; r <= 94; ++r)
            QCOMPARE(img.pixelColor(c + dir * r), red);
    }
    // Between two spokes inside the ring everything is white.
    for (int r = 0; r < 90; ++r)
        QCOMPARE(img.pixelColor(c + QPoint(int(r * 0.98), int(r * 0.2))), white);
}

void TstOverlayWindows::timersStepWithinLimits()
{
    // Direct steps: up to the limit and not beyond.
    MoveDirection = 1;
    MainForm->SetPlace(MainForm->Left, OverlayMinTop + 1);
    MainForm->Timer1Timer(nullptr);
    QCOMPARE(MainForm->Top, OverlayMinTop);
    QCOMPARE(MainForm->pos().y(), OverlayMinTop);
    MainForm->Timer1Timer(nullptr);
    QCOMPARE(MainForm->Top, OverlayMinTop);
    MoveDirection = 3;
    MainForm->SetPlace(OverlayMaxLeft, MainForm->Top);
    MainForm->Timer1Timer(nullptr);
    QCOMPARE(MainForm->Left, OverlayMaxLeft);
    MoveDirection = 0;
    MainForm->Timer1Timer(nullptr);
    QCOMPARE(MainForm->pos(), QPoint(OverlayMaxLeft, OverlayMinTop));
}

void TstOverlayWindows::measureStepCarriesComparison()
{
    MoveDirection = 2;
    MeasureForm->SetPlace(OverlayMinLeft + 1, 10);
    CompareForm->SetPlace(0, 0);
    MainForm->Timer2Timer(nullptr);
    QCOMPARE(MeasureForm->Left, OverlayMinLeft);
    QCOMPARE(CompareForm->pos(), QPoint(OverlayMinLeft, 10));
    // At the limit the measure window stays, and the comparison still takes its place.
    CompareForm->SetPlace(5, 5);
    MainForm->Timer2Timer(nullptr);
    QCOMPARE(MeasureForm->pos(), QPoint(OverlayMinLeft, 10));
    QCOMPARE(CompareForm->pos(), QPoint(OverlayMinLeft, 10));
    QCOMPARE(CompareForm->Left, OverlayMinLeft);
    // Timer2 never moves the base window.
    QCOMPARE(MainForm->Left, 474);
}

void TstOverlayWindows::heldArrowMovesAtTheSpeed()
{
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(MainForm->Timer1->interval(), 20);
    QVERIFY(MainForm->Timer1->timerType() == Qt::PreciseTimer);
    Form2->RadioGroup1->SetItemIndex(0);
    QCOMPARE(MainForm->Timer1->interval(), 50);
    QCOMPARE(MainForm->Timer2->interval(), 50);
    Form2->RadioGroup1->SetItemIndex(2);
    QCOMPARE(MainForm->Timer2->interval(), 1);
    Form2->RadioGroup1->SetItemIndex(1);
    QCOMPARE(MainForm->Timer1->interval(), 20);

    // A click moves at once by one pixel; held, it keeps moving; released, it stops.
    const int left = MainForm->Left;
    Form2->SpeedButton3->pressed();
    QCOMPARE(MainForm->Left, left + 1);
    QVERIFY(MainForm->Timer1->isActive());
    QVERIFY(!MainForm->Timer2->isActive());
    QTRY_VERIFY(MainForm->Left >= left + 3);
    Form2->SpeedButton3->released();
    QVERIFY(!MainForm->Timer1->isActive());
    const int stopped = MainForm->Left;
    QTest::qWait(100);
    QCOMPARE(MainForm->Left, stopped);
    QCOMPARE(MoveDirection, 3);
    // The measure circle moves by Timer2, with the comparison overlay.
    Form2->RadioGroup2->SetItemIndex(1);
    const int top = MeasureForm->Top;
    QTest::mousePress(Form2->SpeedButton4, Qt::LeftButton);
    QCOMPARE(MeasureForm->Top, top + 1);
    QVERIFY(MainForm->Timer2->isActive());
    QTest::mouseRelease(Form2->SpeedButton4, Qt::LeftButton);
    QVERIFY(!MainForm->Timer2->isActive());
    QCOMPARE(CompareForm->Top, MeasureForm->Top);
    QCOMPARE(MainForm->Left, stopped);
}

// The screen size comes from the test's name: the offscreen platform reads it
// from a configuration file.
void TstOverlayWindows::bandHoldsTheRing_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("pen");
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        for (const int diameter : {5, 95, 190, 281, 952})
            for (const int pen : {1, 3})
                QTest::addRow("%d px, pen %d, at %g", diameter, pen, ratio) << diameter << pen << ratio;
}

// Every pixel of the ring lies in the band that takes the pointer, at any
// size, pen width and scale.
void TstOverlayWindows::bandHoldsTheRing()
{
    QFETCH(int, diameter);
    QFETCH(int, pen);
    QFETCH(double, ratio);
    const overlay::DeviceRing ring = overlay::RingInDevicePixels(1000, 1000, diameter, pen, 1, ratio);
    const overlay::GripBand band = overlay::RingGripBand(ring, ratio);
    QRegion taken;
    for (const overlay::Rect &r : overlay::GripRuns(band, ring.windowWidth, ring.windowHeight))
        taken += QRect(r.left, r.top, r.width, r.height);
    // The ring without its ticks, which reach in to 90 % of the radius.
    overlay::DeviceRing alone = ring;
    alone.tickWidth = 0;
    const QRegion ink = overlay::RingRegion(alone);
    QVERIFY(!ink.isEmpty());
    const QRegion missed = ink - taken;
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("%1 ring pixels outside the band, first at %2, %3")
                                              .arg(missed.rectCount())
                                              .arg(missed.boundingRect().x())
                                              .arg(missed.boundingRect().y())));
}

void TstOverlayWindows::alphaChosen_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<bool>("onX11");
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("X11 alone") << QByteArray() << QByteArray("x11") << QByteArray() << true << false << false;
    QTest::newRow("X11, compositing") << QByteArray() << QByteArray("x11") << QByteArray() << true << true << true;
    QTest::newRow("XWayland, display named") << QByteArray("wayland-1") << QByteArray() << QByteArray() << true
                                             << false << true;
    QTest::newRow("XWayland, session type") << QByteArray() << QByteArray("wayland") << QByteArray() << true << false
                                            << true;
    QTest::newRow("another platform on Wayland") << QByteArray("wayland-1") << QByteArray("wayland") << QByteArray()
                                                 << false << true << false;
    QTest::newRow("forced on") << QByteArray() << QByteArray("x11") << QByteArray("1") << true << false << true;
    QTest::newRow("forced on, another platform") << QByteArray() << QByteArray() << QByteArray("1") << false << false
                                                 << true;
    QTest::newRow("forced off on Wayland") << QByteArray("wayland-1") << QByteArray("wayland") << QByteArray("0")
                                           << true << true << false;
    QTest::newRow("unknown forced value") << QByteArray() << QByteArray("x11") << QByteArray("yes") << true << false
                                          << false;
}

void TstOverlayWindows::alphaChosen()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, forced);
    QFETCH(bool, onX11);
    QFETCH(bool, compositing);
    QFETCH(bool, alpha);
    testutil::SetEnv("WAYLAND_DISPLAY", waylandDisplay);
    testutil::SetEnv("XDG_SESSION_TYPE", sessionType);
    testutil::SetEnv("ANGULON_OVERLAY_ALPHA", forced);
    QCOMPARE(screen::OverlayAlpha(onX11, compositing), alpha);
    for (const char *name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "ANGULON_OVERLAY_ALPHA"})
        qunsetenv(name);
}

namespace {
// One overlay shown as the user has it, its shape and what it draws.
struct Look {
    bool alpha = false;
    QRegion shape;
    QImage image;
};

Look Shown(const QByteArray &alpha, const QString &window, int thickness)
{
    qputenv("ANGULON_OVERLAY_ALPHA", alpha);
    Start();
    qunsetenv("ANGULON_OVERLAY_ALPHA");
    Form2->TabControl1->setCurrentIndex(1);
    Form2->RadioGroup2->SetItemIndex(window == QLatin1String("MeasureForm") ? 1 : 0);
    Form2->UpDown2->SetPosition(thickness);
    Form2->UpDown2Click(Form2->UpDown2);
    TOverlayForm *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == window)
            w = qobject_cast<TOverlayForm *>(top);
    if (!w)
        return {};
    if (auto *cross = qobject_cast<TCrossForm *>(w))
        cross->SetCentre(QPoint(300, 200));
    w->show();
    Look look{w->testAttribute(Qt::WA_TranslucentBackground), overlay::KeyRegion(w) & w->rect(),
              w->grab().toImage().convertToFormat(QImage::Format_ARGB32)};
    StopWindows();
    return look;
}
} // namespace

void TstOverlayWindows::alphaKeepsTheShape_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("thickness");
    QTest::newRow("base ring") << "MainForm" << 1;
    QTest::newRow("base ring, thickness 3") << "MainForm" << 3;
    QTest::newRow("measure ring, thickness 2") << "MeasureForm" << 2;
    QTest::newRow("comparison") << "CompareForm" << 1;
    QTest::newRow("chart centre cross") << "CrossForm" << 1;
}

// With per-pixel alpha an overlay has the shape it has with the colour key,
// draws there exactly the pixels it draws with the key, and is transparent
// everywhere else, so no key colour shows where a compositor draws it.
void TstOverlayWindows::alphaKeepsTheShape()
{
    QFETCH(QString, window);
    QFETCH(int, thickness);
    const Look key = Shown("0", window, thickness);
    const Look alpha = Shown("1", window, thickness);
    QVERIFY(!key.alpha);
    QVERIFY(alpha.alpha);
    QVERIFY(!key.shape.isEmpty());
    QCOMPARE(alpha.shape, key.shape);
    QCOMPARE(alpha.image.size(), key.image.size());
    int wrong = 0;
    QString first;
    for (int y = 0; y < key.image.height(); ++y)
        for (int x = 0; x < key.image.width(); ++x) {
            const QRgb want = key.shape.contains(QPoint(x, y)) ? key.image.pixel(x, y) : qRgba(0, 0, 0, 0);
            const QRgb got = alpha.image.pixel(x, y);
            if (got != want && (qAlpha(got) != 0 || qAlpha(want) != 0) && wrong++ == 0)
                first = QStringLiteral("(%1, %2): %3 for %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16);
        }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ, first %2").arg(wrong).arg(first)));
}

int main(int argc, char *argv[])
{
    QSize screen(1920, 1080);
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).contains("1280x1024"))
            screen = QSize(1280, 1024);
        else if (QByteArray(argv[i]).contains("maskIsTheRingAndTicks"))
            screen = QSize(800, 600);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(QStringLiteral("{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                           "\"dpi\":96,\"dpr\":1}]}")
                .arg(screen.width())
                .arg(screen.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TstOverlayWindows t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_overlaywindows.moc"
