#pragma once
// The see-through overlay windows: a frameless square over the desktop whose
// white pixels (the colour key) are neither drawn nor hit by the mouse. Where a
// compositor draws the windows they are transparent there as well.

#include "app/controls.h"
#include "overlay/geometry.h"

#include <QPointF>
#include <QRegion>
#include <vector>
#include <QWidget>

namespace overlay {

class RingGrip;

// Frameless, no taskbar entry, white background, or transparent with per-pixel
// alpha where a compositor runs (screen::OverlayAlpha, chosen as the window is
// made: the alpha picks its X visual). Unmanaged under a window manager that
// would not let the program place it (Weston's).
void SetUpOverlayWindow(QWidget *window);

// What the overlay shows where it draws nothing: the key colour, or
// transparent with per-pixel alpha; FillGround paints a rectangle with it.
QColor Ground(const QWidget *window);
void FillGround(QPainter &p, const QWidget *window, const QRect &rect);

// Makes the overlay a transient of the control window. A tool window without
// one names Qt's hidden client-leader window instead, which is never mapped:
// window managers and compositors reject it (GNOME's warns of an invalid
// transient parent) and cannot keep the overlay with the window it belongs to.
// Shown again after its owner was minimised, the overlay is never left
// minimised. Where the two overlap the owner shows (KeepBeneath).
void SetOwner(QWidget *window, QWidget *owner);

// Limits the window to its non-white pixels: renders the whole window at its
// device pixel ratio, so it suits windows whose contents are not known in advance.
void ApplyColourKey(QWidget *window);

// The region of the window that is drawn and takes the mouse (its non-white
// pixels), in the device pixels of its screen.
QRegion KeyRegion(const QWidget *window);

} // namespace overlay

// One overlay window. It owns its place: Left and Top are our own variables
// (under a window manager x() and y() can lag behind our own moves), and every
// move goes through SetPlace. A ring overlay also owns its circle's size and
// centring; whatever changes where its circle lies or how large it is emits
// circleChanged().
class TOverlayForm : public QWidget {
    Q_OBJECT
public:
    int Left = 0, Top = 0;
    TPaintBox *PaintBox1;

    void SetPlace(int left, int top);
    // The square, in logical pixels of the desktop, with the paint box filling it.
    void SetSquare(const overlay::Rect &square);
    overlay::Rect Square() const;
    // The ring overlay's circle: its diameter, then centred in the window.
    void SetCircleDiameter(int diameter);
    // Centres the circle (and what belongs to it) in the window and re-keys.
    void CentreCircle();
    // Rebuilds the see-through mask from what the window shows now, and repaints.
    // A hidden window gets its mask when shown (the show event comes before the
    // window is mapped), which keeps start-up free of this work.
    void UpdateColourKey();
    // While on, the window shows nothing at all (an empty shape): a fit reads
    // the screen beneath, and a ring must not cover the edge it sits on.
    void SetSeeThrough(bool on);
    // Marks on the stars a fit measured (logical pixels of the desktop), drawn
    // with the ring in its colour; none clears them.
    void SetStarMarks(const std::vector<QPointF> &stars);
    // Those marks' centres, in the window's device pixels.
    std::vector<QPoint> StarMarkCentres() const;
    // The ring as this window draws it, in its device pixels.
    overlay::DeviceRing RingLayout() const;
    // Qt makes a new native window when it shows one whose stay-on-top hint
    // changed since it was last shown; the new window has no shape until given one.
    void setVisible(bool visible) override;

    // Runs at every show, before the window is mapped and keyed once for
    // whatever it placed.
    virtual void FormShow(QObject *Sender);

signals:
    // The window's place or size, or its circle's diameter, changed.
    void circleChanged();
    // The band along the ring, under the pointer: pressed with the left button,
    // dragged (the pointer's travel since the press, device pixels, until the
    // release), and the wheel turned (notches away from the user, and whether
    // Shift was held).
    void ringPressed();
    void ringDragged(int dx, int dy);
    void ringWheeled(int notches, bool shift);

protected:
    explicit TOverlayForm(const char *name);
    // The circle this window sizes and centres; the window re-keys when its looks change.
    void SetCircle(TShape *circle);
    // A circle outline of pen width 1 in the colour, without fill, that the
    // window shows as a ring (ShowRing).
    TShape *MakeRing(const char *name, const QColor &colour, const int *thickness);
    // The window shows this circle as a ring with its ticks at *thickness, drawn
    // by the window itself in device pixels. Without a ring it shows its children
    // and is keyed from a rendering of them.
    void ShowRing(TShape *ring, const int *thickness);
    // Re-keys the window whenever the shape's looks change.
    void KeyFollows(TShape *shape);
    // What CentreCircle places: the circle, centred in the window.
    virtual void PlaceCircle();

    void showEvent(QShowEvent *) override;

private:
    // The band along the ring follows what the window shows and where it is.
public:
    // The grip follows the ring's place and band, less the owner's frame the shape is cut by.
    void FollowGrip();

private:

    TShape *circle_ = nullptr;
    overlay::RingGrip *grip_ = nullptr; // a ring's band on X11
    const int *thickness_ = nullptr; // null unless the window draws its circle as a ring
    bool screenHooked_ = false;
    // While true, UpdateColourKey waits: the show keys once for all it ran.
    bool keyHeld_ = false;
    bool seeThrough_ = false;
    std::vector<QPointF> stars_;
};
