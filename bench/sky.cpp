// The base angle from the sky: the time to compute one diameter (each body,
// from the Earth's centre and from a place), and how far the diameters lie
// from Stellarium's own (tests/data/sky/stellarium-sizes.tsv): worst and rms
// difference per body, in arcseconds.
//   bench_sky [computations per body]   (default 2000)

#include "sky/angularsize.h"
#include "stellariumtable.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

double CpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// Median processor time of one DiameterDegrees in microseconds: what the
// computation costs, which other programs on a busy machine do not inflate.
// The instants differ from call to call, so libnova's cache of the last instant
// asked does not help.
double MedianMicroseconds(sky::Body body, const std::optional<sky::Place> &place, int runs)
{
    std::vector<double> times;
    volatile long double sink = 0;
    for (int i = 0; i < runs; ++i) {
        const double jd = 2451545.0 + 36525.0 * (i % 200 - 100) / 100.0 + i * 0.001;
        const double t0 = CpuMicroseconds();
        sink = sink + sky::DiameterDegrees(body, jd, place);
        times.push_back(CpuMicroseconds() - t0);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

struct Agreement {
    int rows = 0;
    double sum2 = 0, worst = 0;
};

// Per body, our diameter against Stellarium's, like with like.
std::map<QString, Agreement> AgainstStellarium(const QString &path)
{
    std::map<QString, Agreement> by;
    const auto rows = stellarium::ReadTable(path);
    if (!rows)
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    for (const stellarium::Row &row : rows.value_or(std::vector<stellarium::Row>())) {
        QString problem;
        const auto instant = row.body ? sky::ReadInstant(row.time, problem) : std::nullopt;
        if (!instant)
            continue;
        const double ours =
            static_cast<double>(sky::DiameterDegrees(*row.body, sky::UniversalTime(*instant), row.place));
        const double e = (ours - row.degrees) * 3600.0;
        Agreement &a = by[sky::BodyName(*row.body)];
        ++a.rows;
        a.sum2 += e * e;
        a.worst = std::max(a.worst, std::abs(e));
    }
    return by;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const sky::Place place{-12.5, -22.5, 0};
    std::printf("%-8s %23s %23s\n", "body", "from the centre (µs)", "from a place (µs)");
    for (sky::Body b : sky::kBodies)
        std::printf("%-8s %22.1f %22.1f\n", qPrintable(sky::BodyName(b)), MedianMicroseconds(b, std::nullopt, runs),
                    MedianMicroseconds(b, place, runs));
    std::printf("(processor time, median of %d, each at another instant 1900 to 2100; goal: under 1000 µs)\n\n", runs);

    const auto by = AgainstStellarium(QStringLiteral(ANGULON_SKY_TABLE));
    std::printf("%-8s %6s %12s %12s   against Stellarium's size-dd\n", "body", "rows", "worst (\")", "rms (\")");
    for (sky::Body b : sky::kBodies) {
        const auto it = by.find(sky::BodyName(b));
        if (it == by.end())
            continue;
        const Agreement &a = it->second;
        std::printf("%-8s %6d %12.4f %12.4f\n", qPrintable(it->first), a.rows, a.worst, std::sqrt(a.sum2 / a.rows));
    }
    return 0;
}
