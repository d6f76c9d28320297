#pragma once
// The measure-circle overlay: a see-through square with a blue ring. Its
// FormShow is the overlays' own: the window is keyed at every show.

#include "overlay/overlayform.h"

class TMeasureForm : public TOverlayForm {
    Q_OBJECT
public:
    TMeasureForm();

    TShape *ShpMeasure1;

    void FormCreate(QObject *Sender);
    void PositionCircle();
};
