// Real planetarium screens solved as the program solves them, their stars
// found here and handed to astrometry.net's solve-field, and the chart's own
// projection fitted to its matches: star pairs against the catalogue and the
// view's centre against the truth on 10-30° default star fields; wider charts
// refused or solved right, never wrong; a picture of a few stars refused for
// that.

#include "sky/chartreading.h"
#include "sky/solvetext.h"

#include "regional.h"
#include "screens.h"
#include "solverun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <numbers>

namespace {
// The solver must be there: the test group installs it.
bool SolverThere(QString *why)
{
    const QStringList missing = sky::MissingPackages();
    if (!missing.isEmpty())
        *why = QStringLiteral("solve-field or its index files are missing: ") + sky::MissingLine(missing);
    return missing.isEmpty();
}

// The view's centre, J2000 (the catalogue's frame, the solver's too).
std::pair<double, double> ViewCentreJ2000(const QString &scene)
{
    QFile f(QDir(screens::Dir()).filePath(scene + QStringLiteral(".json")));
    if (!f.open(QIODevice::ReadOnly))
        return {NAN, NAN};
    const QJsonObject c = QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("view_centre")).toObject();
    return {c.value(QLatin1String("ra_j2000")).toDouble(), c.value(QLatin1String("dec_j2000")).toDouble()};
}

solverun::Run SolveScene(const screens::Scene &s)
{
    // The scene's own scale as the hint: px a radian is k for both projections drawn.
    const sky::ScaleHint hint = sky::HintFromScale(s.k * std::numbers::pi / 180, s.image.width());
    return solverun::Solve(s.image, s.image.width() / 2.0, s.image.height() / 2.0, hint);
}

// A solution is right when every star pair's separation read through it is
// within 0.01 % of the catalogue's and the view's centre within 0.01°.
void CheckRight(const screens::Scene &s, const sky::Solution &solution)
{
    QCOMPARE(sky::ProjectionName(solution.model.projection), s.projection);
    QVERIFY(!s.pairs.isEmpty());
    for (const screens::Pair &p : s.pairs) {
        const screens::Star *a = s.FindStar(p.a), *b = s.FindStar(p.b);
        QVERIFY(a && b);
        const auto skyA = sky::SkyOf(solution.model, a->x, a->y), skyB = sky::SkyOf(solution.model, b->x, b->y);
        QVERIFY(skyA && skyB);
        const double sep = screens::Separation(skyA->first, skyA->second, skyB->first, skyB->second);
        const double percent = (sep / p.separationDeg - 1) * 100;
        QVERIFY2(std::fabs(percent) <= 0.01, qPrintable(QStringLiteral("%1-%2: %3 %").arg(p.a, p.b).arg(percent)));
    }
    const auto truth = ViewCentreJ2000(s.name);
    const auto centre = sky::SkyOf(solution.model, s.centreX, s.centreY);
    QVERIFY(centre);
    const double off = screens::Separation(centre->first, centre->second, truth.first, truth.second);
    QVERIFY2(off <= 0.01, qPrintable(QStringLiteral("centre %1° off").arg(off)));
}
} // namespace

class TstSolveScreens : public QObject {
    Q_OBJECT
private slots:
    void realScreens_data();
    void realScreens();
    void tooFewStars();
};

void TstSolveScreens::realScreens_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<bool>("mustSolve");
    // The 10-30° default star fields solve; wider charts may be refused.
    for (const char *name : {"cassiopeia-10", "pleiades-10", "bigdipper-20", "orion-20", "cygnus-30", "scorpius-30"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    for (const char *name : {"gnomonic40-cygnus", "gnomonic40-leo", "stereo60-orion", "stereo60-uma"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void TstSolveScreens::realScreens()
{
    QFETCH(QString, scene);
    QFETCH(bool, mustSolve);
    QString why;
    QVERIFY2(SolverThere(&why), qPrintable(why));
    const auto s = screens::Load(scene, &why);
    QVERIFY2(s, qPrintable(why));
    const solverun::Run run = SolveScene(*s);
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    if (const auto *refusal = std::get_if<sky::Refusal>(&run.outcome)) {
        const QString line = sky::RefusalLine(*refusal, sky::kCpuLimitSeconds, QLatin1Char('.'));
        QVERIFY2(!mustSolve, qPrintable(line));
        QVERIFY(line.contains(QStringLiteral("chart mode by hand")));
    } else {
        const sky::Solution &solution = std::get<sky::Solution>(run.outcome);
        // A planetarium keeps its view's centre in the middle of its window.
        QVERIFY(solution.centreAtWindowMiddle);
        CheckRight(*s, solution);
    }
}

void TstSolveScreens::tooFewStars()
{
    QString why;
    QVERIFY2(SolverThere(&why), qPrintable(why));
    // Five stars on a dark screen: nothing to identify a field by.
    QImage picture(1440, 1080, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QPoint stars[] = {{300, 200}, {900, 260}, {640, 700}, {1200, 900}, {150, 950}};
    for (const QPoint &c : stars)
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const int v = int(255 * std::exp(-(dx * dx + dy * dy) / 6.0));
                picture.setPixel(c.x() + dx, c.y() + dy, qRgb(v, v, v));
            }
    const solverun::Run run = solverun::Solve(picture, 720, 540, sky::HintFromScale(53.86, 1440));
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY(std::holds_alternative<sky::Refusal>(run.outcome));
    const sky::Refusal r = std::get<sky::Refusal>(run.outcome);
    QCOMPARE(r.why, sky::SolveFailure::TooFewStars);
    QCOMPARE(r.stars, 5);
    QVERIFY(sky::RefusalLine(r, sky::kCpuLimitSeconds, QLatin1Char('.')).contains(QStringLiteral("too few stars (5 found")));
}

QTEST_GUILESS_MAIN(TstSolveScreens)
#include "tst_solvescreens.moc"
