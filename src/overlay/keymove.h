#pragma once
// Moving the selected circle from the keyboard: Alt+arrow takes one movement
// step of the arrow buttons, Alt+Shift+arrow ten.

#include <QtCore/qnamespace.h>

namespace overlay {

constexpr int kLongKeyMove = 10;

struct KeyMove {
    int direction = 0; // as MoveDirection: 1 up, 2 left, 3 right, 4 down; 0 no move
    int steps = 0;
    bool operator==(const KeyMove &) const = default;
};

KeyMove KeyboardMove(Qt::Key key, bool shift);

} // namespace overlay
