#pragma once
// Every modal message box of the program goes through here, so that tests can
// record the texts instead of answering real boxes.

#include <QString>
#include <functional>

class QDialog;

namespace msgbox {

enum class Kind { Error, Information };

// Critical icon, title "Error", one OK button.
void Error(const QString &text);
// No icon, the program's title, one OK button.
void Information(const QString &text);

// Makes a modal window open above the window it belongs to, and take the
// focus, each time it is shown, whatever Stay on top and the window manager do.
void KeepAboveOwner(QDialog *dialog);

// When set, boxes are not shown: the sink receives kind and text instead.
using Sink = std::function<void(Kind, const QString &)>;
void SetSink(Sink sink);

} // namespace msgbox
