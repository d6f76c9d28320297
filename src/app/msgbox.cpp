/*
 * Sends each text either to the installed sink or, when there is none, to a modal box that blocks
 * its caller until it is dismissed.
 */
#include "app/msgbox.h"

#include <QApplication>
#include <QMessageBox>

namespace msgbox {

namespace {
Sink &CurrentSink()
{
    static Sink sink;
    return sink;
}

void Show(Kind kind, const QString &text)
{
    if (CurrentSink()) {
        CurrentSink()(kind, text);
        return;
    }
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    kind == Kind::Error ? QStringLiteral("Error") : QStringLiteral("Angulon"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Otherwise Qt guesses the format, and a file name or entry that looks like markup would be
    // rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void Error(const QString &text)
{
    Show(Kind::Error, text);
}
void Information(const QString &text)
{
    Show(Kind::Information, text);
}
void SetSink(Sink sink)
{
    CurrentSink() = std::move(sink);
}

} // namespace msgbox
