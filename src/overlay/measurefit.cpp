// The Measure page's fit: the selected circle fitted to the disc edge or the
// star pair on the screen beneath it.

#include "app/angulon.h"
#include "overlay/fitplace.h"
#include "overlay/screenread.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// How long the windows beneath get to repaint what the see-through circles
// uncovered before the screen is read.
constexpr int kRepaintWaitMs = 150;

TOverlayForm *Overlay(int circle)
{
    return circle == kBaseCircle ? static_cast<TOverlayForm *>(MainForm) : static_cast<TOverlayForm *>(MeasureForm);
}

TShape *Shape(int circle)
{
    return circle == kBaseCircle ? MainForm->shpBase : MeasureForm->ShpMeasure1;
}

QList<TOverlayForm *> Overlays()
{
    return {MainForm, MeasureForm, CompareForm};
}
} // namespace

void TForm2::BuildFitStrip()
{
    QWidget *p = pnlMeasure;
    lblCircleSizes = MakeLabel(p, "lblCircleSizes", QString(), 13, 276, 196, 16);
    cbFitTarget = Make<QComboBox>(p, "cbFitTarget", 212, 273, 104, 22);
    cbFitTarget->addItems({QStringLiteral("Disc edge"), QStringLiteral("Star pair")});
    btnFitCircle = Make<QPushButton>(p, "btnFitCircle", 322, 272, 130, 24);
    btnFitCircle->setText(QStringLiteral("Fit to image"));
    btnFitCircle->setToolTip(QStringLiteral("Fit the selected circle to the disc edge or star pair beneath it (Alt+F)"));
    lblFitResult = MakeLabel(p, "lblFitResult", QString(), 13, 299, 440, 30);
    lblFitResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Wire(btnFitCircle, &QPushButton::clicked, &TForm2::btnFitCircleClick);
    // Alt+F on the Measure page, whichever control has the focus.
    auto *key = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_F)), this);
    connect(key, &QShortcut::activated, this, [this] {
        if (CurrentPage == 1 && !pnlMeasure->isHidden())
            Guard([this] { btnFitCircleClick(btnFitCircle); });
    });
}

reading::Diameter TForm2::ReadingDiameter(int circle) const
{
    if (fits_[size_t(circle)].fitted)
        return *fits_[size_t(circle)].fitted;
    return {static_cast<long double>(Shape(circle)->width())};
}

void TForm2::ShowFitResult()
{
    QStringList lines;
    for (const FitState &f : fits_)
        if (!f.line.isEmpty())
            lines << f.line;
    lblFitResult->setText(lines.join(QLatin1Char('\n')));
}

void TForm2::DropFit(int Circle)
{
    FitState &f = fits_[size_t(Circle)];
    if (!f.fitted && f.line.isEmpty())
        return;
    const bool hadDiameter = f.fitted.has_value();
    f = {};
    ShowFitResult();
    if (hadDiameter && MainForm && MeasureForm)
        CalcMeasuredAngle();
}

void TForm2::btnFitCircleClick(QObject *)
{
    if (pendingFit_)
        return;
    if (!fitReader_) {
        fitReader_ = new ScreenReader(this);
        connect(fitReader_, &ScreenReader::done, this,
                [this](const QImage &image, const QString &error) { Guard([&] { FinishFit(image, error); }); });
    }
    const int circle = BaseSelected ? kBaseCircle : kMeasureCircle;
    const TOverlayForm *w = Overlay(circle);
    const int d = Shape(circle)->width();
    const double dpr = w->devicePixelRatioF();
    PendingFit p;
    p.circle = circle;
    p.target = cbFitTarget->currentIndex();
    p.start = {w->Left + overlay::RingCentreOffset(w->width(), d, dpr),
               w->Top + overlay::RingCentreOffset(w->height(), d, dpr), double(d)};
    p.square = overlay::FitReadSquare(p.start.cx, p.start.cy, d);
    p.left = w->Left;
    p.top = w->Top;
    p.diameter = d;
    // The circles step aside for the read. On X11 their shapes are emptied:
    // nothing is unmapped, so no window manager moves or restacks them. A
    // Wayland compositor may draw an X window's whole rectangle whatever its
    // shape (wlroots does), so there they are hidden.
    if (screenread::OnWaylandDesktop()) {
        for (TOverlayForm *o : Overlays())
            if (o->isVisible()) {
                o->hide();
                p.hidden << o;
            }
    } else {
        for (TOverlayForm *o : Overlays())
            o->SetSeeThrough(true);
    }
    pendingFit_ = p;
    QTimer::singleShot(kRepaintWaitMs, this, [this] {
        const overlay::Rect &s = pendingFit_->square;
        fitReader_->Read(QRect(s.left, s.top, s.width, s.height));
    });
}

