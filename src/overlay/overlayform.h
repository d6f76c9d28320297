#pragma once
// What the three see-through overlay windows share: a frameless window whose
// white pixels are neither drawn nor hit by the mouse.

#include <QRegion>
#include <QWidget>

class QPainter;
class QPen;
class TShape;

namespace overlay {

// Frameless, no taskbar entry, white background.
void SetUpOverlayWindow(QWidget *window);

// Makes the overlay a transient of the control window. A tool window without
// one names Qt's hidden client-leader window instead, which is never mapped:
// window managers and compositors reject it (GNOME's warns of an invalid
// transient parent) and cannot keep the overlay with the window it belongs to.
// Shown again after its owner was minimised, the overlay is never left minimised.
void SetOwner(QWidget *window, QWidget *owner);

// Limits the window to its non-white pixels (the colour key white): outside
// the mask the window is neither drawn nor hit by the mouse. Renders the whole
// window, so it suits windows whose contents are not known in advance.
void ApplyColourKey(QWidget *window);

// The region of the window that is drawn and takes the mouse (its non-white pixels).
QRegion KeyRegion(const QWidget *window);

// The ring's sixteen tick marks: spokes in the ring's colour, then their inner
// 90 % painted over in the key colour.
void PaintTicks(QPainter &p, const QSize &box, const TShape *ring, int thickness);

// The non-white pixels of a ring window (ticks, then the ring over them),
// drawn into an image of its own instead of rendering the whole window, so
// that a resize step of a full-size ring stays under a millisecond.
QRegion RingRegion(const QSize &window, const QRect &ring, const QPen &ringPen, int thickness);

// Sets the mask of a ring window from RingRegion.
void ApplyRingKey(QWidget *window, const TShape *ring, int thickness);

} // namespace overlay

// Position of an overlay window kept in our own variables: under a window
// manager x() and y() can lag behind our own moves.
struct OverlayPlace {
    int Left = 0, Top = 0;

protected:
    void PlaceWindow(QWidget *window, int left, int top)
    {
        Left = left;
        Top = top;
        window->move(left, top);
    }
};
