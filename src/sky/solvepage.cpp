// Solve chart: the window beneath the base circle read as Fit to image reads
// the screen, its stars handed to astrometry.net's solve-field, run without
// waiting, and the chart's own projection fitted to its matches
// (sky/chartsolve.h), which then drives chart mode. While solved the sky
// places of the circles are shown.

#include "app/angulon.h"
#include "screen/screenreader.h"
#include "screen/screens.h"
#include "sky/chartsolve.h"
#include "sky/crossform.h"
#include "sky/solvefield.h"
#include "sky/solverprocess.h"
#include "sky/solvetext.h"
#include "sky/windowbeneath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <numbers>
#include <unistd.h>

namespace {
// As for Fit to image: the time the desktop takes to repaint beneath the
// circles once they stepped aside.
constexpr int kRepaintWaitMs = 150;
// After TERM, the time a solver's processes have to end before they are killed.
constexpr int kGraceMs = 1500;
// After KILL, the longest wait for it to take before the folder is removed anyway.
constexpr int kKillWaitMs = 1000;
// How often an ending solve looks whether its processes are gone.
constexpr int kEndingTickMs = 50;
// The longest side of a picture handed to solve-field, its pixels: a larger
// one is made smaller first.
constexpr int kMaxPictureSide = 8192;

// A run ends inside a signal of its own: it is let go once that signal is over.
template <class Run> void LetGo(std::shared_ptr<Run> run)
{
    QTimer::singleShot(0, qApp, [run] {});
}

} // namespace

struct TForm2::SolveRun {
    ScreenReader reader;
    QProcess process;
    QTemporaryDir dir;
    QTimer ticker, limit, ending;
    QElapsedTimer clock, endClock;
    sky::ScaleHint hint;
    QRect picture;     // desktop, logical pixels
    QPointF middle;    // the window's middle, desktop, logical pixels
    double ratio = 1;  // picture pixels a logical one
    QSize size;        // the picture, its pixels
    QList<TOverlayForm *> hidden;
    bool steppedAside = false;
    sky::SolverOutput output;
    // The processes of this solve: solve-field's group, and all that carry the mark.
    QByteArray mark = sky::solver::NewMark();
    pid_t group = 0;
    // Lists the picture's stars, then reads the matches and fits the chart.
    std::unique_ptr<QThread> worker;
    bool concluded = false;

    ~SolveRun() { Conclude(0, kKillWaitMs); }
    bool Busy() const { return reader.Busy() || (worker && !worker->isFinished()); }
    bool Running()
    {
        // Reaped here too: a leader that has ended but is not yet reaped still holds its group.
        if (process.state() != QProcess::NotRunning)
            process.waitForFinished(0);
        return process.state() != QProcess::NotRunning || sky::solver::Signal(group, mark, 0);
    }

    // Ends every process of the run: TERM, up to `graceMs` for them to go,
    // KILL, up to `killMs` for that to take (both waited for here); the
    // folder with the picture goes last, so that nothing of the run can
    // write into it again.
    void Conclude(int graceMs, int killMs)
    {
        if (concluded)
            return;
        concluded = true;
        for (QTimer *t : {&ticker, &limit, &ending})
            t->stop();
        QElapsedTimer waited;
        waited.start();
        if (sky::solver::Signal(group, mark, SIGTERM))
            while (waited.elapsed() < graceMs && Running())
                QThread::msleep(10);
        waited.start();
        if (sky::solver::Signal(group, mark, SIGKILL))
            while (waited.elapsed() < killMs && Running())
                QThread::msleep(10);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
        if (worker)
            worker->wait();
        dir.remove();
    }

    // The runs whose processes are being ended.
    static std::vector<std::shared_ptr<SolveRun>> &Ending()
    {
        static std::vector<std::shared_ptr<SolveRun>> runs;
        return runs;
    }

