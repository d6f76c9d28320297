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
#include "screen/x11.h"
#include "sky/crossform.h"

#include <QClipboard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numbers>

using namespace testutil;

namespace {
const QRect kChartWindow(240, 0, 1440, 1080);

// The stand-in: prints the sources it "found", writes its output folder to
// $FAKE_DIRLOG, copies $FAKE_CORR to where --corr asks, and with $FAKE_HOLD
// writes its pid and its child's there and waits. The others make it a solver
// gone wrong: $FAKE_IGNORE_TERM ignores TERM (its children too), $FAKE_ESCAPE
// starts a child in a session of its own (its pid there) that keeps making
// the output folder again, $FAKE_FLOOD writes that many bytes before its last
// line, $FAKE_FIFO leaves a named pipe as the matches, $FAKE_QUIET says
// nothing, $FAKE_KEEP copies the picture it was given there, $FAKE_SIGNAL
// ends it by that signal, and $FAKE_EXIT is its exit code.
const char *const kFakeSolver = R"(#!/bin/sh
for a; do picture="$a"; done
while [ $# -gt 0 ]; do
  case "$1" in --corr) corr="$2"; shift ;; --dir) dir="$2"; shift ;; esac
  shift
done
[ -n "$FAKE_IGNORE_TERM" ] && trap '' TERM
[ -n "$FAKE_QUIET" ] || echo "simplexy: found ${FAKE_SOURCES:-500} sources."
[ -n "$FAKE_DIRLOG" ] && echo "$dir" > "$FAKE_DIRLOG"
[ -n "$FAKE_KEEP" ] && cp "$picture" "$FAKE_KEEP"
if [ -n "$FAKE_ESCAPE" ]; then
  setsid sh -c 'trap "" TERM; echo $$ > "$1.tmp"; mv "$1.tmp" "$1"; while :; do sleep 0.1; mkdir -p "$2"; done' \
    sh "$FAKE_ESCAPE" "$dir" </dev/null >/dev/null 2>&1 &
fi
if [ -n "$FAKE_FLOOD" ]; then head -c "$FAKE_FLOOD" /dev/zero | tr '\0' x; echo; echo "the flood is over"; fi
if [ -n "$FAKE_HOLD" ]; then sleep 120 & echo "$$ $!" > "$FAKE_HOLD.tmp"; mv "$FAKE_HOLD.tmp" "$FAKE_HOLD"; wait; fi
[ -n "$FAKE_FIFO" ] && mkfifo "$corr"
[ -n "$FAKE_SIGNAL" ] && kill -"$FAKE_SIGNAL" $$
[ -n "$FAKE_CORR" ] && cp "$FAKE_CORR" "$corr"
exit ${FAKE_EXIT:-0}
)";

const char *const kFakeVariables[] = {"FAKE_CORR",  "FAKE_SOURCES", "FAKE_HOLD", "FAKE_DIRLOG", "FAKE_IGNORE_TERM",
                                      "FAKE_ESCAPE", "FAKE_FLOOD",  "FAKE_FIFO", "FAKE_QUIET",  "FAKE_KEEP",
                                      "FAKE_EXIT",   "FAKE_SIGNAL"};

// Whether a process is there and not only a zombie waiting for its parent.
bool Alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

// The pids a stand-in wrote into `file`, once it has.
std::vector<pid_t> PidsIn(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<pid_t> pids;
    for (const QByteArray &p : f.readAll().simplified().split(' '))
        if (p.toInt() > 0)
            pids.push_back(pid_t(p.toInt()));
    return pids;
}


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
    void solvedDrivesChartMode_data();
    void solvedDrivesChartMode();
    void cancel_data();
    void cancel();
    void timeLimit_data();
    void timeLimit();
    void programEnds_data();
    void programEnds();
    void hugeWindowBeneath();
    void realSolver();

private:
    ChartBeneath chart_;
    QTemporaryDir bin_, data_;
    QByteArray path_, tmpDir_;
};

