/*
 * Prepares runs of astrometry.net's solve-field and turns what they leave behind into star matches
 * or a reason for failure. A picture goes to the solver directly through SolveFieldArguments, or
 * PrepareStarList finds its stars first, writes them to a FITS table and returns arguments that
 * name the table. The caller runs the program and then hands Finished the same output directory
 * and hint, with the log. The two sides meet in fixed file names inside that directory, so both
 * must use the same one. FITS tables are read and written through cfitsio, which is loaded on
 * first use and shared by the functions here.
 */
#include "sky/solvefield.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fitsio.h>

#include <array>

namespace sky {

// Covers fields 1 to 60 degrees wide. The blind flag keeps Finished from blaming the width, which
// was never measured.
ScaleHint BlindHint()
{
    return {1, 60, true};
}

// Allows a factor of 1.2 either way around the measured field width: 1920 px at 96 px per degree
// is 20 degrees, which gives 16.67 to 24.
ScaleHint HintFromScale(double pxPerDegree, int widthPx)
{
    // Written as a negated comparison so that NaN, as well as zero and negative scales, falls back
    // to the blind hint.
    if (!(pxPerDegree > 0) || widthPx <= 0)
        return BlindHint();
    const double width = widthPx / pxPerDegree;
    return {width / 1.2, width * 1.2, false};
}

// CommonArguments has the solver write this name and Finished looks for it, so both take it from
// here.
QString CorrFileName()
{
    return QStringLiteral("stars.corr");
}

namespace {
// The arguments a picture and a star list share: no plots, no other output
// than the .corr file, the scale hint and the CPU limit.
QStringList CommonArguments(const QString &outDir, const ScaleHint &hint, int cpuLimitSeconds)
{
    const QString none = QStringLiteral("none");
    // The unit degwidth makes both limits widths of the whole field in degrees, as ScaleHint holds
    // them, so halving the picture doesn't change them. QString::number writes a decimal point in
    // any locale, as the solver expects.
    QStringList a{QStringLiteral("--no-plots"), QStringLiteral("--overwrite"), QStringLiteral("--dir"), outDir,
                  QStringLiteral("--temp-dir"), outDir, QStringLiteral("--temp-axy"),
                  QStringLiteral("--scale-units"), QStringLiteral("degwidth"),
                  QStringLiteral("--scale-low"), QString::number(hint.low, 'g', 6),
                  QStringLiteral("--scale-high"), QString::number(hint.high, 'g', 6),
                  QStringLiteral("--cpulimit"), QString::number(cpuLimitSeconds),
                  QStringLiteral("--corr"), QDir(outDir).filePath(CorrFileName())};
    // The file name "none" tells solve-field not to write that output.
    for (const char *output : {"--new-fits", "--index-xyls", "--rdls", "--match", "--solved", "--wcs"})
        a << QString::fromLatin1(output) << none;
    return a;
}
} // namespace

QStringList SolveFieldArguments(const QString &picture, const QString &outDir, const ScaleHint &hint,
                                int cpuLimitSeconds)
{
    QStringList a = CommonArguments(outDir, hint, cpuLimitSeconds);
    // A screen's star images are glows several pixels wide: found as well at
    // half the size, in a fraction of the time.
    a << QStringLiteral("--downsample") << QStringLiteral("2");
    // "--" ends the options: a picture named "-x.png" stays a picture.
    a << QStringLiteral("--") << picture;
    return a;
}

QStringList StarListArguments(const QString &starList, int width, int height, const QString &outDir,
                              const ScaleHint &hint, int cpuLimitSeconds)
{
    QStringList a = CommonArguments(outDir, hint, cpuLimitSeconds);
    // The column names must be those WriteStarList gives its table. Sorting by FLUX puts the
    // brightest stars first, the ones the solver tries first.
    a << QStringLiteral("--width") << QString::number(width) << QStringLiteral("--height") << QString::number(height)
      << QStringLiteral("--x-column") << QStringLiteral("X") << QStringLiteral("--y-column") << QStringLiteral("Y")
      << QStringLiteral("--sort-column") << QStringLiteral("FLUX")
      // The list holds stars only, no lines of names or Milky Way to take
      // out, and no more of them than the solver needs.
      << QStringLiteral("--no-remove-lines") << QStringLiteral("--uniformize") << QStringLiteral("0");
    a << QStringLiteral("--") << starList;
    return a;
}

// Shared by PrepareStarList, which writes the list, and ListedStars, which counts its rows after
// the run.
QString StarListFileName()
{
    return QStringLiteral("stars.xyls");
}

// Returns Debian package names, empty when both parts are found. One file matching index-*.fits is
// enough; a directory that doesn't exist lists no files and so counts as missing its package.
QStringList MissingPackages(const QString &indexDir)
{
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("solve-field")).isEmpty())
        missing << QStringLiteral("astrometry.net");
    if (QDir(indexDir).entryList({QStringLiteral("index-*.fits")}, QDir::Files).isEmpty())
        missing << QStringLiteral("astrometry-data-tycho2-10-19-littleendian");
    return missing;
}

