// Fit to image on a real X server, at scale factors 1 and 2: a window beneath
// shows a disc and a pair of stars drawn to a fraction of a pixel; the fit must
// find their sizes, move and size the circles, and the reading must use them.
// Over a planetarium's Moon a star-pair fit finds nothing.
// A scale factor holds for a whole process: the row named on the command line
// (e2e_fit function:2) sets it.

#include "regional.h"
#include "scenes.h"
#include "screens.h"
#include "testutil.h"
#include "windowstest.h"
#include "xvfb.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"

#include <QPainter>
#include <QScreen>
#include <array>
#include <cmath>
#include <cstdio>

using namespace testutil;

namespace {

constexpr int kLogicalWidth = 1920;
constexpr int kLogicalHeight = 1080;
double Scale = 1;

// The scene in logical pixels of the desktop.
constexpr double kDiscX = 960 + 13.3, kDiscY = 540 - 7.6, kDiscDiameter = 194.8;
constexpr double kStarsX = 1260 + 0.4, kStarsY = 540 + 0.7, kSeparation = 100.6;
constexpr int kStarsRight = 300; // the measure circle's way from the middle to the stars
// Three pairs across one place, the brightest first, each turned 60 degrees
// from the last; the measure circle goes kPairsLeft from the middle to them.
constexpr double kPairsX = 560 + 6.3, kPairsY = 540 + 5.6;
constexpr std::array<double, 3> kPairSeparations{290.4, 270.2, 300.7}, kPairPeaks{0.8, 0.7, 0.6};
constexpr int kPairsLeft = 400;

// Star k of pair `pair` (0 or 1), logical pixels of the desktop.
QPointF PairStar(int pair, int k)
{
    const double a = pair * scenes::kPi / 3, half = kPairSeparations[size_t(pair)] / 2 * (k ? 1 : -1);
    return {kPairsX + half * std::cos(a), kPairsY + half * std::sin(a)};
}

// Where the Moon's screen goes: the base circle as it starts then lies on the
// Moon, its ring over the dark side's specks and the lit side's craters.
constexpr QPoint kMoonAt(600, 170);

// A full-screen window that paints the scene in its own device pixels: the
// drawn disc and stars, or a planetarium's screen drawn at this scale factor,
// its corner at `at` (logical pixels) on its own sky.
class Scene : public QWidget {
public:
    explicit Scene(const QImage &screen = {}, QPoint at = {}) : at_(at)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, kLogicalWidth, kLogicalHeight);
        const int w = int(std::lround(kLogicalWidth * Scale)), h = int(std::lround(kLogicalHeight * Scale));
        if (!screen.isNull()) {
            image_ = screen;
            image_.setDevicePixelRatio(Scale);
            sky_ = QColor(screen.pixel(0, 0));
            return;
        }
        scenes::Image im(w, h, 0.1f);
        scenes::Disc disc;
        disc.cx = kDiscX * Scale;
        disc.cy = kDiscY * Scale;
        disc.radius = kDiscDiameter / 2 * Scale;
        disc.blur = 0.8 * Scale;
        disc.ground = 0.1;
        disc.contrast = 0.7;
        scenes::Draw(im, disc);
        const double a = 30 * scenes::kPi / 180, half = kSeparation / 2;
        for (const int side : {-1, 1})
            scenes::DrawStar(im, (kStarsX + side * half * std::cos(a)) * Scale,
                             (kStarsY + side * half * std::sin(a)) * Scale, 1.5 * Scale, 0.8);
        for (int pair = 0; pair < 3; ++pair)
            for (int k : {0, 1})
                scenes::DrawStar(im, PairStar(pair, k).x() * Scale, PairStar(pair, k).y() * Scale, 1.5 * Scale,
                                 kPairPeaks[size_t(pair)]);
        image_ = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int g = std::clamp(int(std::lround(im.at(x, y) * 255)), 0, 255);
                image_.setPixel(x, y, qRgb(g, g, g));
            }
        image_.setDevicePixelRatio(Scale);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (sky_.isValid())
            p.fillRect(rect(), sky_);
        p.drawImage(at_, image_);
    }

private:
    QImage image_;
    QPoint at_;
    QColor sky_;
};

