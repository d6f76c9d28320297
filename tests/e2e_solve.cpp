// Solve chart on a real X server: a window beneath the base circle shows a
// real planetarium screen (tests/data/screens). The window logic runs against
// a stand-in solve-field placed first on PATH, which writes a .corr made here
// from a known chart, or says it found few stars, or found none, or waits to
// be cancelled; a chart of a few stars is refused before it runs; once, the
// real solve-field identifies the screen.

#include "corrfile.h"
#include "picturewindow.h"
#include "regional.h"
#include "screens.h"
#include "testutil.h"
#include "windowstest.h"
#include "xvfb.h"

#include "sky/chartreading.h"
#include "sky/chartsolve.h"
#include "sky/crossform.h"

#include <QClipboard>
#include <QScreen>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>

using namespace testutil;

namespace {
const QRect kChartWindow(240, 0, 1440, 1080);

// The stand-in: prints the sources it "found", writes its output folder to
// $FAKE_DIRLOG, copies $FAKE_CORR to where --corr asks, and with $FAKE_HOLD
// writes its pid there and waits.
const char *const kFakeSolver = R"(#!/bin/sh
while [ $# -gt 0 ]; do
  case "$1" in --corr) corr="$2"; shift ;; --dir) dir="$2"; shift ;; esac
  shift
done
echo "simplexy: found ${FAKE_SOURCES:-500} sources."
[ -n "$FAKE_DIRLOG" ] && echo "$dir" > "$FAKE_DIRLOG"
if [ -n "$FAKE_HOLD" ]; then echo $$ > "$FAKE_HOLD"; sleep 120 & wait; fi
[ -n "$FAKE_CORR" ] && cp "$FAKE_CORR" "$corr"
exit 0
)";

// The chart the stand-in's stars are drawn through, in the picture's pixels.
const sky::ChartModel kFakeChart{sky::Projection::Gnomonic, 150, 20, 720, 540, 1080 / 2 / std::tan(15 * std::numbers::pi / 180),
                                 0.1, 1};

void WriteFakeCorr(const QString &path)
{
    std::vector<std::array<double, 4>> rows;
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 10; ++j) {
            const double x = 50 + i * 97.3, y = 40 + j * 101.1;
            const auto s = sky::SkyOf(kFakeChart, x, y);
            rows.push_back({x + 0.5, y + 0.5, s->first, s->second}); // FITS pixels
        }
    QVERIFY(corrfile::Write(path, rows));
}

void ClickSolve()
{
    QTest::mouseClick(Form2->btnSolveChart, Qt::LeftButton);
}
} // namespace

class TstSolveE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void standIn_data();
    void standIn();
    void solvedDrivesChartMode();
    void cancel();
    void realSolver();

private:
    ChartBeneath chart_;
    QTemporaryDir bin_;
    QByteArray path_;
};

