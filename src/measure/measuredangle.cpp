// The Measure page's measured angle: the base angle's boxes, the reading and
// its ±, and the buttons that copy it.

#include "app/angulon.h"
#include "calc/angle.h"
#include "calc/reading.h"
#include "entry/numtext.h"
#include "fault/sigfpe.h"

#include <QApplication>
#include <QClipboard>
#include <optional>

void TForm2::CalcMeasuredAngle()
{
    long double m = -1;
    std::optional<long double> u;
    bool charted = false;
    QString noUncertainty;
    try {
        const long double base = BoxAngle(edDeg1, edMin1, edSec1);
        // A negative base angle is no known size: no reading, and the bars stay free to move.
        if (base < 0) {
            ShowNoReading(QStringLiteral("Base angle below zero"));
            return;
        }
        const reading::Diameter b = ReadingDiameter(kBaseCircle), w = ReadingDiameter(kMeasureCircle);
        m = angle::Measured(base, b.value, w.value);
        u = reading::Uncertainty(base, b, w);
        if (const auto chart = ChartReading(base, m, u)) {
            m = chart->degrees;
            u = chart->uncertainty;
            charted = true;
        }
        // Measured as if one pixel wide, a base circle without size gives a figure but no ±.
        if (b.value <= 0)
            noUncertainty = QStringLiteral("Base circle has no size");
        else if (!u)
            noUncertainty = QStringLiteral("Base circle too small");
    } catch (const ESigFpe &) {
        // Beyond the extended range is beyond the limit too.
    }
    if (!angle::MeasuredInRange(m)) {
        QApplication::beep();
        TrackBar3->setValue(SavedCoarsePosition);
        TrackBar1->setValue(SavedFinePosition);
        return;
    }
    MeasuredAngle = m;
    lblMeasuredAngle->setText(angle::MeasuredCaption(m, DecimalSymbol));
    lblMeasuredUncertainty->setText(
        noUncertainty.isEmpty()
            ? reading::UncertaintyCaption(m, u, DecimalSymbol,
                                          charted ? reading::Percent::TwoSignificant : reading::Percent::OneDecimal)
            : noUncertainty);
    if (noUncertainty.isEmpty())
        shownReading_ = Reading{m, u, charted};
    else
        shownReading_.reset();
    ShowSkyPlaces();
    ShowProjectionSpread();
}

void TForm2::ShowNoReading(const QString &why)
{
    lblMeasuredAngle->clear();
    lblMeasuredUncertainty->setText(why);
    shownReading_.reset();
    ShowSkyPlaces();
    ShowProjectionSpread();
}

void TForm2::btnCopyReadingClick(QObject *)
{
    // Only a reading with its ± goes out; the page says why there is none.
    if (!shownReading_) {
        QApplication::beep();
        return;
    }
    QGuiApplication::clipboard()->setText(ChartClipboardLine());
}

void TForm2::Button2Click(QObject *)
{
    // After a refusal MeasuredAngle may still hold an angle of the Calculate
    // page, which no box of it would take; with no reading shown there is none to copy.
    if (!angle::MeasuredInRange(MeasuredAngle) || lblMeasuredAngle->text().isEmpty()) {
        QApplication::beep();
        return;
    }
    const angle::Dms t = angle::TruncatingSplit(MeasuredAngle);
    edDeg->setText(angle::WholeText(t.d));
    edMin->setText(angle::WholeText(t.m));
    edSec->setText(numtext::FormatGeneral(t.s, DecimalSymbol));
    if (edSec->text() == QStringLiteral("0"))
        edSec->setText(numtext::ZeroSecondsText(DecimalSymbol));
    Button1Click(Button1);
    TabControl1->setCurrentIndex(0);
    TabControl1Change(TabControl1);
}

void TForm2::edDeg1Enter(QObject *)
{
    BoxEnter(edDeg1);
}
void TForm2::edDeg1Click(QObject *)
{
    BoxClick(edDeg1, QStringLiteral("0"));
}
void TForm2::edDeg1Change(QObject *)
{
    IntegerBoxChange(edDeg1, numtext::kDegreesMaximum);
}
void TForm2::edDeg1Exit(QObject *)
{
    RememberBarPositions();
    CalcMeasuredAngle();
}
void TForm2::edMin1Enter(QObject *)
{
    BoxEnter(edMin1);
}
void TForm2::edMin1Click(QObject *)
{
    BoxClick(edMin1, QStringLiteral("0"));
}
void TForm2::edMin1Change(QObject *)
{
    IntegerBoxChange(edMin1, numtext::kMinutesMaximum);
}
void TForm2::edMin1Exit(QObject *)
{
    RememberBarPositions();
    CalcMeasuredAngle();
}
void TForm2::edSec1Enter(QObject *)
{
    BoxEnter(edSec1);
}
void TForm2::edSec1Click(QObject *)
{
    BoxClick(edSec1, numtext::ZeroSecondsText(DecimalSymbol));
}
void TForm2::edSec1Change(QObject *)
{
    SecondsBoxChange(edSec1);
}
void TForm2::edSec1Exit(QObject *)
{
    RememberBarPositions();
    CalcMeasuredAngle();
}
