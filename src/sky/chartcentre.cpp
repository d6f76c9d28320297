/*
 * Searches the bottom-first stacking from its end for the first foreign window holding a point,
 * and halves a rectangle's sides.
 */
#include "sky/chartcentre.h"

namespace sky {

std::optional<QRect> WindowAt(const std::vector<TopLevel> &stacking, QPoint point, const QList<quint32> &own)
{
    for (auto w = stacking.rbegin(); w != stacking.rend(); ++w)
        if (w->rect.contains(point) && !own.contains(w->id))
            return w->rect;
    return std::nullopt;
}

QPoint Middle(const QRect &r)
{
    // A width of 1920 from x = 0 gives 960, where QRect::center() gives 959.
    return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

} // namespace sky
