#pragma once
// solve-field run to its end on a picture file, for the corpus test and the
// benchmark; the program itself runs it without waiting (sky/solvepage.cpp).

#include "sky/chartsolve.h"
#include "sky/solvefield.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <variant>

namespace solverun {

struct Run {
    std::variant<sky::Solution, sky::Refusal> outcome;
    double seconds = 0;
    QString error; // solve-field could not be run
};

// Solves `picture` (its window's middle at middleX, middleY) with `hint`.
inline Run Solve(const QString &picture, double middleX, double middleY, const sky::ScaleHint &hint,
                 int cpuLimit = sky::kTimeLimitSeconds)
{
    Run run{sky::Refusal{}, 0, {}};
    QTemporaryDir out;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("solve-field"), sky::SolveFieldArguments(picture, out.path(), hint, cpuLimit));
    if (!p.waitForStarted(-1)) {
        run.error = QStringLiteral("solve-field did not start (%1): install %2")
                        .arg(p.errorString(), sky::MissingPackages().join(QLatin1Char(' ')));
        return run;
    }
    p.waitForFinished(-1);
    run.seconds = clock.elapsed() / 1000.0;
    const auto found = sky::Finished(out.path(), QString::fromLocal8Bit(p.readAll()), hint);
    if (const auto *refusal = std::get_if<sky::Refusal>(&found))
        run.outcome = *refusal;
    else
        run.outcome = sky::SolveChart(std::get<std::vector<sky::Match>>(found), middleX, middleY);
    return run;
}

} // namespace solverun
