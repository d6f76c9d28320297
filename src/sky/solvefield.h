#pragma once
// Running astrometry.net's solve-field on a picture of the sky: the list of
// the picture's stars it is given, its argument list, which Debian packages
// are missing, what its run came to, and the matched stars it leaves in its
// .corr file.

#include "fit/fit.h"
#include "sky/starlist.h"

#include <QByteArray>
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

// The seconds a solve may take, on the clock: solve-field is ended at this,
// and is told it as its own limit of CPU too.
constexpr int kTimeLimitSeconds = 20;
// The file it writes the matched stars to, inside its output folder.
QString CorrFileName();

// solve-field's arguments: no plots, no other output than the .corr file in
// `outDir`, the picture by path only (never through a shell).
QStringList SolveFieldArguments(const QString &picture, const QString &outDir, const ScaleHint &hint,
                                int cpuLimitSeconds = kTimeLimitSeconds);
// The same for a list of stars (WriteStarList) found in a picture of
// `width` x `height` px: solve-field takes them as they are, brightest first.
QStringList StarListArguments(const QString &starList, int width, int height, const QString &outDir,
                              const ScaleHint &hint, int cpuLimitSeconds = kTimeLimitSeconds);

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
// The last line of a log that is not blank, as plain printable text of a
// line's length at most; empty when there is none.
QString LastLineOf(const QString &log);

// A star solve-field matched: where it is in the picture (pixel x covers
// [x, x + 1), y down) and its catalogue place, degrees.
struct Match {
    double x = 0, y = 0;
    double ra = 0, dec = 0;
};

enum class SolveFailure {
    NoSolution,    // solve-field ended well and matched nothing
    TooFewStars,   // it found too few stars in the picture
    TooWide,       // no projection fits the matches
    TooFewMatches, // it matched too few stars to rest a solution on
    TimeLimit,     // it was ended at the time limit
    Stopped,       // it ended with an error, or was killed
    NoMatches,     // it ended well but left no matches and did not say why
    Unreadable,    // its matches cannot be read
    Corrupt,       // its matches are not stars on a picture
};

struct Refusal {
    Refusal(SolveFailure w = SolveFailure::NoSolution, double r = 0, int n = 0) : why(w), rms(r), stars(n) {}
    SolveFailure why = SolveFailure::NoSolution;
    double rms = 0;     // the best fit's, for TooWide
    int stars = 0;      // matched, or found in the picture
    double seconds = 0; // how long solve-field ran
    int code = 0;       // Stopped: its exit code, or the signal that ended it
    bool signalled = false;
    QString detail;     // what was wrong, or solve-field's last line
};

// The fewest matched stars a solution is taken from: with fewer, a fit at a
// fraction of a pixel can still put the centre a large part of a degree off.
constexpr int kMinStars = 12;
// The fewest stars found in a picture that solve-field can be expected to match.
constexpr int kMinSources = 12;
// Beyond this width (degrees) a chart's projection strays too far from the
// solver's own for it to match the stars.
constexpr double kWidestField = 35;

// The stars of `picture` found and written into `outDir` as solve-field's
// list, and its arguments for them; a refusal (TooFewStars) when there are
// fewer than kMinStars; or why the list could not be made ("the stars could
// not be ...").
// What PrepareStarList gives: solve-field's arguments, a refusal, or why the list could not be made.
using PreparedList = std::variant<QStringList, Refusal, QString>;
PreparedList PrepareStarList(const fit::GreyImage &picture, const QString &outDir, const ScaleHint &hint,
                             int cpuLimitSeconds = kTimeLimitSeconds);

// The most rows a matches file is read with: a screen shows a few thousand
// stars at most.
constexpr int kMaxMatchRows = 5000;
// The largest matches file read (bytes): kMaxMatchRows rows of solve-field's columns, many times over.
constexpr qint64 kMaxCorrBytes = 8 << 20;

// What solve-field says while it runs, kept to its first and last few
// kilobytes however much it writes.
class SolverOutput {
public:
    static constexpr qsizetype kHeadBytes = 4096, kTailBytes = 12288;
    void Append(const QByteArray &chunk);
    // The head, a mark where bytes were dropped, and the tail.
    QString Text() const;
    // Its last line that is not blank, cut to a short length; empty when none.
    QString LastLine() const;
    qsizetype Kept() const { return head_.size() + tail_.size(); }

private:
    QByteArray head_, tail_;
    bool dropped_ = false;
};

// How solve-field's run ended.
struct RunEnd {
    int code = 0; // exit code, or the signal when signalled
    bool signalled = false;
    double seconds = 0;
};

// What a finished run of solve-field came to, from its output folder and log:
// the matched stars, or why there are none (the stars it was given counted
// from its log, or else from the star list in the folder).
std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint,
                                                   const RunEnd &end = {});

// The matches of a .corr file (a FITS binary table); nothing, with the reason
// in *error, when it cannot be read. Only a regular file is read (never a
// pipe, a device or a link), at most kMaxCorrBytes of it, and never by a name
// that cfitsio could take for more than a file name.
std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error = nullptr);

} // namespace sky