void TstSolveE2E::initTestCase()
{
    path_ = qgetenv("PATH");
    QFile f(bin_.filePath(QStringLiteral("solve-field")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kFakeSolver);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TstSolveE2E::init()
{
    QString why;
    const auto scene = screens::Load(QStringLiteral("cassiopeia-10"), &why);
    QVERIFY2(scene, qPrintable(why));
    chart_.open(scene->image, kChartWindow);
    // The stand-in first on PATH, the real one after it.
    qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + path_);
    for (const char *v : {"FAKE_CORR", "FAKE_SOURCES", "FAKE_HOLD", "FAKE_DIRLOG"})
        qunsetenv(v);
}

void TstSolveE2E::cleanup()
{
    qputenv("PATH", path_);
    chart_.close();
}

void TstSolveE2E::standIn_data()
{
    QTest::addColumn<QByteArray>("sources");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<int>("drawnStars"); // a chart of so many stars instead of the screen, when not 0
    QTest::addColumn<QString>("line");
    QTest::newRow("few stars") << QByteArray("4") << true << 0 << QStringLiteral("Chart not solved: too few stars (4 found");
    // Refused before the solver is run.
    QTest::newRow("few stars drawn") << QByteArray("800") << true << 5
                                     << QStringLiteral("Chart not solved: too few stars (5 found");
    QTest::newRow("no solution") << QByteArray("800") << true << 0 << QStringLiteral("Chart not solved: no solution within");
    QTest::newRow("not installed") << QByteArray() << false << 0 << QStringLiteral("install the Debian packages astrometry.net");
}

void TstSolveE2E::standIn()
{
    QFETCH(QByteArray, sources);
    QFETCH(bool, onPath);
    QFETCH(int, drawnStars);
    QFETCH(QString, line);
    qputenv("FAKE_SOURCES", sources);
    QTemporaryDir dir;
    const QString dirLog = dir.filePath(QStringLiteral("dir"));
    qputenv("FAKE_DIRLOG", QFile::encodeName(dirLog));
    if (drawnStars > 0) {
        QImage few(kChartWindow.size(), QImage::Format_RGB32);
        few.fill(Qt::black);
        for (int i = 0; i < drawnStars; ++i)
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const int v = int(255 * std::exp(-(dx * dx + dy * dy) / 6.0));
                    few.setPixel(560 + i * 190 + dx, 300 + (i % 3) * 170 + dy, qRgb(v, v, v));
                }
        chart_.close();
        chart_.open(few, kChartWindow);
    }
    if (!onPath) {
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        ClickSolve();
        qputenv("PATH", path_);
    } else {
        ClickSolve();
    }
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(line) || Form2->lblChartSolution->text().contains(line),
                              qPrintable(Form2->lblChartSolution->text()), 30000);
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Solve chart"));
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
    QVERIFY(Form2->lblSkyPlaces->text().isEmpty());
    QCOMPARE(QFile::exists(dirLog), onPath && drawnStars == 0);
    // The circles are back on the screen.
    QVERIFY(MainForm->isVisible() && MeasureForm->isVisible());
}