    // TERM now; KILL once the grace is over, and the folder removed once all
    // is gone (or a while after KILL): looked at from the event loop, never
    // waited for.
    static void End(const std::shared_ptr<SolveRun> &run)
    {
        for (QTimer *t : {&run->ticker, &run->limit})
            t->stop();
        sky::solver::Signal(run->group, run->mark, SIGTERM);
        Ending().push_back(run);
        run->endClock.start();
        SolveRun *raw = run.get();
        QObject::connect(&run->ending, &QTimer::timeout, &run->ending, [raw] {
            const qint64 t = raw->endClock.elapsed();
            if (t >= kGraceMs)
                sky::solver::Signal(raw->group, raw->mark, SIGKILL);
            if (t < kGraceMs + kKillWaitMs && (raw->Busy() || raw->Running()))
                return;
            raw->Conclude(0, 0);
            auto &runs = Ending();
            const auto it = std::find_if(runs.begin(), runs.end(), [raw](const auto &r) { return r.get() == raw; });
            if (it != runs.end()) {
                LetGo(std::move(*it));
                runs.erase(it);
            }
        });
        run->ending.start(kEndingTickMs);
    }
};

void TForm2::BuildSolveRow()
{
    QWidget *p = pnlMeasure;
    btnSolveChart = Make<QPushButton>(p, "btnSolveChart", 13, 380, 110, 24);
    btnSolveChart->setText(QStringLiteral("Solve chart"));
    btnSolveChart->setToolTip(QStringLiteral(
        "Identify the chart beneath the base circle by its stars (astrometry.net, on this machine) and set the "
        "projection, centre and scale from them"));
    lblSkyPlaces = MakeLabel(p, "lblSkyPlaces", QString(), 130, 377, 326, 30);
    lblSkyPlaces->setWordWrap(true);
    lblChartSolution = MakeLabel(p, "lblChartSolution", QString(), 13, 409, 443, 42);
    lblChartSolution->setWordWrap(true);
    // It may quote solve-field, whose words are never markup.
    lblChartSolution->setTextFormat(Qt::PlainText);
    // Under the base angle's boxes, above the measured angle: a size smaller to fit.
    lblBaseOnSky = MakeLabel(pnlBase, "lblBaseOnSky", QString(), 87, 57, 180, 13);
    QFont small = lblBaseOnSky->font();
    small.setPixelSize(11);
    lblBaseOnSky->setFont(small);
    Wire(btnSolveChart, &QPushButton::clicked, &TForm2::btnSolveChartClick);
    // However the program ends, no solver is left running and no picture of the screen on disk.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Guard([this] { EndSolvesNow(); }); });
}

void TForm2::btnSolveChartClick(QObject *)
{
    if (solveRun_) {
        EndSolve(QStringLiteral("Solving cancelled."));
        return;
    }
    if (const QStringList missing = sky::MissingPackages(); !missing.isEmpty()) {
        lblChartSolution->setText(sky::MissingLine(missing));
        return;
    }
    auto run = std::make_shared<SolveRun>();
    if (!run->dir.isValid()) {
        lblChartSolution->setText(QStringLiteral("Chart not solved: no folder for the picture could be made in %1 (%2).")
                                      .arg(QDir::tempPath(), run->dir.errorString()));
        run->concluded = true;
        return;
    }
    const sky::ChartObject base = ChartObjectOf(kBaseCircle);
    const QPoint at(int(std::floor(base.centre.x)), int(std::floor(base.centre.y)));
    const QList<QWidget *> own{MainForm, this, MeasureForm, CompareForm, CrossForm};
    const QRect window = sky::WindowBeneath(at, own).value_or(sky::ScreenAt(at));
    run->middle = QRectF(window).center();
    // Only what the screens show of it is read.
    const QScreen *screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen();
    run->picture = window & screen->virtualGeometry();
    if (run->picture.isEmpty())
        run->picture = sky::ScreenAt(at);
    // A scale from the solution in force, else from the base circle and its angle.
    const long double baseAngle = BoxAngle(edDeg1, edMin1, edSec1);
    const double pxPerDegree = solution_ ? solution_->model.scale * std::numbers::pi / 180
                               : baseAngle > 0 ? double(base.diameter / baseAngle)
                                               : 0;
    run->hint = sky::HintFromScale(pxPerDegree, run->picture.width());
    const SolveRun *raw = run.get();
    connect(&run->reader, &ScreenReader::done, this, [this, raw](const QImage &image, const QString &error) {
        if (solveRun_.get() == raw)
            Guard([&] { SolvePictureRead(image, error); });
    });
    run->hidden = StepAsideForRead(run->reader.HidesWindows());
    run->steppedAside = true;
    solveRun_ = run;
    btnSolveChart->setText(QStringLiteral("Cancel"));
    lblChartSolution->setText(sky::ProgressLine(0));
    QTimer::singleShot(kRepaintWaitMs, this, [this, run] {
        if (solveRun_ == run)
            run->reader.Read(run->picture);
    });
}

