#pragma once
// The base-circle overlay: a see-through square with a red ring. It also owns
// the two movement timers.

#include "app/controls.h"
#include "overlay/overlayform.h"

#include <QTimer>

class TMainForm : public QWidget, public OverlayPlace {
    Q_OBJECT
public:
    TMainForm();

    TPaintBox *PaintBox1;
    TShape *shpBase;
    QTimer *Timer1; // moves MainForm
    QTimer *Timer2; // moves MeasureForm

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void FormActivate(QObject *Sender);
    void PositionCircles();
    void PaintBox1Paint(QObject *Sender);
    void Timer1Timer(QObject *Sender);
    void Timer2Timer(QObject *Sender);

    // Places the window at (Left, Top) with the given size.
    void SetPlace(int left, int top);
    // Rebuilds the see-through mask from what the window shows now.
    void UpdateColourKey();

protected:
    void showEvent(QShowEvent *) override;
    bool event(QEvent *) override;
};
