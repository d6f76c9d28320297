#pragma once
// Point sources near the start circle's ring: found, told from lines and
// letters, measured above their own ground, and centred on their own image.

#include "fit/image.h"

#include <vector>

namespace fit::detail {

struct Source {
    double x = 0, y = 0;  // centre, image px
    double ground = 0;    // the level around it
    double peak = 0;      // its highest value above the ground
    double flux = 0;      // summed above the ground within the aperture
    bool star = false;    // compact and round: a star's image
    bool saturated = false; // its core is clipped flat
    bool merged = false;  // another source within its aperture
    bool sloped = false;  // bright enough above the pixel noise to fit its ground's slope
    double sxx = 0, syy = 0, sxy = 0; // covariance of the centre once fitted, px²
};

// A clipped core: pixels within 0.1 % of the source's rise of its peak value.
constexpr double kFlatTolerance = 1e-3;

// The sources peaking in the annulus rIn..rOut (px) about (cx, cy), the
// brightest above their ground first.
std::vector<Source> FindSources(const Sampler &s, double cx, double cy, double rIn, double rOut);

// The centre from a model of the star's image fitted to its own pixels:
// clipped pixels, and pixels that stand above the model (a line across the
// star, a letter, a neighbour), are left out. False when no model fits.
bool CentreOnProfile(const Sampler &s, Source &src);

} // namespace fit::detail