// Takes the number from the solver's own log line: "simplexy: found 42 sources" gives 42. Without
// such a line the count is unknown, which is not the same as 0.
std::optional<int> SourcesFound(const QString &log)
{
    static const QRegularExpression found(QStringLiteral("simplexy: found (\\d+) sources"));
    const auto m = found.match(log);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

namespace {
// Declared ahead for Finished; the definition has to come after Fits, which it uses.
std::optional<int> ListedStars(const QString &outDir);
}

// Readable matches win over everything else. Without them the reasons are tried from the most
// specific to the general one, so a picture with too few stars is reported as such even if its
// field is also too wide.
std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint)
{
    const QString corr = QDir(outDir).filePath(CorrFileName());
    if (QFile::exists(corr))
        if (auto matches = ReadCorr(corr))
            return std::move(*matches);
    // The log gives the count when the solver searched the picture itself; otherwise it comes from
    // the star list in outDir.
    auto sources = SourcesFound(log);
    if (!sources)
        sources = ListedStars(outDir);
    // An unknown count must not be taken for too few stars, so this test needs a number.
    if (sources && *sources < kMinSources)
        return Refusal{SolveFailure::TooFewStars, 0, *sources};
    // Even the low limit has to lie beyond kWidestField: a range that starts inside it may still
    // hold the true width.
    if (!hint.blind && hint.low > kWidestField)
        return Refusal{SolveFailure::TooWide, 0, sources.value_or(0)};
    // Here a count of 0 can also mean that it is unknown.
    return Refusal{SolveFailure::NoSolution, 0, sources.value_or(0)};
}

