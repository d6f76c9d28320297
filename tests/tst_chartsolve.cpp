// Solving a chart from its own stars, without the solver: the stars found in
// a picture drawn here (and the lines and letters that are not stars), the
// list of them written for solve-field, solve-field's argument lists, what a
// finished run came to, the .corr file read with the FITS convention, the
// projection fitted to stars drawn here through a known chart, and the texts
// shown while a chart is solved.

#include "sky/chartsolve.h"
#include "sky/solvefield.h"
#include "sky/chartreading.h"
#include "sky/solvetext.h"
#include "sky/starlist.h"

#include "corrfile.h"
#include "regional.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fitsio.h>

#include <cmath>
#include <random>

using sky::ChartModel;
using sky::Projection;
using sky::SolveFailure;

// Gives the sky functions inputs whose answers are known beforehand and checks what comes back,
// without starting solve-field. Picture draws grey images for the star finding tests, Drawn makes
// pairs of pixel and sky places through a known ChartModel for the fitting tests, and ScaleFor
// turns a field of view into that model's scale. Where a test has rows, a slot ending in _data
// names the columns and fills them, and Qt Test then runs the slot without that ending once per
// row, where QFETCH reads the columns by name. The two enums are declared as metatypes so they can
// be such columns. Random numbers start from fixed seeds and files go into temporary folders, so
// the slots depend on no earlier slot.
Q_DECLARE_METATYPE(Projection)
Q_DECLARE_METATYPE(sky::SolveFailure)

namespace {
// Stars drawn through `m` on a w x h picture: a grid of sky places across it,
// each moved by up to `noise` px, and `outliers` of them thrown far off.
std::vector<sky::Match> Drawn(const ChartModel &m, int w, int h, double noise, int outliers, int n = 12)
{
    // The fixed seed gives the same scatter on each run, so a limit that holds once keeps holding.
    // With a noise of 0 both bounds are 0 and the jitter is 0 too.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    std::vector<sky::Match> stars;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The sine and cosine bend the rows and columns, so the stars are not a regular
            // lattice. On 1440 x 1080 with n = 12 the first star is at (60, 56): half a cell is 60
            // and 45 px, and 11 cos 0 adds 11 to y. The shifts of at most 13 and 11 px are less
            // than half a cell, so no star leaves the picture.
            const double x = (i + 0.5) * w / n + 13 * std::sin(j), y = (j + 0.5) * h / n + 11 * std::cos(i);
            // A pixel that has no sky place is skipped, so fewer than n x n stars can come back.
            // Callers compare with the size of the result and not with 144.
            const auto sky = sky::SkyOf(m, x, y);
            if (!sky)
                continue;
            // Counting the stars already stored makes the outliers the first entries of the list,
            // even if places were skipped. Each is thrown 25 px right and 9 px up, about 26.6 px,
            // far beyond the jitter used with them.
            const bool off = int(stars.size()) < outliers;
            // The sky place belongs to the pixel before jitter, so the jitter is pure measuring
            // error against the true chart. Braces evaluate from left to right, which fixes that x
            // takes its random number before y.
            stars.push_back({x + jitter(random) + (off ? 25 : 0), y + jitter(random) - (off ? 9 : 0), sky->first,
                             sky->second});
        }
    return stars;
}

// A grey picture drawn here: a sky, stars of known places and light, and
// things a chart draws that are not stars.
struct Picture {
    // w and h must stay declared before v: members are initialised in order of declaration, and
    // the size of v is worked out from the members w and h.
    int w = 0, h = 0;
    std::vector<float> v;
    Picture(int width, int height, double sky, double gradient, double noise) : w(width), h(height), v(size_t(w * h))
    {
        std::mt19937 random(11);
        // A normal distribution needs a spread above 0, so 1 stands in when there is no noise. It
        // is then not drawn from, as the fill below adds 0 instead.
        std::normal_distribution<double> n(0, noise > 0 ? noise : 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v[size_t(y * w + x)] = float(sky + gradient * x / w + (noise > 0 ? n(random) : 0));
    }
    // Passes a pointer into v, so the Picture has to stay alive and unchanged in size while the
    // image is used. The width is given a second time because the rows lie in v without gaps.
    fit::GreyImage image() const { return {w, h, w, v.data()}; }
    // Pixels outside the picture are dropped, so stars and lines may hang over an edge. Light is
    // added and not set, so things drawn over one another sum up, and nothing caps the result at
    // 255.
    void add(int x, int y, double value)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            v[size_t(y * w + x)] += float(value);
    }
    // A star as a Gaussian of `sigma` px, centred at (cx, cy) where pixel x
    // covers [x, x + 1), each pixel holding its share of `peak` 2 pi sigma².
    void star(double cx, double cy, double sigma, double peak)
    {
        // The part of a Gaussian of total 1 centred on c that falls between a and b. With sigma 1
        // and the centre in the middle of a pixel this is 0.383 on one axis and 0.147 on two, so a
        // star of peak 100 puts about 92 in its middle pixel. Sampling the curve at the pixel's
        // middle would give 100 and shift the centroids of narrow stars.
        auto share = [&](double a, double b, double c) {
            return 0.5 * (std::erf((b - c) / (sigma * std::sqrt(2.0))) - std::erf((a - c) / (sigma * std::sqrt(2.0))));
        };
        // Five sigma out the light left is negligible, so the square drawn holds practically the
        // whole star: 11 px to each side for sigma 2.2.
        const int r = int(std::ceil(5 * sigma));
        const double total = peak * 2 * std::numbers::pi * sigma * sigma;
        for (int y = int(cy) - r; y <= int(cy) + r; ++y)
            for (int x = int(cx) - r; x <= int(cx) + r; ++x)
                add(x, y, total * share(x, x + 1, cx) * share(y, y + 1, cy));
    }
    // A line a pixel wide from (x0, y0) to (x1, y1), as a constellation's.
    void line(double x0, double y0, double x1, double y1, double value)
    {
        // The length in whole pixels is also the divisor below, so the ends must be at least 1 px
        // apart. From (30, 20) to (450, 40) the length is 420.5, giving 420 steps and 421 dots,
        // one in each column.
        const int steps = int(std::hypot(x1 - x0, y1 - y0));
        for (int i = 0; i <= steps; ++i)
            add(int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps), value);
    }
    // Letters of a name, strokes a pixel or two wide, 9 px tall, from their
    // top left corner: T, O and L.
    void letters(int x, int y, double value)
    {
        for (int i = 0; i < 9; ++i) {
            add(x + i, y, value); // T
            add(x + i, y + 1, value);
            add(x + 4, y + i, value);
            add(x + 5, y + i, value);
            add(x + 24, y + i, value); // L
            // The integer division runs 0, 0, 1, 2, 2, 3, 4, 4, 5, so the foot is 6 px long and
            // some of its pixels get the value twice. Strokes are therefore uneven, as they also
            // are where the bar and the stem of the T cross.
            add(x + 24 + i * 2 / 3, y + 8, value);
        }
        // 48 points round an ellipse centred 16 px right of the corner, between the T, which ends
        // at 8, and the L, which starts at 24. Several points share a pixel and add up there.
        for (int a = 0; a < 48; ++a) { // O
            const double t = a * std::numbers::pi / 24;
            add(int(x + 16 + 3.6 * std::cos(t)), int(y + 4.5 + 4.4 * std::sin(t)), value);
        }
    }
};

