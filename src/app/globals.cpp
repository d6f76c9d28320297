/*
 * Holds the state that the windows' handlers share; each measuring circle's settings are stored
 * once, in Circles, and the older names are references into it.
 */
#include "app/globals.h"

#include "entry/numtext.h"

// Null until CreateWindows runs; a refused start leaves MeasureForm and CompareForm null.
TMainForm *MainForm = nullptr;
TForm2 *Form2 = nullptr;
TMeasureForm *MeasureForm = nullptr;
TCompareForm *CompareForm = nullptr;

QChar DecimalSymbol = QLatin1Char('.');
long double DistanceValue = 0;
long double SizeValue = 0;
long double MeasuredAngle = 0;
bool SizeCalculated = false;
bool DistanceCalculated = false;
QString PrevText;
QString PrevDistSizeText;

CircleState Circles[2] = {{20, 0, 1, 400}, {10, 0, 1, 400}};
bool BaseSelected = true;

CircleState &SelectedCircleState()
{
    return Circles[BaseSelected ? kBaseCircle : kMeasureCircle];
}

// Aliases, not copies: BaseCoarsePosition = 20 writes Circles[0].coarse, which
// SelectedCircleState() also hands out while BaseSelected is true.
int &BaseCoarsePosition = Circles[kBaseCircle].coarse;
int &MeasureCoarsePosition = Circles[kMeasureCircle].coarse;
int &BaseFinePosition = Circles[kBaseCircle].fine;
int &MeasureFinePosition = Circles[kMeasureCircle].fine;
int &BaseThickness = Circles[kBaseCircle].thickness;
int &MeasureThickness = Circles[kMeasureCircle].thickness;
int &BaseCircleSize = Circles[kBaseCircle].scale;
int &MeasureCircleSize = Circles[kMeasureCircle].scale;
int MoveDirection = 0;
int OverlayMinTop = 0;
int OverlayMinLeft = 0;
int OverlayMaxLeft = 0;
int OverlayMaxTop = 0;
bool FirstActivation = true;
int SavedCoarsePosition = 0;
int SavedFinePosition = 0;
int CurrentPage = 0;
bool HelpToggle = false;

long double ReadNumber(const QString &text)
{
    // Parses with a full stop until CheckDecimalSymbol stores the locale's symbol, so text read
    // earlier could be taken differently.
    return numtext::ToNumber(text, DecimalSymbol);
}
