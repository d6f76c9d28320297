// The Measure page's chart row: the chart's projection, its centre and the
// cross that marks it. With a projection chosen the reading is taken back
// onto the sky (sky/chartreading.h); with "Photo" it stays the plain ratio.

#include "app/angulon.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "sky/chartcentre.h"
#include "sky/chartreading.h"
#include "sky/crossform.h"
#include "sky/windowbeneath.h"

#include <numbers>

namespace {
// The casts give both branches the common base type. Any circle other than kBaseCircle is taken as
// the measure circle, here and in Ring.
TOverlayForm *Overlay(int circle)
{
    return circle == kBaseCircle ? static_cast<TOverlayForm *>(MainForm) : static_cast<TOverlayForm *>(MeasureForm);
}

TShape *Ring(int circle)
{
    return circle == kBaseCircle ? MainForm->shpBase : MeasureForm->ShpMeasure1;
}
} // namespace

void TForm2::BuildChartRow()
{
    QWidget *p = pnlMeasure;
    cbProjection = Make<QComboBox>(p, "cbProjection", 13, 332, 150, 22);
    cbProjection->addItems(sky::ProjectionItems());
    cbProjection->setToolTip(QStringLiteral(
        "The projection the planetarium draws its chart in, set in its view or sky settings. "
        "Stellarium's default is Stereographic, and its \"Perspective\" is Gnomonic. "
        "Photo: a photograph or camera image, no correction."));
    cbMoveCentre = Make<QCheckBox>(p, "cbMoveCentre", 172, 334, 100, 19);
    cbMoveCentre->setText(QStringLiteral("Move centre"));
    cbMoveCentre->setToolTip(QStringLiteral("The arrow buttons and Alt+arrow move the chart's centre, not a circle"));
    btnResetCentre = Make<QPushButton>(p, "btnResetCentre", 322, 331, 130, 24);
    btnResetCentre->setText(QStringLiteral("Default centre"));
    btnResetCentre->setToolTip(QStringLiteral("The centre of the window beneath the base circle"));
    lblChartCentre = MakeLabel(p, "lblChartCentre", QString(), 13, 358, 440, 16);
    lblChartCentre->setWordWrap(true);
    // The activated signal comes only from the user's choice, so setting the index from code, as
    // ClearChart does, does not run cbProjectionChange.
    Wire(cbProjection, &QComboBox::activated, &TForm2::cbProjectionChange);
    Wire(btnResetCentre, &QPushButton::clicked, &TForm2::btnResetCentreClick);
    BuildSolveRow();
    // Comes last because it sets the state of the controls made above.
    ShowChartCentre();
}

// Brings the row into line with the chosen item and must be called after each change of the
// projection, the centre or its source. Without a projection the caption is emptied and the
// centre's controls are disabled.
void TForm2::ShowChartCentre()
{
    const bool chart = sky::ProjectionOfItem(cbProjection->currentIndex()).has_value();
    lblChartCentre->setText(chart && CrossForm ? sky::CentreCaption(CrossForm->Centre(), centreSource_) : QString());
    cbMoveCentre->setEnabled(chart);
    btnResetCentre->setEnabled(chart);
    // A disabled box would keep its tick, and the arrows would still be set to move a centre that
    // no longer counts.
    if (!chart)
        cbMoveCentre->setChecked(false);
}

void TForm2::cbProjectionChange(QObject *)
{
    // A projection chosen by hand is no longer the solved chart's.
    DropSolution();
    const bool chart = sky::ProjectionOfItem(cbProjection->currentIndex()).has_value();
    // A centre the user set holds across a change of projection.
    if (chart && !sky::CentreHolds(centreSource_))
        SetDefaultCentre();
    // The cross shows only with a projection, and stays hidden while this form is minimized.
    CrossForm->setVisible(chart && !isMinimized());
    if (chart)
        CrossForm->raise();
    ShowChartCentre();
    // The centre is settled before this call because ChartReading takes it from CrossForm.
    CalcMeasuredAngle();
}

