#pragma once
// "Stay on top" over a full-screen window under an X11 window manager: a
// focused full-screen window is lifted over windows that only ask to stay on
// top, but keeps a window's transients above it: while it is there, the
// program's windows become its transients, and then belong to their own again.

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace overlay {

class KeepAbove : public QObject, public QAbstractNativeEventFilter {
public:
    // `control` is the transient parent of the program's other `windows`.
    KeepAbove(QWidget *control, const QList<QWidget *> &windows);
    ~KeepAbove() override;
    // Off gives each window back its own transient parent. The focus is never taken.
    void SetOn(bool on);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

private:
    // Follows the window manager's stacking and focus, once per burst of changes.
    void Update();

    QPointer<QWidget> control_;
    QList<QPointer<QWidget>> windows_;
    bool on_ = false;
    quint32 named_ = 0;              // the full-screen window ours were made transients of
    QHash<quint32, quint32> before_; // each window's transient parent before that (0: none)
    quint32 root_ = 0, stackingAtom_ = 0, activeAtom_ = 0;
    QTimer update_;
};

} // namespace overlay
