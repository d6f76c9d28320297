#pragma once
// The coarse disc: edges along rays from the start circle's centre, and the
// circle most of them agree on, to a pixel or two. The limb fit starts there.

#include "fit/image.h"

#include <optional>
#include <vector>

namespace fit::detail {

// How far the disc fit looks from the start circle: the disc's centre within
// kSearchCentre of the start's radius of the start's centre, its radius
// kSearchRadiusMin to kSearchRadiusMax times the start's (ratios). A circle
// put over a disc by eye is rarely further off, and further out another
// edge is likelier the one found than the disc meant.
constexpr double kSearchCentre = 0.45, kSearchRadiusMin = 0.6, kSearchRadiusMax = 1.5;

struct CoarseFit {
    double cx, cy, r;         // the circle, image px
    int polarity;             // +1: the disc is brighter than its ground
    std::vector<char> inlier; // per coarse ray: an edge on the circle
    int rays;
    double tol;   // px: how far off the circle an edge still counts
    double noise; // of single pixels, the image's units
    double span;  // of the values along the rays, the image's units
};

// Edges along rays from the start centre, then the circle most of them agree
// on: within a pixel or so, or, given `band` (of the start's radius), within
// that band of it.
std::optional<CoarseFit> CoarseDisc(const Sampler &s, const Circle &start, double band = 0);

} // namespace fit::detail
