#pragma once
// Qt ends the program with abort() when it cannot reach the window system (no
// X server, or a DISPLAY that names none), after a few lines of its own. Between
// these two calls, around the construction of the QApplication, such a failure
// instead prints one line on standard error and exits with status 1; the
// messages Qt logs meanwhile are passed on once the window system is reached.

void BeginPlatformStart();
void EndPlatformStart();
