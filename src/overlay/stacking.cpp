#include "overlay/stacking.h"

namespace overlay {

quint32 FullScreenOwner(const Desktop &desktop, const QList<quint32> &own, quint32 current)
{
    const auto foreignFullScreen = [&](quint32 w) {
        return w != 0 && !own.contains(w) && desktop.stacking.contains(w) && desktop.fullScreen.contains(w);
    };
    if (own.isEmpty())
        return desktop.minimised.contains(current) && foreignFullScreen(current) ? current : 0;
    if (own.contains(desktop.active))
        return 0;
    if (foreignFullScreen(desktop.active))
        return desktop.active;
    if (foreignFullScreen(current))
        return current;
    // Nothing focused: the window manager can still keep a full-screen window
    // over ours (openbox does); the topmost one above any of ours.
    bool oursBelow = false;
    quint32 owner = 0;
    for (quint32 w : desktop.stacking) {
        if (own.contains(w))
            oursBelow = true;
        else if (oursBelow && foreignFullScreen(w))
            owner = w;
    }
    return owner;
}

} // namespace overlay
