#pragma once
// A picture's grey values, from its pixels as the screen gives them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace screen {

// The luma of an RGB32 picture (0xffRRGGBB words, line y at
// pixels + y * wordsPerLine), row by row without gaps: what the fit and the
// star finder work on.
std::vector<float> GreyOfRgb32(const std::uint32_t *pixels, int width, int height, std::ptrdiff_t wordsPerLine);

} // namespace screen
