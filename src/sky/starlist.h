#pragma once
// The stars of a picture, found with SEP: the list of positions solve-field
// is given instead of the picture (sky/solvefield.h writes it).
//
// FindStars returns the compact, round point sources of a grey picture,
// brightest first, at most `most` of them; an empty list when the picture is
// smaller than 16 px a side or holds no such source. What is no star is left
// out: a source cut by the picture's edge, a stroke or a line (elongated), a
// letter of a name, a ring or a box (its light spread over more pixels than a
// star's of the same size and peak, dark at its centre, or laid out unlike a
// star's), and anything wider than kWidestStarPx. It refuses (nothing, the
// reason in *error) only when SEP fails, which it does when it runs out of
// memory.

#include "fit/fit.h"

#include <QString>

#include <optional>
#include <vector>

namespace sky {

// A star found in a picture: its centre (pixel x covers [x, x + 1), y down)
// and its light above the background, in the picture's grey units.
struct ListedStar {
    double x = 0, y = 0;
    double flux = 0;
};

// About as many stars as the solver needs to identify a field quickly; more
// only slow it.
constexpr int kListedStars = 100;
// The widest star image kept (the semi-major axis of its light, px): a
// planetarium's brightest stars are glows a few pixels across, not discs.
constexpr double kWidestStarPx = 8;

std::optional<std::vector<ListedStar>> FindStars(const fit::GreyImage &image, int most = kListedStars,
                                                 QString *error = nullptr);

} // namespace sky