// The scale that puts `fov` degrees across `height` px.
double ScaleFor(Projection p, double fovDegrees, int height)
{
    // Rho is given half the field as an angle in radians from the centre, and half the height has
    // to land at that distance. The scale is thus pixels per radian at the centre: 20°
    // stereographic over 1080 px gives about 3086, or 53.86 px per degree.
    return height / 2.0 / double(sky::Rho(p, fovDegrees / 2 * std::numbers::pi / 180));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and finds a slot's rows by the _data
// ending, so the two names must match. The class holds no members: what a slot needs, it builds
// itself.
class TstChartSolve : public QObject {
    Q_OBJECT
private slots:
    void findStars_data();
    void findStars();
    void findStarsEdges_data();
    void findStarsEdges();
    void starList();
    void prepareStarList_data();
    void prepareStarList();
    void arguments_data();
    void arguments();
    void starListArguments_data();
    void starListArguments();
    void scaleHint_data();
    void scaleHint();
    void missingPackages_data();
    void missingPackages();
    void readCorr();
    void readCorrRefused_data();
    void readCorrRefused();
    void finished_data();
    void finished();
    void solve_data();
    void solve();
    void alikeOnANarrowField();
    void refused_data();
    void refused();
    void skyRoundTrip_data();
    void skyRoundTrip();
    void positionAngle_data();
    void positionAngle();
    void placeTexts_data();
    void placeTexts();
    void lines();
};

// The rows change one thing at a time, the width of the stars, the background under them or its
// noise, while the limit of 0.05 px on the places stays the same. In the noisy row the faintest
// star still has a peak of 68 against a noise of 1.
void TstChartSolve::findStars_data()
{
    QTest::addColumn<double>("sky");
    QTest::addColumn<double>("gradient");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("sigma");
    QTest::newRow("black sky, small stars") << 0.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("black sky, glows") << 0.0 << 0.0 << 0.0 << 2.2;
    QTest::newRow("grey sky brightening across") << 30.0 << 40.0 << 0.0 << 1.4;
    QTest::newRow("a photograph's noise") << 20.0 << 0.0 << 1.0 << 1.6;
}

// Stars at known places among a constellation line, a name and a box: the
// stars are found where they are, brightest first, and nothing else is.
void TstChartSolve::findStars()
{
    QFETCH(double, sky);
    QFETCH(double, gradient);
    QFETCH(double, noise);
    QFETCH(double, sigma);
    Picture p(480, 360, sky, gradient, noise);
    struct Star {
        double x, y, peak;
    };
    std::vector<Star> stars;
    // The odd fractions put each star at a different place within its pixel, so a finder that
    // rounds to whole or half pixels fails. Peaks fall by 12 from 200 to 68, which makes the order
    // of drawing the order expected back.
    for (int i = 0; i < 12; ++i)
        stars.push_back({40 + i * 37.3 + 0.137 * i, 60 + (i % 4) * 71.9 + 0.291 * i, 200.0 - i * 12});
    for (const Star &s : stars)
        p.star(s.x, s.y, sigma, s.peak);
    // These values, 110 to 170, lie between the brightest and the faintest star, so no brightness
    // threshold can tell them from stars. The finder has to go by shape.
    p.line(30, 20, 450, 40, 120);
    p.line(200, 100, 215, 330, 150);
    p.letters(100, 320, 140);
    p.letters(300, 200, 170);
    // A nebula's box.
    p.line(380, 280, 420, 280, 110);
    p.line(380, 310, 420, 310, 110);
    p.line(380, 280, 380, 310, 110);
    p.line(420, 280, 420, 310, 110);
    QString error;
    const auto found = sky::FindStars(p.image(), sky::kListedStars, &error);
    QVERIFY2(found, qPrintable(error));
    // The exact count is what proves that no line, letter or box corner was taken for a star. It
    // also comes before the loop because a failed QCOMPARE leaves the slot, which keeps the index
    // within both lists.
    QCOMPARE(found->size(), stars.size());
    for (size_t i = 0; i < stars.size(); ++i) {
        const sky::ListedStar &f = (*found)[i];
        // Brightest first: the stars were drawn in that order.
        QVERIFY2(std::hypot(f.x - stars[i].x, f.y - stars[i].y) <= 0.05,
                 qPrintable(QStringLiteral("star %1 at %2, %3, found at %4, %5")
                                .arg(i).arg(stars[i].x).arg(stars[i].y).arg(f.x).arg(f.y)));
        if (i > 0)
            QVERIFY(f.flux <= (*found)[i - 1].flux);
    }
    // The brightest few, when fewer are asked for.
    const auto three = sky::FindStars(p.image(), 3);
    // The pointer is tested first, so a failed search is reported here and does not reach the
    // loop.
    QVERIFY(three && three->size() == 3);
    for (size_t i = 0; i < three->size(); ++i)
        QVERIFY(std::hypot((*three)[i].x - stars[i].x, (*three)[i].y - stars[i].y) <= 0.05);
}

// A picture too narrow to search and a sky without stars both count as a search that worked and
// found none, not as an error. The last row draws more stars than the default limit lets through.
void TstChartSolve::findStarsEdges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stars");
    QTest::addColumn<int>("listed");
    QTest::newRow("too small a picture") << 15 << 200 << 1 << 0;
    QTest::newRow("an empty sky") << 300 << 200 << 0 << 0;
    QTest::newRow("more stars than listed") << 1200 << 900 << 180 << sky::kListedStars;
}

