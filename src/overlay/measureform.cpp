#include "overlay/measureform.h"

#include "app/angulon.h"

namespace {
constexpr int kDesignCircleSize = 65;
const QColor kMeasureColour(0, 0, 255);
} // namespace

TMeasureForm::TMeasureForm()
{
    setObjectName(QStringLiteral("MeasureForm"));
    overlay::SetUpOverlayWindow(this);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter &p) {
        overlay::PaintTicks(p, PaintBox1->size(), ShpMeasure1, MeasureThickness);
    };
    ShpMeasure1 = new TShape(this, TShape::Circle);
    ShpMeasure1->setObjectName(QStringLiteral("ShpMeasure1"));
    ShpMeasure1->setPen(QPen(kMeasureColour, 1));
    ShpMeasure1->setBrush(Qt::NoBrush);
    ShpMeasure1->resize(kDesignCircleSize, kDesignCircleSize);
    connect(ShpMeasure1, &TShape::looksChanged, this, [this] { UpdateColourKey(); });
    FormCreate(this);
}

void TMeasureForm::FormCreate(QObject *)
{
    resize(MainForm->size());
    PaintBox1->setGeometry(0, 0, MainForm->width(), MainForm->height());
    SetPlace(MainForm->Left, MainForm->Top);
    PositionCircle();
}

void TMeasureForm::SetPlace(int left, int top)
{
    PlaceWindow(this, left, top);
}

void TMeasureForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Guard([this] { FormShow(this); });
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

void TMeasureForm::UpdateColourKey()
{
    if (isVisible()) // a hidden window gets its mask when shown
        overlay::ApplyRingKey(this, ShpMeasure1, MeasureThickness);
    PaintBox1->update();
}
