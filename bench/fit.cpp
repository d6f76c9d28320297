// Accuracy and speed of the circle fit on random synthetic scenes (seeded):
// per kind of scene the rms and worst error of the diameter (or of the star
// separation), the scenes it refused, false fits on images with nothing to
// fit, and the time of the fit alone on 2000 x 2000 and 500 x 500 images.
// Then the real-screen table: rough starts over the star pairs and discs of
// the planetarium screens held out from tuning ("report" half), starts placed
// with care over the pairs, and how many rough starts another catalogue pair
// matches as well.
//   bench_fit [scenes per kind] [seed] [screens folder]
//   (default 200, 20261216 and the source tree's tests/data/screens)

#include "fit/fit.h"
#include "scenes.h"
#include "screencases.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Running totals for one kind of synthetic scene. A refused scene raises count and refused but
// adds nothing to the sums, so the figures in print() describe only the fits that gave an answer,
// and have to be read beside the refused column.
struct Tally {
    explicit Tally(std::string n) : name(std::move(n)) {}
    std::string name;
    int count = 0, refused = 0;
    double sum2 = 0, worst = 0, pullSum2 = 0, reported2 = 0;
    std::string worstScene, refusedScenes;
    void add(const std::optional<fit::Result> &r, double truth, const std::string &scene = {})
    {
        ++count;
        if (!r) {
            ++refused;
            // The limit is tested before appending, so a list of 399 characters still takes one
            // more entry whole. Later refusals are counted in refused but not named.
            if (refusedScenes.size() < 400)
                refusedScenes += "\n      " + scene;
            return;
        }
        const double e = r->circle.diameter - truth;
        sum2 += e * e;
        // This comparison needs the old worst, so it has to stay before the line that raises
        // worst; after it, the test could never be true and no scene would be named.
        if (std::abs(e) > worst)
            worstScene = scene;
        worst = std::max(worst, std::abs(e));
        reported2 += r->diameterError * r->diameterError;
        // The error in units of what the fit itself claimed: an error of 0.06 with a reported 0.02
        // is a pull of 3. An rms near 1 means the reported errors are of the right size, above 1
        // that they are too small. The floor of 1e-9 keeps a reported error of zero from dividing
        // by zero.
        const double pull = e / std::max(r->diameterError, 1e-9);
        pullSum2 += pull * pull;
    }
    void print() const
    {
        // When every scene was refused n is 0, and the rms columns print 0.0 instead of dividing
        // by zero; the refused column then tells this apart from a perfect fit.
        const int n = count - refused;
        std::printf("%-40s %6d %8d %10.4f %10.4f %10.4f %8.2f\n", name.c_str(), count, refused,
                    n ? std::sqrt(sum2 / n) : 0.0, worst, n ? std::sqrt(reported2 / n) : 0.0,
                    n ? std::sqrt(pullSum2 / n) : 0.0);
        if (!worstScene.empty())
            std::printf("    worst: %s\n", worstScene.c_str());
        if (!refusedScenes.empty())
            std::printf("    refused:%s\n", refusedScenes.c_str());
    }
};

// Uniform in the logarithm, so each doubling of size is equally likely; a and b must be above
// zero. Between 8 and 1000 half the draws fall below about 89 (the root of 8 x 1000), where a
// plain uniform draw would give few small scenes.
double LogUniform(std::mt19937_64 &rng, double a, double b)
{
    return std::exp(std::uniform_real_distribution<double>(std::log(a), std::log(b))(rng));
}
double Uniform(std::mt19937_64 &rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

// Formats a scene's label into a string of its own, so pointers from qPrintable need to live only
// until the call returns. Text beyond 159 characters is cut off. The arguments must match the
// format as for printf.
template <class... A> std::string Describe(const char *format, A... a)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a...);
    return text;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the times by value because it sorts them, and needs at least one. With 40 times the median
