// The overlays on a desktop of three screens side by side: A (1920 × 1080),
// B (1280 × 1024) of the same scale, and C, a HiDPI screen (2560 × 1440 device
// pixels at twice the DPI, so 1280 × 720 logical pixels at a ratio of 2).

#include "regional.h"
#include "testutil.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

using namespace testutil;

namespace {
const QRect kScreenA(0, 0, 1920, 1080);
const QRect kScreenB(1920, 0, 1280, 1024);
const QRect kScreenC(3200, 0, 1280, 720);

QPoint CentreOf(const TOverlayForm *w)
{
    return QPoint(w->Left + w->width() / 2, w->Top + w->height() / 2);
}

// Puts the control window on a screen and enters a page, as a user who
// dragged it there would.
void EnterPageOn(const QRect &screen, int page)
{
    Form2->move(screen.x() + 100, screen.y() + 40);
    Form2->TabControl1->setCurrentIndex(0);
    Form2->TabControl1->setCurrentIndex(page);
}

void StepMeasure(int direction, int steps)
{
    MoveDirection = direction;
    for (int i = 0; i < steps; ++i)
        MainForm->Timer2Timer(MainForm->Timer2);
}

bool WithinLimits(const TOverlayForm *w)
{
    return w->Left >= OverlayMinLeft && w->Left <= OverlayMaxLeft && w->Top >= OverlayMinTop && w->Top <= OverlayMaxTop;
}
} // namespace

class TstScreens : public WindowsTest {
    Q_OBJECT
private slots:
    void desktopAsConfigured();
    void overlaysFollowTheControlWindow_data();
    void overlaysFollowTheControlWindow();
    void circleCrossesToAnotherScreen();
    void warningForScreensOfDifferentScale();
};

void TstScreens::desktopAsConfigured()
{
    const auto screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 3);
    QCOMPARE(screens[0]->geometry(), kScreenA);
    QCOMPARE(screens[1]->geometry(), kScreenB);
    QCOMPARE(screens[2]->geometry(), kScreenC);
    QCOMPARE(screens[2]->devicePixelRatio(), 2.0);
}

void TstScreens::overlaysFollowTheControlWindow_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRect>("square");
    // 90 % of the screen's height, centred on it.
    QTest::newRow("measure, first screen") << kScreenA << 1 << QRect(474, 54, 972, 972);
    QTest::newRow("measure, second screen") << kScreenB << 1 << QRect(1920 + 180, 52, 921, 921);
    QTest::newRow("measure, HiDPI screen") << kScreenC << 1 << QRect(3200 + 316, 36, 648, 648);
    QTest::newRow("compare, second screen") << kScreenB << 2 << QRect(1920 + 180, 52, 921, 921);
}

void TstScreens::overlaysFollowTheControlWindow()
{
    QFETCH(QRect, screen);
    QFETCH(int, page);
    QFETCH(QRect, square);
    Form2->cbExtra->setChecked(true);
    Form2->cbShowCompare->setChecked(true);
    EnterPageOn(screen, page);
    for (const TOverlayForm *w : {static_cast<TOverlayForm *>(MainForm), static_cast<TOverlayForm *>(MeasureForm),
                                  static_cast<TOverlayForm *>(CompareForm)}) {
        QCOMPARE(QRect(w->Left, w->Top, w->width(), w->height()), square);
        QCOMPARE(w->pos(), square.topLeft());
        QCOMPARE(w->PaintBox1->geometry(), QRect(QPoint(0, 0), square.size()));
    }
    // The circles keep their sizes and are centred in their squares.
    QCOMPARE(MainForm->shpBase->pos(), QPoint(square.width() / 2 - 95, square.height() / 2 - 95));
    QCOMPARE(CentreOf(MeasureForm), CentreOf(CompareForm));
    // The limits are those of the whole desktop: sideways from the left edge
    // of the first screen to the right edge of the last.
    QCOMPARE(OverlayMinLeft, -square.width() / 2);
    QCOMPARE(OverlayMaxLeft, 4480 - square.width() / 2);
    // Entering the page again on the same screen keeps the places.
    StepMeasure(3, 7);
    const QPoint moved(MeasureForm->Left, MeasureForm->Top);
    Form2->TabControl1->setCurrentIndex(0);
    Form2->TabControl1->setCurrentIndex(page);
    QCOMPARE(QPoint(MeasureForm->Left, MeasureForm->Top), moved);
}

void TstScreens::circleCrossesToAnotherScreen()
{
    EnterPageOn(kScreenA, 1);
    Form2->RadioGroup2->SetItemIndex(1);
    // Right across the boundary onto B, then on to the desktop's right limit.
    StepMeasure(3, 1200);
    QVERIFY(kScreenB.contains(CentreOf(MeasureForm)));
    QVERIFY(WithinLimits(MeasureForm));
    StepMeasure(3, 3000);
    QCOMPARE(MeasureForm->Left, OverlayMaxLeft);
    QCOMPARE(CentreOf(MeasureForm).x(), 4480);
    // Down and up, within the limits on any screen.
    StepMeasure(4, 2000);
    QCOMPARE(MeasureForm->Top, OverlayMaxTop);
    StepMeasure(1, 4000);
    QCOMPARE(MeasureForm->Top, OverlayMinTop);
    QVERIFY(WithinLimits(MeasureForm));
}

void TstScreens::warningForScreensOfDifferentScale()
{
    EnterPageOn(kScreenB, 1);
    QVERIFY(!Form2->lblScreenWarning->isVisible());
    // The measure circle onto the HiDPI screen: the diameters no longer compare.
    StepMeasure(3, 1100);
    QVERIFY(kScreenC.contains(CentreOf(MeasureForm)));
    QVERIFY(Form2->lblScreenWarning->isVisible());
    QCOMPARE(Form2->lblScreenWarning->text(),
             QStringLiteral("The two circles are on screens of different scale: the measured angle is not valid."));
    // The reading is still shown.
    Form2->edDeg1->setText(QStringLiteral("1"));
    Form2->CalcMeasuredAngle();
    QVERIFY(Form2->lblMeasuredAngle->text().endsWith(QStringLiteral("(deg : min : sec)")));
    // The base circle follows it there: the same screen, no warning.
    MoveDirection = 3;
    for (int i = 0; i < 1100; ++i)
        MainForm->Timer1Timer(MainForm->Timer1);
    QVERIFY(kScreenC.contains(CentreOf(MainForm)));
    QVERIFY(!Form2->lblScreenWarning->isVisible());
    // Back onto B, a screen of another scale again; then both on screens of the same scale.
    StepMeasure(2, 1100);
    QVERIFY(Form2->lblScreenWarning->isVisible());
    StepMeasure(2, 1280);
    QVERIFY(kScreenA.contains(CentreOf(MeasureForm)));
    MoveDirection = 2;
    for (int i = 0; i < 1100; ++i)
        MainForm->Timer1Timer(MainForm->Timer1);
    QVERIFY(kScreenB.contains(CentreOf(MainForm)));
    QVERIFY(!Form2->lblScreenWarning->isVisible());
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [
        {"name": "A", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "B", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "C", "x": 3200, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 192, "logicalBaseDpi": 96}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TstScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
