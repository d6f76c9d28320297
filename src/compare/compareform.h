#pragma once
// The comparison overlay: a hatched circle with its labels and the Sun marker,
// concentric with the measure ring.

#include "app/controls.h"
#include "overlay/overlayform.h"

#include <QLabel>

class TCompareForm : public QWidget, public OverlayPlace {
    Q_OBJECT
public:
    TCompareForm();

    TPaintBox *PaintBox1;
    TShape *shpCompare;
    QLabel *lblCompareUnitDisplay;
    QLabel *lblObjectSize;
    TShape *shpSun;

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void PaintBox1Paint(QObject *Sender);
    void PositionCircle();
    void PositionLabel();

    void SetPlace(int left, int top);
    void UpdateColourKey();

protected:
    void showEvent(QShowEvent *) override;
};