// is element 20 and the 95th percentile element 38, the second largest.
void PrintTimes(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.3f ms   p95 %7.3f ms   worst %7.3f ms   (%zu fits)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

// Calls once(i) for i from 0 to n - 1 and keeps what it returns. The callable reads the clock
// itself, so it can prepare a start circle or print a message outside the span it measures.
template <class F> std::vector<double> Times(int n, F &&once)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i)
        ms.push_back(once(i));
    return ms;
}

// Rough starts over every case of the held-out screens, by kind of case.
struct ScreenTally {
    std::string name;
    int starts = 0, right = 0, refused = 0, offered = 0, wrong = 0, within = 0, honest = 0, far = 0;
    double sum2 = 0, worst = 0;
    std::vector<std::string> wrongs;
    // off: how far the fit is from the truth against the bound; the
    // diameter's error when not given.
    void add(const screencases::Tried &t, double bound, const std::string &what, double off = -1)
    {
        ++starts;
        if (t.verdict == screencases::Verdict::Refused) {
            ++refused;
            return;
        }
        // Another pair first, with others offered after it for Next pair.
        if (t.verdict == screencases::Verdict::Offered) {
            ++offered;
            return;
        }
        if (t.verdict == screencases::Verdict::Wrong) {
            ++wrong;
            if (wrongs.size() < 6)
                wrongs.push_back(what);
            return;
        }
        ++right;
        // The comparison adds 0 or 1. A caller may pass a measure of its own as off, never
        // negative; the default of -1 selects the size of the diameter's error, so -0.12 against a
        // bound of 0.15 counts as within.
        within += (off >= 0 ? off : std::abs(t.error)) <= bound;
        honest += t.honest();
        // Both conditions must hold: an error of 0.04 is not far even if the fit reported 0.001,
        // since the second test ignores anything up to 0.05 px.
        far += std::abs(t.error) > 5 * t.reported && std::abs(t.error) > 0.05;
        sum2 += t.error * t.error;
        worst = std::max(worst, std::abs(t.error));
    }
    // The bound here is only the column's text. The test was made in add() with a number, so the
    // two must be changed together at the calls.
    void print(const char *bound) const
    {
        std::printf("%-34s %6d %6d %7d %7d %6d   %5d %-8s %8.3f %8.3f %6d/%d %5d\n", name.c_str(), starts, right, refused,
                    offered, wrong,
                    within, bound, right ? std::sqrt(sum2 / right) : 0.0, worst, honest, right, far);
        for (const std::string &w : wrongs)
            std::printf("    wrong: %s\n", w.c_str());
    }
};

// How much fainter (magnitudes, by its fainter star) than the case's own pair
// the brightest other catalogue pair is that the start matches as a rough
// start would match it; infinite when there is none. Below 0 no fit can tell
// which pair the user meant.
double RivalMargin(const screencases::Scene &scene, const screencases::Case &c, const fit::Circle &start)
{
    const double r0 = start.diameter / 2;
    // Keeps only stars near the start circle's rim, which leaves few for the pairwise loop below.
    // For a diameter of 200 these lie 70 to 130 px from the centre.
    std::vector<const screens::Star *> ring;
    for (const screens::Star &s : scene.stars)
        if (std::abs(std::hypot(s.x - start.cx, s.y - start.cy) - r0) <= 0.3 * r0)
            ring.push_back(&s);
    // Catalogue stars are matched to the case's two by position, within half a pixel.
    auto own = [&](const screens::Star &s) {
        return std::hypot(s.x - c.x1, s.y - c.y1) < 0.5 || std::hypot(s.x - c.x2, s.y - c.y2) < 0.5;
    };
    double margin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < ring.size(); ++i)
        for (std::size_t j = i + 1; j < ring.size(); ++j) {
            const screens::Star &a = *ring[i], &b = *ring[j];
            // Only the pair made of both own stars is left out. One own star together with a
            // stranger is still a rival.
            if (own(a) && own(b))
                continue;
            // A rival must fit the start in size and in centre: with stars 100 px apart the
            // start's diameter must be 85 to 115 and its centre within 5 px of their midpoint. Two
            // entries at the same spot give an infinite size and drop out.
            const double sep = std::hypot(b.x - a.x, b.y - a.y), size = start.diameter / sep;
            if (size >= 0.85 && size <= 1.15 &&
                std::hypot((a.x + b.x) / 2 - start.cx, (a.y + b.y) / 2 - start.cy) <= 0.05 * sep)
                margin = std::min(margin, std::max(a.mag, b.mag) - c.faintMag);
        }
    return margin;
}

