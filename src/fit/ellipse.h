#pragma once
// The limb as points, one a ray, between the last pixel that stands off the
// ground and the next, and the ellipse or circle through them: a hard
// (aliased) edge on a textured, limb-darkened disc as a planetarium draws it,
// and an oblate planet.

#include "fit/coarse.h"

#include <optional>
#include <vector>

namespace fit::detail {

// How far the limb may stray from the coarse circle (of its radius): an
// oblate planet's equator and pole lie about half its flattening either
// side of the mean circle, and Jupiter and Saturn, the flattest, are 6.5 %
// and 10 % flat.
constexpr double kOblateBand = 0.06;

// A drawn screen's pixels differ from their neighbours by less than 1 % of
// the disc's contrast (not at all on the corpus); a photograph's, and the
// synthetic scenes', by 2 % and more. Only a drawn screen has hard edges.
constexpr double kDrawnNoise = 0.01;
inline bool Drawn(const CoarseFit &c) { return c.noise <= kDrawnNoise * c.span; }

// The disc's edge: the ellipse when it is measurably not round (Result's
// polarDiameter set), else the circle. Nothing without a limb seen round
// most of the ring. *hard: whether the edge is hard (aliased), which these
// points measure; a blurred edge's lie outside it, and the limb model's not.
// rough: only the circle through the points, without its error, for a start.
std::optional<Result> EdgePointDisc(const Sampler &s, const GreyImage &im, const Circle &start, const CoarseFit &c,
                                    bool *hard, bool rough = false);

} // namespace fit::detail
