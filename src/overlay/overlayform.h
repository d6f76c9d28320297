#pragma once
// The see-through overlay windows: a frameless square over the desktop whose
// white pixels (the colour key) are neither drawn nor hit by the mouse.

#include "app/controls.h"
#include "overlay/geometry.h"

#include <QRegion>
#include <QWidget>
#include <functional>

namespace overlay {

// Frameless, no taskbar entry, white background. Unmanaged under a window
// manager that would not let the program place it (Weston's).
void SetUpOverlayWindow(QWidget *window);

// Makes the overlay a transient of the control window. A tool window without
// one names Qt's hidden client-leader window instead, which is never mapped:
// window managers and compositors reject it (GNOME's warns of an invalid
// transient parent) and cannot keep the overlay with the window it belongs to.
// Shown again after its owner was minimised, the overlay is never left minimised.
void SetOwner(QWidget *window, QWidget *owner);

// Limits the window to its non-white pixels: renders the whole window at its
// device pixel ratio, so it suits windows whose contents are not known in advance.
void ApplyColourKey(QWidget *window);

// The region of the window that is drawn and takes the mouse (its non-white
// pixels), in the device pixels of its screen.
QRegion KeyRegion(const QWidget *window);

// Draws a ring overlay in device pixels: the key colour everywhere, the sixteen
// tick marks (the outer 10 % of each spoke, in the ink), then the ring over them.
void DrawRingOverlay(QPainter &p, const DeviceRing &ring, const QColor &ink);

// The non-white pixels of a ring overlay, drawn into an image of its own rather
// than rendering the whole window, so that a resize step stays under a millisecond.
QRegion RingRegion(const DeviceRing &ring);

} // namespace overlay

// One overlay window. Its place is kept in our own variables: under a window
// manager x() and y() can lag behind our own moves.
class TOverlayForm : public QWidget {
    Q_OBJECT
public:
    int Left = 0, Top = 0;
    TPaintBox *PaintBox1;

    void SetPlace(int left, int top);
    // The square, in logical pixels of the desktop, with the paint box filling it.
    void SetSquare(const overlay::Rect &square);
    // Rebuilds the see-through mask from what the window shows now, and repaints.
    // A hidden window gets its mask when shown (the show event comes before the
    // window is mapped), which keeps start-up free of this work.
    void UpdateColourKey();
    // The ring as this window draws it, in its device pixels.
    overlay::DeviceRing RingLayout() const;
    // Qt makes a new native window when it shows one whose stay-on-top hint
    // changed since it was last shown; the new window has no shape until given one.
    void setVisible(bool visible) override;

protected:
    explicit TOverlayForm(const char *name);
    // The window shows this ring with its ticks at *thickness, drawn by the
    // window itself in device pixels. Without a ring it shows its children and is
    // keyed from a rendering of them.
    void ShowRing(TShape *ring, const int *thickness);
    // Runs (guarded) at every show, before the window is mapped.
    std::function<void()> OnShow;

    void showEvent(QShowEvent *) override;

private:
    TShape *ring_ = nullptr;
    const int *thickness_ = nullptr;
    bool screenHooked_ = false;
};
