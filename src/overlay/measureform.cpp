/*
 * Builds a blue ring overlay and gives its window the main form's square.
 */
#include "overlay/measureform.h"

#include "app/angulon.h"

namespace {
constexpr int kDesignCircleSize = 65;
} // namespace

TMeasureForm::TMeasureForm() : TOverlayForm("MeasureForm")
{
    ShpMeasure1 = MakeRing("ShpMeasure1", QColor(0, 0, 255), &MeasureThickness);
    ShpMeasure1->resize(kDesignCircleSize, kDesignCircleSize);
    // Comes after MakeRing, because centring moves the circle registered there.
    FormCreate(this);
}

void TMeasureForm::FormCreate(QObject *)
{
    SetSquare(MainForm->Square());
    PositionCircle();
}

void TMeasureForm::PositionCircle()
{
    CentreCircle();
}