void TForm2::FinishFit(const QImage &image, const QString &error)
{
    const PendingFit p = *pendingFit_;
    pendingFit_.reset();
    for (TOverlayForm *o : Overlays())
        o->SetSeeThrough(false);
    // Minimised meanwhile, the window keeps its circles hidden until restored.
    if (!isMinimized())
        for (TOverlayForm *o : p.hidden)
            o->show();
    TOverlayForm *overlay = Overlay(p.circle);
    // Moved, resized or deselected while the screen was read: the image is of another place.
    if (overlay->Left != p.left || overlay->Top != p.top || Shape(p.circle)->width() != p.diameter ||
        (p.circle == kBaseCircle) != BaseSelected)
        return;
    const auto target = p.target == 1 ? fitreport::Target::StarPair : fitreport::Target::DiscEdge;
    const bool base = p.circle == kBaseCircle;
    FitState &state = fits_[size_t(p.circle)];
    if (!error.isEmpty()) {
        state.line = fitreport::Unreadable(error);
        ShowFitResult();
        return;
    }
    const std::vector<float> grey = screenread::GreyValues(image);
    const fit::GreyImage view{image.width(), image.height(), image.width(), grey.data()};
    const double ratio = image.devicePixelRatio();
    const fit::Circle start = overlay::ToImage(p.start, p.square, ratio);
    fit::Refusal why;
    const std::optional<fit::Result> found = target == fitreport::Target::DiscEdge ? fit::FitDiscEdge(view, start, &why)
                                                                                    : fit::FitStarPair(view, start, &why);
    if (!found) {
        state.line = fitreport::Refused(base, target, why.reason, why.error / ratio, DecimalSymbol);
        ShowFitResult();
        return;
    }
    const fit::Circle fitted = overlay::ToDesktop(found->circle, p.square, ratio);
    const double fittedError = found->diameterError / ratio;

    // The nearest whole-pixel size and place; moving and sizing drop the old fit.
    RememberBarPositions();
    const overlay::Bars bars = overlay::BarsForDiameter(int(std::lround(fitted.diameter)), Circles[p.circle].scale);
    TrackBar3->setValue(bars.coarse);
    TrackBar3Change(TrackBar3);
    TrackBar1->setValue(bars.fine);
    TrackBar1Change(TrackBar1);
    const int d = Shape(p.circle)->width();
    const double dpr = overlay->devicePixelRatioF();
    const int left = std::clamp(int(std::lround(fitted.cx - overlay::RingCentreOffset(overlay->width(), d, dpr))),
                                OverlayMinLeft, OverlayMaxLeft);
    const int top = std::clamp(int(std::lround(fitted.cy - overlay::RingCentreOffset(overlay->height(), d, dpr))),
                               OverlayMinTop, OverlayMaxTop);
    overlay->SetPlace(left, top);
    if (!base)
        CompareForm->SetPlace(left, top);
    CheckScreenScales();

    state.fitted = reading::Diameter{fitted.diameter, fittedError};
    state.line = fitreport::Fitted(base, target, fitted.diameter, fittedError, DecimalSymbol);
    CalcMeasuredAngle();
    ShowFitResult();
}
