#include "app/angulon.h"
#include "app/cmdline.h"
#include "app/platformstart.h"
#include "fault/sigfpe.h"
#include "screen/session.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // --help, --version and a wrong option end here, before any window or display.
    if (const int status = cmdline::Handle(argc, argv); status >= 0)
        return status;
    fpu::ResetEnvironment();
    // The overlays place themselves on the screen, which no Wayland client may do.
    if (screen::OnWaylandDesktop() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    BeginPlatformStart();
    QApplication app(argc, argv);
    EndPlatformStart();
    app.setQuitOnLastWindowClosed(false);
    CreateWindows();
    if (StartupWasRefused())
        return 1;
    return app.exec();
}
