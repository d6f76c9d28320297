#include "overlay/mainform.h"

#include "app/angulon.h"
#include "overlay/geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr int kDesignCircleSize = 400;
constexpr int kMediumInterval = 20;
const QColor kBaseColour(255, 0, 0);
} // namespace

TMainForm::TMainForm()
{
    setObjectName(QStringLiteral("MainForm"));
    overlay::SetUpOverlayWindow(this);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter &p) { overlay::PaintTicks(p, PaintBox1->size(), shpBase, BaseThickness); };
    shpBase = new TShape(this, TShape::Circle);
    shpBase->setObjectName(QStringLiteral("shpBase"));
    shpBase->setPen(QPen(kBaseColour, 1));
    shpBase->setBrush(Qt::NoBrush);
    for (QTimer **t : {&Timer1, &Timer2}) {
        *t = new QTimer(this);
        (*t)->setTimerType(Qt::PreciseTimer);
        (*t)->setInterval(kMediumInterval);
    }
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(Timer1); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { Guard([this] { Timer2Timer(Timer2); }); });
    connect(shpBase, &TShape::looksChanged, this, [this] { UpdateColourKey(); });
    FormCreate(this);
}

void TMainForm::FormCreate(QObject *)
{
    BaseCircleSize = kDesignCircleSize;
    MeasureCircleSize = kDesignCircleSize;
    shpBase->resize(BaseCircleSize, MeasureCircleSize);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const overlay::Rect r = overlay::OverlayRect(screen.width(), screen.height());
    resize(r.width, r.height);
    PaintBox1->setGeometry(0, 0, r.width, r.height);
    SetPlace(r.left, r.top);
    const overlay::Limits l = overlay::MovementLimits(r, screen.width());
    OverlayMinTop = l.minTop;
    OverlayMaxTop = l.maxTop;
    OverlayMinLeft = l.minLeft;
    OverlayMaxLeft = l.maxLeft;
    FirstActivation = true;
}

void TMainForm::SetPlace(int left, int top)
{
    PlaceWindow(this, left, top);
}

void TMainForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Guard([this] { FormShow(this); });
}

bool TMainForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Guard([this] { FormActivate(this); });
    return QWidget::event(e);
}

void TMainForm::FormShow(QObject *)
{
    UpdateColourKey();
    PositionCircles();
}

void TMainForm::FormActivate(QObject *)
{
    if (FirstActivation) {
        hide();
    } else {
        show();
        raise();
    }
}

void TMainForm::PositionCircles()
{
    shpBase->move(width() / 2 - shpBase->width() / 2, height() / 2 - shpBase->height() / 2);
    UpdateColourKey();
}

void TMainForm::PaintBox1Paint(QObject *)
{
    PaintBox1->update();
}

void TMainForm::UpdateColourKey()
{
    // A hidden window gets its mask when shown (the show event comes before
    // the window is mapped), which keeps start-up free of this work.
    if (isVisible())
        overlay::ApplyRingKey(this, shpBase, BaseThickness);
    PaintBox1->update();
}

void TMainForm::Timer1Timer(QObject *)
{
    int left = Left, top = Top;
    overlay::MoveStep(left, top, MoveDirection, {OverlayMinTop, OverlayMaxTop, OverlayMinLeft, OverlayMaxLeft});
    SetPlace(left, top);
}

void TMainForm::Timer2Timer(QObject *)
{
    int left = MeasureForm->Left, top = MeasureForm->Top;
    overlay::MoveStep(left, top, MoveDirection, {OverlayMinTop, OverlayMaxTop, OverlayMinLeft, OverlayMaxLeft});
    MeasureForm->SetPlace(left, top);
    CompareForm->SetPlace(MeasureForm->Left, MeasureForm->Top);
}
