// Chart mode on a real X server: a window beneath, off the screen's centre,
// draws a 60° stereographic chart of stars at known places on the sky. Both
// circles are fitted to star pairs; with the projection chosen and the centre
// found from the window beneath, the reading must be the true separation.
// The chart is drawn here from the projection's own formula, and the true
// separation is the haversine of the places.

#include "picturewindow.h"
#include "regional.h"
#include "scenes.h"
#include "testutil.h"
#include "windowstest.h"
#include "xvfb.h"

#include "screen/x11.h"
#include "sky/windowbeneath.h"

#include <QProcess>
#include <QScreen>
#include <cmath>
#include <cstdio>

using namespace testutil;

namespace {

xvfb::Server *Server = nullptr;

// The chart's window and its centre, logical pixels of the desktop.
const QRect kChartWindow(100, 40, 1600, 1000);
constexpr double kCentreX = 900, kCentreY = 540;
constexpr double kFov = 60; // degrees, across the window's height
const double kScale = 500 / (2 * std::tan(kFov / 4 * scenes::kPi / 180)); // px a radian: r = 2k tan(θ/2)

struct Star {
    double x, y; // on the desktop
};
// The base pair under the base circle as start-up places it; the measured
// pair far out, 31° from the centre.
const Star kBase[2] = {{960.4 - 93 * std::cos(0.52), 540.7 - 93 * std::sin(0.52)},
                       {960.4 + 93 * std::cos(0.52), 540.7 + 93 * std::sin(0.52)}};
const Star kMeasured[2] = {{1350.3 - 100 * std::cos(-0.35), 290.6 - 100 * std::sin(-0.35)},
                           {1350.3 + 100 * std::cos(-0.35), 290.6 + 100 * std::sin(-0.35)}};
constexpr int kMeasureRight = 390, kMeasureUp = 250;

// A star's place on the sky: its angle from the chart's centre and its bearing.
struct Place {
    double theta, phi;
};
Place SkyPlace(const Star &s)
{
    const double dx = s.x - kCentreX, dy = s.y - kCentreY;
    return {2 * std::atan(std::hypot(dx, dy) / (2 * kScale)), std::atan2(dy, dx)};
}

// Degrees between two places: hav d = hav Δθ + sin θ1 sin θ2 hav Δφ.
double TrueSeparation(const Star pair[2])
{
    const Place a = SkyPlace(pair[0]), b = SkyPlace(pair[1]);
    const auto hav = [](double x) { return std::pow(std::sin(x / 2), 2); };
    const double h = hav(b.theta - a.theta) + std::sin(a.theta) * std::sin(b.theta) * hav(b.phi - a.phi);
    return 2 * std::asin(std::sqrt(h)) * 180 / scenes::kPi;
}

// The drawn chart, as the window beneath shows it.
QImage ChartPicture()
{
    scenes::Image im(kChartWindow.width(), kChartWindow.height(), 0.05f);
    for (const Star *pair : {kBase, kMeasured})
        for (int i = 0; i < 2; ++i)
            scenes::DrawStar(im, pair[i].x - kChartWindow.x(), pair[i].y - kChartWindow.y(), 1.4, 0.85);
    QImage image(im.width, im.height, QImage::Format_RGB32);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const int g = std::clamp(int(std::lround(im.at(x, y) * 255)), 0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

void FitSelected()
{
    Form2->cbFitTarget->setCurrentIndex(1);
    const QString before = Form2->lblFitResult->text();
    QTest::mouseClick(Form2->btnFitCircle, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Form2->lblFitResult->text() != before, 10000);
}

// The uncertainty label "± d : m : s (p %)" in degrees.
double ShownUncertainty()
{
    const QStringList parts = Form2->lblMeasuredUncertainty->text().mid(2).section(QLatin1String(" ("), 0, 0).split(
        QLatin1String(" : "));
    if (parts.size() != 3)
        return -1;
    return parts[0].toDouble() + parts[1].toDouble() / 60 + parts[2].toDouble() / 3600;
}

bool XDoTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

quint32 RootValue(const char *property)
{
    xcb_connection_t *c = screen::XConnection();
    const auto v = screen::XValues(c, screen::XScreen(c)->root, screen::XAtom(c, property), XCB_ATOM_CARDINAL);
    return v.empty() ? quint32(-1) : v.front();
}

// The chart centre the page finds now, as its line says.
QString CentreFound()
{
    Form2->btnResetCentreClick(Form2->btnResetCentre);
    return Form2->lblChartCentre->text();
}
} // namespace

class TstChartE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void starPairsOnAWideChart();
    void centreUnderAWindowManager();
    void neverOurOwnAfterADesktopHop();

private:
    ChartBeneath chart_;
};

void TstChartE2E::init()
{
    chart_.open(ChartPicture(), kChartWindow);
}

void TstChartE2E::cleanup()
{
    chart_.close();
}

void TstChartE2E::starPairsOnAWideChart()
{
    // The base angle as the user types it: the true separation to a tenth of a second.
    const double base = TrueSeparation(kBase), truth = TrueSeparation(kMeasured);
    const double seconds = std::round(base * 36000) / 10;
    SetBaseAngle(QString::number(int(seconds / 3600)), QString::number(int(std::fmod(seconds, 3600) / 60)),
                 QString::number(std::fmod(seconds, 60), 'f', 1));

    Form2->cbProjection->setCurrentIndex(1);
    Form2->cbProjectionChange(Form2->cbProjection);
    // The window beneath the base circle, not the screen's centre (960, 540), and none of ours.
    QCOMPARE(Form2->lblChartCentre->text(), QStringLiteral("Chart centre: 900, 540 (window beneath)"));
    QVERIFY(QTest::qWaitForWindowExposed(CrossForm));
    QCOMPARE(CrossForm->Centre(), QPoint(900, 540));

    FitSelected();
    QVERIFY2(Form2->lblFitResult->text().startsWith(QStringLiteral("Base circle: star pair")),
             qPrintable(Form2->lblFitResult->text()));
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(21); // 200 px
    Form2->MoveCircleByKey(overlay::Direction::Right, kMeasureRight);
    Form2->MoveCircleByKey(overlay::Direction::Up, kMeasureUp);
    FitSelected();
    QVERIFY2(Form2->lblFitResult->text().contains(QStringLiteral("Measure circle: star pair")),
             qPrintable(Form2->lblFitResult->text()));
    // The fit moved the base circle by a fraction of a pixel: the centre stays the window's.
    QCOMPARE(CrossForm->Centre(), QPoint(900, 540));

    const double corrected = double(MeasuredAngle);
    const double error = std::fabs(corrected - truth);
    std::printf("chart: truth %.6f, corrected %.6f (%.4f %%), shown ± %.6f\n", truth, corrected,
                100 * error / truth, ShownUncertainty());
    QVERIFY2(error < 0.0005 * truth, qPrintable(QStringLiteral("%1 against %2").arg(corrected).arg(truth)));
    QVERIFY2(error <= ShownUncertainty(), qPrintable(Form2->lblMeasuredUncertainty->text()));

    // The README's picture: ANGULON_SAVE_SCREEN=FILE.png keeps the screen as it is now.
    if (const QByteArray file = qgetenv("ANGULON_SAVE_SCREEN"); !file.isEmpty()) {
        for (QWidget *w : {static_cast<QWidget *>(MainForm), static_cast<QWidget *>(MeasureForm),
                           static_cast<QWidget *>(CrossForm)})
            QTRY_VERIFY(!overlay::KeyRegion(w).isEmpty());
        Form2->repaint(); // its labels as they are now, not as last painted
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file)));
    }

    // Without the chart, the plain ratio of the distances on screen misses by percents.
    Form2->cbProjection->setCurrentIndex(0);
    Form2->cbProjectionChange(Form2->cbProjection);
    const double plain = double(MeasuredAngle);
    std::printf("chart: plain %.6f (%.2f %%)\n", plain, 100 * (plain - truth) / truth);
    QVERIFY(std::fabs(plain - truth) > 0.03 * truth);
    QVERIFY(!CrossForm->isVisible());
}

