#include "overlay/measureform.h"

#include "app/angulon.h"

namespace {
constexpr int kDesignCircleSize = 65;
const QColor kMeasureColour(0, 0, 255);
} // namespace

TMeasureForm::TMeasureForm() : TOverlayForm("MeasureForm")
{
    ShpMeasure1 = new TShape(this, TShape::Circle);
    ShpMeasure1->setObjectName(QStringLiteral("ShpMeasure1"));
    ShpMeasure1->setPen(QPen(kMeasureColour, 1));
    ShpMeasure1->setBrush(Qt::NoBrush);
    ShpMeasure1->resize(kDesignCircleSize, kDesignCircleSize);
    ShowRing(ShpMeasure1, &MeasureThickness);
    OnShow = [this] { FormShow(this); };
    FormCreate(this);
}

void TMeasureForm::FormCreate(QObject *)
{
    SetSquare({MainForm->Left, MainForm->Top, MainForm->width(), MainForm->height()});
    PositionCircle();
}

void TMeasureForm::FormShow(QObject *)
{
    UpdateColourKey();
}

void TMeasureForm::PositionCircle()
{
    ShpMeasure1->move(MainForm->width() / 2 - ShpMeasure1->width() / 2,
                      MainForm->height() / 2 - ShpMeasure1->height() / 2);
    UpdateColourKey();
}

void TMeasureForm::PaintBox1Paint(QObject *)
{
    PaintBox1->update();
}
