#include "overlay/overlayform.h"

#include "overlay/ringgrip.h"
#include "overlay/ringraster.h"
#include "overlay/xshape.h"
#include "screen/devicemap.h"
#include "screen/session.h"
#include "screen/x11.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <cmath>

namespace overlay {

void SetUpOverlayWindow(QWidget *window)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint;
    // Weston's X window manager keeps every window it manages where it puts it
    // and answers each move with its own place; the overlays must be placed
    // where the user moves them, so there they go unmanaged.
    static const bool unmanaged = X11WindowManagerName().startsWith(QLatin1String("Weston"));
    if (unmanaged)
        flags |= Qt::BypassWindowManagerHint;
    window->setWindowFlags(flags);
    if (screen::OverlayAlpha(screen::XConnection() != nullptr, X11Compositing())) {
        // Kept together with the X shape: a compositor that ignores the shape
        // draws only the pixels with alpha, an X server alone only the shape.
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kKeyColour);
    window->setPalette(pal);
}

QColor Ground(const QWidget *window)
{
    return window->testAttribute(Qt::WA_TranslucentBackground) ? QColor(Qt::transparent) : kKeyColour;
}

void FillGround(QPainter &p, const QWidget *window, const QRect &rect)
{
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect, Ground(window));
    p.setCompositionMode(mode);
}

namespace {
// Names the owner as the overlay's transient parent when the overlay is first
// shown (its native window then exists and is not yet mapped), so that start-up
// makes no native window for an overlay. A window manager minimises a transient
// together with its owner, and Qt would map the overlay minimised again the
// next time it is shown: it is shown unminimised.
class Owned : public QObject {
public:
    Owned(QWidget *window, QWidget *owner) : QObject(window), owner_(owner) {}
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (e->type() != QEvent::Show)
            return false;
        if (owner_ && w->windowHandle() && !w->windowHandle()->transientParent()) {
            owner_->winId();
            w->windowHandle()->setTransientParent(owner_->windowHandle());
        }
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return false;
    }

private:
    QPointer<QWidget> owner_;
};
} // namespace

void SetOwner(QWidget *window, QWidget *owner)
{
    window->installEventFilter(new Owned(window, owner));
    KeepBeneath(window, owner);
}

void ApplyColourKey(QWidget *window)
{
    QImage image = window->grab().toImage();
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        // Over the key colour, the shape is the one the window has without alpha.
        image.setDevicePixelRatio(1);
        QImage keyed(image.size(), QImage::Format_RGB32);
        keyed.fill(kKeyColour);
        QPainter(&keyed).drawImage(0, 0, image);
        image = keyed;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    // MaskInColor marks the white pixels; as a bitmap those are color0, so the
    // region is everything that is not white.
    const QBitmap keyed = QBitmap::fromImage(image.createMaskFromColor(kKeyColour.rgb(), Qt::MaskInColor));
    SetMask(window, QRegion(keyed));
}

} // namespace overlay

TOverlayForm::TOverlayForm(const char *name)
{
    setObjectName(QString::fromLatin1(name));
    overlay::SetUpOverlayWindow(this);
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->OnPaint = [this](QPainter &p) {
        // See-through with alpha, nothing is drawn either: a compositor that
        // ignores the emptied shape would still show the ring.
        if (!thickness_ || (seeThrough_ && testAttribute(Qt::WA_TranslucentBackground))) {
            overlay::FillGround(p, this, PaintBox1->rect());
            return;
        }
        // Device pixels from here on, exactly as RingRegion draws the mask.
        const qreal dpr = devicePixelRatioF();
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        overlay::DrawRingOverlay(p, RingLayout(), circle_->pen().color(), overlay::Ground(this));
        overlay::DrawStarMarks(p, StarMarkCentres(), int(std::lround(dpr)), circle_->pen().color());
    };
}

void TOverlayForm::SetCircle(TShape *circle)
{
    circle_ = circle;
    KeyFollows(circle);
}

TShape *TOverlayForm::MakeRing(const char *name, const QColor &colour, const int *thickness)
{
    auto *ring = new TShape(this, TShape::Circle);
    ring->setObjectName(QString::fromLatin1(name));
    ring->setPen(QPen(colour, 1));
    ring->setBrush(Qt::NoBrush);
    ShowRing(ring, thickness);
    return ring;
}

