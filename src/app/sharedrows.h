#pragma once
// Rows of controls that two pages of the control window share in shape, each
// page with its own names and places: the angle boxes (Calculate and Measure)
// and the colour and line thickness row (Measure and Compare).

#include "app/controls.h"

#include <QLabel>
#include <QLineEdit>
#include <array>
#include <tuple>

namespace rows {

// Degrees, minutes and seconds boxes, a colon between each two and a heading
// ("Deg", "Min", "Sec") above each.
struct AnglePlan {
    // The Deg, Min and Sec headings, the degrees box, the first colon, the
    // minutes box, the second colon and the seconds box.
    std::array<const char *, 8> names;
    std::array<int, 8> lefts;
    int headingTop, boxTop, colonTop, secondsTop;
};
using AngleRow = std::tuple<QLabel *, QLabel *, QLabel *, QLineEdit *, QLabel *, QLineEdit *, QLabel *, QLineEdit *>;
// In the order of the plan's names.
AngleRow MakeAngleRow(QWidget *parent, const AnglePlan &plan);

// "Change colour", five swatches, an up-down with its figure and "Line thickness".
struct LooksPlan {
    // The caption, the five swatches left to right, the up-down, its figure
    // and the thickness caption.
    std::array<const char *, 9> names;
    int captionTop, captionWidth, swatchTop, thicknessCaptionWidth;
};
using LooksRow = std::tuple<QLabel *, TShape *, TShape *, TShape *, TShape *, TShape *, TUpDown *, QLabel *, QLabel *>;
// In the order of the plan's names.
LooksRow MakeLooksRow(QWidget *parent, const LooksPlan &plan);

} // namespace rows
