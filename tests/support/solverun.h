#pragma once
// solve-field run to its end on a picture, for the corpus test and the
// benchmark, either way: the picture's own stars handed to it as a list, as
// the program does, or the picture itself; the program runs it without
// waiting (sky/solvepage.cpp).

#include "screen/grey.h"
#include "sky/chartsolve.h"
#include "sky/solvefield.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <variant>

namespace solverun {

enum class Way { StarList, Picture };

struct Run {
    std::variant<sky::Solution, sky::Refusal> outcome;
    double seconds = 0; // from the picture in memory to the solution
    QString error;      // solve-field could not be run, or the star list not made
};

// Solves `picture` (its window's middle at middleX, middleY) with `hint`.
inline Run Solve(const QImage &picture, double middleX, double middleY, const sky::ScaleHint &hint,
                 Way way = Way::StarList, int cpuLimit = sky::kCpuLimitSeconds)
{
    Run run{sky::Refusal{}, 0, {}};
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    QStringList arguments;
    if (way == Way::Picture) {
        const QString file = out.filePath(QStringLiteral("chart.png"));
        if (!picture.save(file, "PNG")) {
            run.error = QStringLiteral("the picture could not be saved");
            return run;
        }
        arguments = sky::SolveFieldArguments(file, out.path(), hint, cpuLimit);
    } else {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        const std::vector<float> grey = screen::GreyOfRgb32(reinterpret_cast<const std::uint32_t *>(rgb.constBits()),
                                                            rgb.width(), rgb.height(), rgb.bytesPerLine() / 4);
        const auto prepared =
            sky::PrepareStarList({rgb.width(), rgb.height(), rgb.width(), grey.data()}, out.path(), hint, cpuLimit);
        run.seconds = clock.elapsed() / 1000.0;
        if (const auto *refusal = std::get_if<sky::Refusal>(&prepared)) {
            run.outcome = *refusal;
            return run;
        }
        if (const auto *error = std::get_if<QString>(&prepared)) {
            run.error = *error;
            return run;
        }
        arguments = std::get<QStringList>(prepared);
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("solve-field"), arguments);
    if (!p.waitForStarted(-1)) {
        run.error = QStringLiteral("solve-field did not start (%1): install %2")
                        .arg(p.errorString(), sky::MissingPackages().join(QLatin1Char(' ')));
        return run;
    }
    p.waitForFinished(-1);
    const auto found = sky::Finished(out.path(), QString::fromLocal8Bit(p.readAll()), hint);
    if (const auto *refusal = std::get_if<sky::Refusal>(&found))
        run.outcome = *refusal;
    else
        run.outcome = sky::SolveChart(std::get<std::vector<sky::Match>>(found), middleX, middleY);
    run.seconds = clock.elapsed() / 1000.0;
    return run;
}

} // namespace solverun
