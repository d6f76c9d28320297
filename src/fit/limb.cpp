#include "fit/limb.h"

namespace fit::detail {

void FineFit::sampleRay(int k)
{
    const double th = 2 * kPi * (k + 0.5) / rays;
    const double dx = std::cos(th), dy = std::sin(th);
    const double jitter = std::fmod(k * 0.6180339887498949, 1.0) * h;
    const double ra = c.r - W + jitter, rb = ra + (n - 1) * h;
    double probe;
    if (ra <= 0 || !s.at(c.cx + ra * dx, c.cy + ra * dy, probe) || !s.at(c.cx + rb * dx, c.cy + rb * dy, probe))
        return;
    ++visible;
    // Only where the coarse fit saw the limb.
    double a = std::atan2(c.cy + c.r * dy - start.cy, c.cx + c.r * dx - start.cx);
    if (a < 0)
        a += 2 * kPi;
    const int ck = std::clamp(int(a / (2 * kPi) * c.rays), 0, c.rays - 1);
    if (!c.inlier[ck] && !c.inlier[(ck + 1) % c.rays] && !c.inlier[(ck + c.rays - 1) % c.rays])
        return;
    const std::size_t first = val.size();
    val.resize(first + n);
    bool ok = true;
    for (int j = 0; j < n && ok; ++j) {
        const double rho = ra + j * h;
        ok = s.at(c.cx + rho * dx, c.cy + rho * dy, val[first + j]);
    }
    if (!ok) {
        val.resize(first);
        return;
    }
    // First levels: the disc's side near its brightest (darkest) inside,
    // so a thin crescent still counts; the ground's typical outside.
    std::vector<double> in(val.begin() + first, val.begin() + first + n / 2),
        out(val.begin() + first + n / 2, val.begin() + first + n);
    std::sort(in.begin(), in.end());
    const double inner = in[c.polarity > 0 ? in.size() * 9 / 10 : in.size() / 10];
    const double outer = Median(out);
    if (c.polarity * (inner - outer) <= 0) {
        val.resize(first);
        return;
    }
    rs.push_back({k, dx, dy, jitter, inner, outer});
}

bool FineFit::sampleProfiles()
{
    for (int k = 0; k < rays; ++k)
        sampleRay(k);
    if (int(rs.size()) < 12)
        return false;
    std::vector<double> cs;
    for (const Ray &r : rs)
        cs.push_back(std::abs(r.inner - r.outer));
    const double med = Median(cs);
    for (Ray &r : rs)
        r.keep = std::abs(r.inner - r.outer) >= 0.3 * med;
    return true;
}

bool FineFit::halfLevelPoint(std::size_t q, Point &pt)
{
    Ray &r = rs[q];
    const double *v = &val[q * n];
    const double span = r.inner - r.outer;
    auto u = [&](int j) { return (v[j] - r.outer) / span; };
    int bj = -1;
    double best = -1, bestDist = 1e300;
    for (int j = 0; j + 1 < n; ++j) {
        const double a = u(j), b = u(j + 1);
        if (!(a >= 0.5 && b < 0.5))
            continue;
        const double rho = c.r - W + r.jitter + (j + (a - 0.5) / (a - b)) * h;
        if (std::abs(rho - c.r) < bestDist) {
            bestDist = std::abs(rho - c.r);
            best = rho;
            bj = j;
        }
    }
    if (bj < 0 || !r.keep)
        return false;
    // The edge's width from its 80 % and 20 % points, then a plateau
    // inside it: a crescent's horn thinner than its blur has none.
    int j80 = bj, j20 = bj + 1;
    while (j80 > 0 && u(j80) < 0.8)
        --j80;
    while (j20 + 1 < n && u(j20) > 0.2)
        ++j20;
    const double width = std::max(0.3, (j20 - j80) * h / 1.683);
    std::vector<double> plateau;
    for (int j = 0; j <= bj; ++j) {
        const double e = (bj - j) * h;
        if (e >= 2.5 * width && e <= 3 * width + 2)
            plateau.push_back(u(j));
    }
    if (!plateau.empty()) {
        const double p = Median(plateau);
        if (p < 0.85 || p > 1.15) {
            r.keep = r.usable = false;
            return false;
        }
    }
    pt = {c.cx + best * r.dx, c.cy + best * r.dy};
    return true;
}

bool FineFit::consensusCircle(const std::vector<Point> &pts, const std::vector<int> &withEdge, std::array<double, 3> &c2)
{
    const int ne = int(withEdge.size());
    std::vector<double> radii;
    for (int q : withEdge)
        radii.push_back(std::hypot(pts[q].x - c.cx, pts[q].y - c.cy));
    const double tau = std::clamp(3 * LocalSigma(radii), 0.12, 1.0);
    Rng rng;
    int bestCount = 0;
    double bx = c.cx, by = c.cy, br = c.r;
    for (int it = 0; it < 300; ++it) {
        const int i1 = rng.below(ne), i2 = rng.below(ne), i3 = rng.below(ne);
        if (std::min({std::abs(i1 - i2), std::abs(i2 - i3), std::abs(i1 - i3)}) < ne / 8)
            continue;
        double x, y, r;
        if (!CircleThrough(pts[withEdge[i1]], pts[withEdge[i2]], pts[withEdge[i3]], x, y, r))
            continue;
        if (!std::isfinite(r) || std::abs(r - c.r) > 2 * c.tol + 1 || std::hypot(x - c.cx, y - c.cy) > 2 * c.tol + 1)
            continue;
        // A terminator or a sea by the limb moves its edge inwards, never
        // outwards: edges just outside a circle say it is too small, so
        // they count against it. A circle through a terminator lying
        // close inside the limb then loses to the limb.
        int cnt = 0;
        const double lo = std::max(0.0, r - tau), lo2 = lo * lo, hi2 = (r + tau) * (r + tau);
        const double out2 = (r + 3 * tau) * (r + 3 * tau);
        for (int q : withEdge) {
            const double ex = pts[q].x - x, ey = pts[q].y - y, d2 = ex * ex + ey * ey;
            cnt += d2 > lo2 && d2 < hi2;
            cnt -= d2 >= hi2 && d2 < out2;
        }
        if (cnt > bestCount) {
            bestCount = cnt;
            bx = x;
            by = y;
            br = r;
        }
    }
    if (bestCount < 12)
        return false;
    std::vector<Point> in;
    for (Ray &r : rs)
        r.keep = false;
    for (int q : withEdge)
        if (std::abs(std::hypot(pts[q].x - bx, pts[q].y - by) - br) < tau) {
            rs[q].keep = true;
            in.push_back(pts[q]);
        }
    if (!GeometricCircle(in, bx, by, br))
        return false;
    c2 = {bx, by, br};
    return true;
}

void FineFit::relevel()
{
    const NormalTable &normal = Normal();
    const double sb = std::max(prm(3), 0.3);
    for (std::size_t q = 0; q < rs.size(); ++q) {
        Ray &r = rs[q];
        std::vector<double> in, out;
        double shoulder = 0, expected = 0;
        int nShoulder = 0;
        for (int j = 0; j < n; ++j) {
            double x, y;
            pos(r, j, x, y);
            const double e = Dist(x - prm(0), y - prm(1)) - prm(2);
            if (e >= -3 * sb - 2.5 && e <= -3 * sb)
                in.push_back(val[q * n + j]);
            else if (e >= 3 * sb && e <= 3 * sb + 2.5)
                out.push_back(val[q * n + j]);
            else if (e >= -2.5 * sb && e <= -sb) {
                shoulder += val[q * n + j];
                double cdf, pdf;
                normal.at(-e / sb, cdf, pdf);
                expected += cdf;
                ++nShoulder;
            }
        }
        if (in.size() < 3)
            in.assign(val.begin() + q * n, val.begin() + q * n + plate);
        if (out.size() < 3)
            out.assign(val.begin() + q * n + n - plate, val.begin() + q * n + n);
        r.inner = Median(in);
        r.outer = Median(out);
        // Inside the edge the profile must rise to its plateau as the
        // edge alone would: not so where a crescent's horn is thinner
        // than the blur, or a sea darkens the plateau.
        if (nShoulder > 0 &&
            std::abs((shoulder / nShoulder - r.outer) / (r.inner - r.outer) - expected / nShoulder) > 0.04)
            r.usable = r.keep = false;
        if (c.polarity * (r.inner - r.outer) <= 0)
            r.keep = false;
    }
}

void FineFit::fitProfile(std::size_t q)
{
    const NormalTable &normal = Normal();
    Ray &r = rs[q];
    const double span = r.inner - r.outer;
    if (c.polarity * span <= 0) {
        r.keep = false;
        r.rms = 1e9;
        return;
    }
    Eigen::Matrix2d A = Eigen::Matrix2d::Zero();
    Eigen::Vector2d b = Eigen::Vector2d::Zero();
    double srr = 0;
    int cnt = 0;
    for (int j = 0; j < n; ++j) {
        double x, y;
        pos(r, j, x, y);
        const double ddx = x - prm(0), ddy = y - prm(1);
        const double d = std::max(std::sqrt(ddx * ddx + ddy * ddy), 1e-9);
        const double t = (prm(2) - d) / prm(3);
        if (std::abs(t) > 5)
            continue;
        double cdf, pdf;
        normal.at(t, cdf, pdf);
        const double res = (val[q * n + j] - r.outer) / span - cdf;
        const double g = pdf / prm(3);
        const Eigen::Vector2d a(g, -g * t);
        A.noalias() += a * a.transpose();
        b.noalias() += a * res;
        srr += res * res;
        ++cnt;
        if (r.keep) {
            const Eigen::Vector4d J(g * ddx / d, g * ddy / d, g, -g * t);
            secJtJ[sector(r.k)].noalias() += J * J.transpose();
            secJtr[sector(r.k)].noalias() += J * res;
            sse += res * res;
            ++nUsed;
        }
    }
    const Eigen::Vector2d sw = A.ldlt().solve(b);
    const bool solved = cnt > 3 && sw.allFinite();
    r.delta = solved ? sw(0) : 1e9;
    r.widen = solved ? sw(1) : 1e9;
    r.rms = cnt > 3 ? std::sqrt(srr / cnt) : 1e9;
}

void FineFit::prune()
{
    std::vector<double> rms, del, wid;
    for (const Ray &r : rs)
        if (r.keep) {
            rms.push_back(r.rms);
            del.push_back(r.delta);
            wid.push_back(r.widen);
        }
    const double sigDel = LocalSigma(del), sigWid = LocalSigma(wid);
    std::vector<double> sortedWid = wid;
    std::sort(sortedWid.begin(), sortedWid.end());
    const double sharp = sortedWid.empty() ? 0 : sortedWid[sortedWid.size() / 4];
    const double medRms = Median(rms), medDel = Median(del);
    for (Ray &r : rs)
        r.keep = r.usable && r.rms <= std::max(2.5 * medRms, 0.01) &&
                 std::abs(r.delta - medDel) <= std::max(3 * sigDel, 0.03) &&
                 r.widen - sharp <= std::max(3 * sigWid, 0.03 * prm(3));
}

bool FineFit::fitModel()
{
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            relevel();
        for (int it = 0; it < 4; ++it) {
            secJtJ.assign(kSectors, Eigen::Matrix4d::Zero());
            secJtr.assign(kSectors, Eigen::Vector4d::Zero());
            sse = 0;
            nUsed = 0;
            for (std::size_t q = 0; q < rs.size(); ++q)
                fitProfile(q);
            arcSums(0, kSectors, JtJ, Jtr);
            if (nUsed < 48)
                return false;
            const Eigen::Vector4d step = JtJ.ldlt().solve(Jtr);
            if (!step.allFinite())
                return false;
            prm += step;
            prm(3) = std::clamp(prm(3), 0.1, W / 2);
            if (!prm.allFinite() || prm(2) <= 1)
                return false;
            prune();
            if (it >= 1 && step.head<3>().norm() < 1e-3)
                break;
        }
    }
    return true;
}