void TstSolveE2E::initTestCase()
{
    path_ = qgetenv("PATH");
    tmpDir_ = qgetenv("TMPDIR");
    // Matches gone wrong, for the stand-in to leave.
    QVERIFY(corrfile::Write(data_.filePath(QStringLiteral("seven.corr")),
                            {{10, 10, 150, 20}, {90, 20, 150.2, 20}, {30, 300, 150, 21}, {700, 40, 149, 20},
                             {400, 400, 150.5, 20.5}, {1000, 900, 148, 19}, {1200, 100, 148.5, 22}}));
    QVERIFY(corrfile::Write(data_.filePath(QStringLiteral("nocolumns.corr")), {{1, 1, 10, 20}}, false));
    std::vector<std::array<double, 4>> same(140, {100.5, 100.5, 150, 20});
    QVERIFY(corrfile::Write(data_.filePath(QStringLiteral("same.corr")), same));
    same[3][0] = std::nan("");
    QVERIFY(corrfile::Write(data_.filePath(QStringLiteral("nan.corr")), same));
    // A small table whose header claims 10^8 rows.
    const QString huge = data_.filePath(QStringLiteral("huge.corr"));
    QVERIFY(corrfile::Write(huge, {{1, 1, 10, 20}, {2, 2, 11, 21}, {3, 3, 12, 22}}));
    QFile h(huge);
    QVERIFY(h.open(QIODevice::ReadWrite));
    QByteArray bytes = h.readAll();
    const qsizetype card = bytes.indexOf("NAXIS2  =");
    QVERIFY(card > 0);
    bytes.replace(card + 10, 20, QByteArray::number(100000000).rightJustified(20, ' '));
    QVERIFY(h.seek(0) && h.write(bytes) == bytes.size());
    h.close();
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
    for (const char *v : kFakeVariables)
        qunsetenv(v);
}

void TstSolveE2E::cleanup()
{
    qputenv("PATH", path_);
    if (tmpDir_.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpDir_);
    chart_.close();
}

void TstSolveE2E::standIn_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<int>("drawnStars"); // a chart of so many stars instead of the screen, when not 0
    QTest::addColumn<QString>("line");
    const QString d = data_.path() + QLatin1Char('/');
    QTest::newRow("few stars") << QStringList{"FAKE_SOURCES=4"} << true << 0 << QStringLiteral("Chart not solved: too few stars (4 found");
    // Refused before the solver is run.
    QTest::newRow("few stars drawn") << QStringList{"FAKE_SOURCES=800"} << true << 5
                                     << QStringLiteral("Chart not solved: too few stars (5 found");
    QTest::newRow("no solution") << QStringList{"FAKE_SOURCES=800"} << true << 0
                                 << QStringLiteral("Chart not solved: solve-field found no solution for the 800 stars it found (it tried for ");
    QTest::newRow("not installed") << QStringList{} << false << 0 << QStringLiteral("install the Debian packages astrometry.net");
    QTest::newRow("exit code 3") << QStringList{"FAKE_EXIT=3"} << true << 0
                                 << QStringLiteral("Chart not solved: solve-field stopped with exit code 3 after ");
    QTest::newRow("killed by a signal") << QStringList{"FAKE_SIGNAL=SEGV"} << true << 0
                                        << QStringLiteral("Chart not solved: solve-field was ended by signal 11 after ");
    QTest::newRow("says nothing") << QStringList{"FAKE_QUIET=1"} << true << 0
                                  << QStringLiteral("Chart not solved: solve-field gave no matches file and did not say why (it wrote nothing).");
    // 40 MB of output: only its last line is kept, and the program's memory stays as it was.
    QTest::newRow("floods its output") << QStringList{"FAKE_FLOOD=40000000", "FAKE_EXIT=3"} << true << 0
                                       << QStringLiteral("Chart not solved: solve-field stopped with exit code 3 after ");
    QTest::newRow("matches a named pipe") << QStringList{"FAKE_FIFO=1"} << true << 0 << QStringLiteral("stars.corr is not a regular file.");
    QTest::newRow("header claims 10^8 rows") << QStringList{"FAKE_CORR=" + d + "huge.corr"} << true << 0
                                             << QStringLiteral("claims 100000000 matches, more than a screen holds stars");
    QTest::newRow("matches lack a column") << QStringList{"FAKE_CORR=" + d + "nocolumns.corr"} << true << 0
                                           << QStringLiteral("lack their columns.");
    QTest::newRow("matches not numbers") << QStringList{"FAKE_CORR=" + d + "nan.corr"} << true << 0
                                         << QStringLiteral("Chart not solved: solve-field's matches are corrupt (a match that is not a number).");
    QTest::newRow("matches all at one place") << QStringList{"FAKE_CORR=" + d + "same.corr"} << true << 0
                                              << QStringLiteral("Chart not solved: solve-field's matches are corrupt (140 matches at only 1 different places).");
    QTest::newRow("seven matches") << QStringList{"FAKE_CORR=" + d + "seven.corr"} << true << 0
                                   << QStringLiteral("Chart not solved: too few stars matched (7 matched, 12 needed).");
}

