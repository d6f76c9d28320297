/*
 * Places the base circle's window and moves either circle's window a step at a time. A timer tick
 * hands MoveDirection to StepCircle, which works out the new place within the stored limits and
 * passes it to PlaceCircleAt, so that the comparison window and the screen scales follow.
 * FitToScreen has to set those limits before a step is taken; the constructor sees to that through
 * FormCreate.
 */
#include "overlay/mainform.h"

#include "app/angulon.h"
#include "overlay/geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr int kDesignCircleSize = 400;
constexpr int kMediumInterval = 20;
} // namespace

TMainForm::TMainForm() : TOverlayForm("MainForm")
{
    // The ring keeps the address of BaseThickness and reads it at each drawing, so a later change
    // needs no new ring.
    shpBase = MakeRing("shpBase", QColor(255, 0, 0), &BaseThickness);
    for (QTimer **t : {&Timer1, &Timer2}) {
        *t = new QTimer(this);
        (*t)->setTimerType(Qt::PreciseTimer);
        (*t)->setInterval(kMediumInterval);
    }
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(Timer1); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { Guard([this] { Timer2Timer(Timer2); }); });
    // Comes last because it resizes shpBase.
    FormCreate(this);
}

void TMainForm::FormCreate(QObject *)
{
    BaseCircleSize = kDesignCircleSize;
    MeasureCircleSize = kDesignCircleSize;
    // Width from one scale, height from the other, as the design has it: both
    // are the same 400, so the ring starts round.
    shpBase->resize(BaseCircleSize, MeasureCircleSize);
    const QScreen *screen = QGuiApplication::primaryScreen();
    FitToScreen(screen->geometry(), screen->virtualGeometry());
    FirstActivation = true;
}

void TMainForm::FitToScreen(const QRect &screen, const QRect &desktop)
{
    FittedScreen = screen;
    FittedDesktop = desktop;
    const auto rect = [](const QRect &r) { return overlay::Rect{r.x(), r.y(), r.width(), r.height()}; };
    const overlay::Rect r = overlay::OverlayRect(rect(screen));
    // This can emit circleChanged while the four limits below still hold their former values.
    SetSquare(r);
    const overlay::Limits l = overlay::MovementLimits(r, rect(desktop));
    OverlayMinTop = l.minTop;
    OverlayMaxTop = l.maxTop;
    OverlayMinLeft = l.minLeft;
    OverlayMaxLeft = l.maxLeft;
}

bool TMainForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Guard([this] { FormActivate(this); });
    return QWidget::event(e);
}

void TMainForm::FormShow(QObject *)
{
    // The key is held during a show, so the re-key asked for here waits and runs once afterwards.
    PositionCircles();
}

void TMainForm::FormActivate(QObject *)
{
    // While the flag is set, an activation hides the window instead of raising it.
    if (FirstActivation) {
        hide();
    } else {
        show();
        raise();
    }
}

void TMainForm::PositionCircles()
{
    CentreCircle();
}

void TMainForm::Timer1Timer(QObject *)
{
    StepCircle(kBaseCircle, overlay::Direction(MoveDirection));
}

void TMainForm::Timer2Timer(QObject *)
{
    StepCircle(kMeasureCircle, overlay::Direction(MoveDirection));
}

TOverlayForm *TMainForm::CircleOverlay(int circle)
{
    // Every value other than kBaseCircle gives the measure window.
    return circle == kBaseCircle ? static_cast<TOverlayForm *>(this) : MeasureForm;
}

void TMainForm::StepCircle(int circle, overlay::Direction direction)
{
    const TOverlayForm *w = CircleOverlay(circle);
    int left = w->Left, top = w->Top;
    // Changes only the local copies; the window moves in PlaceCircleAt.
    overlay::MoveStep(left, top, direction, MovementLimits());
    PlaceCircleAt(circle, left, top);
}

overlay::Limits TMainForm::MovementLimits() const
{
    // Filled by position: top pair first, then left.
    return {OverlayMinTop, OverlayMaxTop, OverlayMinLeft, OverlayMaxLeft};
}

void TMainForm::PlaceCircleAt(int circle, int left, int top)
{
    CircleOverlay(circle)->SetPlace(left, top);
    if (circle == kMeasureCircle)
        CompareForm->SetPlace(MeasureForm->Left, MeasureForm->Top);
    Form2->CheckScreenScales();
}