void TForm2::SolvePictureRead(const QImage &image, const QString &error)
{
    const std::shared_ptr<SolveRun> run = solveRun_;
    ComeBackAfterRead(run->hidden);
    run->steppedAside = false;
    if (!error.isEmpty() || image.isNull()) {
        EndSolve(QStringLiteral("Chart not solved: the screen could not be read: ") + error);
        return;
    }
    // A picture larger than any screen is made smaller: solve-field sees the
    // same stars, and its pixels are carried back to the desktop's.
    run->size = image.size().boundedTo(QSize(kMaxPictureSide, kMaxPictureSide)) == image.size()
                    ? image.size()
                    : image.size().scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
    run->ratio = image.devicePixelRatio() * run->size.width() / image.width();
    // Finding a screenful's stars and writing their list take a while: not on this thread.
    auto prepared = std::make_shared<sky::PreparedList>();
    run->worker.reset(QThread::create([image, size = run->size, dir = run->dir.path(), hint = run->hint,
                                       limit = std::max(1, SolveTimeLimitMs / 1000), prepared] {
        const QImage picture =
            (size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                .convertToFormat(QImage::Format_RGB32);
        const std::vector<float> grey = screen::GreyValues(picture);
        *prepared = sky::PrepareStarList({picture.width(), picture.height(), picture.width(), grey.data()}, dir, hint,
                                         limit);
    }));
    const SolveRun *raw = run.get();
    connect(run->worker.get(), &QThread::finished, this, [this, raw, prepared] {
        if (solveRun_.get() == raw)
            Guard([&] { SolveStarsListed(*prepared); });
    });
    run->worker->start();
}

void TForm2::SolveStarsListed(const sky::PreparedList &prepared)
{
    const std::shared_ptr<SolveRun> run = solveRun_;
    if (const auto *refusal = std::get_if<sky::Refusal>(&prepared)) {
        EndSolve(sky::RefusalLine(*refusal, DecimalSymbol));
        return;
    }
    if (const auto *why = std::get_if<QString>(&prepared)) {
        EndSolve(QStringLiteral("Chart not solved: ") + *why + QLatin1Char('.'));
        return;
    }
    SolveRun *raw = run.get();
    QProcess &process = run->process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(sky::solver::MarkName(), sky::solver::MarkValue(run->mark));
    process.setProcessEnvironment(environment);
    // Read as it comes, while the run lasts, so that only the kept part is held.
    connect(&process, &QProcess::readyReadStandardOutput, &process,
            [raw] { raw->output.Append(raw->process.readAllStandardOutput()); });
    // Its own group from before its program starts (the modifier runs first).
    connect(&process, &QProcess::started, &process, [raw] { raw->group = pid_t(raw->process.processId()); });
    connect(&process, &QProcess::finished, this, [this, raw](int, QProcess::ExitStatus status) {
        if (solveRun_.get() == raw)
            Guard([&] { SolveFieldEnded(status == QProcess::CrashExit); });
    });
    connect(&process, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && solveRun_.get() == raw)
            Guard([&] { EndSolve(sky::FailedLine(raw->process.errorString())); });
    });
    // The ticker belongs to the run: it holds no reference to it.
    const QElapsedTimer *clock = &run->clock;
    connect(&run->ticker, &QTimer::timeout, this,
            [this, clock] { lblChartSolution->setText(sky::ProgressLine(int(clock->elapsed() / 1000))); });
    run->limit.setSingleShot(true);
    connect(&run->limit, &QTimer::timeout, this, [this, raw] {
        if (solveRun_.get() != raw)
            return;
        sky::Refusal r{sky::SolveFailure::TimeLimit};
        r.seconds = raw->clock.elapsed() / 1000.0;
        Guard([&] { EndSolve(sky::RefusalLine(r, DecimalSymbol)); });
    });
    run->clock.start();
    run->ticker.start(1000);
    run->limit.start(SolveTimeLimitMs);
    process.start(QStringLiteral("solve-field"), std::get<QStringList>(prepared));
}

