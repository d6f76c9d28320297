#include "app/globals.h"

#include "entry/numtext.h"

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

bool BaseSelected = true;
int BaseCoarsePosition = 20;
int MeasureCoarsePosition = 10;
int BaseFinePosition = 0;
int MeasureFinePosition = 0;
int BaseThickness = 1;
int MeasureThickness = 1;
int BaseCircleSize = 400;
int MeasureCircleSize = 400;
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
    return numtext::ToNumber(text, DecimalSymbol);
}
