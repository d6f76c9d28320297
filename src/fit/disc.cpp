// The disc fit from the start circle to the answer: a drawn disc's hard
// edge measured on its points (ellipse.cpp), any other on its profiles by the
// limb model (limb.cpp).

#include "fit/ellipse.h"
#include "fit/limb.h"

namespace fit {
namespace {

// One pass from a start circle: a drawn disc's hard edge (*hard set), else
// the limb model's circle; uncertain: the error of an edge too uncertain to
// measure, if that is all it found. rough: a drawn disc's circle only.
std::optional<Result> DiscFrom(const GreyImage &image, const Circle &start, bool &hard, double &uncertain,
                               bool rough = false)
{
    using namespace detail;
    const Sampler s{image};
    const auto coarse = CoarseDisc(s, start);
    // A hard edge, as a planetarium draws a disc, lies where the profile
    // leaves the ground, not at its half level: a darkened limb moves
    // that inwards. An oblate planet's limb strays from the mean circle
    // by more than the tight coarse fit allows.
    hard = false;
    const auto wide = !coarse || Drawn(*coarse) ? CoarseDisc(s, start, kOblateBand / 2) : std::nullopt;
    auto points = wide && Drawn(*wide) ? EdgePointDisc(s, image, start, *wide, &hard, rough) : std::nullopt;
    // A round disc is one the tight coarse fit found: the wide one alone
    // takes a checkerboard's cells for one.
    if (points && points->polarDiameter == 0 && !coarse)
        points.reset();
    if (!points && coarse && Drawn(*coarse))
        points = EdgePointDisc(s, image, start, *coarse, &hard, rough);
    if (points && hard)
        return points;
    hard = false;
    return coarse ? FineDisc(s, image, start, *coarse, &uncertain) : std::nullopt;
}

// Within the reach the fit promises from its start (fit.h).
bool Within(const Circle &start, const Result &r)
{
    const double r0 = start.diameter / 2, minor = r.polarDiameter > 0 ? r.polarDiameter / 2 : r.circle.diameter / 2;
    return detail::Dist(r.circle.cx - start.cx, r.circle.cy - start.cy) <= 0.5 * r0 && minor >= 0.5 * r0 &&
           r.circle.diameter / 2 <= 1.7 * r0;
}

} // namespace

std::optional<Result> FitDiscEdge(const GreyImage &image, const Circle &start, Refusal *why)
{
    double uncertain = 0;
    std::optional<Result> found;
    if (detail::UsableImage(image) && detail::UsableStart(image, start)) {
        // On a hard edge, where a rough start left the coarse circle decides
        // which pixels' edges the limb is measured on, and whether a phase's
        // cut shows: the fit starts again from the circle through them, as
        // Fit to image pressed again on the fitted circle does.
        bool hard = false;
        found = DiscFrom(image, start, hard, uncertain, true);
        if (found && hard) {
            double again = 0;
            auto second = DiscFrom(image, found->circle, hard, again);
            found = second && hard && Within(start, *second) ? second : DiscFrom(image, start, hard, uncertain);
        }
    }
    if (!found && why)
        *why = uncertain > 0 ? Refusal{Refusal::EdgeUncertain, uncertain} : Refusal{};
    return found;
}

} // namespace fit
