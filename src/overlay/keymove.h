#pragma once
// Moving the selected circle from the keyboard: Alt+arrow takes one movement
// step of the arrow buttons, Alt+Shift+arrow ten.

#include "overlay/geometry.h"

#include <QtCore/qnamespace.h>

namespace overlay {

constexpr int kLongKeyMove = 10;

struct KeyMove {
    Direction direction = Direction::None;
    int steps = 0;
    bool operator==(const KeyMove &) const = default;
};

KeyMove KeyboardMove(Qt::Key key, bool shift);

} // namespace overlay