int FineFit::arcSums(int first, int count, Eigen::Matrix4d &A, Eigen::Vector4d &b) const
{
    A.setZero();
    b.setZero();
    int seen = 0;
    for (int j = first; j < first + count; ++j) {
        seen += !secJtJ[j % kSectors].isZero();
        A += secJtJ[j % kSectors];
        b += secJtr[j % kSectors];
    }
    return seen;
}

void FineFit::keepHalf(int first, const Eigen::Vector4d &circle)
{
    for (Ray &r : rs)
        if ((sector(r.k) - first + kSectors) % kSectors >= kSectors / 2)
            r.usable = r.keep = false;
        else
            r.keep = r.usable;
    prm = circle;
}

std::optional<Result> FineDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c,
                               double *uncertain)
{
    FineFit f(s, start, c);
    if (!f.sampleProfiles())
        return std::nullopt;
    // Where each profile crosses its half level: points on the limb to a
    // tenth of a pixel. A tight consensus among them separates the limb from
    // edges that run close beside it (a gibbous terminator near the cusps).
    std::vector<Point> pts(f.rs.size());
    std::vector<int> withEdge;
    for (std::size_t q = 0; q < f.rs.size(); ++q)
        if (f.halfLevelPoint(q, pts[q]))
            withEdge.push_back(int(q));
    if (int(withEdge.size()) < 12)
        return std::nullopt;
    std::array<double, 3> c2{};
    if (!f.consensusCircle(pts, withEdge, c2))
        return std::nullopt;
    f.prm = Eigen::Vector4d(c2[0], c2[1], c2[2], 1.0);
    if (!f.fitModel())
        return std::nullopt;
    const auto whole = f.result(im, uncertain);
    // Nearly full, the terminator runs within a pixel or so of the limb along
    // the whole dark half, too close to part from it, and with the limb makes
    // an outline close to a smaller circle. Only the lit half is limb: when
    // one half alone gives a circle larger beyond its own error, the fit
    // goes with that half. Beyond a tenth of a pixel too, since the larger
    // of a full disc's halves is larger by chance, most on a small blurred one.
    Eigen::Vector4d circle;
    const int first = whole ? f.largerHalf(circle) : -1;
    if (first < 0)
        return whole;
    FineFit lit = f;
    lit.keepHalf(first, circle);
    if (!lit.fitModel())
        return whole;
    const auto half = lit.result(im);
    return half && half->circle.diameter - whole->circle.diameter > 3 * half->diameterError + 0.1 ? half : whole;
}

} // namespace fit::detail
