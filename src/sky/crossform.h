#pragma once
// The chart-centre overlay: a small see-through cross that marks the centre
// of the chart's projection. It moves as the circles do, by the arrow buttons
// (its own timer) and the keys, when the Measure page moves the centre.

#include "overlay/overlayform.h"

#include <QPoint>
#include <QTimer>

class TCrossForm : public TOverlayForm {
    Q_OBJECT
public:
    TCrossForm();

    // Moves the cross while an arrow button is held down.
    QTimer *MoveTimer;

    // The centre it marks, logical pixels of the desktop: the corner its four
    // arms meet at, between pixel centres as a planetarium's view centre is.
    QPoint Centre() const;
    void SetCentre(QPoint centre);

    // One movement step of a pixel, kept on the desktop.
    void Step(overlay::Direction direction);

signals:
    // Moved by a step: the centre is the user's now.
    void stepped();

private:
    void Paint(QPainter &p);
};

extern TCrossForm *CrossForm;