// The number in a fit line after `before`, read with either decimal symbol.
double NumberAfter(const QString &line, const QString &before)
{
    const int at = int(line.indexOf(before));
    if (at < 0)
        return -1;
    return line.mid(at + before.size()).section(QLatin1Char(' '), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The ring's centre on the desktop, in logical pixels.
QPointF RingCentre(const TOverlayForm *w, int diameter)
{
    return {w->Left + overlay::RingCentreOffset(w->width(), diameter, Scale),
            w->Top + overlay::RingCentreOffset(w->height(), diameter, Scale)};
}

void Fit()
{
    const QString before = Form2->lblFitResult->text();
    QTest::mouseClick(Form2->btnFitCircle, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Form2->lblFitResult->text() != before, 10000);
}

// A fit whose line may come out as it was: done once the rings are back.
void FitAgain()
{
    QTest::mouseClick(Form2->btnFitCircle, Qt::LeftButton);
    QVERIFY(overlay::KeyRegion(MainForm).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!overlay::KeyRegion(MainForm).isEmpty(), 10000);
}

bool ForThisProcess(double scale)
{
    return std::fabs(scale - Scale) < 1e-9;
}
} // namespace

class TstFitE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void discAndStarPair_data() { Rows(); }
    void discAndStarPair();
    void nothingFound_data() { Rows(); }
    void nothingFound();
    void fitsKeptPerCircle_data() { Rows(); }
    void fitsKeptPerCircle();
    void nextPair_data() { Rows(); }
    void nextPair();
    void starPairOverMoon_data() { Rows(); }
    void starPairOverMoon();

private:
    static void Rows()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
    Scene *scene_ = nullptr;
};

void TstFitE2E::init()
{
    QFETCH(double, scale);
    if (!ForThisProcess(scale))
        QSKIP("runs in a process of its own scale factor: e2e_fit function:<scale>");
    if (QTest::currentTestFunction() == QByteArrayLiteral("starPairOverMoon")) {
        // The Moon a planetarium drew 300 px across (logical), at this scale factor.
        const auto moon = screens::Load(Scale > 1 ? QStringLiteral("moon-quarter-300-x2") : QStringLiteral("moon-quarter-300"));
        QVERIFY(moon && moon->scale == int(Scale));
        scene_ = new Scene(moon->image, kMoonAt);
    } else {
        scene_ = new Scene;
    }
    scene_->show();
    QVERIFY(QTest::qWaitForWindowExposed(scene_));
    CreateWindows();
    Form2->move(0, 0);
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm));
}

void TstFitE2E::cleanup()
{
    StopWindows();
    delete scene_;
    scene_ = nullptr;
}

void TstFitE2E::discAndStarPair()
{
    QCOMPARE(Form2->cbFitTarget->currentText(), QStringLiteral("Disc edge"));
    QCOMPARE(Form2->lblFitResult->text(), QString());
    Form2->edMin1->setText(QStringLiteral("31"));
    // The base circle (190 px, centred on the screen) roughly over the disc.
    Fit();
    const QString baseLine = Form2->lblFitResult->text();
    QVERIFY2(baseLine.startsWith(QStringLiteral("Base circle: disc edge, diameter ")), qPrintable(baseLine));
    QVERIFY2(std::fabs(NumberAfter(baseLine, QStringLiteral("diameter ")) - kDiscDiameter) < 0.1, qPrintable(baseLine));
    QVERIFY(NumberAfter(baseLine, QStringLiteral("\u00b1 ")) < 0.1);
    // The circle and its bars at the nearest whole pixels, centred on the disc.
    QCOMPARE(MainForm->shpBase->width(), 195);
    QCOMPARE(overlay::CircleDiameter(Form2->TrackBar3->value(), Form2->TrackBar1->value()), 195);
    const QPointF c = RingCentre(MainForm, 195);
    QVERIFY2(std::fabs(c.x() - kDiscX) <= 0.75 && std::fabs(c.y() - kDiscY) <= 0.75,
             qPrintable(QStringLiteral("ring at %1, %2").arg(c.x()).arg(c.y())));

    // The measure circle taken across the two stars.
    Form2->RadioGroup2->Item(1)->click();
    Form2->MoveCircleByKey(overlay::Direction::Right, kStarsRight);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), 95);
    Form2->cbFitTarget->setCurrentIndex(1);
    Fit();
    const QStringList lines = Form2->lblFitResult->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], baseLine);
    QVERIFY2(lines[1].startsWith(QStringLiteral("Measure circle: star pair, separation ")), qPrintable(lines[1]));
    const double separation = NumberAfter(lines[1], QStringLiteral("separation "));
    QVERIFY2(std::fabs(separation - kSeparation) < 0.1, qPrintable(lines[1]));
    QCOMPARE(MeasureForm->ShpMeasure1->width(), 101);
    const QPointF m = RingCentre(MeasureForm, 101);
    QVERIFY(std::fabs(m.x() - kStarsX) <= 0.75 && std::fabs(m.y() - kStarsY) <= 0.75);
    QCOMPARE(CompareForm->Left, MeasureForm->Left);

    // The reading uses the fitted sizes: 31′ × separation / diameter.
    const double fittedDiameter = NumberAfter(baseLine, QStringLiteral("diameter "));
    QVERIFY(std::fabs(double(MeasuredAngle) - 31.0 / 60 * separation / fittedDiameter) < 31.0 / 60 * 0.0001);

    // Moved a pixel, the measure circle is by eye again: its line goes.
    Form2->MoveCircleByKey(overlay::Direction::Left, 1);
    QCOMPARE(Form2->lblFitResult->text(), baseLine);
    QVERIFY(std::fabs(double(MeasuredAngle) - 31.0 / 60 * 101 / fittedDiameter) < 31.0 / 60 * 0.0001);
    // Taken by its ring, the base circle is selected and keeps its fit until
    // the drag moves it.
    Form2->RingMouseDown(kBaseCircle);
    QVERIFY(BaseSelected);
    Form2->RingMouseMove(kBaseCircle, 0, 0);
    QCOMPARE(Form2->lblFitResult->text(), baseLine);
    Form2->RingMouseMove(kBaseCircle, 0, 2);
    QCOMPARE(Form2->lblFitResult->text(), QString());
    // Clear drops every fit and the target.
    Form2->btnClearClick(Form2->btnClear);
    QCOMPARE(Form2->lblFitResult->text(), QString());
    QCOMPARE(Form2->cbFitTarget->currentIndex(), 0);
}

