#include "sky/solvefield.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fitsio.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
// The arguments a picture and a star list share: no plots, no other output
// than the .corr file, the scale hint and the CPU limit.
QStringList CommonArguments(const QString &outDir, const ScaleHint &hint, int cpuLimitSeconds)
{
    const QString none = QStringLiteral("none");
    QStringList a{QStringLiteral("--no-plots"), QStringLiteral("--overwrite"), QStringLiteral("--dir"), outDir,
                  QStringLiteral("--temp-dir"), outDir, QStringLiteral("--temp-axy"),
                  QStringLiteral("--scale-units"), QStringLiteral("degwidth"),
                  QStringLiteral("--scale-low"), QString::number(hint.low, 'g', 6),
                  QStringLiteral("--scale-high"), QString::number(hint.high, 'g', 6),
                  QStringLiteral("--cpulimit"), QString::number(cpuLimitSeconds),
                  QStringLiteral("--corr"), QDir(outDir).filePath(CorrFileName())};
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
    a << QStringLiteral("--width") << QString::number(width) << QStringLiteral("--height") << QString::number(height)
      << QStringLiteral("--x-column") << QStringLiteral("X") << QStringLiteral("--y-column") << QStringLiteral("Y")
      << QStringLiteral("--sort-column") << QStringLiteral("FLUX")
      // The list holds stars only, no lines of names or Milky Way to take
      // out, and no more of them than the solver needs.
      << QStringLiteral("--no-remove-lines") << QStringLiteral("--uniformize") << QStringLiteral("0");
    a << QStringLiteral("--") << starList;
    return a;
}

QString StarListFileName()
{
    return QStringLiteral("stars.xyls");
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

namespace {
std::optional<int> ListedStars(const QString &outDir);
}

QString LastLineOf(const QString &log)
{
    constexpr qsizetype kMaxChars = 120;
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line;
        for (const QChar c : *it)
            if (c.isPrint())
                line += c;
        line = line.simplified();
        if (line.isEmpty())
            continue;
        if (line.size() > kMaxChars)
            line = line.left(kMaxChars - 1) + QChar(0x2026);
        return line;
    }
    return {};
}

void SolverOutput::Append(const QByteArray &chunk)
{
    qsizetype from = 0;
    if (head_.size() < kHeadBytes) {
        from = std::min(kHeadBytes - head_.size(), chunk.size());
        head_ += chunk.first(from);
    }
    const QByteArrayView rest = QByteArrayView(chunk).sliced(from);
    if (rest.isEmpty())
        return;
    if (rest.size() >= kTailBytes) {
        dropped_ = dropped_ || !tail_.isEmpty() || rest.size() > kTailBytes;
        tail_ = rest.last(kTailBytes).toByteArray();
        return;
    }
    tail_ += rest;
    if (tail_.size() > kTailBytes) {
        tail_.remove(0, tail_.size() - kTailBytes);
        dropped_ = true;
    }
}

QString SolverOutput::Text() const
{
    return QString::fromLocal8Bit(head_) + (dropped_ ? QStringLiteral("\n…\n") : QString()) +
           QString::fromLocal8Bit(tail_);
}

QString SolverOutput::LastLine() const
{
    return LastLineOf(Text());
}

std::variant<std::vector<Match>, Refusal> Finished(const QString &outDir, const QString &log, const ScaleHint &hint,
                                                   const RunEnd &end)
{
    Refusal r;
    r.seconds = end.seconds;
    if (end.signalled || end.code != 0) {
        r.why = SolveFailure::Stopped;
        r.code = end.code;
        r.signalled = end.signalled;
        r.detail = LastLineOf(log);
        return r;
    }
    const QString corr = QDir(outDir).filePath(CorrFileName());
    if (const QFileInfo info(corr); info.exists() || info.isSymLink()) {
        if (auto matches = ReadCorr(corr, &r.detail))
            return std::move(*matches);
        r.why = SolveFailure::Unreadable;
        return r;
    }
    auto sources = SourcesFound(log);
    if (!sources)
        sources = ListedStars(outDir);
    r.stars = sources.value_or(0);
    if (sources && *sources < kMinSources)
        r.why = SolveFailure::TooFewStars;
    else if (!hint.blind && hint.low > kWidestField)
        r.why = SolveFailure::TooWide;
    else if (!sources || LastLineOf(log).isEmpty()) {
        // Nothing written, or cut short before it found any stars.
        r.why = SolveFailure::NoMatches;
        r.detail = LastLineOf(log);
    }
    return r;
}

