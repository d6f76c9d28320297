// The Measure page's fit: the selected circle fitted to the disc edge or the
// star pair on the screen beneath it.

#include "app/angulon.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "screen/readerror.h"
#include "screen/screenreader.h"
#include "screen/screens.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// How long the windows beneath get to repaint what the see-through circles
// uncovered before the screen is read. Not what decides: a read that still
// shows a circle is taken again, every kRereadMs, until kRingsGoneMs after the
// first such read came back (a busy machine, a compositor slow to take hidden
// windows away; a portal's read itself may take a second).
constexpr int kRepaintWaitMs = 150;
constexpr int kRereadMs = 40;
constexpr int kRingsGoneMs = 1000;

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
    return {MainForm, MeasureForm, CompareForm, CrossForm};
}
} // namespace

void TForm2::BuildFitStrip()
{
    QWidget *p = pnlMeasure;
    lblCircleSizes = MakeLabel(p, "lblCircleSizes", QString(), 13, 276, 196, 16);
    cbFitTarget = Make<QComboBox>(p, "cbFitTarget", 210, 273, 84, 22);
    cbFitTarget->addItems({QStringLiteral("Disc edge"), QStringLiteral("Star pair")});
    btnFitCircle = Make<QPushButton>(p, "btnFitCircle", 297, 272, 80, 24);
    btnFitCircle->setText(QStringLiteral("Fit to image"));
    btnFitCircle->setToolTip(QStringLiteral("Fit the selected circle to the disc edge or star pair beneath it (Alt+F)"));
    btnNextPair = Make<QPushButton>(p, "btnNextPair", 380, 272, 72, 24);
    btnNextPair->setText(QStringLiteral("Next pair"));
    btnNextPair->setToolTip(QStringLiteral("Where several star pairs fit the circle, put it on the next of them (Alt+N)"));
    lblFitResult = MakeLabel(p, "lblFitResult", QString(), 13, 299, 440, 30);
    lblFitResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFitResult->setWordWrap(true);
    Wire(btnFitCircle, &QPushButton::clicked, &TForm2::btnFitCircleClick);
    Wire(btnNextPair, &QPushButton::clicked, &TForm2::btnNextPairClick);
    connect(cbFitTarget, &QComboBox::currentIndexChanged, this,
            [this](int index) { fitTargets_[size_t(BaseSelected ? kBaseCircle : kMeasureCircle)] = index; });
    // Alt+F on the Measure page, whichever control has the focus.
    auto *key = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_F)), this);
    connect(key, &QShortcut::activated, this, [this] {
        if (CurrentPage == 1 && !pnlMeasure->isHidden())
            Guard([this] { btnFitCircleClick(btnFitCircle); });
    });
    auto *next = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_N)), this);
    connect(next, &QShortcut::activated, this, [this] {
        if (CurrentPage == 1 && !pnlMeasure->isHidden())
            Guard([this] { btnNextPairClick(btnNextPair); });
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

namespace {
QRect Placed(int circle)
{
    const TOverlayForm *o = Overlay(circle);
    return {o->Left, o->Top, o->width(), o->height()};
}

// The fit of the read `image` of `square` from `start`, in the desktop's
// logical pixels: the star pairs that match, best first, or the disc; none,
// with the reason in *why (its error in the image's pixels).
std::vector<fit::Result> FitRead(const QImage &image, const fit::Circle &start, const overlay::Rect &square,
                                 bool starPair, fit::Refusal *why)
{
    const double ratio = image.devicePixelRatio();
    const std::vector<float> grey = screen::GreyValues(image);
    const fit::GreyImage view{image.width(), image.height(), image.width(), grey.data(), ratio};
    const fit::Circle from = overlay::ToImage(start, square, ratio);
    std::vector<fit::Result> found;
    if (starPair)
        found = fit::FitStarPairs(view, from, why);
    else if (auto disc = fit::FitDiscEdge(view, from, why))
        found.push_back(*disc);
    for (fit::Result &r : found) {
        r.circle = overlay::ToDesktop(r.circle, square, ratio);
        r.diameterError /= ratio;
        r.polarDiameter /= ratio;
        if (starPair)
            r.stars = {overlay::ToDesktop(r.stars[0], square, ratio), overlay::ToDesktop(r.stars[1], square, ratio)};
    }
    return found;
}
} // namespace

void TForm2::DropFit(int Circle)
{
    FitState &f = fits_[size_t(Circle)];
    if ((!f.fitted && f.line.isEmpty()) || fitsWait_)
        return;
    const bool hadDiameter = f.fitted.has_value();
    f = {};
    if (TOverlayForm *o = Overlay(Circle))
        o->SetStarMarks({});
    ShowFitResult();
    if (hadDiameter && MainForm && MeasureForm)
        CalcMeasuredAngle();
}

void TForm2::DropMovedFits()
{
    for (int circle : {kBaseCircle, kMeasureCircle}) {
        const FitState &f = fits_[size_t(circle)];
        if (f.placed != Placed(circle) || f.diameter != Shape(circle)->width())
            DropFit(circle);
    }
}

void TForm2::btnFitCircleClick(QObject *)
{
    if (pendingFit_)
        return;
    // Pressed again on a circle that offered several pairs: the first again,
    // whichever Next pair showed.
    DropMovedFits();
    const int selected = BaseSelected ? kBaseCircle : kMeasureCircle;
    if (cbFitTarget->currentIndex() == 1 && fits_[size_t(selected)].offers.size() > 1) {
        ShowOffer(selected, 0);
        return;
    }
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
    // The rings on the screen now, which the read must not show.
    for (int c : {kBaseCircle, kMeasureCircle}) {
        const TOverlayForm *o = Overlay(c);
        const int cd = Shape(c)->width();
        if (o->isVisible())
            p.rings.push_back({o->Left + overlay::RingCentreOffset(o->width(), cd, o->devicePixelRatioF()),
                               o->Top + overlay::RingCentreOffset(o->height(), cd, o->devicePixelRatioF()), double(cd),
                               Shape(c)->pen().color().rgb() & 0xffffffu});
    }
    // The circles step aside for the read. On X11 their shapes are emptied:
    // nothing is unmapped, so no window manager moves or restacks them. A
    // Wayland compositor may draw an X window's whole rectangle whatever its
    // shape (wlroots does), so there they are hidden.
    p.hidden = StepAsideForRead(fitReader_->HidesWindows());
    pendingFit_ = p;
    QTimer::singleShot(kRepaintWaitMs, this, [this] { ReadForFit(); });
}

void TForm2::ReadForFit()
{
    const overlay::Rect &s = pendingFit_->square;
    fitReader_->Read(QRect(s.left, s.top, s.width, s.height));
}

bool TForm2::ReadShowsRings(const QImage &read) const
{
    const QImage image = read.convertToFormat(QImage::Format_RGB32);
    const screen::Picture picture{image.width(), image.height(), image.bytesPerLine() / 4,
                                  reinterpret_cast<const std::uint32_t *>(image.constBits())};
    const double ratio = image.devicePixelRatio();
    const overlay::Rect &square = pendingFit_->square;
    return std::any_of(pendingFit_->rings.begin(), pendingFit_->rings.end(), [&](const screen::Ring &r) {
        return screen::ShowsRing(picture, {(r.cx - square.left) * ratio, (r.cy - square.top) * ratio,
                                           r.diameter * ratio, r.rgb});
    });
}

// The nearest whole-pixel size and place of a fitted circle, the bars set once.
void TForm2::MoveToFit(int circle, const fit::Circle &fitted)
{
    TOverlayForm *overlay = Overlay(circle);
    RememberBarPositions();
    const overlay::Bars bars = overlay::BarsForDiameter(int(std::lround(fitted.diameter)), Circles[circle].scale);
    {
        const QSignalBlocker coarse(TrackBar3), fine(TrackBar1);
        TrackBar3->setValue(bars.coarse);
        TrackBar1->setValue(bars.fine);
    }
    Circles[circle].coarse = bars.coarse;
    SizeToBars();
    const int d = Shape(circle)->width();
    const double dpr = overlay->devicePixelRatioF();
    const int left = std::clamp(int(std::lround(fitted.cx - overlay::RingCentreOffset(overlay->width(), d, dpr))),
                                OverlayMinLeft, OverlayMaxLeft);
    const int top = std::clamp(int(std::lround(fitted.cy - overlay::RingCentreOffset(overlay->height(), d, dpr))),
                               OverlayMinTop, OverlayMaxTop);
    overlay->SetPlace(left, top);
    if (circle == kMeasureCircle)
        CompareForm->SetPlace(left, top);
    CheckScreenScales();
}

void TForm2::FinishFit(const QImage &image, const QString &readError)
{
    QString error = readError;
    if (error.isEmpty() && ReadShowsRings(image)) {
        QElapsedTimer &since = pendingFit_->sinceRingsRead;
        if (!since.isValid())
            since.start();
        if (since.elapsed() < kRingsGoneMs) {
            QTimer::singleShot(kRereadMs, this, [this] { ReadForFit(); });
            return;
        }
        error = screen::ReadErrorText(screen::ReadError::CirclesStayed);
    }
    const PendingFit p = *pendingFit_;
    pendingFit_.reset();
    ComeBackAfterRead(p.hidden);
    TOverlayForm *overlay = Overlay(p.circle);
    // Moved, resized or deselected while the screen was read: the image is of another place.
    if (overlay->Left != p.left || overlay->Top != p.top || Shape(p.circle)->width() != p.diameter ||
        (p.circle == kBaseCircle) != BaseSelected)
        return;
    const auto target = p.target == 1 ? fitreport::Target::StarPair : fitreport::Target::DiscEdge;
    const bool base = p.circle == kBaseCircle;
    fit::Refusal why;
    std::vector<fit::Result> found =
        error.isEmpty() ? FitRead(image, p.start, p.square, target == fitreport::Target::StarPair, &why)
                        : std::vector<fit::Result>();
    FitState &state = fits_[size_t(p.circle)];
    const auto keepPlace = [&] {
        state.placed = Placed(p.circle);
        state.diameter = Shape(p.circle)->width();
    };
    // Pressed again where it was fitted, a circle keeps its fit when this read
    // or fit fails (nothing about that fit has changed); the alert says so.
    if (state.fitted && (!error.isEmpty() || found.empty())) {
        QApplication::beep();
        return;
    }
    keepPlace();
    if (!error.isEmpty()) {
        state.line = fitreport::Unreadable(error);
        ShowFitResult();
        return;
    }
    if (found.empty()) {
        state.line = fitreport::Refused(base, target, why.reason, why.error / image.devicePixelRatio(), DecimalSymbol);
        ShowFitResult();
        return;
    }
    if (target == fitreport::Target::StarPair) {
        state.offers = std::move(found);
        ShowOffer(p.circle, 0);
        return;
    }
    const fit::Result &disc = found.front();
    const fit::Circle fitted = disc.circle;
    const double fittedError = disc.diameterError;

    // Moving and sizing drop the circle's old fit; the new one is kept after the move.
    MoveToFit(p.circle, fitted);

    state = {};
    Overlay(p.circle)->SetStarMarks({});
    state.fitted = reading::Diameter{fitted.diameter, fittedError};
    state.centre = {fitted.cx, fitted.cy};
    // An oblate planet reads by its equatorial diameter, as almanacs give it.
    state.line = disc.polarDiameter > 0
                     ? fitreport::FittedOblate(base, fitted.diameter, fittedError, disc.polarDiameter, DecimalSymbol)
                     : fitreport::Fitted(base, target, fitted.diameter, fittedError, DecimalSymbol);
    keepPlace();
    CalcMeasuredAngle();
    ShowFitResult();
}

void TForm2::ShowOffer(int circle, int index)
{
    // Moving and sizing drop the circle's old fit (and its offers); the new one is kept after the move.
    std::vector<fit::Result> offers = std::move(fits_[size_t(circle)].offers);
    const fit::Result r = offers[size_t(index)];
    MoveToFit(circle, r.circle);
    FitState &state = fits_[size_t(circle)];
    state = {};
    state.fitted = reading::Diameter{r.circle.diameter, r.diameterError};
    state.centre = {r.circle.cx, r.circle.cy};
    state.stars = r.stars;
    state.line = fitreport::Offered(fitreport::Fitted(circle == kBaseCircle, fitreport::Target::StarPair, r.circle.diameter,
                                                      r.diameterError, DecimalSymbol),
                                    index, int(offers.size()));
    state.offers = std::move(offers);
    state.shown = index;
    state.placed = Placed(circle);
    state.diameter = Shape(circle)->width();
    Overlay(circle)->SetStarMarks({QPointF(r.stars[0].x, r.stars[0].y), QPointF(r.stars[1].x, r.stars[1].y)});
    CalcMeasuredAngle();
    ShowFitResult();
}

void TForm2::btnNextPairClick(QObject *)
{
    if (pendingFit_)
        return;
    DropMovedFits();
    const int circle = BaseSelected ? kBaseCircle : kMeasureCircle;
    const FitState &f = fits_[size_t(circle)];
    // Nothing else to show: no fit offered more than one pair here.
    if (f.offers.size() < 2) {
        QApplication::beep();
        return;
    }
    ShowOffer(circle, fitreport::NextOffered(f.shown, int(f.offers.size())));
}

QList<TOverlayForm *> TForm2::StepAsideForRead(bool hide)
{
    QList<TOverlayForm *> hidden;
    for (TOverlayForm *o : Overlays())
        if (!hide)
            o->SetSeeThrough(true);
        else if (o->isVisible()) {
            o->hide();
            hidden << o;
        }
    return hidden;
}

void TForm2::ComeBackAfterRead(const QList<TOverlayForm *> &hidden)
{
    for (TOverlayForm *o : Overlays())
        o->SetSeeThrough(false);
    // Minimised meanwhile, the window keeps its circles hidden until restored.
    if (!isMinimized())
        for (TOverlayForm *o : hidden)
            o->show();
}
