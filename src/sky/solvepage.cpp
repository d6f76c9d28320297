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
#include "sky/solvetext.h"
#include "sky/windowbeneath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <numbers>
#include <unistd.h>

namespace {
// As for Fit to image: the time the desktop takes to repaint beneath the
// circles once they stepped aside.
constexpr int kRepaintWaitMs = 150;

QList<TOverlayForm *> Overlays()
{
    return {MainForm, MeasureForm, CompareForm, CrossForm};
}

// A run ends inside a signal of its own reader or process: it is let go once
// that signal is over.
template <class Run> void LetGo(QObject *context, std::shared_ptr<Run> run)
{
    QTimer::singleShot(0, context, [run] {});
}

// The picture's stars as solve-field's list, and its arguments; or the line
// saying why the chart is not solved.
std::variant<QStringList, QString> StarListOf(const QImage &image, const QString &dir, const sky::ScaleHint &hint)
{
    const std::vector<float> grey = screen::GreyValues(image.convertToFormat(QImage::Format_RGB32));
    const auto prepared = sky::PrepareStarList({image.width(), image.height(), image.width(), grey.data()}, dir, hint);
    if (const auto *arguments = std::get_if<QStringList>(&prepared))
        return *arguments;
    if (const auto *refusal = std::get_if<sky::Refusal>(&prepared))
        return sky::RefusalLine(*refusal, sky::kCpuLimitSeconds, DecimalSymbol);
    return QStringLiteral("Chart not solved: ") + std::get<QString>(prepared) + QLatin1Char('.');
}
} // namespace

struct TForm2::SolveRun {
    ScreenReader reader;
    QProcess process;
    QTemporaryDir dir;
    QTimer ticker;
    QElapsedTimer clock;
    sky::ScaleHint hint;
    QRect picture;     // desktop, logical pixels
    double ratio = 1;  // device pixels a logical one
    QSize size;        // the picture, device pixels
    QList<TOverlayForm *> hidden;
    bool cancelled = false;

    ~SolveRun() { stop(); }
    // solve-field starts its engine through a shell: the whole group goes.
    void stop()
    {
        if (process.state() != QProcess::NotRunning)
            ::kill(-pid_t(process.processId()), SIGTERM);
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
    // Under the base angle's boxes, above the measured angle: a size smaller to fit.
    lblBaseOnSky = MakeLabel(pnlBase, "lblBaseOnSky", QString(), 87, 57, 180, 13);
    QFont small = lblBaseOnSky->font();
    small.setPixelSize(11);
    lblBaseOnSky->setFont(small);
    Wire(btnSolveChart, &QPushButton::clicked, &TForm2::btnSolveChartClick);
}

void TForm2::btnSolveChartClick(QObject *)
{
    if (solveRun_) {
        solveRun_->cancelled = true;
        solveRun_->stop();
        // Still reading the screen (a portal may take long to answer): the
        // read goes with the run, now.
        if (!solveRun_->clock.isValid())
            SolvePictureRead(QImage(), QString());
        return;
    }
    if (const QStringList missing = sky::MissingPackages(); !missing.isEmpty()) {
        lblChartSolution->setText(sky::MissingLine(missing));
        return;
    }
    const sky::ChartObject base = ChartObjectOf(kBaseCircle);
    const QPoint at(int(std::floor(base.centre.x)), int(std::floor(base.centre.y)));
    const QList<QWidget *> own{MainForm, this, MeasureForm, CompareForm, CrossForm};
    auto run = std::make_shared<SolveRun>();
    run->picture = sky::WindowBeneath(at, own).value_or(sky::ScreenAt(at));
    // A scale from the solution in force, else from the base circle and its angle.
    const long double baseAngle = BoxAngle(edDeg1, edMin1, edSec1);
    const double pxPerDegree = solution_ ? solution_->model.scale * std::numbers::pi / 180
                               : baseAngle > 0 ? double(base.diameter / baseAngle)
                                               : 0;
    run->hint = sky::HintFromScale(pxPerDegree, run->picture.width());
    connect(&run->reader, &ScreenReader::done, this,
            [this](const QImage &image, const QString &error) { Guard([&] { SolvePictureRead(image, error); }); });
    run->hidden = StepAsideForRead(run->reader.HidesWindows());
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
    if (!run)
        return;
    ComeBackAfterRead(run->hidden);
    const auto arguments = error.isEmpty() && !run->cancelled ? StarListOf(image, run->dir.path(), run->hint)
                                                              : std::variant<QStringList, QString>();
    if (!error.isEmpty() || run->cancelled || std::holds_alternative<QString>(arguments)) {
        solveRun_.reset();
        LetGo(this, run);
        btnSolveChart->setText(QStringLiteral("Solve chart"));
        lblChartSolution->setText(run->cancelled      ? QStringLiteral("Solving cancelled.")
                                  : !error.isEmpty() ? QStringLiteral("Chart not solved: the screen could not be read: ") + error
                                                      : std::get<QString>(arguments));
        return;
    }
    run->ratio = image.devicePixelRatio();
    run->size = image.size();
    run->process.setProcessChannelMode(QProcess::MergedChannels);
    run->process.setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(&run->process, &QProcess::finished, this, [this](int, QProcess::ExitStatus status) {
        Guard([&] { SolveFieldEnded(status == QProcess::CrashExit); });
    });
    connect(&run->process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            Guard([&] { SolveFieldEnded(true); });
    });
    // The ticker belongs to the run: it holds no reference to it.
    const QElapsedTimer *clock = &run->clock;
    connect(&run->ticker, &QTimer::timeout, this,
            [this, clock] { lblChartSolution->setText(sky::ProgressLine(int(clock->elapsed() / 1000))); });
    run->clock.start();
    run->ticker.start(1000);
    run->process.start(QStringLiteral("solve-field"), std::get<QStringList>(arguments));
}

void TForm2::SolveFieldEnded(bool crashed)
{
    const std::shared_ptr<SolveRun> run = std::move(solveRun_);
    if (!run)
        return;
    LetGo(this, run);
    run->ticker.stop();
    btnSolveChart->setText(QStringLiteral("Solve chart"));
    if (run->cancelled) {
        lblChartSolution->setText(QStringLiteral("Solving cancelled."));
        return;
    }
    const auto found = sky::Finished(run->dir.path(), QString::fromLocal8Bit(run->process.readAll()), run->hint);
    const auto *matches = std::get_if<std::vector<sky::Match>>(&found);
    if (crashed && !matches) {
        lblChartSolution->setText(sky::FailedLine(run->process.errorString()));
        return;
    }
    const auto outcome = matches ? sky::SolveChart(*matches, run->size.width() / 2.0, run->size.height() / 2.0)
                                 : std::variant<sky::Solution, sky::Refusal>(std::get<sky::Refusal>(found));
    if (const auto *refusal = std::get_if<sky::Refusal>(&outcome)) {
        lblChartSolution->setText(sky::RefusalLine(*refusal, sky::kCpuLimitSeconds, DecimalSymbol));
        return;
    }
    // From the picture's device pixels to the desktop's logical ones.
    sky::Solution s = std::get<sky::Solution>(outcome);
    s.model.centreX = run->picture.x() + s.model.centreX / run->ratio;
    s.model.centreY = run->picture.y() + s.model.centreY / run->ratio;
    s.model.scale /= run->ratio;
    solution_ = s;
    ApplySolution();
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
