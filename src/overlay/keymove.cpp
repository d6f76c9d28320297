#include "overlay/keymove.h"

namespace overlay {

KeyMove KeyboardMove(Qt::Key key, bool shift)
{
    int direction = 0;
    switch (key) {
    case Qt::Key_Up:
        direction = 1;
        break;
    case Qt::Key_Left:
        direction = 2;
        break;
    case Qt::Key_Right:
        direction = 3;
        break;
    case Qt::Key_Down:
        direction = 4;
        break;
    default:
        return {};
    }
    return {direction, shift ? kLongKeyMove : 1};
}

} // namespace overlay
