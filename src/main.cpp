#include "app/angulon.h"
#include "app/platformstart.h"
#include "fault/sigfpe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    InstallFaultTrap();
    // The overlays place themselves on the screen, which no Wayland client may do.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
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
