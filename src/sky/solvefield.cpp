#include "sky/solvefield.h"

#include <QDir>
#include <QFile>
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

std::optional<std::vector<Match>> ReadCorr(const QString &path, QString *error)
{
    fitsfile *f = nullptr;
    int status = 0;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        int ignored = 0;
        if (f)
            fits_close_file(f, &ignored);
        return std::optional<std::vector<Match>>();
    };
    const QByteArray name = QFile::encodeName(path);
    if (fits_open_table(&f, name.constData(), READONLY, &status))
        return fail(QStringLiteral("no table of matches in %1").arg(path));
    long rows = 0;
    std::array<int, 4> column{};
    const std::array<const char *, 4> names{"field_x", "field_y", "index_ra", "index_dec"};
    fits_get_num_rows(f, &rows, &status);
    for (size_t i = 0; i < names.size(); ++i)
        fits_get_colnum(f, CASEINSEN, const_cast<char *>(names[i]), &column[i], &status);
    if (status)
        return fail(QStringLiteral("the matches in %1 lack their columns").arg(path));
    std::array<std::vector<double>, 4> values;
    for (size_t i = 0; i < values.size(); ++i) {
        values[i].resize(size_t(rows));
        if (rows > 0)
            fits_read_col(f, TDOUBLE, column[i], 1, 1, rows, nullptr, values[i].data(), nullptr, &status);
    }
    if (status)
        return fail(QStringLiteral("the matches in %1 cannot be read").arg(path));
    fits_close_file(f, &status);
    std::vector<Match> matches(static_cast<size_t>(rows));
    for (size_t r = 0; r < matches.size(); ++r)
        // FITS counts pixels from 1 and at their centres: pixel 1 is [0, 1) here.
        matches[r] = {values[0][r] - 0.5, values[1][r] - 0.5, values[2][r], values[3][r]};
    return matches;
}

} // namespace sky
