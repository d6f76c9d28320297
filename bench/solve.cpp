// Solve chart on the real screens: the wall time of solve-field plus the fit
// for each 10-30° default star field with its scale hint, their median
// (goal: at most 15 s), and what the wider charts come to and how fast
// (goal: a refusal within 60 s, never a wrong solution); per screen the
// worst star-pair error against the catalogue and the centre's error.
//   bench_solve [rounds]   (default 1)

#include "sky/chartreading.h"
#include "sky/solvetext.h"

#include "screens.h"
#include "solverun.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace {
struct Figures {
    double worstPercent = 0, centreDegrees = 0;
};

Figures Check(const screens::Scene &s, const sky::Solution &solution)
{
    Figures f;
    for (const screens::Pair &p : s.pairs) {
        const screens::Star *a = s.FindStar(p.a), *b = s.FindStar(p.b);
        const auto A = sky::SkyOf(solution.model, a->x, a->y), B = sky::SkyOf(solution.model, b->x, b->y);
        if (A && B)
            f.worstPercent = std::max(f.worstPercent, std::fabs(screens::Separation(A->first, A->second, B->first, B->second) /
                                                                     p.separationDeg - 1) * 100);
    }
    QFile file(QDir(screens::Dir()).filePath(s.name + QStringLiteral(".json")));
    file.open(QIODevice::ReadOnly);
    const QJsonObject c = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("view_centre")).toObject();
    if (const auto at = sky::SkyOf(solution.model, s.centreX, s.centreY))
        f.centreDegrees = screens::Separation(at->first, at->second, c.value(QLatin1String("ra_j2000")).toDouble(),
                                              c.value(QLatin1String("dec_j2000")).toDouble());
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (const QStringList missing = sky::MissingPackages(); !missing.isEmpty()) {
        std::printf("%s\n", qPrintable(sky::MissingLine(missing)));
        return 1;
    }
    std::vector<double> fieldTimes;
    std::printf("%-18s %8s  %s\n", "screen", "wall s", "outcome");
    for (const char *name : {"cassiopeia-10", "pleiades-10", "bigdipper-20", "orion-20", "cygnus-30", "scorpius-30",
                             "gnomonic40-cygnus", "gnomonic40-leo", "stereo60-orion", "stereo60-uma"}) {
        const auto s = screens::Load(QString::fromLatin1(name));
        if (!s)
            continue;
        const bool wide = s->fovDeg > 30;
        for (int r = 0; r < rounds; ++r) {
            const auto run = solverun::Solve(QDir(screens::Dir()).filePath(s->name + QStringLiteral(".png")),
                                             s->image.width() / 2.0, s->image.height() / 2.0,
                                             sky::HintFromScale(s->k * std::numbers::pi / 180, s->image.width()));
            if (!wide)
                fieldTimes.push_back(run.seconds);
            QString outcome;
            if (const auto *solution = std::get_if<sky::Solution>(&run.outcome)) {
                const Figures f = Check(*s, *solution);
                outcome = sky::SolutionLine(*solution, solution->model.scale, QLatin1Char('.')) +
                          QStringLiteral("; pairs worst %1 %, centre %2°").arg(f.worstPercent, 0, 'f', 4).arg(f.centreDegrees, 0, 'f', 4);
            } else {
                outcome = sky::RefusalLine(std::get<sky::Refusal>(run.outcome), QLatin1Char('.'));
            }
            std::printf("%-18s %8.1f  %s\n", name, run.seconds, qPrintable(outcome));
        }
    }
    std::sort(fieldTimes.begin(), fieldTimes.end());
    const size_t n = fieldTimes.size();
    if (n > 0)
        std::printf("median of the 10-30° screens: %.1f s (goal: at most 15 s); load average %s",
                    n % 2 ? fieldTimes[n / 2] : (fieldTimes[n / 2 - 1] + fieldTimes[n / 2]) / 2,
                    [] { QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly); return f.readAll(); }().constData());
    return 0;
}