namespace {

// cfitsio brings libcurl with its TLS, LDAP and Kerberos libraries: loaded at
// the first solve instead of at every start of the program.
struct Cfitsio {
    // decltype takes only the types from fitsio.h and calls nothing, so the program needs no link
    // to the library. The short names are the real symbols; the long fits_ names in the header are
    // macros and can't be resolved.
    decltype(&fftopn) openTable = nullptr;
    decltype(&ffgnrw) numRows = nullptr;
    decltype(&ffgcno) colnum = nullptr;
    decltype(&ffgcv) readCol = nullptr;
    decltype(&ffclos) close = nullptr;
    decltype(&ffinit) create = nullptr;
    decltype(&ffcrtb) createTable = nullptr;
    decltype(&ffpcl) writeCol = nullptr;
    decltype(&ffpky) writeKey = nullptr;
    // Reading needs only these five, so matches can be read even when a writing function is
    // missing.
    bool loaded() const { return openTable && numRows && colnum && readCol && close; }
    bool writes() const { return loaded() && create && createTable && writeCol && writeKey; }
};

const Cfitsio &Fits()
{
    // Runs once, at the first call. A failed load is kept as well, so a library installed later is
    // found only after a restart.
    static const Cfitsio fits = [] {
        Cfitsio f;
        // Asks for major version 10, libcfitsio.so.10 on Linux. The library stays loaded when this
        // QLibrary object goes, so the pointers remain valid.
        QLibrary library(QStringLiteral("cfitsio"), 10);
        if (!library.load())
            return f;
        // resolve gives null for a symbol it can't find; loaded() and writes() test for that
        // before a call is made.
        f.openTable = reinterpret_cast<decltype(f.openTable)>(library.resolve("fftopn"));
        f.numRows = reinterpret_cast<decltype(f.numRows)>(library.resolve("ffgnrw"));
        f.colnum = reinterpret_cast<decltype(f.colnum)>(library.resolve("ffgcno"));
        f.readCol = reinterpret_cast<decltype(f.readCol)>(library.resolve("ffgcv"));
        f.close = reinterpret_cast<decltype(f.close)>(library.resolve("ffclos"));
        f.create = reinterpret_cast<decltype(f.create)>(library.resolve("ffinit"));
        f.createTable = reinterpret_cast<decltype(f.createTable)>(library.resolve("ffcrtb"));
        f.writeCol = reinterpret_cast<decltype(f.writeCol)>(library.resolve("ffpcl"));
        f.writeKey = reinterpret_cast<decltype(f.writeKey)>(library.resolve("ffpky"));
        return f;
    }();
    return fits;
}

const QString kNoCfitsio = QStringLiteral("install the Debian package libcfitsio10");

// The rows of the star list in `outDir`, when there is one.
std::optional<int> ListedStars(const QString &outDir)
{
    const Cfitsio &fits = Fits();
    const QString path = QDir(outDir).filePath(StarListFileName());
    if (!fits.loaded() || !QFile::exists(path))
        return std::nullopt;
    fitsfile *f = nullptr;
    int status = 0;
    long rows = 0;
    const QByteArray name = QFile::encodeName(path);
    // fftopn moves to the first table in the file, past the primary array, which holds no rows.
    if (fits.openTable(&f, name.constData(), READONLY, &status) == 0)
        fits.numRows(f, &rows, &status);
    // The outcome is fixed before closing, which gets a status of its own, so the close neither
    // sees nor changes it.
    const bool read = status == 0;
    if (f) {
        int ignored = 0;
        fits.close(f, &ignored);
    }
    return read ? std::optional<int>(int(rows)) : std::nullopt;
}

} // namespace

std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error)
{
    const Cfitsio &fits = Fits();
    fitsfile *f = nullptr;
    int status = 0;
    // The common way out of a failure: sets the message if the caller wants one, closes the file
    // if it was opened and returns an empty result.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        int ignored = 0;
        if (f)
            fits.close(f, &ignored);
        return std::optional<std::vector<Match>>();
    };
    if (!fits.loaded())
        return fail(QStringLiteral("the matches cannot be read without cfitsio: ") + kNoCfitsio);
    const QByteArray name = QFile::encodeName(path);
    if (fits.openTable(&f, name.constData(), READONLY, &status))
        return fail(QStringLiteral("no table of matches in %1").arg(path));
    long rows = 0;
    std::array<int, 4> column{};
    // This order fixes what values[0] to values[3] mean below: x, y, right ascension, declination.
    const std::array<const char *, 4> names{"field_x", "field_y", "index_ra", "index_dec"};
    fits.numRows(f, &rows, &status);
    // Columns are looked up by name, so their order in the file doesn't matter. cfitsio functions
    // do nothing once status holds an error, which is why one test after the loop is enough.
    for (size_t i = 0; i < names.size(); ++i)
        fits.colnum(f, CASEINSEN, const_cast<char *>(names[i]), &column[i], &status);
    if (status)
        return fail(QStringLiteral("the matches in %1 lack their columns").arg(path));
    std::array<std::vector<double>, 4> values;
    for (size_t i = 0; i < values.size(); ++i) {
        values[i].resize(size_t(rows));
        // Rows and elements count from 1 in cfitsio, which converts the stored number type to
        // double. An empty table skips the read and gives an empty list of matches, not an error.
        if (rows > 0)
            fits.readCol(f, TDOUBLE, column[i], 1, 1, rows, nullptr, values[i].data(), nullptr, &status);
    }
    if (status)
        return fail(QStringLiteral("the matches in %1 cannot be read").arg(path));
    // Everything has been read by now, so an error in closing no longer matters.
    fits.close(f, &status);
    std::vector<Match> matches(static_cast<size_t>(rows));
    for (size_t r = 0; r < matches.size(); ++r)
        // FITS counts pixels from 1 and at their centres: pixel 1 is [0, 1) here.
        matches[r] = {values[0][r] - 0.5, values[1][r] - 0.5, values[2][r], values[3][r]};
    return matches;
}

