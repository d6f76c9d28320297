#pragma once
// Everything a test or main needs: the four windows, their controls and
// handlers, and the shared state.

#include "app/form2.h"
#include "app/globals.h"
#include "compare/compareform.h"
#include "overlay/mainform.h"
#include "overlay/measureform.h"
#include "sky/skydialog.h"
#include "sky/crossform.h"

// Creates MainForm, Form2, MeasureForm and CompareForm, in that order.
// A QApplication must exist.
void CreateWindows();

// True when the program cannot run with the user's regional settings; the
// user has been told and no window is shown.
bool StartupWasRefused();
