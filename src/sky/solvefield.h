#pragma once
// Running astrometry.net's solve-field on a picture of the sky: its argument
// list, which Debian packages are missing, what its run came to, and the
// matched stars it leaves in its .corr file.

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace sky {

// The picture's width on the sky, degrees, as solve-field takes a scale hint.
struct ScaleHint {
    double low = 0, high = 0;
    bool blind = false;
};

// Without a scale: the fields the 10-19 index files serve.
ScaleHint BlindHint();
// Around a known scale: `pxPerDegree` on a picture `widthPx` wide, give or take
// a fifth (a chart's scale drifts from its centre to its edge).
ScaleHint HintFromScale(double pxPerDegree, int widthPx);

// The seconds of CPU solve-field may spend.
constexpr int kCpuLimitSeconds = 50;
// The file it writes the matched stars to, inside its output folder.
QString CorrFileName();

// solve-field's arguments: no plots, no other output than the .corr file in
// `outDir`, the picture by path only (never through a shell).
QStringList SolveFieldArguments(const QString &picture, const QString &outDir, const ScaleHint &hint,
                                int cpuLimitSeconds = kCpuLimitSeconds);

// The Debian packages to install for solving, empty when solve-field and the
// index files are there. `indexDir` holds the index files.
QStringList MissingPackages(const QString &indexDir = QStringLiteral("/usr/share/astrometry"));

// The sources solve-field found in the picture, from its log; nothing when it
// did not say.
std::optional<int> SourcesFound(const QString &log);

// A star solve-field matched: where it is in the picture (pixel x covers
// [x, x + 1), y down) and its catalogue place, degrees.
struct Match {
    double x = 0, y = 0;
    double ra = 0, dec = 0;
};

enum class SolveFailure { NoSolution, TooFewStars, TooWide };

struct Refusal {
    SolveFailure why = SolveFailure::NoSolution;
    double rms = 0; // the best fit's, for TooWide
    int stars = 0;  // matched, or found in the picture
};

// The fewest matched stars a solution is taken from.
constexpr int kMinStars = 8;
// The fewest stars found in a picture that solve-field can be expected to match.
constexpr int kMinSources = 12;
// Beyond this width (degrees) a chart's projection strays too far from the
// solver's own for it to match the stars.
constexpr double kWidestField = 35;

// What a finished run of solve-field came to, from its output folder and log:
// the matched stars, or why there are none.
std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint);

// The matches of a .corr file (a FITS binary table); nothing, with the reason
// in *error, when it cannot be read.
std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error = nullptr);

} // namespace sky