// Writes one row per star with the columns X, Y and FLUX, and the picture's size in the header.
// Returns false with a message in error, if given, when cfitsio is unavailable or a step fails.
bool WriteStarList(const QString &path, const std::vector<ListedStar> &stars, int width, int height, QString *error)
{
    const Cfitsio &fits = Fits();
    if (!fits.writes()) {
        if (error)
            *error = QStringLiteral("the stars cannot be handed to the solver without cfitsio: ") + kNoCfitsio;
        return false;
    }
    // FITS counts pixels from 1 and puts their centres on whole numbers: our
    // pixel 0 covers [0, 1), its centre 0.5, which is FITS 1.0. ReadCorr
    // takes the same half pixel off again, so a star comes back where it was.
    std::vector<double> x(stars.size()), y(stars.size()), flux(stars.size());
    for (size_t i = 0; i < stars.size(); ++i) {
        x[i] = stars[i].x + 0.5;
        y[i] = stars[i].y + 0.5;
        flux[i] = stars[i].flux;
    }
    // cfitsio won't create a file over an existing one, so a list from an earlier run has to go
    // first.
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    fitsfile *f = nullptr;
    int status = 0;
    // cfitsio takes these names as non-const char pointers, hence arrays instead of literals. "1D"
    // is one double per row, shared by the three columns.
    char cx[] = "X", cy[] = "Y", cf[] = "FLUX", d[] = "1D", w[] = "IMAGEW", h[] = "IMAGEH";
    char *types[] = {cx, cy, cf}, *forms[] = {d, d, d};
    if (fits.create(&f, name.constData(), &status) == 0) {
        // The table starts with 0 rows and grows as the columns are written.
        fits.createTable(f, BINARY_TBL, 0, 3, types, forms, nullptr, nullptr, &status);
        // IMAGEW and IMAGEH are the header keys from which astrometry.net reads the picture's
        // size.
        fits.writeKey(f, TINT, w, &width, nullptr, &status);
        fits.writeKey(f, TINT, h, &height, nullptr, &status);
        // With no stars the vectors have no data to point at; the file is then a valid table
        // without rows.
        if (!stars.empty()) {
            fits.writeCol(f, TDOUBLE, 1, 1, 1, long(stars.size()), x.data(), &status);
            fits.writeCol(f, TDOUBLE, 2, 1, 1, long(stars.size()), y.data(), &status);
            fits.writeCol(f, TDOUBLE, 3, 1, 1, long(stars.size()), flux.data(), &status);
        }
    }
    if (f) {
        int closing = 0;
        // Closing writes out what is still buffered and can fail itself, on a full disk for
        // instance. That error counts only if there was none before, so the first one is kept.
        fits.close(f, &closing);
        if (!status)
            status = closing;
    }
    if (status && error)
        *error = QStringLiteral("the stars could not be written to %1").arg(path);
    return status == 0;
}

// Gives one of three answers: the arguments for a run, a Refusal when the picture has too few
// stars to try, or a message when finding or writing the stars failed.
std::variant<QStringList, Refusal, QString> PrepareStarList(const fit::GreyImage &picture, const QString &outDir,
                                                            const ScaleHint &hint, int cpuLimitSeconds)
{
    QString error;
    const auto stars = FindStars(picture, kListedStars, &error);
    if (!stars)
        return error;
    // Settled before anything is written, so a hopeless picture costs no solver run.
    if (stars->size() < size_t(kMinStars))
        return Refusal{SolveFailure::TooFewStars, 0, int(stars->size())};
    const QString list = QDir(outDir).filePath(StarListFileName());
    // The size is that of the picture the stars were found in, and the arguments repeat it, so
    // positions and frame agree.
    if (!WriteStarList(list, *stars, picture.width, picture.height, &error))
        return error;
    return StarListArguments(list, picture.width, picture.height, outDir, hint, cpuLimitSeconds);
}

} // namespace sky
