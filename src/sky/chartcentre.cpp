/*
 * Picks the window at a point from a stacking list, passing over the program's own, and finds a
 * rectangle's middle.
 */
#include "sky/chartcentre.h"

#include <algorithm>

namespace sky {

std::optional<QRect> WindowAt(const std::vector<TopLevel> &stacking, QPoint point, const QList<quint32> &own)
{
    const auto ours = [&own](const TopLevel &w) {
        return own.contains(w.id) ||
               std::any_of(w.within.begin(), w.within.end(), [&own](quint32 id) { return own.contains(id); });
    };
    for (auto w = stacking.rbegin(); w != stacking.rend(); ++w)
        if (w->rect.contains(point) && !ours(*w))
            return w->rect;
    return std::nullopt;
}

QPoint Middle(const QRect &r)
{
    // QRect::center would give 49 for a width of 100 starting at 0; this gives 50.
    return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

} // namespace sky
