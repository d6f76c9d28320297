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

extern bool BaseSelected;
extern int BaseCoarsePosition;
extern int MeasureCoarsePosition;
extern int BaseFinePosition;
extern int MeasureFinePosition;
extern int BaseThickness;
extern int MeasureThickness;
extern int BaseCircleSize;
extern int MeasureCircleSize;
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