void RealScreens(const QString &folder, std::mt19937_64 &rng)
{
    constexpr int kStarts = 12;
    const auto scenes = screencases::LoadFolder(folder, QStringLiteral("report"));
    std::printf("\n== real screens, held-out half (%zu scenes in %s; %d rough starts per object: size 0.85-1.15,\n"
                "   centre off by up to a tenth of the radius; of the right fits: within: |error| <= the bound, rms,\n"
                "   worst, honest: |error| <= 3 reported + 0.05 px, far: |error| > 5 reported)\n",
                scenes.size(), qPrintable(folder), kStarts);
    if (scenes.empty())
        return;
    std::printf("%-34s %6s %6s %7s %7s %6s   %5s %-8s %8s %8s %8s %5s\n", "cases", "starts", "right", "refused", "offered",
                "wrong",
                "within", "", "rms", "worst", "honest", "far");
    // Rough starts, then starts placed with care as a refusal asks (size
    // within 3 %, centre within 0.02 of the radius).
    ScreenTally defaultPairs{"star pairs, default star field"}, plainPairs{"star pairs, stars only"};
    ScreenTally carefulDefault{"  the same, placed with care"}, carefulPlain{"  the same, placed with care"};
    int outshone = 0, clear = 0, clearRight = 0, wrongOutshone = 0;
    for (const auto &scene : scenes)
        for (const auto &c : scene.cases) {
            if (c.disc)
                continue;
            const bool dense = scene.screen.style == QLatin1String("default");
            // The first 12 starts of a case are rough and the next 12 careful. Both kinds draw
            // from the same generator, so changing kStarts also changes the starts of the cases
            // after it.
            for (int i = 0; i < 2 * kStarts; ++i) {
                const bool careful = i >= kStarts;
                const fit::Circle start = screencases::RoughStart(c, rng, careful ? 0.2 : 1);
                const auto tried = screencases::Try(scene.screen, c, start);
                if (dense && !careful) {
                    const double margin = RivalMargin(scene, c, start);
                    // A margin below 0 counts as outshone and one of 2 or more as clear, which
                    // includes the infinite margin of a start without rivals. Margins from 0 up to
                    // 2 enter neither, so the two counts need not add up to the number of starts.
                    outshone += margin < 0;
                    clear += margin >= 2;
                    clearRight += margin >= 2 && tried.verdict == screencases::Verdict::Right;
                    wrongOutshone += margin < 0 && tried.verdict == screencases::Verdict::Wrong;
                }
                ScreenTally &t = careful ? (dense ? carefulDefault : carefulPlain) : (dense ? defaultPairs : plainPairs);
                t.add(tried, 0.15,
                      Describe("%s %s: error %.2f said %.2f", qPrintable(c.scene), qPrintable(c.what), tried.error,
                               tried.reported));
            }
        }
    defaultPairs.print("<=0.15");
    carefulDefault.print("<=0.15");
    // The ceiling is the share of rough starts that were not outshone: 30 outshone of 120 leaves
    // at most 75 %. Taking at least 1 as the divisor covers a folder without default star fields.
    std::printf("    rough starts on default fields that a brighter catalogue pair matches as well: %d of %d\n"
                "    (no fit can tell which pair was meant: at most %.0f %% can be right); that no other pair\n"
                "    within 2 magnitudes matches: %d, of them right: %d; of the starts on other stars, those a\n"
                "    brighter pair matches: %d\n",
                outshone, defaultPairs.starts, 100.0 * (defaultPairs.starts - outshone) / std::max(1, defaultPairs.starts),
                clear, clearRight, wrongOutshone);
    plainPairs.print("<=0.15");
    carefulPlain.print("<=0.15");

    // Discs: the limb within 0.3 px all round (centre and radius); an oblate
    // planet's equatorial diameter within 0.5 px.
    ScreenTally discs{"discs, the limb"}, oblate{"oblate planets, equatorial diameter"};
    for (const auto &scene : scenes)
        for (const auto &c : scene.cases) {
            if (!c.disc)
                continue;
            for (int i = 0; i < kStarts; ++i) {
                const auto tried = screencases::Try(scene.screen, c, screencases::RoughStart(c, rng));
                const std::string what = Describe("%s %s: error %.2f said %.2f, centre %.2f off", qPrintable(c.scene),
                                                  qPrintable(c.what), tried.error, tried.reported, tried.centre);
                // Only cases with a polar size above zero are judged by the diameter alone.
                if (c.polar > 0)
                    oblate.add(tried, 0.5, what);
                else
                    discs.add(tried, 0.3, what, tried.centre + std::abs(tried.error) / 2);
            }
        }
    discs.print("<=0.3");
    oblate.print("<=0.5");

    // A 2000 x 2000 read around the largest disc held out, on its own ground.
    const screencases::Scene *largest = nullptr;
    // Scenes are ranked by the pixel area of their screen, and only those holding a disc qualify.
    // On a tie the earlier one stays.
    for (const auto &scene : scenes)
        for (const auto &c : scene.cases)
            if (c.disc && (!largest || scene.screen.width * scene.screen.height >
                                           largest->screen.width * largest->screen.height))
                largest = &scene;
    if (largest) {
        const auto &src = largest->screen;
        const int x0 = (2000 - src.width) / 2, y0 = (2000 - src.height) / 2;
        // The margin takes the grey of the screen's first pixel, so that the ground carries on
        // past the copied screen. A screen 800 px wide starts at x0 = 600.
        scenes::Image big(2000, 2000, src.grey[0]);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                big.at(x0 + x, y0 + y) = src.grey[std::size_t(y) * src.width + x];
        screencases::Case c;
        // With several discs in the scene the last one is used.
        for (const auto &d : largest->cases)
            if (d.disc)
                c = d;
        // The case's centre is in the screen's own pixels and has to move with the copy, or the
        // starts would miss the disc.
        c.cx += x0;
        c.cy += y0;
        using clock = std::chrono::steady_clock;
        PrintTimes(Describe("disc edge, 2000 x 2000 (%s)", qPrintable(src.name)).c_str(), Times(40, [&](int) {
                       const fit::Circle start = screencases::RoughStart(c, rng);
                       const auto t0 = clock::now();
                       fit::FitDiscEdge(big.view(), start);
                       return Ms(clock::now() - t0);
                   }));
    }

    // A 2000 x 2000 read of a default star field (the screen mirrored to
    // fill it), a circle across most of it: star detection in the whole field.
    for (const auto &scene : scenes) {
        if (scene.screen.style != QLatin1String("default"))
            continue;
        const auto &src = scene.screen;
        scenes::Image big(2000, 2000);
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 2000; ++x) {
                // Every second tile runs backwards, so that neighbouring tiles meet on the same
                // pixel column and no edge appears at the seam. For a width of 800, x = 799 and x
                // = 800 both read column 799, and x = 1599 reads column 0. Rows work the same way.
                const int sx = (x / src.width) % 2 ? src.width - 1 - x % src.width : x % src.width;
                const int sy = (y / src.height) % 2 ? src.height - 1 - y % src.height : y % src.height;
                big.at(x, y) = src.grey[std::size_t(sy) * src.width + sx];
            }
        using clock = std::chrono::steady_clock;
        PrintTimes("star pair, 2000 x 2000 default field", Times(40, [&](int i) {
                       // The circle drifts and grows from run to run so that the fits are not 40
                       // copies of one. The last has its centre at (1039, 961) and a diameter of
                       // 1595, still inside the image.
                       const fit::Circle start{1000.0 + i, 1000.0 - i, 1400.0 + 5 * i};
                       const auto t0 = clock::now();
                       fit::FitStarPair(big.view(), start);
                       return Ms(clock::now() - t0);
                   }));
        // One default field is enough for the timing; the first in the list is taken.
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so the loops below run at least
    // once.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const QString screens = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(ANGULON_SCREENS_DIR);
    // One generator feeds the whole program in order. The same arguments repeat a run, but a draw
    // added or removed anywhere changes every scene after it, so figures from before and after
    // such a change come from different scenes.
    std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261216);

    std::printf("== accuracy (%d random scenes per kind; error of the diameter or separation, pixels;\n"
                "   reported: rms of the standard error the fit reports; pull: rms of error / reported)\n",
                n);
    std::printf("%-40s %6s %8s %10s %10s %10s %8s\n", "scene", "count", "refused", "rms", "worst", "reported", "pull");
    // The second tally holds a subset of the first: a disc with r below 50 is fitted once and
    // added to both.
    Tally discs{"discs r 8-1000, blur 0-2, bright and dark"}, small{"  of which r < 50"};
    for (int i = 0; i < n; ++i) {
        const double r = LogUniform(rng, 8, 1000), blur = Uniform(rng, 0, 2);
        const auto s = scenes::RandomDisc(r, blur, i % 2 == 0, rng());
        const auto fitted = fit::FitDiscEdge(s.image.view(), s.start);
        const std::string what = Describe("radius %.1f blur %.2f %s", r, blur, i % 2 == 0 ? "bright" : "dark");
        discs.add(fitted, 2 * r, what);
        if (r < 50)
            small.add(fitted, 2 * r, what);
    }
    discs.print();
    small.print();
    Tally phases{"phases lit 0.3-1 with seas, r 8-1000"};
    for (int i = 0; i < n; ++i) {
        const double r = LogUniform(rng, 8, 1000), blur = Uniform(rng, 0, 2);
        const double lit = Uniform(rng, 0.3, 1);
        // Gives 2 to 6 seas.
        const int seas = 2 + int(rng() % 5);
        const auto s = scenes::RandomPhase(r, blur, lit, seas, rng());
        phases.add(fit::FitDiscEdge(s.image.view(), s.start), 2 * r,
                   Describe("radius %.1f blur %.2f lit %.2f seas %d", r, blur, lit, seas));
    }
    phases.print();
    Tally stars{"star pairs sigma 0.7-3, sep 15-2000, snr 20-200"};
    for (int i = 0; i < n; ++i) {
        const double sigma = Uniform(rng, 0.7, 3), sep = LogUniform(rng, 15, 2000), snr = LogUniform(rng, 20, 200);
        const auto s = scenes::RandomStarPair(sigma, sep, snr, rng());
        // The truth is the scene's own separation(), while the label shows the separation that was
        // asked for.
        stars.add(fit::FitStarPair(s.image.view(), s.start), s.separation(),
                  Describe("sigma %.2f separation %.1f snr %.1f", sigma, sep, snr));
    }
    stars.print();
    // Holds the signal-to-noise ratio at the low end of the range above, so the hardest level gets
    // a row of its own.
    Tally stars20{"star pairs as above, snr 20 exactly"};
    for (int i = 0; i < n; ++i) {
        const double sigma = Uniform(rng, 0.7, 3), sep = LogUniform(rng, 15, 2000);
        const auto s = scenes::RandomStarPair(sigma, sep, 20, rng());
        stars20.add(fit::FitStarPair(s.image.view(), s.start), s.separation(),
                    Describe("sigma %.2f separation %.1f", sigma, sep));
    }
    stars20.print();

    std::printf("\n== false fits on images with nothing to fit (%d each, disc fit / star-pair fit)\n", n);
    const char *names[] = {"noise", "flat", "gradient", "checkerboard", "single star"};
    // k picks both the printed name and the kind of image, so the order of names must follow the
    // values 0 to 4 of scenes::Negative.
    for (int k = 0; k < 5; ++k) {
        int disc = 0, pair = 0;
        for (int i = 0; i < n; ++i) {
            const int side = 64 + int(rng() % 400);
            const auto im = scenes::NegativeImage(scenes::Negative(k), side, rng());
            std::uniform_real_distribution<double> u(0.2 * side, 0.8 * side);
            // The same circle goes to both fits. It may reach past the image: on a side of 100 the
            // centre can be at 20 with a radius of 40. Any result returned counts as a false fit,
            // however large its reported error.
            const double cx = u(rng), cy = u(rng), d = Uniform(rng, 12, 0.8 * side);
            const fit::Circle c{cx, cy, d};
            disc += bool(fit::FitDiscEdge(im.view(), c));
            pair += bool(fit::FitStarPair(im.view(), c));
        }
        std::printf("%-40s %6d / %d\n", names[k], disc, pair);
    }

    std::printf("\n== time of the fit alone\n");
    using clock = std::chrono::steady_clock;
    for (int side : {2000, 500}) {
        const int reps = side == 2000 ? 40 : 100;
        std::vector<scenes::DiscScene> ds;
        // At most 12 scenes are built and then used in turn, which saves building one for each of
        // the 40 or 100 timed fits.
        for (int i = 0; i < std::min(reps, 12); ++i) {
            // The largest disc that leaves the start circle's search room on the image.
            const double r = Uniform(rng, 0.3, 0.36) * side;
            const double blur = Uniform(rng, 0, 2);
            // Supplies a random disc whose look is kept. It is then drawn again near the middle of
            // an image of exactly side x side, so that the time belongs to a known size.
            auto s = scenes::RandomDisc(r, blur, true, rng());
            scenes::Image im(side, side, float(s.disc.ground));
            scenes::Disc d = s.disc;
            // A shift of up to half a pixel varies how the limb falls on the pixel grid.
            d.cx = side / 2.0 + Uniform(rng, -0.5, 0.5);
            d.cy = side / 2.0 + Uniform(rng, -0.5, 0.5);
            scenes::Draw(im, d);
            scenes::AddNoise(im, 0.02 * d.contrast, rng);
            s.image = std::move(im);
            // The start must come from the moved disc d. s.disc keeps its earlier centre, which
            // the timing below doesn't read.
            s.start = scenes::Start(d, 0.2, rng);
            ds.push_back(std::move(s));
        }
        char what[80];
        std::snprintf(what, sizeof what, "disc edge, %d x %d", side, side);
        PrintTimes(what, Times(reps, [&](int i) {
                       const auto &s = ds[i % ds.size()];
                       const auto t0 = clock::now();
                       const auto r = fit::FitDiscEdge(s.image.view(), s.start);
                       const auto t1 = clock::now();
                       // Reported after t1, so printing is not timed. The time of a refused fit
                       // still enters the figures.
                       if (!r)
                           std::printf("  (refused a timing scene)\n");
                       return Ms(t1 - t0);
                   }));
        std::vector<scenes::StarScene> ss;
        for (int i = 0; i < std::min(reps, 12); ++i) {
            const double sigma = Uniform(rng, 0.7, 3);
            // Asks for stars about 1508 px apart for the side of 2000 and about 354 px for 500.
            // The title below takes its size from the first scene's image instead of from side.
            auto s = scenes::RandomStarPair(sigma, (side - 40) / 1.3, 30, rng());
            ss.push_back(std::move(s));
        }
        std::snprintf(what, sizeof what, "star pair, %d x %d", ss[0].image.width, ss[0].image.height);
        PrintTimes(what, Times(reps, [&](int i) {
                       const auto &s = ss[i % ss.size()];
                       const auto t0 = clock::now();
                       const auto r = fit::FitStarPair(s.image.view(), s.start);
                       const auto t1 = clock::now();
                       if (!r)
                           std::printf("  (refused a timing scene)\n");
                       return Ms(t1 - t0);
                   }));
    }
    // Runs last on the shared generator, so its starts depend on the number of scenes per kind as
    // well as on the seed. If no scenes are loaded it prints its heading and returns, and the
    // program still ends with 0.
    RealScreens(screens, rng);
    return 0;
}
