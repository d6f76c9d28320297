#pragma once
// The base-circle overlay: a see-through square with a red ring. It also owns
// the two movement timers.

#include "overlay/overlayform.h"

#include <QTimer>

class TMainForm : public TOverlayForm {
    Q_OBJECT
public:
    TMainForm();

    TShape *shpBase;
    QTimer *Timer1; // moves MainForm
    QTimer *Timer2; // moves MeasureForm, and CompareForm with it

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender) override;
    void FormActivate(QObject *Sender);
    void PositionCircles();
    void Timer1Timer(QObject *Sender);
    void Timer2Timer(QObject *Sender);

    // One movement step of a circle's overlay (kBaseCircle or kMeasureCircle)
    // within the movement limits. The comparison overlay goes with the measure
    // circle's, whether or not that moved.
    void StepCircle(int circle, overlay::Direction direction);
    // The overlay of a circle (kBaseCircle, kMeasureCircle).
    TOverlayForm *CircleOverlay(int circle);
    // A circle's overlay put at (left, top), which the caller has kept within the limits.
    void PlaceCircleAt(int circle, int left, int top);
    overlay::Limits MovementLimits() const;

    // Sizes and centres the window on a screen (logical pixels of the desktop)
    // and sets the movement limits from the desktop, the bounding rectangle of
    // all screens.
    void FitToScreen(const QRect &screen, const QRect &desktop);
    // The screen and desktop of the last FitToScreen.
    QRect FittedScreen, FittedDesktop;

protected:
    bool event(QEvent *) override;
};
