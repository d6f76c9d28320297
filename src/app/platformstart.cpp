/*
 * Diverts Qt's messages while the platform starts. BeginPlatformStart installs Hold and keeps the
 * former handler; Hold queues what arrives, or ends the process on a fatal message.
 * EndPlatformStart puts the former handler back and replays the queue in order.
 */
#include "app/platformstart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace {

struct Held {
    QtMsgType type;
    // Copied, because the category pointer in Qt's context is not ours to keep after the handler
    // returns.
    QByteArray category;
    QString text;
};

QtMessageHandler passOn = nullptr;
QList<Held> held;
bool unreachableDisplay = false;

QByteArray FailureLine(const QString &fatal)
{
    if (unreachableDisplay) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return "angulon: cannot open its windows: no X server (DISPLAY is not set)";
        return "angulon: cannot open its windows: no X server answers at DISPLAY=" + display;
    }
    // Only the first line: Qt goes on with advice and a list of plugins.
    return "angulon: cannot open its windows: " + fatal.section(QLatin1Char('\n'), 0, 0).toLocal8Bit();
}

void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt logs this as a warning ahead of the fatal message, so it must be remembered until
    // FailureLine picks its wording.
    if (text.contains(QLatin1String("could not connect to display")))
        unreachableDisplay = true;
    if (type == QtFatalMsg) {
        const QByteArray line = FailureLine(text) + '\n';
        (void)!::write(STDERR_FILENO, line.constData(), line.size());
        // Qt is half constructed: nothing of it may run at exit.
        ::_exit(1);
    }
    held.append({type, QByteArray(context.category ? context.category : "default"), text});
}

} // namespace

void BeginPlatformStart()
{
    passOn = qInstallMessageHandler(Hold);
}

void EndPlatformStart()
{
    // Restored before the replay: with Hold still installed, a message logged meanwhile would be
    // appended to the list being walked.
    qInstallMessageHandler(passOn);
    for (const Held &h : std::as_const(held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
        passOn(h.type, context, h.text);
    }
    held.clear();
}
