#pragma once
// Whether a picture of the screen still shows one of our own circles. A read
// taken before a circle left the screen, or before the window beneath repainted
// where it was, would fit the ring itself.

#include <cstddef>
#include <cstdint>

namespace screen {

// 32-bit pixels 0xffRRGGBB, row by row, `stride` pixels apart.
struct Picture {
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    const std::uint32_t *pixels = nullptr;
};

// A ring in the picture's pixels: its outer diameter and its colour (0xRRGGBB).
struct Ring {
    double cx = 0, cy = 0, diameter = 0;
    std::uint32_t rgb = 0;
};

// Whether the picture shows the ring: along most of the ring that lies in the
// picture, a pixel of the ring's colour where the ring is drawn, on a ground of
// another colour (a ring coloured like the ground beneath cannot be told).
bool ShowsRing(const Picture &picture, const Ring &ring);

} // namespace screen