void TstChartSolve::findStarsEdges()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stars);
    QFETCH(int, listed);
    Picture p(width, height, 0, 0, 0);
    // 15 stars to a row, the last at x = 1111.8 and y = 816.3, inside 1200 x 900. As 37 and 150
    // share no factor, the first 150 stars take the peaks 60 to 209 once each in mixed order, and
    // the other 30 repeat the first 30. Being faint therefore has nothing to do with being drawn
    // late.
    for (int i = 0; i < stars; ++i)
        p.star(10 + (i % 15) * 78.7, 10 + (i / 15) * 73.3, 1.2, 60 + (i * 37) % 150);
    const auto found = sky::FindStars(p.image());
    QVERIFY(found);
    QCOMPARE(int(found->size()), listed);
    // Eleven of the 180 stars have a peak below 70, k being 0 to 9 with 0 occurring twice. The
    // limit, 2 pi 1.2² x 70 or about 633, holds only if those are dropped, so a kListedStars above
    // 169 would break this row.
    if (stars > listed && listed > 0)
        // The faintest drawn (peak 60 + k) are those left out.
        for (const sky::ListedStar &s : *found)
            QVERIFY(s.flux > 2 * std::numbers::pi * 1.2 * 1.2 * 70);
}

// The list solve-field reads: FITS pixels (centre of the first at 1.0), the
// picture's size; a star read back from a .corr comes back where it was.
void TstChartSolve::starList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(sky::StarListFileName());
    // The first and last entries are the centres of the corner pixels of a 1440 x 1080 picture.
    // Half a pixel more makes them 1, 1 and 1440, 1080 in FITS, so a shift in the wrong direction
    // or by a whole pixel shows at once.
    const std::vector<sky::ListedStar> stars{{0.5, 0.5, 900}, {100.25, 39.75, 500}, {1439.5, 1079.5, 20}};
    QString error;
    // Twice: the second replaces the first.
    QVERIFY2(sky::WriteStarList(path, {{1, 1, 1}}, 10, 10, &error), qPrintable(error));
    QVERIFY2(sky::WriteStarList(path, stars, 1440, 1080, &error), qPrintable(error));
    fitsfile *f = nullptr;
    // CFITSIO passes one status through its calls, and once it is not 0 the later reads do
    // nothing. That is why the single comparison after closing covers the row count, both keys and
    // the three columns.
    int status = 0;
    QVERIFY(fits_open_table(&f, QFile::encodeName(path).constData(), READONLY, &status) == 0);
    long rows = 0;
    int w = 0, h = 0;
    fits_get_num_rows(f, &rows, &status);
    fits_read_key(f, TINT, "IMAGEW", &w, nullptr, &status);
    fits_read_key(f, TINT, "IMAGEH", &h, nullptr, &status);
    std::array<std::vector<double>, 3> columns;
    const char *names[] = {"X", "Y", "FLUX"};
    for (int c = 0; c < 3; ++c) {
        int n = 0;
        // CASESEN makes the column names match in case as well, as the names handed to solve-field
        // are in capitals. The cast is there because CFITSIO takes a plain char pointer for the
        // name.
        fits_get_colnum(f, CASESEN, const_cast<char *>(names[c]), &n, &status);
        columns[size_t(c)].resize(size_t(rows));
        fits_read_col(f, TDOUBLE, n, 1, 1, rows, nullptr, columns[size_t(c)].data(), nullptr, &status);
    }
    fits_close_file(f, &status);
    QCOMPARE(status, 0);
    QCOMPARE(rows, long(stars.size()));
    QCOMPARE(w, 1440);
    QCOMPARE(h, 1080);
    std::vector<std::array<double, 4>> corr;
    for (size_t r = 0; r < stars.size(); ++r) {
        QCOMPARE(columns[0][r], stars[r].x + 0.5);
        QCOMPARE(columns[1][r], stars[r].y + 0.5);
        QCOMPARE(columns[2][r], stars[r].flux);
        // The places just read from the list go unchanged into a .corr, as the solver would copy
        // them, so ReadCorr has to undo exactly the half pixel that WriteStarList added. The sky
        // place 10, 20 is a filler that is not compared.
        corr.push_back({columns[0][r], columns[1][r], 10, 20});
    }
    const QString corrPath = dir.filePath(QStringLiteral("a.corr"));
    QVERIFY(corrfile::Write(corrPath, corr));
    const auto back = sky::ReadCorr(corrPath);
    QVERIFY(back);
    for (size_t r = 0; r < stars.size(); ++r) {
        QCOMPARE((*back)[r].x, stars[r].x);
        QCOMPARE((*back)[r].y, stars[r].y);
    }
    // Where nothing can be written, it says so.
    QVERIFY(!sky::WriteStarList(dir.filePath(QStringLiteral("no/such/folder/list")), stars, 1440, 1080, &error));
    QVERIFY(error.contains(QStringLiteral("no/such/folder")));
}

// The bool says whether PrepareStarList should return arguments. If so, the reason belongs to the
// refusal that Finished gives later, otherwise to the refusal given at once. The rows place the
// limit for trying between 7 and 10 stars, and the limit for blaming a short list between 10 and
// 40.
void TstChartSolve::prepareStarList_data()
{
    QTest::addColumn<int>("stars");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("arguments");
    QTest::addColumn<SolveFailure>("why");
    // Fewer than the fewest a solution is taken from: refused before the solver.
    QTest::newRow("five stars") << 5 << QString() << false << SolveFailure::TooFewStars;
    QTest::newRow("seven stars") << 7 << QString() << false << SolveFailure::TooFewStars;
    // Enough to try; unsolved, a list this short is why.
    QTest::newRow("ten stars, unsolved") << 10 << QStringLiteral("Field 1 did not solve.\n") << true
                                         << SolveFailure::TooFewStars;
    QTest::newRow("forty stars, unsolved") << 40 << QStringLiteral("Field 1 did not solve.\n") << true
                                           << SolveFailure::NoSolution;
}

