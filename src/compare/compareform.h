#pragma once
// The comparison overlay: a hatched circle with its labels and the Sun marker,
// concentric with the measure ring.

#include "overlay/overlayform.h"

#include <QLabel>

class TCompareForm : public TOverlayForm {
    Q_OBJECT
public:
    TCompareForm();

    TShape *shpCompare;
    QLabel *lblCompareUnitDisplay;
    QLabel *lblObjectSize;
    TShape *shpSun;

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender) override;
    void PositionCircle();
    void PositionLabel();

protected:
    // The circle centred, and the Sun marker at its centre.
    void PlaceCircle() override;
};