// Unlike a change of projection, this replaces even a centre set by hand, and SetDefaultCentre
// overwrites its source as well.
void TForm2::btnResetCentreClick(QObject *)
{
    SetDefaultCentre();
    ShowChartCentre();
    CalcMeasuredAngle();
}

// Puts the cross in the middle of the window beneath the base circle or, if none is found, of the
// screen there. It records which of the two was used but leaves the caption and the reading to the
// caller.
void TForm2::SetDefaultCentre()
{
    const sky::Point base = ChartObjectOf(kBaseCircle).centre;
    // Floor, not a plain cast, because coordinates are negative on a monitor left of or above the
    // first: -0.5 must become -1, where a cast would give 0.
    const QPoint at(int(std::floor(base.x)), int(std::floor(base.y)));
    // The program's own forms are named so that the overlay carrying the circle is not taken for
    // the window beneath it.
    const QList<QWidget *> own{MainForm, this, MeasureForm, CompareForm, CrossForm};
    if (const auto middle = sky::MiddleOfWindowBeneath(at, own)) {
        CrossForm->SetCentre(*middle);
        centreSource_ = sky::CentreSource::WindowBeneath;
    } else {
        CrossForm->SetCentre(sky::MiddleOfScreenAt(at));
        centreSource_ = sky::CentreSource::ScreenCentre;
    }
}

// With no projection chosen, tells the user when the choice of one would matter more than the
// reading's uncertainty. It returns early for a chart because the same label then holds the
// centre's caption.
void TForm2::ShowProjectionSpread()
{
    if (sky::ProjectionOfItem(cbProjection->currentIndex()) || (shownReading_ && shownReading_->charted))
        return;
    QString line;
    const long double m = shownReading_ ? shownReading_->measured : 0;
    // Without an uncertainty there is nothing to compare the spread with, and a reading of 0 is
    // left out too.
    if (const auto u = shownReading_ ? shownReading_->uncertainty : std::nullopt; u && m > 0) {
        const sky::ChartObject base = ChartObjectOf(kBaseCircle);
        // A planetarium centres its view on its window; full screen, that is the screen's middle.
        const QPoint middle = sky::MiddleOfScreenAt(QPoint(int(std::floor(base.centre.x)), int(std::floor(base.centre.y))));
        const auto spread = sky::ProjectionSpread({static_cast<long double>(middle.x()), static_cast<long double>(middle.y())},
                                                  base, BoxAngle(edDeg1, edMin1, edSec1), ChartObjectOf(kMeasureCircle), m);
        // The spread is a fraction of the reading, so it is multiplied by m before the comparison.
        // A spread of 0.02 on a reading of 5 is 0.1: worth a line if the uncertainty is 0.05, but
        // not if it is 0.2.
        if (spread && *spread * m > *u)
            line = sky::ProjectionSpreadLine(*spread, DecimalSymbol);
    }
    // Runs with an empty line too, which clears a notice that no longer applies.
    lblChartCentre->setText(line);
}

void TForm2::ChartCircleChanged(int circle)
{
    if (!sky::ProjectionOfItem(cbProjection->currentIndex())) {
        ShowProjectionSpread();
        return;
    }
    // The window beneath may be another one now; a solved chart keeps its centre.
    if (circle == kBaseCircle && !sky::CentreHolds(centreSource_) && !solution_) {
        SetDefaultCentre();
        ShowChartCentre();
    }
    CalcMeasuredAngle();
}

void TForm2::CrossStepped()
{
    // Set before the caption is renewed, which names the source. ChartCircleChanged and
    // cbProjectionChange also consult it before they replace the centre.
    centreSource_ = sky::CentreSource::ByHand;
    ShowChartCentre();
    CalcMeasuredAngle();
}