void TstChartSolve::prepareStarList()
{
    QFETCH(int, stars);
    QFETCH(QString, log);
    QFETCH(bool, arguments);
    QFETCH(SolveFailure, why);
    Picture p(800, 600, 0, 0, 0);
    for (int i = 0; i < stars; ++i)
        p.star(30 + (i % 8) * 97.1, 30 + (i / 8) * 101.7, 1.5, 100 + i);
    QTemporaryDir dir;
    const sky::ScaleHint hint{20, 30, false};
    const auto prepared = sky::PrepareStarList(p.image(), dir.path(), hint);
    const QString list = dir.filePath(sky::StarListFileName());
    // A refusal at this stage must carry the number of stars found and leave no list behind in the
    // folder.
    if (!arguments) {
        QVERIFY(std::holds_alternative<sky::Refusal>(prepared));
        QCOMPARE(std::get<sky::Refusal>(prepared).why, why);
        QCOMPARE(std::get<sky::Refusal>(prepared).stars, stars);
        QVERIFY(!QFile::exists(list));
        return;
    }
    QVERIFY(std::holds_alternative<QStringList>(prepared));
    // The whole argument list is compared, in order, with the one for the same file, size and
    // hint, so PrepareStarList may add nothing of its own.
    QCOMPARE(std::get<QStringList>(prepared), sky::StarListArguments(list, 800, 600, dir.path(), hint));
    // No .corr was written, so this has to be a refusal. The log names no number of stars, so the
    // count checked below has to come from what PrepareStarList left behind.
    const auto outcome = sky::Finished(dir.path(), log, hint);
    QVERIFY(std::holds_alternative<sky::Refusal>(outcome));
    QCOMPARE(std::get<sky::Refusal>(outcome).why, why);
    QCOMPARE(std::get<sky::Refusal>(outcome).stars, stars);
}

// File names that a shell or an option parser would read as something else. The rows also serve
// starListArguments, so a new one here is tested for both argument lists.
void TstChartSolve::arguments_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("blind");
    QTest::newRow("plain") << QStringLiteral("/tmp/a/screen.png") << false;
    QTest::newRow("looks like an option") << QStringLiteral("-B.png") << false;
    QTest::newRow("shell text") << QStringLiteral("/tmp/x; rm -rf ~ $(id) `id`.png") << true;
    QTest::newRow("blanks and quotes") << QStringLiteral("/tmp/my \"chart\" 'one'.png") << true;
}

void TstChartSolve::arguments()
{
    QFETCH(QString, picture);
    QFETCH(bool, blind);
    const sky::ScaleHint hint = blind ? sky::BlindHint() : sky::ScaleHint{20, 30, false};
    const QStringList a = sky::SolveFieldArguments(picture, QStringLiteral("/tmp/out"), hint, 42);
    // The picture is one argument after the end of the options, and nowhere else.
    QCOMPARE(a.last(), picture);
    // After the two dashes solve-field takes what follows as a file, which is what lets a picture
    // called -B.png through.
    QCOMPARE(a.at(a.size() - 2), QStringLiteral("--"));
    QCOMPARE(a.count(picture), 1);
    // Gives the argument after the first occurrence of an option, or an empty string if the option
    // is absent or last. A lost option therefore shows as a failed comparison and not as an index
    // out of range.
    auto value = [&](const char *option) {
        const qsizetype i = a.indexOf(QString::fromLatin1(option));
        return i >= 0 && i + 1 < a.size() ? a.at(i + 1) : QString();
    };
    // With this unit the low and high limits are degrees across the width of the picture, the same
    // quantity HintFromScale brackets.
    QCOMPARE(value("--scale-units"), QStringLiteral("degwidth"));
    QCOMPARE(value("--scale-low").toDouble(), hint.low);
    QCOMPARE(value("--scale-high").toDouble(), hint.high);
    QCOMPARE(value("--cpulimit"), QStringLiteral("42"));
    QCOMPARE(value("--dir"), QStringLiteral("/tmp/out"));
    QCOMPARE(value("--temp-dir"), QStringLiteral("/tmp/out"));
    QCOMPARE(value("--corr"), QStringLiteral("/tmp/out/") + sky::CorrFileName());
    QVERIFY(a.contains(QStringLiteral("--no-plots")));
    QVERIFY(a.contains(QStringLiteral("--overwrite")));
    // Nothing else is written beside the picture or into the output folder.
    for (const char *output : {"--new-fits", "--index-xyls", "--rdls", "--match", "--solved", "--wcs"})
        QCOMPARE(value(output), QStringLiteral("none"));
}

void TstChartSolve::starListArguments_data()
{
    arguments_data();
}

