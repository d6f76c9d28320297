#include "app/msgbox.h"

#include "app/angulon.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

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
    // With another program's window active, the box still belongs to ours.
    QWidget *owner = QApplication::activeWindow();
    if (!owner)
        owner = Form2;
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    kind == Kind::Error ? QStringLiteral("Error") : QStringLiteral("Angulon"), text, QMessageBox::Ok,
                    owner);
    box.setTextFormat(Qt::PlainText);
    KeepAboveOwner(&box);
    box.exec();
}
} // namespace

void KeepAboveOwner(QDialog *dialog)
{
    // A window manager keeps a window that asks to stay on top above every
    // one that does not, its own transients included: the dialog asks as its
    // owner does. The Show event comes before the window is mapped.
    OnEvent(dialog, QEvent::Show, [dialog](QEvent *) {
        const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        const bool onTop =
            owner && owner->windowHandle() && (owner->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        // Through the native window, as Stay on top sets the program's own.
        if (QWindow *window = dialog->windowHandle())
            window->setFlag(Qt::WindowStaysOnTopHint, onTop);
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->raise();
            dialog->activateWindow();
        });
    });
}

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