void TForm2::SolveFieldEnded(bool crashed)
{
    const std::shared_ptr<SolveRun> run = solveRun_;
    run->ticker.stop();
    run->limit.stop();
    // What it started may live on: ended while its matches are read.
    sky::solver::Signal(run->group, run->mark, SIGTERM);
    run->output.Append(run->process.readAll());
    const sky::RunEnd end{run->process.exitCode(), crashed, run->clock.elapsed() / 1000.0};
    // The window's middle, where a planetarium keeps its view's centre, in the picture's pixels.
    const double mx = (run->middle.x() - run->picture.x()) * run->ratio;
    const double my = (run->middle.y() - run->picture.y()) * run->ratio;
    auto outcome = std::make_shared<std::variant<sky::Solution, sky::Refusal>>(sky::Refusal{});
    // The picture's writer said it was done: it may not quite have ended yet.
    run->worker->wait();
    run->worker.reset(QThread::create([dir = run->dir.path(), log = run->output.Text(), hint = run->hint, end, mx, my,
                                       outcome] {
        const auto found = sky::Finished(dir, log, hint, end);
        if (const auto *matches = std::get_if<std::vector<sky::Match>>(&found))
            *outcome = sky::SolveChart(*matches, mx, my);
        else
            *outcome = std::get<sky::Refusal>(found);
    }));
    const SolveRun *raw = run.get();
    connect(run->worker.get(), &QThread::finished, this, [this, raw, outcome] {
        if (solveRun_.get() == raw)
            Guard([&] { SolveMatchesFitted(*outcome); });
    });
    run->worker->start();
}

void TForm2::SolveMatchesFitted(const std::variant<sky::Solution, sky::Refusal> &outcome)
{
    const std::shared_ptr<SolveRun> run = solveRun_;
    if (const auto *refusal = std::get_if<sky::Refusal>(&outcome)) {
        EndSolve(sky::RefusalLine(*refusal, DecimalSymbol));
        return;
    }
    // From the picture's pixels to the desktop's logical ones.
    sky::Solution s = std::get<sky::Solution>(outcome);
    s.model.centreX = run->picture.x() + s.model.centreX / run->ratio;
    s.model.centreY = run->picture.y() + s.model.centreY / run->ratio;
    s.model.scale /= run->ratio;
    s.ratio = run->ratio;
    s.fieldPx = std::min(run->size.width(), run->size.height()) / run->ratio;
    EndSolve(QString());
    solution_ = s;
    ApplySolution();
}

void TForm2::EndSolve(const QString &line)
{
    const std::shared_ptr<SolveRun> run = std::move(solveRun_);
    if (!run)
        return;
    disconnect(&run->process, nullptr, this, nullptr);
    disconnect(&run->reader, nullptr, this, nullptr);
    if (run->steppedAside) {
        ComeBackAfterRead(run->hidden);
        run->steppedAside = false;
    }
    btnSolveChart->setText(QStringLiteral("Solve chart"));
    // A solve that came to nothing leaves the one before it in force: say so.
    lblChartSolution->setText(line.isEmpty() || !solution_ ? line
                                                           : line + QLatin1Char('\n') + sky::EarlierSolutionHoldsLine());
    SolveRun::End(run);
}

