#pragma once
// The five colour swatches of the Measure and Compare pages, left to right: the
// colour each gives a circle, and whether the circle's description label then
// reads in yellow or, where yellow would not show, in the default text colour.

namespace swatch {

struct Rgb {
    int red, green, blue;
};

struct Swatch {
    Rgb colour;
    bool yellowText;
};

constexpr int kCount = 5;
constexpr Swatch kSwatches[kCount] = {
    {{255, 0, 0}, true},    // red
    {{0, 255, 0}, false},   // lime
    {{0, 0, 255}, true},    // blue
    {{0, 128, 128}, true},  // teal
    {{255, 255, 0}, false}, // yellow
};

constexpr Rgb kYellowText{255, 255, 0};

} // namespace swatch
