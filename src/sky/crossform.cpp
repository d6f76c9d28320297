#include "sky/crossform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

TCrossForm *CrossForm = nullptr;

namespace {
// An arm from 3 to 12 pixels off the centre, two pixels wide so that it lies
// evenly on both sides of it; the centre itself stays clear to see the sky.
constexpr int kHalf = 12;
constexpr int kGap = 3;
const QColor kCrossColour(0, 200, 0);
} // namespace

TCrossForm::TCrossForm() : TOverlayForm("CrossForm")
{
    resize(2 * kHalf, 2 * kHalf);
    PaintBox1->setGeometry(0, 0, 2 * kHalf, 2 * kHalf);
    PaintBox1->OnPaint = [this](QPainter &p) { Paint(p); };
    MoveTimer = new QTimer(this);
    MoveTimer->setObjectName(QStringLiteral("MoveTimer"));
    MoveTimer->setTimerType(Qt::PreciseTimer);
    MoveTimer->setInterval(20);
}

void TCrossForm::Paint(QPainter &p)
{
    overlay::FillGround(p, this, PaintBox1->rect());
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const int along : {0, 1}) {
        // Left and right arms, then up and down.
        for (const int side : {-1, 1}) {
            const int from = side < 0 ? 0 : kHalf + kGap;
            const int length = kHalf - kGap;
            if (along == 0)
                p.fillRect(QRect(from, kHalf - 1, length, 2), kCrossColour);
            else
                p.fillRect(QRect(kHalf - 1, from, 2, length), kCrossColour);
        }
    }
}

QPoint TCrossForm::Centre() const
{
    return {Left + kHalf, Top + kHalf};
}

void TCrossForm::SetCentre(QPoint centre)
{
    SetPlace(centre.x() - kHalf, centre.y() - kHalf);
}

void TCrossForm::Step(overlay::Direction direction)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    int left = Left, top = Top;
    overlay::MoveStep(left, top, direction,
                      {desktop.top() - kHalf, desktop.bottom() + 1 - kHalf, desktop.left() - kHalf,
                       desktop.right() + 1 - kHalf});
    SetCentre({left + kHalf, top + kHalf});
    emit stepped();
}
