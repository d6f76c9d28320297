#pragma once
// The program-wide state that the handlers of all windows share.

#include <QChar>
#include <QString>

class TMainForm;
class TForm2;
class TMeasureForm;
class TCompareForm;

extern TMainForm *MainForm;
extern TForm2 *Form2;
extern TMeasureForm *MeasureForm;
extern TCompareForm *CompareForm;

extern QChar DecimalSymbol;
extern long double DistanceValue;
extern long double SizeValue;
extern long double MeasuredAngle;
extern bool SizeCalculated;
extern bool DistanceCalculated;
extern QString PrevText;
extern QString PrevDistSizeText;

// A box's text as a number, read with the program's decimal symbol.
long double ReadNumber(const QString &text);

// What each measuring circle keeps for itself: Circles[kBaseCircle] is the
// base circle (MainForm), Circles[kMeasureCircle] the measure circle
// (MeasureForm). Selecting a circle on the Measure page swaps its settings
// into the page's controls.
struct CircleState {
    int coarse = 0;    // coarse track bar position
    int fine = 0;      // fine track bar position
    int thickness = 1; // line width of its tick marks, 1 to 3
    int scale = 400;   // the full-scale size of the circle-size rule
};
constexpr int kBaseCircle = 0;
constexpr int kMeasureCircle = 1;
extern CircleState Circles[2];

extern bool BaseSelected;
// The circle the Measure page acts on: the base circle while BaseSelected.
CircleState &SelectedCircleState();

// The names the shared state has always had, as the fields they stand for.
extern int &BaseCoarsePosition;
extern int &MeasureCoarsePosition;
extern int &BaseFinePosition;
extern int &MeasureFinePosition;
extern int &BaseThickness;
extern int &MeasureThickness;
extern int &BaseCircleSize;
extern int &MeasureCircleSize;
// A code of overlay::Direction: 0 none, 1 up, 2 left, 3 right, 4 down.
extern int MoveDirection;
extern int OverlayMinTop;
extern int OverlayMinLeft;
extern int OverlayMaxLeft;
extern int OverlayMaxTop;
extern bool FirstActivation;
extern int SavedCoarsePosition;
extern int SavedFinePosition;
extern int CurrentPage;
extern bool HelpToggle;
