#pragma once
// Running astrometry.net's solve-field on a picture of the sky: the list of
// the picture's stars it is given, its argument list, which Debian packages
// are missing, what its run came to, and the matched stars it leaves in its
// .corr file.

#include "fit/fit.h"
#include "sky/starlist.h"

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
// The same for a list of stars (WriteStarList) found in a picture of
// `width` x `height` px: solve-field takes them as they are, brightest first.
QStringList StarListArguments(const QString &starList, int width, int height, const QString &outDir,
                              const ScaleHint &hint, int cpuLimitSeconds = kCpuLimitSeconds);

// The file the star list is written to, inside solve-field's output folder.
QString StarListFileName();
// The stars as solve-field reads a list of them: a FITS table of X, Y (FITS
// pixels) and FLUX, with the picture's size in IMAGEW and IMAGEH. False, with
// the reason in *error, when it cannot be written.
bool WriteStarList(const QString &path, const std::vector<ListedStar> &stars, int width, int height,
                   QString *error = nullptr);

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

// The stars of `picture` found and written into `outDir` as solve-field's
// list, and its arguments for them; a refusal (TooFewStars) when there are
// fewer than kMinStars; or why the list could not be made ("the stars could
// not be ...").
std::variant<QStringList, Refusal, QString> PrepareStarList(const fit::GreyImage &picture, const QString &outDir,
                                                            const ScaleHint &hint,
                                                            int cpuLimitSeconds = kCpuLimitSeconds);

// What a finished run of solve-field came to, from its output folder and log:
// the matched stars, or why there are none (the stars it was given counted
// from its log, or else from the star list in the folder).
std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint);

// The matches of a .corr file (a FITS binary table); nothing, with the reason
// in *error, when it cannot be read.
std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error = nullptr);

} // namespace sky
