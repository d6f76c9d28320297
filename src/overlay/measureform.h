#pragma once
// The measure-circle overlay: a see-through square with a blue ring.

#include "app/controls.h"
#include "overlay/overlayform.h"

class TMeasureForm : public QWidget, public OverlayPlace {
    Q_OBJECT
public:
    TMeasureForm();

    TPaintBox *PaintBox1;
    TShape *ShpMeasure1;

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void PositionCircle();
    void PaintBox1Paint(QObject *Sender);

    void SetPlace(int left, int top);
    void UpdateColourKey();

protected:
    void showEvent(QShowEvent *) override;
};
