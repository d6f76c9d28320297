// Opens the help page in the desktop's viewer.

#include "app/angulon.h"
#include "app/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
const QString kViewer = QStringLiteral("xdg-open");

QString HelpNotOpenedMessage(const QString &path)
{
    return QStringLiteral("The help page could not be opened in a browser.\rOpen it yourself, it is at\r") + path;
}
} // namespace

void TForm2::LaunchCHMHelp(const QString &FileName)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(FileName);
    if (!QFileInfo(path).isFile() || QStandardPaths::findExecutable(kViewer).isEmpty()) {
        msgbox::Error(QStringLiteral("Problem locating << ") + FileName + QStringLiteral(" >>"));
        return;
    }
    // Without a parent and never deleted while it runs: the viewer is often the
    // browser itself, which must outlive the program. Its output goes nowhere, so
    // that it never writes into a pipe nobody reads once the program has ended.
    auto *viewer = new QProcess;
    viewer->setProgram(kViewer);
    // One argument, never through a shell: blanks, quotes or semicolons in the
    // folder name change nothing.
    viewer->setArguments({path});
    viewer->setStandardInputFile(QProcess::nullDevice());
    viewer->setStandardOutputFile(QProcess::nullDevice());
    viewer->setStandardErrorFile(QProcess::nullDevice());
    // The viewer exits with a failure when it finds no browser; the user is told
    // where the page is, to open it another way.
    QObject::connect(viewer, &QProcess::finished, viewer, [viewer, path](int code, QProcess::ExitStatus status) {
        viewer->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            Guard([&] { msgbox::Error(HelpNotOpenedMessage(path)); });
    });
    QObject::connect(viewer, &QProcess::errorOccurred, viewer, [viewer, path](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        viewer->deleteLater();
        Guard([&] { msgbox::Error(HelpNotOpenedMessage(path)); });
    });
    viewer->start();
}