void TOverlayForm::ShowRing(TShape *ring, const int *thickness)
{
    SetCircle(ring);
    thickness_ = thickness;
    ring->SetDrawn(false); // the window draws it, in device pixels
    if (!grip_ && (grip_ = overlay::RingGrip::Make(this))) {
        connect(grip_, &overlay::RingGrip::pressed, this, &TOverlayForm::ringPressed);
        connect(grip_, &overlay::RingGrip::dragged, this, &TOverlayForm::ringDragged);
        connect(grip_, &overlay::RingGrip::wheeled, this, &TOverlayForm::ringWheeled);
    }
}

void TOverlayForm::FollowGrip()
{
    if (!grip_)
        return;
    const double dpr = devicePixelRatioF();
    const QRect device = screen::ToDevice(QRect(Left, Top, width(), height()),
                                          screen::Monitor{screen() ? screen()->geometry() : QRect(), dpr});
    const overlay::DeviceRing ring = RingLayout();
    grip_->Follow(device, overlay::GripRuns(overlay::RingGripBand(ring, dpr), ring.windowWidth, ring.windowHeight),
                  isVisible() && !seeThrough_, overlay::OwnerCut(this));
}

void TOverlayForm::KeyFollows(TShape *shape)
{
    connect(shape, &TShape::looksChanged, this, [this] { UpdateColourKey(); });
}

void TOverlayForm::SetPlace(int left, int top)
{
    const bool moved = left != Left || top != Top;
    Left = left;
    Top = top;
    move(left, top);
    FollowGrip();
    if (moved)
        emit circleChanged();
}

void TOverlayForm::SetSquare(const overlay::Rect &square)
{
    const bool resized = square.width != width() || square.height != height();
    resize(square.width, square.height);
    PaintBox1->setGeometry(0, 0, square.width, square.height);
    SetPlace(square.left, square.top);
    if (resized)
        emit circleChanged();
}

overlay::Rect TOverlayForm::Square() const
{
    return {Left, Top, width(), height()};
}

void TOverlayForm::SetCircleDiameter(int diameter)
{
    if (circle_->size() == QSize(diameter, diameter))
        return;
    circle_->resize(diameter, diameter);
    emit circleChanged();
}

void TOverlayForm::PlaceCircle()
{
    circle_->move(width() / 2 - circle_->width() / 2, height() / 2 - circle_->height() / 2);
}

void TOverlayForm::CentreCircle()
{
    PlaceCircle();
    UpdateColourKey();
}

overlay::DeviceRing TOverlayForm::RingLayout() const
{
    return overlay::RingInDevicePixels(width(), height(), circle_->width(), circle_->pen().width(), *thickness_,
                                       devicePixelRatioF());
}

void TOverlayForm::SetStarMarks(const std::vector<QPointF> &stars)
{
    if (stars == stars_)
        return;
    stars_ = stars;
    UpdateColourKey();
}

std::vector<QPoint> TOverlayForm::StarMarkCentres() const
{
    const qreal dpr = devicePixelRatioF();
    std::vector<QPoint> centres;
    for (const QPointF &s : stars_)
        centres.emplace_back(int(std::floor((s.x() - Left) * dpr)), int(std::floor((s.y() - Top) * dpr)));
    return centres;
}

void TOverlayForm::UpdateColourKey()
{
    if (keyHeld_)
        return;
    if (isVisible()) {
        if (seeThrough_)
            overlay::SetMask(this, QRegion());
        else if (thickness_) {
            const overlay::DeviceRing ring = RingLayout();
            QRegion marks;
            for (const QRect &r : overlay::StarMarkRects(StarMarkCentres(), int(std::lround(devicePixelRatioF()))))
                marks += r;
            overlay::SetMask(this, overlay::RingRegion(ring) + (marks & QRect(0, 0, ring.windowWidth, ring.windowHeight)));
        } else {
            overlay::ApplyColourKey(this);
        }
    }
    if (thickness_)
        PaintBox1->update();
    FollowGrip();
}

void TOverlayForm::SetSeeThrough(bool on)
{
    seeThrough_ = on;
    UpdateColourKey();
}

void TOverlayForm::FormShow(QObject *) {}

void TOverlayForm::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible)
        FollowGrip();
    if (visible && windowHandle() && !overlay::ShapeIsCurrent(this))
        Guard([this] { UpdateColourKey(); });
}

void TOverlayForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!screenHooked_ && windowHandle()) {
        screenHooked_ = true;
        // Another screen may have another pixel ratio: the mask is in device pixels.
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { UpdateColourKey(); });
    }
    keyHeld_ = true;
    Guard([this] { FormShow(this); });
    keyHeld_ = false;
    UpdateColourKey();
}