// Checks what differs for a list of stars, then compares the rest with the arguments for a
// picture, so the two builders cannot drift apart unnoticed.
void TstChartSolve::starListArguments()
{
    QFETCH(QString, picture);
    QFETCH(bool, blind);
    const sky::ScaleHint hint = blind ? sky::BlindHint() : sky::ScaleHint{20, 30, false};
    const QStringList a = sky::StarListArguments(picture, 1440, 1080, QStringLiteral("/tmp/out"), hint, 42);
    QCOMPARE(a.last(), picture);
    QCOMPARE(a.at(a.size() - 2), QStringLiteral("--"));
    QCOMPARE(a.count(picture), 1);
    auto value = [&](const char *option) {
        const qsizetype i = a.indexOf(QString::fromLatin1(option));
        return i >= 0 && i + 1 < a.size() ? a.at(i + 1) : QString();
    };
    QCOMPARE(value("--width"), QStringLiteral("1440"));
    QCOMPARE(value("--height"), QStringLiteral("1080"));
    QCOMPARE(value("--x-column"), QStringLiteral("X"));
    QCOMPARE(value("--y-column"), QStringLiteral("Y"));
    QCOMPARE(value("--sort-column"), QStringLiteral("FLUX"));
    // This and the next option turn off solve-field's own sorting out of sources, so the stars are
    // tried as FindStars ranked them.
    QCOMPARE(value("--uniformize"), QStringLiteral("0"));
    QVERIFY(a.contains(QStringLiteral("--no-remove-lines")));
    // A list has no pixels to halve.
    QVERIFY(!a.contains(QStringLiteral("--downsample")));
    // The rest as for a picture.
    QStringList common = sky::SolveFieldArguments(picture, QStringLiteral("/tmp/out"), hint, 42);
    // Takes out the option and its value, two entries, which relies on the picture's list
    // containing it.
    common.remove(common.indexOf(QStringLiteral("--downsample")), 2);
    // This shows that an entry is present, not that a value follows its own option. The scale and
    // time limits are therefore looked up by option again below.
    for (const QString &c : common)
        QVERIFY2(a.contains(c), qPrintable(c));
    QCOMPARE(value("--scale-low").toDouble(), hint.low);
    QCOMPARE(value("--cpulimit"), QStringLiteral("42"));
}

// The expected width is pixels over pixels per degree: 1440 / 53.86 is 26.7° and 1920 / 107.93 is
// 17.8°. A scale or a width of 0 leaves nothing to divide, and the hint must then be blind.
void TstChartSolve::scaleHint_data()
{
    QTest::addColumn<double>("pxPerDegree");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("blind");
    QTest::addColumn<double>("fieldWidth");
    QTest::newRow("20° chart") << 53.86 << 1440 << false << 1440 / 53.86;
    QTest::newRow("10° chart") << 107.93 << 1920 << false << 1920 / 107.93;
    QTest::newRow("no scale") << 0.0 << 1440 << true << 0.0;
    QTest::newRow("no picture") << 53.86 << 0 << true << 0.0;
}

void TstChartSolve::scaleHint()
{
    QFETCH(double, pxPerDegree);
    QFETCH(int, width);
    QFETCH(bool, blind);
    QFETCH(double, fieldWidth);
    const sky::ScaleHint h = sky::HintFromScale(pxPerDegree, width);
    QCOMPARE(h.blind, blind);
    if (blind) {
        // The fields the 10-19 index files serve.
        QVERIFY(h.low <= 2 && h.high >= 30);
    } else {
        // The true width must lie strictly inside the limits, with the upper less than one and a
        // half times the lower. Limits of 20 and 30 would already be too loose.
        QVERIFY(h.low < fieldWidth && fieldWidth < h.high);
        QVERIFY(h.high / h.low < 1.5);
    }
}

void TstChartSolve::missingPackages_data()
{
    QTest::addColumn<bool>("solver");
    QTest::addColumn<bool>("index");
    QTest::addColumn<QStringList>("missing");
    const QString a = QStringLiteral("astrometry.net"), t = QStringLiteral("astrometry-data-tycho2-10-19-littleendian");
    QTest::newRow("both") << true << true << QStringList{};
    QTest::newRow("no solver") << false << true << QStringList{a};
    QTest::newRow("no index") << true << false << QStringList{t};
    QTest::newRow("neither") << false << false << QStringList{a, t};
}