void TstChartE2E::centreUnderAWindowManager()
{
    // Under openbox the top-level windows are its frames; its list of clients
    // names ours and the chart's own window.
    QVERIFY(Server->StartWindowManager());
    Form2->cbProjection->setCurrentIndex(1);
    Form2->cbProjectionChange(Form2->cbProjection);
    const auto centreFound = [] {
        Form2->btnResetCentreClick(Form2->btnResetCentre);
        return Form2->lblChartCentre->text();
    };
    // Wherever openbox has put the chart's window, its middle; not the base circle's own window.
    QTRY_COMPARE_WITH_TIMEOUT(centreFound(),
                              QStringLiteral("Chart centre: %1, %2 (window beneath)")
                                  .arg(chart_.window()->geometry().x() + chart_.window()->width() / 2)
                                  .arg(chart_.window()->geometry().y() + chart_.window()->height() / 2),
                              10000);
    QVERIFY(chart_.window()->geometry().contains(QPoint(960, 540)));
}

void TstChartE2E::neverOurOwnAfterADesktopHop()
{
    // Stay on top, and the user looks at another desktop and comes back.
    QVERIFY(Server->StartWindowManager());
    Form2->CheckBox1->setChecked(true);
    Form2->cbProjection->setCurrentIndex(1);
    Form2->cbProjectionChange(Form2->cbProjection);
    const QString chartMiddle = QStringLiteral("Chart centre: %1, %2 (window beneath)")
                                    .arg(chart_.window()->geometry().x() + chart_.window()->width() / 2)
                                    .arg(chart_.window()->geometry().y() + chart_.window()->height() / 2);
    QTRY_COMPARE_WITH_TIMEOUT(CentreFound(), chartMiddle, 10000);
    // Openbox hides the windows of a desktop it leaves: the control window
    // reads that as minimised, and the circles go and come back with it.
    // Openbox offers its desktops a moment after it manages the windows, and a
    // request before that is lost: asked again until the desktop is the one asked for.
    QTRY_VERIFY_WITH_TIMEOUT(RootValue("_NET_NUMBER_OF_DESKTOPS") != quint32(-1) &&
                                 RootValue("_NET_NUMBER_OF_DESKTOPS") >= 2,
                             20000);
    for (const auto &[desktop, away] : {std::pair{1u, true}, std::pair{0u, false}}) {
        QTRY_VERIFY_WITH_TIMEOUT(XDoTool({QStringLiteral("set_desktop"), QString::number(desktop)}) &&
                                     QTest::qWaitFor([&] { return RootValue("_NET_CURRENT_DESKTOP") == desktop; }, 1000),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Form2->isMinimized(), away, 10000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(MainForm->isVisible() && MeasureForm->isVisible(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    // Our windows lie over the base circle's centre; the chart is the one beneath them.
    QTRY_COMPARE_WITH_TIMEOUT(CentreFound(), chartMiddle, 10000);
    const QList<QWidget *> ours{MainForm, Form2, MeasureForm, CompareForm, CrossForm};
    QCOMPARE(sky::WindowBeneath(MainForm->geometry().center(), ours), chart_.window()->geometry());
}

int main(int argc, char **argv)
{
    xvfb::Server x;
    Server = &x;
    if (!x.Start(230, 250, 1920, 1080)) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const int rc = testutil::ExecOnXServer<TstChartE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_chart.moc"