void TForm2::EndSolvesNow()
{
    if (solveRun_) {
        disconnect(&solveRun_->process, nullptr, this, nullptr);
        SolveRun::Ending().push_back(std::move(solveRun_));
    }
    std::vector<std::shared_ptr<SolveRun>> runs = std::move(SolveRun::Ending());
    SolveRun::Ending().clear();
    // TERM to all, one grace for all, then each is killed and its folder removed.
    for (const auto &run : runs)
        sky::solver::Signal(run->group, run->mark, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kGraceMs &&
           std::any_of(runs.begin(), runs.end(), [](const auto &run) { return run->Running(); }))
        QThread::msleep(10);
    for (const auto &run : runs)
        run->Conclude(0, kKillWaitMs);
}

void TForm2::ApplySolution()
{
    const sky::Solution &s = *solution_;
    cbProjection->setCurrentIndex(int(s.model.projection) + 1);
    CrossForm->SetCentre(QPoint(int(std::lround(s.model.centreX)), int(std::lround(s.model.centreY))));
    centreSource_ = sky::CentreSource::Solved;
    CrossForm->setVisible(!isMinimized());
    CrossForm->raise();
    lblChartSolution->setText(sky::SolutionLine(s, s.model.scale, DecimalSymbol) + QLatin1Char('\n') +
                              sky::SolutionHoldsLine());
    ShowChartCentre();
    CalcMeasuredAngle();
}

void TForm2::DropSolution()
{
    if (solveRun_)
        btnSolveChartClick(nullptr);
    solution_.reset();
    lblChartSolution->clear();
    ShowSkyPlaces();
}

std::optional<std::pair<double, double>> TForm2::SkyPlaceOf(int circle) const
{
    const sky::Point c = ChartObjectOf(circle).centre;
    return sky::SkyOf(solution_->model, double(c.x), double(c.y));
}

std::optional<double> TForm2::PairPositionAngle() const
{
    // The measure circle's pair, else the base circle's: from its first star to its second.
    for (const int circle : {kMeasureCircle, kBaseCircle})
        if (const auto stars = ChartObjectOf(circle).stars) {
            const auto a = sky::SkyOf(solution_->model, double((*stars)[0].x), double((*stars)[0].y));
            const auto b = sky::SkyOf(solution_->model, double((*stars)[1].x), double((*stars)[1].y));
            if (a && b)
                return sky::PositionAngle(a->first, a->second, b->first, b->second);
        }
    return std::nullopt;
}

std::optional<double> TForm2::BaseOnSkyDegrees() const
{
    const sky::ChartModel &m = solution_->model;
    if (const auto base = sky::Subtends({m.projection, {m.centreX, m.centreY}}, ChartObjectOf(kBaseCircle), m.scale))
        return double(*base) * 180 / std::numbers::pi;
    return std::nullopt;
}

void TForm2::ShowSkyPlaces()
{
    if (!solution_) {
        lblBaseOnSky->clear();
        lblSkyPlaces->clear();
        return;
    }
    const auto base = BaseOnSkyDegrees();
    lblBaseOnSky->setText(base ? sky::BaseOnSkyText(*base, DecimalSymbol) : QString());
    QString places = sky::CentresLine(SkyPlaceOf(kBaseCircle), SkyPlaceOf(kMeasureCircle));
    if (const auto pa = PairPositionAngle())
        places += QStringLiteral("; star pair's ") + sky::PositionAngleText(*pa, DecimalSymbol);
    lblSkyPlaces->setText(places);
}

QString TForm2::SolvedClipboardAdditions() const
{
    return sky::ClipboardAdditions(BaseOnSkyDegrees().value_or(0), SkyPlaceOf(kBaseCircle),
                                   SkyPlaceOf(kMeasureCircle), PairPositionAngle(), DecimalSymbol);
}