void TstFitE2E::nothingFound()
{
    // The base circle over the dark ground above the disc.
    Form2->MoveCircleByKey(overlay::Direction::Up, 350);
    const int left = MainForm->Left, top = MainForm->Top;
    Fit();
    QCOMPARE(Form2->lblFitResult->text(), QStringLiteral("Base circle: no disc edge found near the circle."));
    QCOMPARE(MainForm->Left, left);
    QCOMPARE(MainForm->Top, top);
    QCOMPARE(MainForm->shpBase->width(), 190);
    Form2->cbFitTarget->setCurrentIndex(1);
    Fit();
    QCOMPARE(Form2->lblFitResult->text(), QStringLiteral("Base circle: no star pair found near the circle."));
    // The rings are back on the screen after each read.
    QTRY_VERIFY(!overlay::KeyRegion(MainForm).isEmpty());
}

void TstFitE2E::fitsKeptPerCircle()
{
    Fit();
    const QString baseLine = Form2->lblFitResult->text();
    QVERIFY2(baseLine.startsWith(QStringLiteral("Base circle: disc edge, diameter ")), qPrintable(baseLine));
    // Fitted again where it was fitted: the same fit.
    FitAgain();
    QCOMPARE(Form2->lblFitResult->text(), baseLine);
    QCOMPARE(MainForm->shpBase->width(), 195);

    Form2->RadioGroup2->Item(1)->click();
    Form2->MoveCircleByKey(overlay::Direction::Right, kStarsRight);
    Form2->cbFitTarget->setCurrentIndex(1);
    Fit();
    const QString both = Form2->lblFitResult->text();
    QCOMPARE(both.count(QLatin1Char('\n')), 1);
    // Each circle keeps its own target, and selecting a circle drops no fit
    // (the bars pass through other sizes on the way).
    Form2->RadioGroup2->Item(0)->click();
    QCOMPARE(Form2->cbFitTarget->currentText(), QStringLiteral("Disc edge"));
    Form2->RadioGroup2->Item(1)->click();
    QCOMPARE(Form2->cbFitTarget->currentText(), QStringLiteral("Star pair"));
    QCOMPARE(Form2->lblFitResult->text(), both);
    // Hiding the base circle selects the measure circle; neither circle moved.
    Form2->RadioGroup2->Item(0)->click();
    Form2->cbHideBase->setChecked(true);
    QCOMPARE(Form2->lblFitResult->text(), both);
    Form2->cbHideBase->setChecked(false);
    QCOMPARE(Form2->lblFitResult->text(), both);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), 101);
}

