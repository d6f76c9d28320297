// Opens the help page in the desktop's viewer.

#include "app/angulon.h"
#include "app/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

void TForm2::LaunchCHMHelp(const QString &FileName)
{
    // The path goes to the viewer as one argument, never through a shell, so
    // blanks, quotes or semicolons in the folder name change nothing.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(FileName);
    // The desktop's viewer starts whether or not the page exists, and then
    // reports nothing the program could pass on.
    if (!QFileInfo(path).isFile() || !QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        msgbox::Error(QStringLiteral("Problem locating << ") + FileName + QStringLiteral(" >>"));
}