void TstSolveE2E::solvedDrivesChartMode()
{
    QTemporaryDir dir;
    const QString corr = dir.filePath(QStringLiteral("made.corr"));
    WriteFakeCorr(corr);
    qputenv("FAKE_CORR", QFile::encodeName(corr));
    const QString dirLog = dir.filePath(QStringLiteral("dir"));
    qputenv("FAKE_DIRLOG", QFile::encodeName(dirLog));
    // A base angle that says nothing true: the solved reading does not use it.
    SetBaseAngle(QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0"));
    ClickSolve();
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(QStringLiteral("Chart solved: ")),
                              qPrintable(Form2->lblChartSolution->text()), 30000);
    QVERIFY2(Form2->lblChartSolution->text().startsWith(
                 QStringLiteral("Chart solved: gnomonic, centre 10h 00m 00s +20° 00′ 00″, %1 px/°, 140 stars, 0.00 px rms")
                     .arg(kFakeChart.scale * std::numbers::pi / 180, 0, 'f', 2)),
             qPrintable(Form2->lblChartSolution->text()));
    QVERIFY(Form2->lblChartSolution->text().contains(QStringLiteral("Holds for the picture as it was when solved")));
    QCOMPARE(Form2->cbProjection->currentIndex(), 2);
    QCOMPARE(CrossForm->Centre(), QPoint(960, 540));
    // The picture and the solver's files went with the run.
    QFile log(dirLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString output = QString::fromLocal8Bit(log.readAll().trimmed());
    QVERIFY(!output.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(output), 10000);
    QVERIFY(CrossForm->isVisible());

    // The measure object's angle on the sky through the solved chart, on the desktop.
    const sky::Chart chart{sky::Projection::Gnomonic, {960, 540}};
    const TOverlayForm *m = MeasureForm;
    const int d = MeasureForm->ShpMeasure1->width();
    const sky::ChartObject measure{{m->Left + overlay::RingCentreOffset(m->width(), d, 1),
                                    m->Top + overlay::RingCentreOffset(m->height(), d, 1)},
                                   static_cast<long double>(d), std::nullopt};
    const double expected = double(*sky::Subtends(chart, measure, kFakeChart.scale)) * 180 / std::numbers::pi;
    QVERIFY2(std::fabs(double(MeasuredAngle) / expected - 1) < 1e-6,
             qPrintable(QStringLiteral("%1 against %2").arg(double(MeasuredAngle)).arg(expected)));
    QVERIFY(Form2->lblBaseOnSky->text().startsWith(QStringLiteral("on the sky ")));
    QVERIFY2(Form2->lblSkyPlaces->text().startsWith(QStringLiteral("Base 10h 00m 00s +20° 00′ 00″ · Measure ")),
             qPrintable(Form2->lblSkyPlaces->text()));
    Form2->btnCopyReadingClick(nullptr);
    QVERIFY2(QGuiApplication::clipboard()->text().contains(QStringLiteral(", solved chart: base ")),
             qPrintable(QGuiApplication::clipboard()->text()));

    // Clear drops the solution, and chart mode with it.
    Form2->btnClearClick(Form2->btnClear);
    QVERIFY(Form2->lblChartSolution->text().isEmpty());
    QVERIFY(Form2->lblSkyPlaces->text().isEmpty());
    QVERIFY(Form2->lblBaseOnSky->text().isEmpty());
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
}

void TstSolveE2E::cancel()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    qputenv("FAKE_HOLD", QFile::encodeName(pidFile));
    ClickSolve();
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0, 30000);
    // The window goes on: the progress line counts while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(QStringLiteral("Solving the chart… ")), 10000);
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    QVERIFY(pid > 0);
    ClickSolve();
    QTRY_COMPARE_WITH_TIMEOUT(Form2->lblChartSolution->text(), QStringLiteral("Solving cancelled."), 30000);
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Solve chart"));
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
}

void TstSolveE2E::realSolver()
{
    qputenv("PATH", path_);
    const QStringList missing = sky::MissingPackages();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the test group installs ") + missing.join(QLatin1Char(' '))));
    // The base circle (190 px) as a star pair 1° 45′ 36″ apart: the scale hint, about 108 px/°.
    SetBaseAngle(QStringLiteral("1"), QStringLiteral("45"), QStringLiteral("36"));
    ClickSolve();
    QTRY_VERIFY2_WITH_TIMEOUT(!Form2->lblChartSolution->text().startsWith(QStringLiteral("Solving")),
                              qPrintable(Form2->lblChartSolution->text()), 240000);
    QVERIFY2(Form2->lblChartSolution->text().startsWith(
                 QStringLiteral("Chart solved: stereographic, centre 00h 56m 00s +60° 30′ 00″, 107.9")),
             qPrintable(Form2->lblChartSolution->text()));
    QCOMPARE(CrossForm->Centre(), QPoint(960, 540));
    // The base circle's centre is the view's centre.
    QVERIFY2(Form2->lblSkyPlaces->text().startsWith(QStringLiteral("Base 00h 56m 00s +60° 30′ 00″")),
             qPrintable(Form2->lblSkyPlaces->text()));
    std::printf("real solve: %s\n", qPrintable(Form2->lblChartSolution->text()));
    // ANGULON_SAVE_SCREEN=FILE.png keeps the screen as it is now.
    if (const QByteArray file = qgetenv("ANGULON_SAVE_SCREEN"); !file.isEmpty()) {
        Form2->repaint();
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file)));
    }
}

int main(int argc, char **argv)
{
    xvfb::Server x;
    if (!x.Start(250, 270, 1920, 1080)) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const int rc = testutil::ExecOnXServer<TstSolveE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_solve.moc"