void TstChartSolve::missingPackages()
{
    QFETCH(bool, solver);
    QFETCH(bool, index);
    QFETCH(QStringList, missing);
    // Two empty folders stand in for the program path and the index folder, so the result does not
    // depend on what is installed on the machine running the test.
    QTemporaryDir bin, indexDir;
    if (solver) {
        QFile f(bin.filePath(QStringLiteral("solve-field")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // The execute permission is what makes the file a program when the path is searched.
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    if (index) {
        // The file stays empty, so the row holds as long as MissingPackages goes by the file being
        // there and does not read it.
        QFile f(indexDir.filePath(QStringLiteral("index-4110.fits")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // PATH belongs to the whole process. It is put back before the first comparison, because a
    // failed QCOMPARE returns at once and would leave later slots with the temporary folder as
    // their path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QStringList found = sky::MissingPackages(indexDir.path());
    qputenv("PATH", path);
    QCOMPARE(found, missing);
    if (!missing.isEmpty()) {
        const QString line = sky::MissingLine(missing);
        // Both names have to stand in one install command, in the order of the list, so that the
        // user can copy a single line.
        for (const QString &p : missing)
            QVERIFY2(line.contains(QStringLiteral("apt-get install ") + missing.join(QLatin1Char(' '))) && line.contains(p),
                     qPrintable(line));
    }
}

void TstChartSolve::readCorr()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.corr"));
    // The places are the first pixel, one between pixels and the last of a 1440 x 1080 picture.
    // The sky values near 360° and near the pole must come through as written, while x and y lose
    // half a pixel.
    QVERIFY(corrfile::Write(path, {{1, 1, 10.5, -20.25}, {100.5, 40.25, 359.9, 89.5}, {1440, 1080, 0, 0}}));
    QString error;
    const auto m = sky::ReadCorr(path, &error);
    QVERIFY2(m, qPrintable(error));
    QCOMPARE(m->size(), size_t(3));
    // FITS pixel 1 is centred on 1.0; here pixel 0 covers [0, 1), its centre 0.5.
    QCOMPARE((*m)[0].x, 0.5);
    QCOMPARE((*m)[0].y, 0.5);
    QCOMPARE((*m)[1].x, 100.0);
    QCOMPARE((*m)[1].y, 39.75);
    QCOMPARE((*m)[1].ra, 359.9);
    QCOMPARE((*m)[1].dec, 89.5);
    QCOMPARE((*m)[2].x, 1439.5);
}

// Empty content means that no file is written, unless the flag asks for a table without its
// declination column. The rows thus fail at opening, at recognising the format and at finding a
// column.
void TstChartSolve::readCorrRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("noDecColumn");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("not FITS") << QByteArrayLiteral("SIMPLE? no, a text file\n") << false;
    QTest::newRow("a column missing") << QByteArray() << true;
}

void TstChartSolve::readCorrRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, noDecColumn);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.corr"));
    if (noDecColumn)
        QVERIFY(corrfile::Write(path, {{1, 1, 10, 20}}, false));
    else if (!content.isEmpty()) {
        // The file is closed at the end of this block, so its text is on disk before ReadCorr
        // opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString error;
    QVERIFY(!sky::ReadCorr(path, &error));
    QVERIFY(error.contains(path));
}

// A matches value of -1 marks a refusal; in the solved row the reason is not looked at. That row's
// log says the field did not solve, so a .corr in the folder must win over the log. Without one, 5
// sources in the log mean too few stars, and a field of at least 50° with plenty of sources means
// too wide.
void TstChartSolve::finished_data()
{
    QTest::addColumn<bool>("corr");
    QTest::addColumn<QString>("log");
    QTest::addColumn<double>("hintLow");
    QTest::addColumn<int>("matches");
    QTest::addColumn<SolveFailure>("why");
    const QString many = QStringLiteral("simplexy: found 812 sources.\nField 1 did not solve.\n");
    QTest::newRow("solved") << true << many << 20.0 << 2 << SolveFailure::NoSolution;
    QTest::newRow("out of time") << false << many << 20.0 << -1 << SolveFailure::NoSolution;
    QTest::newRow("few stars") << false << QStringLiteral("simplexy: found 5 sources.\n") << 20.0 << -1
                               << SolveFailure::TooFewStars;
    QTest::newRow("wide") << false << many << 50.0 << -1 << SolveFailure::TooWide;
    QTest::newRow("no log") << false << QString() << 20.0 << -1 << SolveFailure::NoSolution;
}

void TstChartSolve::finished()
{
    QFETCH(bool, corr);
    QFETCH(QString, log);
    QFETCH(double, hintLow);
    QFETCH(int, matches);
    QFETCH(SolveFailure, why);
    QTemporaryDir dir;
    if (corr)
        QVERIFY(corrfile::Write(dir.filePath(sky::CorrFileName()), {{1, 1, 10, 20}, {5, 5, 11, 21}}));
    const auto outcome = sky::Finished(dir.path(), log, {hintLow, hintLow * 1.4, false});
    if (matches >= 0) {
        QVERIFY(std::holds_alternative<std::vector<sky::Match>>(outcome));
        QCOMPARE(std::get<std::vector<sky::Match>>(outcome).size(), size_t(matches));
    } else {
        QVERIFY(std::holds_alternative<sky::Refusal>(outcome));
        QCOMPARE(std::get<sky::Refusal>(outcome).why, why);
    }
}

// Three rows for each projection, relying on the enum values running from 0 to kProjectionCount -
// 1. Between them they cover both parities, turns in both directions, an off-centre chart and
// outliers. The last row has no noise, so its rms must be practically 0.
void TstChartSolve::solve_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<double>("fov");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("parity");
    QTest::addColumn<double>("offsetX"); // of the chart's centre from the window's middle
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("outliers");
    for (int p = 0; p < sky::kProjectionCount; ++p) {
        const Projection pr = Projection(p);
        const QByteArray name = sky::ProjectionName(pr).toLatin1();
        QTest::addRow("%s 20° north up", name.data()) << pr << 20.0 << 0.0 << 1 << 0.0 << 0.05 << 0;
        QTest::addRow("%s 30° turned, mirrored, outliers", name.data()) << pr << 30.0 << 0.7 << -1 << 0.0 << 0.1 << 5;
        QTest::addRow("%s 25° off centre", name.data()) << pr << 25.0 << -2.0 << 1 << 140.0 << 0.05 << 2;
    }
    QTest::newRow("stereographic 10°, exact") << Projection::Stereographic << 10.0 << 0.2 << 1 << 0.0 << 0.0 << 0;
}

void TstChartSolve::solve()
{
    QFETCH(Projection, projection);
    QFETCH(double, fov);
    QFETCH(double, rotation);
    QFETCH(int, parity);
    QFETCH(double, offsetX);
    QFETCH(double, noise);
    QFETCH(int, outliers);
    const int w = 1440, h = 1080;
    const ChartModel truth{projection, 83.8, -5.4, w / 2.0 + offsetX, h / 2.0, ScaleFor(projection, fov, h), rotation,
                           parity};
    const std::vector<sky::Match> stars = Drawn(truth, w, h, noise, outliers);
    // The fit is told the middle of the window, not where the chart's centre really is. In the
    // rows with an offset of 140 the true centre is at x = 860, and the solution has to find that
    // and say so.
    const auto outcome = sky::SolveChart(stars, w / 2.0, h / 2.0);
    QVERIFY(std::holds_alternative<sky::Solution>(outcome));
    const sky::Solution s = std::get<sky::Solution>(outcome);
    QCOMPARE(s.model.projection, projection);
    QCOMPARE(s.model.parity, parity);
    QCOMPARE(s.centreAtWindowMiddle, offsetX == 0);
    // Exactly the stars thrown off must be left out: with 144 drawn and 5 outliers, 139 remain.
    // Losing a good star fails just as keeping a bad one does.
    QCOMPARE(s.stars, int(stars.size()) - outliers);
    // Jitter spread evenly up to the noise on both axes has an rms distance of about 0.82 times
    // the noise, so a right fit stays below it. The small addition leaves room for rounding when
    // the noise is 0.
    QVERIFY2(s.rms <= noise + 1e-6, qPrintable(QString::number(s.rms)));
    // At the side edge, 720 px from the middle, 2e-5 of the scale amounts to about 0.014 px.
    QVERIFY2(std::fabs(s.model.scale / truth.scale - 1) < 2e-5, qPrintable(QString::number(s.model.scale / truth.scale - 1)));
    // The remainder brings the difference into half a turn either way, so a rotation that is a
    // full turn off counts as equal.
    QVERIFY(std::fabs(std::remainder(s.model.rotation - rotation, 2 * std::numbers::pi)) < 1e-4);
    // The sky place at the true centre: within a hundredth of an arc second per 0.01 px of noise.
    const auto at = sky::SkyOf(s.model, truth.centreX, truth.centreY);
    QVERIFY(at);
    // A degree of right ascension shrinks with the cosine of the declination, so it is scaled to a
    // true angle before the two are combined. The limit of 1e-4° is 0.36 arc seconds.
    const double off = std::hypot((at->first - truth.ra) * std::cos(truth.dec * std::numbers::pi / 180), at->second - truth.dec);
    QVERIFY2(off < 1e-4, qPrintable(QString::number(off * 3600) + QStringLiteral("″")));
    QVERIFY(!s.alike);
}

void TstChartSolve::alikeOnANarrowField()
{
    // Across 1° the projections differ by less than the stars' scatter.
    const ChartModel truth{Projection::Equidistant, 40, 60, 720, 540, ScaleFor(Projection::Equidistant, 1, 1080), 0, 1};
    const auto outcome = sky::SolveChart(Drawn(truth, 1440, 1080, 0.2, 0), 720, 540);
    QVERIFY(std::holds_alternative<sky::Solution>(outcome));
    const sky::Solution s = std::get<sky::Solution>(outcome);
    QVERIFY(s.alike);
    QVERIFY(*s.alike != s.model.projection);
    QVERIFY(sky::SolutionLine(s, s.model.scale, QLatin1Char('.')).endsWith(QStringLiteral(" fits about as well)")));
    // Whichever it is, the scale is the chart's.
    QVERIFY(std::fabs(s.model.scale / truth.scale - 1) < 1e-4);
}

// In the last row a jitter of up to 0.95 px gives an rms near 0.78, above the half pixel allowed,
// although there are plenty of stars. A poor fit is reported with the same reason as a wide field.
void TstChartSolve::refused_data()
{
    QTest::addColumn<int>("stars");
    QTest::addColumn<double>("noise");
    QTest::addColumn<SolveFailure>("why");
    QTest::newRow("seven stars") << 7 << 0.0 << SolveFailure::TooFewStars;
    QTest::newRow("none") << 0 << 0.0 << SolveFailure::TooFewStars;
    // Stars a projection cannot put within half a pixel.
    QTest::newRow("scattered") << 144 << 0.95 << SolveFailure::TooWide;
}

void TstChartSolve::refused()
{
    QFETCH(int, stars);
    QFETCH(double, noise);
    QFETCH(SolveFailure, why);
    const ChartModel m{Projection::Stereographic, 200, 40, 720, 540, ScaleFor(Projection::Stereographic, 20, 1080), 0, 1};
    std::vector<sky::Match> drawn = Drawn(m, 1440, 1080, noise, 0);
    // Cuts the 144 stars drawn to the first few, which lie down the left side of the picture, as
    // Drawn fills it column by column.
    drawn.resize(size_t(stars));
    const auto outcome = sky::SolveChart(drawn, 720, 540);
    QVERIFY(std::holds_alternative<sky::Refusal>(outcome));
    const sky::Refusal r = std::get<sky::Refusal>(outcome);
    QCOMPARE(r.why, why);
    QVERIFY(sky::RefusalLine(r, 50, QLatin1Char('.')).contains(QStringLiteral("chart mode by hand")));
}

// The declinations take in a centre 1° from the south pole, one on the equator and one between,
// where right ascension behaves very differently. They are combined with both parities for each
// projection.
void TstChartSolve::skyRoundTrip_data()
{
    QTest::addColumn<Projection>("projection");
    QTest::addColumn<int>("parity");
    QTest::addColumn<double>("dec");
    for (int p = 0; p < sky::kProjectionCount; ++p)
        for (int parity : {1, -1})
            for (double dec : {-89.0, 0.0, 57.25})
                QTest::addRow("%s parity %d dec %g", qPrintable(sky::ProjectionName(Projection(p))), parity, dec)
                    << Projection(p) << parity << dec;
}

void TstChartSolve::skyRoundTrip()
{
    QFETCH(Projection, projection);
    QFETCH(int, parity);
    QFETCH(double, dec);
    const ChartModel m{projection, 185.75, dec, 700.5, 533.25, 3086, 0.3, parity};
    // The first place is the centre itself, where the distance is 0 and no direction is defined,
    // so a careless division would show there. The others are a corner and a place near the right
    // edge.
    for (const auto &[x, y] : {std::pair{700.5, 533.25}, std::pair{0.0, 0.0}, std::pair{1439.0, 300.0}}) {
        const auto sky = sky::SkyOf(m, x, y);
        QVERIFY(sky);
        const auto back = sky::PixelOf(m, sky->first, sky->second);
        QVERIFY(back);
        QVERIFY2(std::hypot(back->first - x, back->second - y) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(back->first).arg(back->second)));
    }
    // North up, east left, as the sky is seen: a place north of the centre is
    // above it, one east of it is left of it (right when mirrored).
    const ChartModel upright{projection, 185.75, dec > 0 ? 0.0 : dec, 700, 500, 3086, 0, parity};
    const auto north = sky::PixelOf(upright, 185.75, upright.dec + 1);
    const auto east = sky::PixelOf(upright, 186.75, upright.dec);
    QVERIFY(north && east);
    QVERIFY(north->second < 500 && std::fabs(north->first - 700) < 1e-6);
    QVERIFY(parity > 0 ? east->first < 700 : east->first > 700);
}

// East and west use steps of 0.01° because a great circle leaves the parallel: here by about
// 0.002°, well within the limit. Over the pole the shortest way starts due north, hence 0.
// South-east on a flat map would be 139.1° (0.433° east, 0.5° south), so the expected 139.3° needs
// the formula for a sphere.
void TstChartSolve::positionAngle_data()
{
    QTest::addColumn<double>("raA");
    QTest::addColumn<double>("decA");
    QTest::addColumn<double>("raB");
    QTest::addColumn<double>("decB");
    QTest::addColumn<double>("expected");
    QTest::newRow("north") << 100.0 << 20.0 << 100.0 << 21.0 << 0.0;
    QTest::newRow("east") << 100.0 << 20.0 << 100.01 << 20.0 << 90.0;
    QTest::newRow("south") << 100.0 << 20.0 << 100.0 << 19.0 << 180.0;
    QTest::newRow("west") << 100.0 << 20.0 << 99.99 << 20.0 << 270.0;
    QTest::newRow("east across 0h") << 359.99 << 0.0 << 0.01 << 0.0 << 90.0;
    QTest::newRow("over the pole") << 0.0 << 89.0 << 180.0 << 89.0 << 0.0;
    QTest::newRow("south-east") << 10.0 << -30.0 << 10.5 << -30.5 << 139.3;
}

void TstChartSolve::positionAngle()
{
    QFETCH(double, raA);
    QFETCH(double, decA);
    QFETCH(double, raB);
    QFETCH(double, decB);
    QFETCH(double, expected);
    const double pa = sky::PositionAngle(raA, decA, raB, decB);
    // Angles are compared round the circle, so 359.99 is close to 0. The next check then holds the
    // result to 0 up to but not including 360.
    QVERIFY2(std::fabs(std::remainder(pa - expected, 360.0)) < 0.05, qPrintable(QString::number(pa)));
    QVERIFY(pa >= 0 && pa < 360);
}

// Right ascension is divided by 15 for hours: 185.75 / 15 is 12.3833, so 12h 23m. 59.6 s must
// carry into the minute and 24h must wrap to 0h, so rounding comes before splitting. The sign
// survives when the degrees are 0, as in -00° 30′, but is a plus once the whole value rounds to 0.
void TstChartSolve::placeTexts_data()
{
    QTest::addColumn<double>("ra");
    QTest::addColumn<double>("dec");
    QTest::addColumn<QString>("raText");
    QTest::addColumn<QString>("decText");
    QTest::newRow("example") << 185.75 << 57.25 << QStringLiteral("12h 23m 00s") << QStringLiteral("+57° 15′ 00″");
    QTest::newRow("south of the equator") << 83.5 << -0.5 << QStringLiteral("05h 34m 00s") << QStringLiteral("-00° 30′ 00″");
    QTest::newRow("rounds into the next minute") << 14.0 + 59.6 / 240 << 60.0 - 0.4 / 3600 << QStringLiteral("00h 57m 00s")
                                                  << QStringLiteral("+60° 00′ 00″");
    QTest::newRow("the end of the day") << 359.9999 << -89.99999 << QStringLiteral("00h 00m 00s")
                                         << QStringLiteral("-90° 00′ 00″");
    QTest::newRow("a hair south rounds to zero") << 0.0 << -0.00001 << QStringLiteral("00h 00m 00s") << QStringLiteral("+00° 00′ 00″");
}

void TstChartSolve::placeTexts()
{
    QFETCH(double, ra);
    QFETCH(double, dec);
    QFETCH(QString, raText);
    QFETCH(QString, decText);
    QCOMPARE(sky::RaText(ra), raText);
    QCOMPARE(sky::DecText(dec), decText);
}

// The texts are compared word for word or by their telling part, so a changed wording has to be
// changed here too. The decimal sign is passed in by the caller, which is why both a point and a
// comma are tried.
void TstChartSolve::lines()
{
    // The model holds pixels per radian, so 53.86 px per degree is multiplied by 180 / pi, and the
    // line must print the 53.86 again.
    sky::Solution s{{Projection::Stereographic, 185.75, 57.25, 720, 540, 53.86 * 180 / std::numbers::pi, 0, 1},
                    true, 126, 0.07, std::nullopt};
    QCOMPARE(sky::SolutionLine(s, s.model.scale, QLatin1Char('.')),
             QStringLiteral("Chart solved: stereographic, centre 12h 23m 00s +57° 15′ 00″, 53.86 px/°, 126 stars, 0.07 px rms"));
    s.alike = Projection::Equidistant;
    QVERIFY(sky::SolutionLine(s, s.model.scale, QLatin1Char(',')).contains(QStringLiteral("53,86 px/°")));
    QVERIFY(sky::SolutionLine(s, s.model.scale, QLatin1Char('.')).endsWith(QStringLiteral("(equidistant fits about as well)")));
    // The middle value of a refusal is the rms and the last the number of stars; the 50 is the
    // time limit in seconds that the message quotes.
    QVERIFY(sky::RefusalLine({SolveFailure::NoSolution, 0, 300}, 50, QLatin1Char('.')).contains(QStringLiteral("no solution within 50 s")));
    QVERIFY(sky::RefusalLine({SolveFailure::TooFewStars, 0, 5}, 50, QLatin1Char('.')).contains(QStringLiteral("too few stars (5 found")));
    QVERIFY(sky::RefusalLine({SolveFailure::TooWide, 0.73, 40}, 50, QLatin1Char('.')).contains(QStringLiteral("too wide a field")));
    QVERIFY(sky::RefusalLine({SolveFailure::TooWide, 0.73, 40}, 50, QLatin1Char('.')).contains(QStringLiteral("0.73 px rms")));
    QCOMPARE(sky::PositionAngleText(123.45, QLatin1Char(',')), QStringLiteral("position angle 123,5° (north through east)"));
    // 0.5179° is 31.074 arc minutes, and the 0.074 left over is 4.44 arc seconds, shown with one
    // decimal.
    QCOMPARE(sky::BaseOnSkyText(0.5179, QLatin1Char('.')), QStringLiteral("on the sky 0° 31′ 4.4″"));
    // A centre without a sky place is named as off the chart, not left out, so the line keeps both
    // halves.
    QCOMPARE(sky::CentresLine(std::pair{185.75, 57.25}, std::nullopt),
             QStringLiteral("Base 12h 23m 00s +57° 15′ 00″ · Measure off the chart"));
    QCOMPARE(sky::ClipboardAdditions(0.5, std::pair{185.75, 57.25}, std::pair{83.5, -0.5}, 90.0, QLatin1Char('.')),
             QStringLiteral(", solved chart: base 0.500000° on the sky, base centre 12h 23m 00s +57° 15′ 00″, "
                            "measure centre 05h 34m 00s -00° 30′ 00″, position angle 90.0° (north through east)"));
}

// No window system is needed, as the pictures are plain arrays of floats, so the test also runs
// without a display. The moc file is included at the end because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TstChartSolve)
#include "tst_chartsolve.moc"