void TstSolveE2E::standIn()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, onPath);
    QFETCH(int, drawnStars);
    QFETCH(QString, line);
    for (const QString &v : variables)
        qputenv(qPrintable(v.section(QLatin1Char('='), 0, 0)), QFile::encodeName(v.section(QLatin1Char('='), 1)));
    const long peak = StatusKiB("VmHWM");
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
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->lblChartSolution->text().contains(line), qPrintable(Form2->lblChartSolution->text()),
                              30000);
    if (qEnvironmentVariableIsSet("FAKE_FLOOD")) {
        QVERIFY2(Form2->lblChartSolution->text().contains(QStringLiteral(": \u201cthe flood is over\u201d.")),
                 qPrintable(Form2->lblChartSolution->text()));
        if (!kSanitized)
            QVERIFY2(StatusKiB("VmHWM") - peak < 16 * 1024,
                     qPrintable(QStringLiteral("%1 kB more").arg(StatusKiB("VmHWM") - peak)));
    }
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Solve chart"));
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
    QVERIFY(Form2->lblSkyPlaces->text().isEmpty());
    QCOMPARE(QFile::exists(dirLog), onPath && drawnStars == 0);
    // The circles are back on the screen.
    QVERIFY(MainForm->isVisible() && MeasureForm->isVisible());
}

void TstSolveE2E::solvedDrivesChartMode_data()
{
    QTest::addColumn<QString>("tmpFolder");
    QTest::newRow("the temporary folder as it is") << QString();
    // cfitsio would read "[1]" in a path as a part of the file it names.
    QTest::newRow("a temporary folder named with [1]") << QStringLiteral("tmp[1]");
}