// Does by hand what cbProjectionChange would do, as setting the index here does not trigger it.
// ShowChartCentre comes last because it reads the new index. The reading is not recalculated here.
void TForm2::ClearChart()
{
    DropSolution();
    cbProjection->setCurrentIndex(0);
    cbMoveCentre->setChecked(false);
    centreSource_ = sky::CentreSource::WindowBeneath;
    CrossForm->MoveTimer->stop();
    CrossForm->hide();
    ShowChartCentre();
}

// A fitted circle gives its fitted centre and value, with the two stars if the fit has them.
// Otherwise the centre and diameter come from the ring as it lies on the screen, without stars.
sky::ChartObject TForm2::ChartObjectOf(int circle) const
{
    const FitState &f = fits_[size_t(circle)];
    if (f.fitted) {
        sky::ChartObject o{{f.centre.x, f.centre.y}, f.fitted->value, std::nullopt};
        if (f.stars)
            o.stars = {sky::Point{(*f.stars)[0].x, (*f.stars)[0].y}, sky::Point{(*f.stars)[1].x, (*f.stars)[1].y}};
        return o;
    }
    const TOverlayForm *w = Overlay(circle);
    const int d = Ring(circle)->width();
    const double dpr = w->devicePixelRatioF();
    // The form's corner plus the ring's offset inside the form gives the centre in desktop
    // coordinates, the same ones SetDefaultCentre uses to look for a window.
    return {{w->Left + overlay::RingCentreOffset(w->width(), d, dpr), w->Top + overlay::RingCentreOffset(w->height(), d, dpr)},
            static_cast<long double>(d),
            std::nullopt};
}

// Returns nothing when no projection is chosen, when there is no cross, or when a solved chart
// gives no angle for the measure object. A solved chart supplies its own projection, centre and
// scale, so the three arguments are used only without one.
std::optional<sky::Reading> TForm2::ChartReading(long double baseDegrees, long double plain,
                                                 std::optional<long double> plainUncertainty) const
{
    const auto projection = sky::ProjectionOfItem(cbProjection->currentIndex());
    if (!projection || !CrossForm)
        return std::nullopt;
    if (solution_) {
        // The measure object's angle on the sky, whatever the base angle says.
        const sky::ChartModel &m = solution_->model;
        const auto radians = sky::Subtends({m.projection, {m.centreX, m.centreY}}, ChartObjectOf(kMeasureCircle), m.scale);
        if (!radians)
            return std::nullopt;
        // Subtends answers in radians, while the reading and SolvedUncertainty work in degrees.
        const long double degrees = *radians * 180 / std::numbers::pi_v<long double>;
        const sky::ChartObject o = ChartObjectOf(kMeasureCircle);
        const auto u = sky::SolvedUncertainty(degrees, sky::ChartSize(o), ReadingDiameter(kMeasureCircle).error, o.stars.has_value(),
                                              solution_->rms / solution_->ratio, solution_->stars, solution_->fieldPx);
        return sky::Reading{degrees, 0, u};
    }
    const QPoint c = CrossForm->Centre();
    // Without a solution the centre is the cross's, and the scale has to come from the base circle
    // and the angle given for it.
    const sky::Chart chart{*projection, {static_cast<long double>(c.x()), static_cast<long double>(c.y())}};
    return sky::Read(chart, ChartObjectOf(kBaseCircle), baseDegrees, ChartObjectOf(kMeasureCircle), plain,
                     plainUncertainty);
}

QString TForm2::ChartClipboardLine() const
{
    const auto projection = sky::ProjectionOfItem(cbProjection->currentIndex());
    if (!shownReading_)
        return QString();
    // Both tests are needed: a projection may be chosen while the reading shown is still a plain
    // one, and that must not be copied as a chart's.
    if (!projection || !shownReading_->charted)
        return reading::ClipboardLine(shownReading_->measured, shownReading_->uncertainty, DecimalSymbol);
    const QString line = sky::ClipboardLine(shownReading_->measured, shownReading_->uncertainty, DecimalSymbol,
                                            *projection, CrossForm->Centre());
    // A solved chart adds its own details after the ordinary chart line.
    return solution_ ? line + SolvedClipboardAdditions() : line;
}
