#pragma once
// The control window: the tab control and its four pages. Its handlers live in
// one file per page (calc/calcpage.cpp, entry/entryboxes.cpp,
// measure/measurepage.cpp, compare/comparepage.cpp, convert/convertpage.cpp)
// and app/pages.cpp for the tabs and window options.

#include "app/controls.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include "calc/reading.h"
#include "fit/fit.h"
#include "overlay/geometry.h"
#include "screen/ringcheck.h"
#include "sky/chartreading.h"
#include "sky/chartsolve.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class GrowingPage;
class ScreenReader;
namespace overlay {
class KeepAbove;
}
class TOverlayForm;
class TSkyDialog;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // ---- tab control and pages
    QTabBar *TabControl1;
    QFrame *pnlCalc, *pnlMeasure, *pnlCompare, *pnlConvert;

    // ---- Calculate page
    QLabel *Label1, *Label2, *Label3, *Label10, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QLabel *lblWarning, *Label11, *lblRound, *Label22, *Label24;
    QLineEdit *edDistance, *edSize, *edDeg, *edMin, *edSec;
    QComboBox *ComboBox1;
    QCheckBox *cbCalcAngle, *CheckBox1, *CheckBox2, *cbExtra;
    TRadioGroup *RadioGroup3;
    QPushButton *Button1, *btnClear;
    TUpDown *UpDown1;

    // ---- Measure page
    QFrame *pnlBase;
    QLabel *Label15, *Label16, *Label17, *Label12, *Label13, *Label14, *Label25, *lblMeasuredAngle;
    QLineEdit *edDeg1, *edMin1, *edSec1;
    QPushButton *Button2;
    QLabel *lblMeasuredUncertainty;
    QPushButton *btnCopyReading;
    TRadioGroup *RadioGroup2, *RadioGroup1;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QLabel *Label18, *lblThick, *Label19, *Label26, *Label20, *Label21;
    TShape *Shape1, *Shape2, *Shape3, *Shape4, *Shape7;
    TUpDown *UpDown2;
    QCheckBox *cbHideBase, *cbHideMeasure;
    QSlider *TrackBar3, *TrackBar1;
    // Shown while the two circles lie on screens of different scale.
    QLabel *lblScreenWarning;
    // Both circles' diameters in logical pixels.
    QLabel *lblCircleSizes;
    // Fitting the selected circle to the image beneath it (measure/measurefit.cpp).
    QComboBox *cbFitTarget;
    QPushButton *btnFitCircle;
    QPushButton *btnNextPair;
    QLabel *lblFitResult;
    // The base angle from the sky (sky/skydialog.cpp): the button and the dialog
    // it opens, made when first opened (null before).
    QPushButton *btnBaseFromSky;
    TSkyDialog *dlgBaseFromSky;
    // The chart's projection and centre (sky/chartpage.cpp).
    QComboBox *cbProjection;
    QCheckBox *cbMoveCentre; // the arrows and Alt+arrow move the centre's cross instead of a circle
    QPushButton *btnResetCentre;
    QLabel *lblChartCentre;
    // Solving the chart from its own stars (sky/solvepage.cpp): the button
    // (Cancel while solve-field runs), the solution or why there is none, and
    // while solved the base circle's own angle beside the base angle and the
    // circles' places on the sky.
    QPushButton *btnSolveChart;
    QLabel *lblChartSolution;
    QLabel *lblBaseOnSky;
    QLabel *lblSkyPlaces;

    // ---- Compare page
    QFrame *Panel1;
    QLabel *Label28, *lblCurrentSize, *lblCurrentUnit, *Label29, *lblCannotDisplay, *lblCompareTemp;
    QLabel *Label23, *lblThick1, *Label27;
    QComboBox *ComboBox2;
    QCheckBox *cbShowCompare, *cbShowCompareLabel, *cbShowObjectSize;
    TRadioGroup *rgRadDiam;
    TShape *Shape10, *Shape9, *Shape6, *Shape5, *Shape8;
    TUpDown *UpDown3;

    // ---- Convert page
    QLabel *Label30, *Label33, *Label31, *Label32, *lblResult, *lblCannot;
    QComboBox *ComboBox3, *ComboBox4;
    QLineEdit *Edit1;
    QPushButton *Button3, *Button4;

    // ---- start-up and the window (app/form2.cpp)
    void FormCreate(QObject *Sender);
    void CheckDecimalSymbol();
    void FormClose(QObject *Sender);

    // ---- pages and window options (app/pages.cpp, app/help.cpp)
    void TabControl1Change(QObject *Sender);
    void cbExtraChange(QObject *Sender);
    void CheckBox1Change(QObject *Sender);
    void CheckBox2Change(QObject *Sender);
    void FormWindowStateChange(QObject *Sender);
    void LaunchCHMHelp(const QString &FileName);
    // The Sun marker shows for the Solar System, and for Alpha Centauri as radius.
    void ApplySunMarkerRule();

    // ---- number checks and entry boxes (entry/entryboxes.cpp)
    bool TestIntegerEntry(const QString &Text, const QString &Previous, int Maximum);
    bool TestFloatEntry(const QString &Text, const QString &Previous, long double Maximum);
    bool FirstFloatOKtoGo(QString &Text, int Places);
    // Writes a text into a box on the program's behalf (a result, a recomputed
    // angle, a copied conversion). While it is written the box's own text is the
    // one to reinstate; afterwards the box being edited gets its slot back.
    void WriteBox(QLineEdit *box, const QString &text);
    void edDistanceEnter(QObject *Sender);
    void edDistanceClick(QObject *Sender);
    void edDistanceChange(QObject *Sender);
    void edDistanceExit(QObject *Sender);
    void edSizeEnter(QObject *Sender);
    void edSizeClick(QObject *Sender);
    void edSizeChange(QObject *Sender);
    void edSizeExit(QObject *Sender);
    void edDegEnter(QObject *Sender);
    void edDegClick(QObject *Sender);
    void edDegChange(QObject *Sender);
    void edMinEnter(QObject *Sender);
    void edMinClick(QObject *Sender);
    void edMinChange(QObject *Sender);
    void edSecEnter(QObject *Sender);
    void edSecClick(QObject *Sender);
    void edSecChange(QObject *Sender);
    void edSecExit(QObject *Sender);
    void cbCalcAngleChange(QObject *Sender);

    // ---- calculation (calc/calcpage.cpp)
    void VetAngle();
    void ReCalcAngle(QObject *Sender);
    void Button1Click(QObject *Sender);
    void DisplayResult();
    void UpDown1Click(QObject *Sender);
    void btnClearClick(QObject *Sender);

    // ---- Measure page (measure/measurepage.cpp)
    void RadioGroup2Click(QObject *Sender);
    void RadioGroup1Click(QObject *Sender);
    void SpeedButton1MouseDown(QObject *Sender);
    void SpeedButton2MouseDown(QObject *Sender);
    void SpeedButton3MouseDown(QObject *Sender);
    void SpeedButton4MouseDown(QObject *Sender);
    void SpeedButton2MouseUp(QObject *Sender);
    void Shape1MouseDown(QObject *Sender);
    void Shape2MouseDown(QObject *Sender);
    void Shape3MouseDown(QObject *Sender);
    void Shape4MouseDown(QObject *Sender);
    void Shape7MouseDown(QObject *Sender);
    void UpDown2Click(QObject *Sender);
    void cbHideBaseChange(QObject *Sender);
    void cbHideMeasureChange(QObject *Sender);
    void TrackBar3Change(QObject *Sender);
    void TrackBar1Change(QObject *Sender);
    void TrackBar3MouseDown(QObject *Sender);
    void TrackBar1MouseDown(QObject *Sender);
    void CalcMeasuredAngle();
    // The measured angle cleared and the ± line saying why there is no reading.
    void ShowNoReading(const QString &why);
    void Button2Click(QObject *Sender);
    void btnCopyReadingClick(QObject *Sender);
    // Alt+arrow on the Measure page: steps movement steps of the selected circle.
    void MoveCircleByKey(overlay::Direction direction, int steps);
    // A circle (kBaseCircle, kMeasureCircle) taken by its ring: the press selects
    // it, the drag moves it by the pointer's travel since the press (device
    // pixels), the wheel sizes it a fine step a notch, a coarse one with Shift.
    void RingMouseDown(int Circle);
    void RingMouseMove(int Circle, int DX, int DY);
    void RingMouseWheel(int Circle, int Notches, bool Coarse);
    // The overlays' rings to the handlers above, once the overlays exist.
    void WireRings();
    // Stay on top over a full-screen window: made once the windows exist, as every other part of them.
    void MakeStayOnTopKeeper();
    void edDeg1Enter(QObject *Sender);
    void edDeg1Click(QObject *Sender);
    void edDeg1Change(QObject *Sender);
    void edDeg1Exit(QObject *Sender);
    void edMin1Enter(QObject *Sender);
    void edMin1Click(QObject *Sender);
    void edMin1Change(QObject *Sender);
    void edMin1Exit(QObject *Sender);
    void edSec1Enter(QObject *Sender);
    void edSec1Click(QObject *Sender);
    void edSec1Change(QObject *Sender);
    void edSec1Exit(QObject *Sender);
    // Lays the overlays out on the screen that holds the centre of this window,
    // if they are not there already.
    void FitOverlaysToScreen();
    // Shows lblScreenWarning while the circles' centres lie on screens of different scale.
    void CheckScreenScales();
    // lblCircleSizes, after every change of either circle's size.
    void ShowCircleSizes();
    // Fit to image: reads the screen beneath the selected circle (the circles
    // see-through meanwhile) and fits the circle to the disc edge or star pair there.
    void btnFitCircleClick(QObject *Sender);
    // The next of the star pairs the selected circle's fit offered (Alt+N).
    void btnNextPairClick(QObject *Sender);
    // A circle (kBaseCircle, kMeasureCircle) was moved or resized: its fit no longer holds.
    void DropFit(int Circle);
    // The fits of circles that are no longer where their fit left them go.
    void DropMovedFits();
    // The selected circle sized to the bars' positions, centred, and the reading with it.
    void SizeToBars();
    // Both circles' fit lines, base first.
    void ShowFitResult();
    // The base angle from the sky: opens dlgBaseFromSky; its OK writes the
    // diameter into the base angle boxes and measures again.
    void btnBaseFromSkyClick(QObject *Sender);
    void dlgBaseFromSkyAccept(QObject *Sender);
    // The chart row (sky/chartpage.cpp).
    void cbProjectionChange(QObject *Sender);
    void btnResetCentreClick(QObject *Sender);
    // A circle (kBaseCircle, kMeasureCircle) moved or resized: the default
    // centre follows the base circle, and a chart reading both.
    void ChartCircleChanged(int Circle);
    // The cross was moved by the user: the centre is theirs.
    void CrossStepped();
    // Clear: "Photo", the default centre, the cross hidden.
    void ClearChart();
    // Solve chart (sky/solvepage.cpp): reads the window beneath the base
    // circle and runs solve-field on it; Cancel while it runs.
    void btnSolveChartClick(QObject *Sender);
    // How long a solve may take on the clock before it is ended (tests shorten it).
    int SolveTimeLimitMs = sky::kTimeLimitSeconds * 1000;
    // The program ends: every solve's processes are ended and its files removed, now.
    void EndSolvesNow();
    // The solution dropped: by Clear, or a projection chosen by hand.
    void DropSolution();

    // ---- Compare page (compare/comparepage.cpp)
    void ComboBox1Change(QObject *Sender);
    void ComboBox2Change(QObject *Sender);
    void CalculateComparison();
    void cbShowCompareChange(QObject *Sender);
    void cbShowCompareLabelChange(QObject *Sender);
    void cbShowObjectSizeChange(QObject *Sender);
    void rgRadDiamClick(QObject *Sender);
    void UpDown3Click(QObject *Sender);
    void Shape10MouseDown(QObject *Sender);
    void Shape9MouseDown(QObject *Sender);
    void Shape6MouseDown(QObject *Sender);
    void Shape5MouseDown(QObject *Sender);
    void Shape8MouseDown(QObject *Sender);

    // ---- Convert page (convert/convertpage.cpp)
    void ComboBox3Change(QObject *Sender);
    void ComboBox4Change(QObject *Sender);
    void Edit1Enter(QObject *Sender);
    void Edit1Click(QObject *Sender);
    void Edit1Change(QObject *Sender);
    void Edit1Exit(QObject *Sender);
    void ConvertValue();
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *) override;
    void changeEvent(QEvent *) override;

