// Solve chart on the real screens, each way the picture can reach
// solve-field: the picture's own stars as a list (SEP, as the program does)
// and the picture itself. Per screen the wall time from the picture in memory
// to the fitted solution, the worst star-pair error against the catalogue and
// the centre's error; per way the median and worst time on the 10-40° star
// fields and how many of their runs solved (goal: a median of 0.2 s, none over
// 1 s), and what the wider charts come to (goal: a refusal, never a wrong
// solution).
//   bench_solve [rounds] [list|picture]   (default 1 round, both ways)

#include "sky/chartreading.h"
#include "sky/solvetext.h"

#include "screens.h"
#include "solverun.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {
// How far one solution lies from the catalogue. Both figures start at 0 and are raised only by
// points the model can place on the sky, so a 0 can also mean that nothing was compared.
struct Figures {
    double worstPercent = 0, centreDegrees = 0;
};

// Puts the scene's known pixel positions through the solved model and compares the sky positions
// it returns with the expected ones. FindStar must know both stars of each pair, because the
// pointers are used directly.
Figures Check(const screens::Scene &s, const sky::Solution &solution)
{
    Figures f;
    for (const screens::Pair &p : s.pairs) {
        const screens::Star *a = s.FindStar(p.a), *b = s.FindStar(p.b);
        const auto A = sky::SkyOf(solution.model, a->x, a->y), B = sky::SkyOf(solution.model, b->x, b->y);
        // The error is relative to the catalogue separation: a pair 10° apart that the model puts
        // at 10.01° gives |1.001 - 1| * 100 = 0.1 %. The separation must not be zero.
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
    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (const QStringList missing = sky::MissingPackages(); !missing.isEmpty()) {
        std::printf("%s\n", qPrintable(sky::MissingLine(missing)));
        return 1;
    }
    // The tallies of one way. They cover the 10-40° star fields only and gather over all screens
    // and rounds until the closing table reads them.
    struct Way {
        solverun::Way way;
        const char *name;
        std::vector<double> times;
        int runs = 0, solved = 0;
        double worstPercent = 0, worstCentre = 0;
    };
    std::vector<Way> ways{{solverun::Way::StarList, "the picture's stars as a list (SEP)", {}},
                          {solverun::Way::Picture, "the picture (solve-field finds the stars)", {}}};
    // Drops the way that was not asked for. "list" keeps the star list; any other word, not just
    // "picture", keeps the picture.
    if (argc > 2)
        std::erase_if(ways, [&](const Way &w) { return (w.way == solverun::Way::StarList) != (std::strcmp(argv[2], "list") == 0); });
    for (Way &way : ways) {
        std::printf("%s\n%-18s %8s  %s\n", way.name, "screen", "wall s", "outcome");
        for (const char *name : {"cassiopeia-10", "pleiades-10", "bigdipper-20", "orion-20", "orion-20-x2", "cygnus-30",
                                 "scorpius-30", "plain35-orion-30", "plain35-uma-30", "gnomonic40-cygnus",
                                 "gnomonic40-leo", "stereo60-orion", "stereo60-uma"}) {
            const auto s = screens::Load(QString::fromLatin1(name));
            if (!s)
                continue;
            // Both limits count as star fields. Wider charts are still solved and printed, but
            // stay out of the tallies.
            const bool field = s->fovDeg >= 10 && s->fovDeg <= 40;
            for (int r = 0; r < rounds; ++r) {
                const auto run = solverun::Solve(s->image, s->image.width() / 2.0, s->image.height() / 2.0,
                                                 sky::HintFromScale(s->k * std::numbers::pi / 180, s->image.width()),
                                                 way.way);
                QString outcome;
                // The error is looked at first; only without one is the outcome read, as either a
                // solution or a refusal.
                if (!run.error.isEmpty()) {
                    outcome = run.error;
                } else if (const auto *solution = std::get_if<sky::Solution>(&run.outcome)) {
                    const Figures f = Check(*s, *solution);
                    outcome = sky::SolutionLine(*solution, solution->model.scale, QLatin1Char('.')) +
                              QStringLiteral("; pairs worst %1 %, centre %2°").arg(f.worstPercent, 0, 'f', 4).arg(f.centreDegrees, 0, 'f', 4);
                    // A solution counts as solved however far off it is; its errors show in the
                    // worst figures instead.
                    if (field) {
                        ++way.solved;
                        way.worstPercent = std::max(way.worstPercent, f.worstPercent);
                        way.worstCentre = std::max(way.worstCentre, f.centreDegrees);
                    }
                } else {
                    outcome = sky::RefusalLine(std::get<sky::Refusal>(run.outcome), sky::kCpuLimitSeconds, QLatin1Char('.'));
                }
                // Refused and failed runs are timed too, so the median covers every star field
                // run, not just the solved ones.
                if (field) {
                    way.times.push_back(run.seconds);
                    ++way.runs;
                }
                std::printf("%-18s %8.2f  %s\n", name, run.seconds, qPrintable(outcome));
            }
        }
    }
    // The load average text brings its own line end. The temporary byte array lives until printf
    // returns, so the pointer into it stays valid.
    std::printf("\nthe 10-40° star fields, %d round(s); load average %s", rounds,
                [] { QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly); return f.readAll(); }().constData());
    std::printf("| way | median / worst per screen | solved | worst pair, centre |\n|---|---|---|---|\n");
    for (Way &way : ways) {
        std::sort(way.times.begin(), way.times.end());
        const size_t n = way.times.size();
        // With no star field run there is no middle or last time to read.
        if (n == 0)
            continue;
        // Sorted times 0.1, 0.2, 0.4 and 0.9 give (0.2 + 0.4) / 2 = 0.3; an odd count takes the
        // middle one.
        const double median = n % 2 ? way.times[n / 2] : (way.times[n / 2 - 1] + way.times[n / 2]) / 2;
        std::printf("| %s | %.2f s / %.2f s | %d of %d | %.4f %%, %.4f° |\n", way.name, median, way.times.back(),
                    way.solved, way.runs, way.worstPercent, way.worstCentre);
    }
    return 0;
}