void TstSolveE2E::solvedDrivesChartMode()
{
    QFETCH(QString, tmpFolder);
    QTemporaryDir dir;
    if (!tmpFolder.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir(tmpFolder));
        qputenv("TMPDIR", QFile::encodeName(dir.filePath(tmpFolder)));
    }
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
    QCOMPARE(Form2->lblChartCentre->text(), QStringLiteral("Chart centre: 960, 540 (from the solution)"));
    // Without a base angle the solved reading still has its ±.
    SetBaseAngle(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    QVERIFY2(std::fabs(double(MeasuredAngle) / expected - 1) < 1e-6, qPrintable(QString::number(double(MeasuredAngle))));
    QVERIFY2(Form2->lblMeasuredUncertainty->text().startsWith(QStringLiteral("± ")),
             qPrintable(Form2->lblMeasuredUncertainty->text()));
    // A solve that fails leaves the earlier solution in force, and says so.
    qputenv("FAKE_EXIT", "3");
    ClickSolve();
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->btnSolveChart->text() == QStringLiteral("Solve chart") &&
                                  Form2->lblChartSolution->text().startsWith(QStringLiteral("Chart not solved: ")),
                              qPrintable(Form2->lblChartSolution->text()), 30000);
    qunsetenv("FAKE_EXIT");
    QVERIFY2(Form2->lblChartSolution->text().endsWith(QStringLiteral("\nThe earlier solution still holds; Clear drops it.")),
             qPrintable(Form2->lblChartSolution->text()));
    QCOMPARE(Form2->cbProjection->currentIndex(), 2);
    QVERIFY(!Form2->lblSkyPlaces->text().isEmpty());

    // Clear drops the solution, and chart mode with it.
    Form2->btnClearClick(Form2->btnClear);
    QVERIFY(Form2->lblChartSolution->text().isEmpty());
    QVERIFY(Form2->lblSkyPlaces->text().isEmpty());
    QVERIFY(Form2->lblBaseOnSky->text().isEmpty());
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
}

// The stand-in's processes, once it has said them: its own and its child's,
// and the one that left its session when `escape` names its file.
std::vector<pid_t> HeldProcesses(const QString &hold, const QString &escape)
{
    std::vector<pid_t> pids;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold) && (escape.isEmpty() || QFile::exists(escape)), 30000);
        pids = PidsIn(hold);
        if (!escape.isEmpty())
            for (const pid_t p : PidsIn(escape))
                pids.push_back(p);
    }();
    return pids;
}

bool AnyAlive(const std::vector<pid_t> &pids)
{
    return std::any_of(pids.begin(), pids.end(), Alive);
}

// The output folder the stand-in wrote into `dirLog` goes, and stays gone.
void VerifyFolderGoes(const QString &dirLog)
{
    QFile log(dirLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString output = QString::fromLocal8Bit(log.readAll().trimmed());
    QVERIFY(!output.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(output), 10000);
}

void TstSolveE2E::cancel_data()
{
    QTest::addColumn<bool>("ignoresTerm");
    QTest::addColumn<bool>("escapes");
    QTest::newRow("ends on TERM") << false << false;
    QTest::newRow("ignores TERM") << true << false;
    QTest::newRow("a child in a session of its own") << false << true;
}

void TstSolveE2E::cancel()
{
    QFETCH(bool, ignoresTerm);
    QFETCH(bool, escapes);
    QTemporaryDir dir;
    const QString hold = dir.filePath(QStringLiteral("pid")), escape = escapes ? dir.filePath(QStringLiteral("escaped")) : QString();
    const QString dirLog = dir.filePath(QStringLiteral("dir"));
    qputenv("FAKE_HOLD", QFile::encodeName(hold));
    qputenv("FAKE_DIRLOG", QFile::encodeName(dirLog));
    if (ignoresTerm)
        qputenv("FAKE_IGNORE_TERM", "1");
    if (escapes)
        qputenv("FAKE_ESCAPE", QFile::encodeName(escape));
    ClickSolve();
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Cancel"));
    const std::vector<pid_t> pids = HeldProcesses(hold, escape);
    QVERIFY(pids.size() == (escapes ? 3u : 2u));
    // The window goes on: the progress line counts while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(QStringLiteral("Solving the chart… ")), 10000);
    ClickSolve();
    QTRY_COMPARE_WITH_TIMEOUT(Form2->lblChartSolution->text(), QStringLiteral("Solving cancelled."), 30000);
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Solve chart"));
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
    // Every process of the solve ends, and its folder goes for good.
    QTRY_VERIFY_WITH_TIMEOUT(!AnyAlive(pids), 10000);
    VerifyFolderGoes(dirLog);
    // A new solve starts at once.
    qunsetenv("FAKE_ESCAPE");
    QFile::remove(hold);
    ClickSolve();
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Cancel"));
    const std::vector<pid_t> again = HeldProcesses(hold, QString());
    ClickSolve();
    QCOMPARE(Form2->lblChartSolution->text(), QStringLiteral("Solving cancelled."));
    QTRY_VERIFY_WITH_TIMEOUT(!AnyAlive(again), 10000);
}

void TstSolveE2E::timeLimit_data()
{
    QTest::addColumn<bool>("ignoresTerm");
    QTest::newRow("ends on TERM") << false;
    QTest::newRow("ignores TERM") << true;
}

void TstSolveE2E::timeLimit()
{
    QFETCH(bool, ignoresTerm);
    QTemporaryDir dir;
    const QString hold = dir.filePath(QStringLiteral("pid")), dirLog = dir.filePath(QStringLiteral("dir"));
    qputenv("FAKE_HOLD", QFile::encodeName(hold));
    qputenv("FAKE_DIRLOG", QFile::encodeName(dirLog));
    if (ignoresTerm)
        qputenv("FAKE_IGNORE_TERM", "1");
    QCOMPARE(Form2->SolveTimeLimitMs, 20000);
    Form2->SolveTimeLimitMs = 1500;
    ClickSolve();
    const std::vector<pid_t> pids = HeldProcesses(hold, QString());
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(QStringLiteral(
                                  "Chart not solved: no solution within the time limit; solve-field was stopped after ")),
                              qPrintable(Form2->lblChartSolution->text()), 30000);
    QCOMPARE(Form2->btnSolveChart->text(), QStringLiteral("Solve chart"));
    QTRY_VERIFY_WITH_TIMEOUT(!AnyAlive(pids), 10000);
    VerifyFolderGoes(dirLog);
}

