/*
 * Turns an arrow key into a direction and a step count; any other key yields None with zero steps.
 * Alt is not tested here, so callers must check it.
 */
#include "overlay/keymove.h"

namespace overlay {

KeyMove KeyboardMove(Qt::Key key, bool shift)
{
    Direction direction;
    switch (key) {
    case Qt::Key_Up:
        direction = Direction::Up;
        break;
    case Qt::Key_Left:
        direction = Direction::Left;
        break;
    case Qt::Key_Right:
        direction = Direction::Right;
        break;
    case Qt::Key_Down:
        direction = Direction::Down;
        break;
    default:
        return {};
    }
    return {direction, shift ? kLongKeyMove : 1};
}

} // namespace overlay
