// Angulon's start-up as main does it, ending after the control window's first
// paint.

#include "app/angulon.h"
#include "fault/sigfpe.h"
#include "firstpaint.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    fpu::ResetEnvironment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CreateWindows();
    ExitAfterFirstPaint exit(Form2);
    return app.exec();
}