void TstSolveE2E::programEnds_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("ignoresTerm");
    QTest::newRow("the control window closed") << true << false;
    QTest::newRow("the control window closed, TERM ignored") << true << true;
    QTest::newRow("the event loop ended") << false << false;
}

void TstSolveE2E::programEnds()
{
    QFETCH(bool, closeWindow);
    QFETCH(bool, ignoresTerm);
    QTemporaryDir dir, tmp;
    const QString hold = dir.filePath(QStringLiteral("pid"));
    qputenv("FAKE_HOLD", QFile::encodeName(hold));
    if (ignoresTerm)
        qputenv("FAKE_IGNORE_TERM", "1");
    // The run's folder, with the picture of the screen, is made here.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    ClickSolve();
    const std::vector<pid_t> pids = HeldProcesses(hold, QString());
    QVERIFY(!QDir(tmp.path()).isEmpty());
    QTimer::singleShot(0, Form2, [closeWindow] {
        if (closeWindow)
            Form2->close();
        else
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // Once the event loop is over, nothing of the solve is left on disk, and
    // its processes have been ended.
    const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    QTRY_VERIFY_WITH_TIMEOUT(!AnyAlive(pids), 10000);
    Form2->show();
}

void TstSolveE2E::hugeWindowBeneath()
{
    // The largest window X allows, beneath the base circle: only what the screen shows of it is read.
    xcb_connection_t *c = screen::XConnection();
    QVERIFY(c);
    const xcb_screen_t *s = screen::XScreen(c);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {s->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, s->root, -8000, -8000, 32767, 32767, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    // A round trip: the window is there before the solve looks.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const long peak = StatusKiB("VmHWM");
    ClickSolve();
    // A black window: no stars, said at once, without the solver.
    QTRY_VERIFY2_WITH_TIMEOUT(Form2->lblChartSolution->text().startsWith(QStringLiteral("Chart not solved: too few stars (0 found")),
                              qPrintable(Form2->lblChartSolution->text()), 30000);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    // A screenful of it read, not the window's 4 GB.
    if (!kSanitized)
        QVERIFY2(StatusKiB("VmHWM") - peak < 256 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(StatusKiB("VmHWM") - peak)));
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
