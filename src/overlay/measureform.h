#pragma once
// The measure-circle overlay: a see-through square with a blue ring.

#include "overlay/overlayform.h"

class TMeasureForm : public TOverlayForm {
    Q_OBJECT
public:
    TMeasureForm();

    TShape *ShpMeasure1;

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void PositionCircle();
    void PaintBox1Paint(QObject *Sender);
};