private:
    // Each page builds its own controls and wires its handlers, a panel at a time.
    void BuildCalcPage();
    void BuildLengthRows();
    void BuildCalcAngleRow();
    void BuildCalculationControls();
    void BuildWindowOptions();
    void SetCalcTabOrder();
    void WireCalcPage();
    void BuildMeasurePage();
    void BuildAnglePanel();
    void BuildSelectAndMove();
    void BuildCircleLooks();
    void BuildResizeBars();
    void BuildFitStrip();
    void BuildBaseFromSky();
    // Reads the square beneath the circle being fitted.
    void ReadForFit();
    // The circles step aside for a read of the screen (hidden where `hide`,
    // else see-through), and come back after it; what was hidden comes back
    // once the window is no longer minimised.
    QList<TOverlayForm *> StepAsideForRead(bool hide);
    void ComeBackAfterRead(const QList<TOverlayForm *> &hidden);
    void BuildChartRow();
    void BuildSolveRow();
    // The picture beneath the base circle has been read (or could not be).
    void SolvePictureRead(const QImage &image, const QString &error);
    // The picture's stars are listed for solve-field (or too few, or the list could not be written).
    void SolveStarsListed(const sky::PreparedList &prepared);
    // solve-field has ended; `crashed` when it did not end by itself.
    void SolveFieldEnded(bool crashed);
    // Its matches read and the projection fitted, away from this thread.
    void SolveMatchesFitted(const std::variant<sky::Solution, sky::Refusal> &outcome);
    // The solve under way ends with `line`: the button is back at once, and its
    // processes are ended and its files removed without waiting here.
    void EndSolve(const QString &line);
    // Chart mode set from the solution: the projection, the centre, the scale.
    void ApplySolution();
    // While solved: the base circle's own angle and the circles' places on the sky.
    void ShowSkyPlaces();
    // A circle's centre on the sky, and a star pair's position angle, while solved.
    std::optional<std::pair<double, double>> SkyPlaceOf(int circle) const;
    std::optional<double> PairPositionAngle() const;
    // The base circle's own angle on the sky while solved, degrees.
    std::optional<double> BaseOnSkyDegrees() const;
    // What Copy reading adds while solved.
    QString SolvedClipboardAdditions() const;
    // lblChartCentre and the centre's controls, while a projection is chosen.
    void ShowChartCentre();
    // With "Photo": in lblChartCentre, how far a chart's projection could move
    // the reading, where that is more than its ±.
    void ShowProjectionSpread();
    // The centre of the window beneath the base circle, or of its screen.
    void SetDefaultCentre();
    // What a circle lies on, for the chart: its fitted stars or disc, or the ring as sized by eye.
    sky::ChartObject ChartObjectOf(int circle) const;
    // The reading taken back onto the sky; nothing with "Photo" or where the chart gives none.
    std::optional<sky::Reading> ChartReading(long double baseDegrees, long double plain,
                                             std::optional<long double> plainUncertainty) const;
    // The "Copy reading" line, naming the chart and its centre for a chart reading.
    QString ChartClipboardLine() const;
    // The screen beneath the circle has been read (or could not be).
    void FinishFit(const QImage &image, const QString &error);
    // The selected circle moved and sized to a fit (desktop, logical pixels).
    void MoveToFit(int circle, const fit::Circle &fitted);
    // Puts the circle on the offered pair `index` (fits_[circle].offers) and measures it.
    void ShowOffer(int circle, int index);
    // Whether the read still shows a circle that should have left the screen.
    bool ReadShowsRings(const QImage &image) const;
    // A circle's diameter as the reading uses it: fitted, or whole pixels by eye.
    reading::Diameter ReadingDiameter(int circle) const;
    void WireMeasurePage();
    void WireMoveKeys();
    void BuildComparePage();
    void BuildConvertPage();

    // The branches of TabControl1Change (app/pages.cpp).
    void EnterCalculatePage();
    void EnterMeasurePage();
    void EnterComparePage();
    void EnterConvertPage();
    // Help opens the help page every second time and goes back to the page shown.
    void PassHelpTab();
    // Hides every page panel but kept (all four for none).
    void HidePanelsBut(QFrame *kept);
    // The Measure page opens with the focus on the coarse bar.
    void FocusResizeBars();
    // The window's height follows the page shown: the Measure page's is its own.
    void FitWindowToPage();

    using Handler = void (TForm2::*)(QObject *);
    // The swatches' MouseDown and the up-down's Click of a colour and thickness row (app/sharedrows.h).
    void WireLooksRow(const std::array<TShape *, 5> &swatches, const std::array<Handler, 5> &swatchHandlers,
                      TUpDown *thickness, Handler thicknessHandler);
    // Connects a signal to a handler, with exceptions kept from Qt.
    template <class Sender, class Signal> void Wire(Sender *sender, Signal signal, Handler handler)
    {
        connect(sender, signal, this, [this, sender, handler] { Guard([=, this] { (this->*handler)(sender); }); });
    }
    // Change on every text change; Enter, Exit on focus moves; Click on mouse release.
    void WireBox(QLineEdit *box, Handler enter, Handler click, Handler change, Handler exit);

    // The angle of three boxes (degrees, minutes, seconds) in decimal degrees.
    static long double BoxAngle(const QLineEdit *deg, const QLineEdit *min, const QLineEdit *sec);

    // The track bar positions a refused resize goes back to, taken before each change.
    void RememberBarPositions();

    // The behaviours shared by the boxes of one kind.
    void BoxEnter(QLineEdit *box);
    void BoxClick(QLineEdit *box, const QString &zeroText);
    void IntegerBoxChange(QLineEdit *box, int maximum);
    bool SecondsBoxChange(QLineEdit *box); // true when the text was checked
    void DistSizeBoxChange(QLineEdit *box, long double &value, bool calculated);

    // The box whose Enter handler ran last.
    QLineEdit *enteredBox_ = nullptr;
    // "Stay on top" over a full-screen window; made at the first tick.
    overlay::KeepAbove *keepAbove_ = nullptr;
    // The Measure page's rows, moved down below a label that needs more lines.
    GrowingPage *measureLayout_ = nullptr;
    // The text each length box had when it last got the focus.
    QString distanceEntryText_ = QStringLiteral("0");
    QString sizeEntryText_ = QStringLiteral("0");
    // Whether the last DisplayResult left its text in the box.
    bool resultShown_ = true;
    // What the two reading labels of the Measure page show, for "Copy reading";
    // nothing while they show why there is no reading, or no ±.
    struct Reading {
        long double measured = 0;
        std::optional<long double> uncertainty;
        bool charted = false; // taken back onto the sky
    };
    std::optional<Reading> shownReading_ = Reading{};
    sky::CentreSource centreSource_ = sky::CentreSource::WindowBeneath;
    // Solve chart: the run under way and the solution in force (desktop,
    // logical pixels); it holds for the picture as it was when solved.
    struct SolveRun;
    std::shared_ptr<SolveRun> solveRun_; // shared: its type is known only in solvepage.cpp
    std::optional<sky::Solution> solution_;

    // What a fit left for each circle: its fitted diameter (logical pixels,
    // with the fit's standard error), its centre and a star pair's two stars
    // (logical pixels of the desktop), and its line in lblFitResult.
    struct FitState {
        std::optional<reading::Diameter> fitted;
        fit::Point centre;
        std::optional<std::array<fit::Point, 2>> stars;
        QString line;
        // The star pairs a fit offered, best first (logical pixels of the
        // desktop: each pair's circle, its error and its stars), and the one shown.
        std::vector<fit::Result> offers;
        int shown = 0;
        // Where the fit left its circle: the overlay's place and size and the
        // circle's diameter. A fit holds while its circle stays there.
        QRect placed;
        int diameter = 0;
    };
    std::array<FitState, 2> fits_;
    // While a circle is selected the bars pass through other sizes: the fits
    // wait (DropFit) and then hold when their circles end where they were.
    bool fitsWait_ = false;
    overlay::Place ringFrom_; // where the circle taken by its ring was at the press
    // What each circle fits to (cbFitTarget's index): each keeps its own.
    std::array<int, 2> fitTargets_{};
    // The fit under way: which circle, which target, where it was and what is read.
    struct PendingFit {
        int circle = 0;
        int target = 0;
        fit::Circle start;
        overlay::Rect square;
        int left = 0, top = 0, diameter = 0;
        QList<TOverlayForm *> hidden; // the overlays hidden for the read
        // The rings that were on the screen (logical pixels of the desktop), and
        // since when reads have still shown them: such a read is taken again.
        std::vector<screen::Ring> rings;
        QElapsedTimer sinceRingsRead;
    };
    std::optional<PendingFit> pendingFit_;
    ScreenReader *fitReader_ = nullptr;
};
