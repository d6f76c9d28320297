#include "sky/solvefield.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fitsio.h>

#include <array>

namespace sky {

ScaleHint BlindHint()
{
    return {1, 60, true};
}

ScaleHint HintFromScale(double pxPerDegree, int widthPx)
{
    if (!(pxPerDegree > 0) || widthPx <= 0)
        return BlindHint();
    const double width = widthPx / pxPerDegree;
    return {width / 1.2, width * 1.2, false};
}

QString CorrFileName()
{
    return QStringLiteral("stars.corr");
}

QStringList SolveFieldArguments(const QString &picture, const QString &outDir, const ScaleHint &hint,
                                int cpuLimitSeconds)
{
    const QString none = QStringLiteral("none");
    QStringList a{QStringLiteral("--no-plots"), QStringLiteral("--overwrite"), QStringLiteral("--dir"), outDir,
                  QStringLiteral("--temp-dir"), outDir, QStringLiteral("--temp-axy"),
                  QStringLiteral("--scale-units"), QStringLiteral("degwidth"),
                  QStringLiteral("--scale-low"), QString::number(hint.low, 'g', 6),
                  QStringLiteral("--scale-high"), QString::number(hint.high, 'g', 6),
                  QStringLiteral("--cpulimit"), QString::number(cpuLimitSeconds),
                  // A screen's star images are glows several pixels wide: found
                  // as well at half the size, in a fraction of the time.
                  QStringLiteral("--downsample"), QStringLiteral("2"),
                  QStringLiteral("--corr"), QDir(outDir).filePath(CorrFileName())};
    for (const char *output : {"--new-fits", "--index-xyls", "--rdls", "--match", "--solved", "--wcs"})
        a << QString::fromLatin1(output) << none;
    // "--" ends the options: a picture named "-x.png" stays a picture.
    a << QStringLiteral("--") << picture;
    return a;
}

QStringList MissingPackages(const QString &indexDir)
{
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("solve-field")).isEmpty())
        missing << QStringLiteral("astrometry.net");
    if (QDir(indexDir).entryList({QStringLiteral("index-*.fits")}, QDir::Files).isEmpty())
        missing << QStringLiteral("astrometry-data-tycho2-10-19-littleendian");
    return missing;
}

std::optional<int> SourcesFound(const QString &log)
{
    static const QRegularExpression found(QStringLiteral("simplexy: found (\\d+) sources"));
    const auto m = found.match(log);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint)
{
    const QString corr = QDir(outDir).filePath(CorrFileName());
    if (QFile::exists(corr))
        if (auto matches = ReadCorr(corr))
            return std::move(*matches);
    const auto sources = SourcesFound(log);
    if (sources && *sources < kMinSources)
        return Refusal{SolveFailure::TooFewStars, 0, *sources};
    if (!hint.blind && hint.low > kWidestField)
        return Refusal{SolveFailure::TooWide, 0, sources.value_or(0)};
    return Refusal{SolveFailure::NoSolution, 0, sources.value_or(0)};
}

namespace {

// cfitsio brings libcurl with its TLS, LDAP and Kerberos libraries: loaded at
// the first solve instead of at every start of the program.
struct Cfitsio {
    decltype(&fftopn) openTable = nullptr;
    decltype(&ffgnrw) numRows = nullptr;
    decltype(&ffgcno) colnum = nullptr;
    decltype(&ffgcv) readCol = nullptr;
    decltype(&ffclos) close = nullptr;
    bool loaded() const { return openTable && numRows && colnum && readCol && close; }
};

const Cfitsio &Fits()
{
    static const Cfitsio fits = [] {
        Cfitsio f;
        QLibrary library(QStringLiteral("cfitsio"), 10);
        if (!library.load())
            return f;
        f.openTable = reinterpret_cast<decltype(f.openTable)>(library.resolve("fftopn"));
        f.numRows = reinterpret_cast<decltype(f.numRows)>(library.resolve("ffgnrw"));
        f.colnum = reinterpret_cast<decltype(f.colnum)>(library.resolve("ffgcno"));
        f.readCol = reinterpret_cast<decltype(f.readCol)>(library.resolve("ffgcv"));
        f.close = reinterpret_cast<decltype(f.close)>(library.resolve("ffclos"));
        return f;
    }();
    return fits;
}

} // namespace

std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error)
{
    const Cfitsio &fits = Fits();
    fitsfile *f = nullptr;
    int status = 0;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        int ignored = 0;
        if (f)
            fits.close(f, &ignored);
        return std::optional<std::vector<Match>>();
    };
    if (!fits.loaded())
        return fail(QStringLiteral("the matches cannot be read without cfitsio: install the Debian package libcfitsio10"));
    const QByteArray name = QFile::encodeName(path);
    if (fits.openTable(&f, name.constData(), READONLY, &status))
        return fail(QStringLiteral("no table of matches in %1").arg(path));
    long rows = 0;
    std::array<int, 4> column{};
    const std::array<const char *, 4> names{"field_x", "field_y", "index_ra", "index_dec"};
    fits.numRows(f, &rows, &status);
    for (size_t i = 0; i < names.size(); ++i)
        fits.colnum(f, CASEINSEN, const_cast<char *>(names[i]), &column[i], &status);
    if (status)
        return fail(QStringLiteral("the matches in %1 lack their columns").arg(path));
    std::array<std::vector<double>, 4> values;
    for (size_t i = 0; i < values.size(); ++i) {
        values[i].resize(size_t(rows));
        if (rows > 0)
            fits.readCol(f, TDOUBLE, column[i], 1, 1, rows, nullptr, values[i].data(), nullptr, &status);
    }
    if (status)
        return fail(QStringLiteral("the matches in %1 cannot be read").arg(path));
    fits.close(f, &status);
    std::vector<Match> matches(static_cast<size_t>(rows));
    for (size_t r = 0; r < matches.size(); ++r)
        // FITS counts pixels from 1 and at their centres: pixel 1 is [0, 1) here.
        matches[r] = {values[0][r] - 0.5, values[1][r] - 0.5, values[2][r], values[3][r]};
    return matches;
}

} // namespace sky
