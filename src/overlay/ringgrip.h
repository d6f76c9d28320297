#pragma once
// The band along a ring that takes the pointer, on X11. A shaped window is hit
// only where it is drawn (the X server takes its input shape within its bounding
// shape), so the ring's own window cannot take a band wider than its ink: an
// input-only window of its own lies just above the overlay, shaped to the band.

#include "overlay/geometry.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <vector>

class QWidget;

namespace overlay {

class RingGrip : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Null off X11: the band then is the ring's own pixels (none take the pointer).
    static RingGrip *Make(QWidget *overlay);
    ~RingGrip() override;

    // Where the overlay's window is (device pixels of the X screen) and its band
    // in them; an empty band or `shown` false takes the grip away.
    void Follow(const QRect &device, const std::vector<Rect> &band, bool shown);
    bool Holding() const { return holding_; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

signals:
    void pressed();
    // The pointer's travel since the press, in device pixels.
    void dragged(int dx, int dy);
    void released();
    // Wheel notches away from the user (positive) or toward, and whether Shift was held.
    void wheeled(int notches, bool shift);

private:
    RingGrip(QWidget *overlay, quint32 window);
    // Keeps the grip just above the overlay's top-level window (its frame under
    // a window manager): whatever restacks the desktop may have put it elsewhere.
    void Restack();

    QWidget *overlay_;
    quint32 window_;
    quint32 root_ = 0;
    quint32 stackingAtom_ = 0;
    quint32 openCursor_ = 0, closedCursor_ = 0;
    bool mapped_ = false, holding_ = false;
    QRect device_;
    QRegion band_;
    QPoint pressedAt_;
    QTimer restack_;
};

} // namespace overlay
