// The limb fit's error, and whether what it found is a limb at all.

#include "fit/limb.h"

namespace fit::detail {

int FineFit::longestArc() const
{
    int longest = 0;
    std::array<int, kSectors> all{}, good{};
    for (int k = 0; k < rays; ++k)
        ++all[sector(k)];
    for (const Ray &r : rs)
        good[sector(r.k)] += r.keep;
    auto seen = [&](int i) { return 4 * good[i % kSectors] >= all[i % kSectors]; };
    for (int i = 0, run = 0; i < 2 * kSectors; ++i) {
        if (seen(i))
            run = run + 1;
        else if (run > 0 && seen(i + 1))
            run = run + 1;
        else
            run = 0;
        longest = std::max(longest, std::min(run, kSectors));
    }
    return longest * rays / kSectors;
}

double FineFit::arcJackknife() const
{
    constexpr int block = 3;
    const Eigen::Vector4d last = lastPoint();
    Eigen::Matrix4d A;
    Eigen::Vector4d b;
    const int arcs = arcSums(0, kSectors, A, b);
    std::vector<double> radii;
    for (int i = 0; i < kSectors; ++i) {
        if (arcSums(i, block, A, b) == 0)
            continue;
        const Eigen::Vector4d p = last + (JtJ - A).ldlt().solve(Jtr - b);
        if (p.allFinite() && p(2) > 1)
            radii.push_back(EdgeRadius(p));
    }
    const int m = int(radii.size());
    if (m < 3 || arcs <= block)
        return 0;
    double mean = 0, ss = 0;
    for (double r : radii)
        mean += r / m;
    for (double r : radii)
        ss += (r - mean) * (r - mean);
    return (arcs - block) * ss / (block * m);
}

int FineFit::largerHalf(Eigen::Vector4d &circle) const
{
    constexpr int half = kSectors / 2;
    const Eigen::Vector4d last = lastPoint();
    const double s2 = sse / std::max(1, nUsed - 4);
    int best = -1;
    double bestZ = 5;
    for (int i = 0; i < kSectors; ++i) {
        Eigen::Matrix4d A;
        Eigen::Vector4d b;
        if (arcSums(i, half, A, b) < 8)
            continue;
        const auto ldlt = A.ldlt();
        const Eigen::Vector4d p = last + ldlt.solve(b);
        const double var = s2 * ldlt.solve(Eigen::Vector4d::Unit(2))(2);
        if (!p.allFinite() || !(var > 0))
            continue;
        if (const double z = (p(2) - prm(2)) / std::sqrt(var); z > bestZ && p(2) - prm(2) > 0.05) {
            bestZ = z;
            best = i;
            circle = p;
        }
    }
    return best;
}

double FineFit::medianContrast() const
{
    std::vector<double> cs;
    for (const Ray &r : rs)
        if (r.keep)
            cs.push_back(std::abs(r.inner - r.outer));
    return Median(cs);
}

std::optional<Result> FineFit::result(const GreyImage &im, double *uncertain) const
{
    int kept = 0;
    std::vector<double> del;
    Eigen::Matrix3d AtA = Eigen::Matrix3d::Zero();
    for (const Ray &r : rs)
        if (r.keep) {
            ++kept;
            del.push_back(r.delta);
            const Eigen::Vector3d a(r.dx, r.dy, 1);
            AtA.noalias() += a * a.transpose();
        }
    const double rmsAll = std::sqrt(sse / std::max(1, nUsed));
    const int longest = longestArc();
    // The profiles must follow the edge model to within the image's noise
    // (a pattern's edges cut at random places do not).
    const double medContrast = medianContrast();
    const double rmsLimit = std::clamp(3 * c.noise / std::max(medContrast, 1e-300), 0.06, 0.25);
    if (kept < 8 || kept < 0.1 * visible || longest * 6 < rays || !(rmsAll <= rmsLimit))
        return std::nullopt;
    if (std::hypot(prm(0) - start.cx, prm(1) - start.cy) > 0.5 * r0 || prm(2) < 0.5 * r0 || prm(2) > 1.7 * r0)
        return std::nullopt;

    const double re = prm(2), sb = prm(3);
    const double radius = EdgeRadius(prm);
    // Spread of the profiles' own edges about the circle: the radius's error.
    const double sigDel = LocalSigma(del);
    const Eigen::Matrix3d covEdge = sigDel * sigDel * AtA.ldlt().solve(Eigen::Matrix3d::Identity());
    const Eigen::Matrix4d covModel = (sse / std::max(1, nUsed - 4)) * JtJ.ldlt().solve(Eigen::Matrix4d::Identity());
    const double dR = 1 - sb * sb / (2 * re * re), dS = sb / re;
    // Neighbouring samples share pixels: count the pixels, not the samples.
    const double pixels = std::max(1.0, 2 * W * 2 * kPi * re * double(kept) / rays);
    const double corr = std::max(1.0, double(nUsed) / pixels);
    // Neighbouring profiles share pixels too, so their edges' spread
    // understates the error: by a factor 1.3 on synthetic discs of all sizes.
    const double var = 1.7 * dR * dR * covEdge(2, 2) + dS * dS * covModel(3, 3) * corr;
    // Edges that stray from the circle along whole arcs (the last tenths
    // of a terminator by the limb, levels thrown by a sea) are no noise
    // that averages out: as much more error as the sectors' means
    // stray beyond their noise.
    std::array<double, kSectors> sum{};
    std::array<int, kSectors> count{};
    for (const Ray &r : rs)
        if (r.keep) {
            sum[sector(r.k)] += r.delta;
            ++count[sector(r.k)];
        }
    const double medDel = Median(del);
    double chi2 = 0;
    int sectors = 0;
    for (int i = 0; i < kSectors; ++i)
        if (count[i] > 0) {
            const double mean = sum[i] / count[i] - medDel;
            chi2 += count[i] * mean * mean / std::max(sigDel * sigDel, 1e-12);
            ++sectors;
        }
    const double systematic = sectors > 3 ? std::max(1.0, chi2 / (sectors - 3)) : 1.0;
    const double error = 2 * std::sqrt(std::max({0.0, var * systematic, arcJackknife()}));
    if (!(error <= MaxDiscError(2 * radius))) {
        if (uncertain && std::isfinite(error))
            *uncertain = error;
        return std::nullopt;
    }
    return Checked(im, prm(0), prm(1), 2 * radius, error);
}

} // namespace fit::detail