namespace {

// cfitsio brings libcurl with its TLS, LDAP and Kerberos libraries: loaded at
// the first solve instead of at every start of the program.
struct Cfitsio {
    decltype(&ffomem) openMemory = nullptr;
    decltype(&ffmahd) moveTo = nullptr;
    decltype(&ffgnrw) numRows = nullptr;
    decltype(&ffgcno) colnum = nullptr;
    decltype(&ffgcv) readCol = nullptr;
    decltype(&ffclos) close = nullptr;
    decltype(&ffdkinit) create = nullptr;
    decltype(&ffcrtb) createTable = nullptr;
    decltype(&ffpcl) writeCol = nullptr;
    decltype(&ffpky) writeKey = nullptr;
    bool loaded() const { return openMemory && moveTo && numRows && colnum && readCol && close; }
    bool writes() const { return loaded() && create && createTable && writeCol && writeKey; }
};

const Cfitsio &Fits()
{
    static const Cfitsio fits = [] {
        Cfitsio f;
        QLibrary library(QStringLiteral("cfitsio"), 10);
        if (!library.load())
            return f;
        f.openMemory = reinterpret_cast<decltype(f.openMemory)>(library.resolve("ffomem"));
        f.moveTo = reinterpret_cast<decltype(f.moveTo)>(library.resolve("ffmahd"));
        f.numRows = reinterpret_cast<decltype(f.numRows)>(library.resolve("ffgnrw"));
        f.colnum = reinterpret_cast<decltype(f.colnum)>(library.resolve("ffgcno"));
        f.readCol = reinterpret_cast<decltype(f.readCol)>(library.resolve("ffgcv"));
        f.close = reinterpret_cast<decltype(f.close)>(library.resolve("ffclos"));
        f.create = reinterpret_cast<decltype(f.create)>(library.resolve("ffdkinit"));
        f.createTable = reinterpret_cast<decltype(f.createTable)>(library.resolve("ffcrtb"));
        f.writeCol = reinterpret_cast<decltype(f.writeCol)>(library.resolve("ffpcl"));
        f.writeKey = reinterpret_cast<decltype(f.writeKey)>(library.resolve("ffpky"));
        return f;
    }();
    return fits;
}

const QString kNoCfitsio = QStringLiteral("install the Debian package libcfitsio10");

// The whole of a regular file, read without following a link and without
// waiting on a pipe or a device; nothing, with the reason, otherwise.
std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 maxBytes, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ENOENT ? QStringLiteral("no file %1").arg(path)
               : errno == ELOOP ? QStringLiteral("%1 is a link, not a file").arg(path)
                                : QStringLiteral("%1 cannot be opened (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (st.st_size > maxBytes) {
        *why = QStringLiteral("%1 is too large for a screen's matches (%2 bytes)").arg(path).arg(qint64(st.st_size));
        return std::nullopt;
    }
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

// The rows of the star list in `outDir`, when there is one.
std::optional<int> ListedStars(const QString &outDir)
{
    const Cfitsio &fits = Fits();
    QString why;
    const std::optional<QByteArray> data =
        fits.loaded() ? ReadRegularFile(QDir(outDir).filePath(StarListFileName()), kMaxCorrBytes, &why) : std::nullopt;
    if (!data || data->isEmpty())
        return std::nullopt;
    QByteArray copy = *data;
    void *buffer = copy.data();
    size_t size = size_t(copy.size());
    fitsfile *f = nullptr;
    int status = 0, type = 0;
    long rows = 0;
    if (fits.openMemory(&f, "stars", READONLY, &buffer, &size, 0, nullptr, &status) == 0 &&
        fits.moveTo(f, 2, &type, &status) == 0)
        fits.numRows(f, &rows, &status);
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
    QString why;
    std::optional<QByteArray> data = ReadRegularFile(path, kMaxCorrBytes, &why);
    if (!data)
        return fail(why);
    // From memory, under a name of our own: a folder's "[1]" or "(...)" in the
    // path would otherwise be read as cfitsio's extended file syntax.
    void *buffer = data->data();
    size_t size = size_t(data->size());
    int type = 0;
    if (data->isEmpty() || fits.openMemory(&f, "matches", READONLY, &buffer, &size, 0, nullptr, &status) ||
        fits.moveTo(f, 2, &type, &status) || (type != BINARY_TBL && type != ASCII_TBL))
        return fail(QStringLiteral("no table of matches in %1").arg(path));
    long rows = 0;
    std::array<int, 4> column{};
    const std::array<const char *, 4> names{"field_x", "field_y", "index_ra", "index_dec"};
    fits.numRows(f, &rows, &status);
    for (size_t i = 0; i < names.size(); ++i)
        fits.colnum(f, CASEINSEN, const_cast<char *>(names[i]), &column[i], &status);
    if (status)
        return fail(QStringLiteral("the matches in %1 lack their columns").arg(path));
    // The header's count is only a claim: never more than a screen holds.
    if (rows < 0 || rows > kMaxMatchRows)
        return fail(QStringLiteral("%1 claims %2 matches, more than a screen holds stars (at most %3)")
                        .arg(path)
                        .arg(rows)
                        .arg(kMaxMatchRows));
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
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    fitsfile *f = nullptr;
    int status = 0;
    char cx[] = "X", cy[] = "Y", cf[] = "FLUX", d[] = "1D", w[] = "IMAGEW", h[] = "IMAGEH";
    char *types[] = {cx, cy, cf}, *forms[] = {d, d, d};
    if (fits.create(&f, name.constData(), &status) == 0) {
        fits.createTable(f, BINARY_TBL, 0, 3, types, forms, nullptr, nullptr, &status);
        fits.writeKey(f, TINT, w, &width, nullptr, &status);
        fits.writeKey(f, TINT, h, &height, nullptr, &status);
        if (!stars.empty()) {
            fits.writeCol(f, TDOUBLE, 1, 1, 1, long(stars.size()), x.data(), &status);
            fits.writeCol(f, TDOUBLE, 2, 1, 1, long(stars.size()), y.data(), &status);
            fits.writeCol(f, TDOUBLE, 3, 1, 1, long(stars.size()), flux.data(), &status);
        }
    }
    if (f) {
        int closing = 0;
        fits.close(f, &closing);
        if (!status)
            status = closing;
    }
    if (status && error)
        *error = QStringLiteral("the stars could not be written to %1").arg(path);
    return status == 0;
}

PreparedList PrepareStarList(const fit::GreyImage &picture, const QString &outDir, const ScaleHint &hint,
                             int cpuLimitSeconds)
{
    QString error;
    const auto stars = FindStars(picture, kListedStars, &error);
    if (!stars)
        return error;
    if (stars->size() < size_t(kMinStars))
        return Refusal{SolveFailure::TooFewStars, 0, int(stars->size())};
    const QString list = QDir(outDir).filePath(StarListFileName());
    if (!WriteStarList(list, *stars, picture.width, picture.height, &error))
        return error;
    return StarListArguments(list, picture.width, picture.height, outDir, hint, cpuLimitSeconds);
}

} // namespace sky