// Whether the measure circle's window shows marks round both stars of the pair.
bool MarksOn(int pair)
{
    const QRegion shape = overlay::KeyRegion(MeasureForm);
    const int unit = int(std::lround(Scale));
    for (int k : {0, 1}) {
        const QPointF star = PairStar(pair, k);
        const QPoint at(int(std::floor((star.x() - MeasureForm->Left) * Scale)),
                        int(std::floor((star.y() - MeasureForm->Top) * Scale)));
        for (const QPoint arm : {QPoint(4, 4), QPoint(-4, 4), QPoint(4, -4), QPoint(-4, -4)})
            // The fitted star lies within a pixel of the drawn one.
            if (!shape.intersects(QRect(at + arm * unit - QPoint(1, 1), QSize(3, 3))))
                return false;
    }
    return true;
}

// Three pairs match the circle: the brightest is offered first, Next pair
// (and Alt+N) steps through the others in order and back to the first, each
// measured and marked; Fit to image again gives the first; a move ends it.
void TstFitE2E::nextPair()
{
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(30);
    Form2->TrackBar1->setValue(-4);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), 281);
    Form2->MoveCircleByKey(overlay::Direction::Left, kPairsLeft);
    Form2->cbFitTarget->setCurrentIndex(1);
    Fit();
    const auto shows = [](int pair) -> QByteArray {
        const QString line = Form2->lblFitResult->text();
        const QString tail = QStringLiteral(" px (%1 of 3; Next pair for another)").arg(pair + 1);
        if (!line.startsWith(QStringLiteral("Measure circle: star pair, separation ")) || !line.endsWith(tail))
            return "line " + line.toUtf8();
        const double separation = NumberAfter(line, QStringLiteral("separation "));
        if (std::fabs(separation - kPairSeparations[size_t(pair)]) > 0.1)
            return "separation in " + line.toUtf8();
        const int d = MeasureForm->ShpMeasure1->width();
        if (d != int(std::lround(kPairSeparations[size_t(pair)])))
            return "diameter " + QByteArray::number(d);
        const QPointF c = RingCentre(MeasureForm, d);
        if (std::fabs(c.x() - kPairsX) > 0.75 || std::fabs(c.y() - kPairsY) > 0.75)
            return "ring at " + QByteArray::number(c.x()) + ", " + QByteArray::number(c.y());
        if (!MarksOn(pair))
            return "no marks on the pair";
        if (MarksOn((pair + 1) % 3))
            return "marks on another pair";
        return {};
    };
    QTRY_VERIFY_WITH_TIMEOUT(!overlay::KeyRegion(MeasureForm).isEmpty(), 10000);
    QCOMPARE(shows(0), QByteArray());
    for (int pair : {1, 2, 0}) {
        QTest::mouseClick(Form2->btnNextPair, Qt::LeftButton);
        QCOMPARE(shows(pair), QByteArray());
    }
    QCOMPARE(Form2->btnNextPair->text(), QStringLiteral("Next pair"));
    Form2->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QTest::keyClick(Form2->TrackBar3, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(shows(1), QByteArray());
    // Fit to image on the unmoved circle: the first pair again.
    Fit();
    QCOMPARE(shows(0), QByteArray());
    QTest::mouseClick(Form2->btnNextPair, Qt::LeftButton);
    QCOMPARE(shows(1), QByteArray());
    // Moved, the circle is by eye again: its line, its marks and its pairs go.
    Form2->MoveCircleByKey(overlay::Direction::Left, 1);
    QCOMPARE(Form2->lblFitResult->text(), QString());
    QVERIFY(!MarksOn(1));
    const int left = MeasureForm->Left;
    QTest::mouseClick(Form2->btnNextPair, Qt::LeftButton);
    QCOMPARE(Form2->lblFitResult->text(), QString());
    QCOMPARE(MeasureForm->Left, left);
}

// Star pair chosen with the base circle as it starts, over the Moon: no
// speck or crater of it is a star, at either scale factor.
void TstFitE2E::starPairOverMoon()
{
    const int left = MainForm->Left, top = MainForm->Top;
    Form2->cbFitTarget->setCurrentIndex(1);
    Fit();
    QCOMPARE(Form2->lblFitResult->text(), QStringLiteral("Base circle: no star pair found near the circle."));
    QCOMPARE(MainForm->Left, left);
    QCOMPARE(MainForm->Top, top);
    QCOMPARE(MainForm->shpBase->width(), 190);
}

int main(int argc, char **argv)
{
    Scale = testutil::RowScale(argc, argv);
    xvfb::Server x;
    if (!x.Start(200, 220, int(std::lround(kLogicalWidth * Scale)), int(std::lround(kLogicalHeight * Scale)))) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    const int rc = testutil::ExecOnXServer<TstFitE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_fit.moc"
