#pragma once
// Reads the desktop's pixels beneath a measuring circle, through the source
// chosen when the reader is made (screen/session.h).

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>

namespace screen {
class ScreenSource;
}

class ScreenReader : public QObject {
    Q_OBJECT
public:
    explicit ScreenReader(QObject *parent = nullptr);
    ~ScreenReader() override;

    // Reads the desktop beneath `logical`, a rectangle in logical pixels of the
    // desktop (Qt's global coordinates). Never blocks the event loop, and never
    // emits done() from inside this call. Exactly one done() per Read().
    void Read(const QRect &logical);
    bool Busy() const;
    // Whether our own windows must be hidden for a read, not only see-through.
    bool HidesWindows() const;

signals:
    // On success `image` holds the rectangle in device pixels (Format_RGB32,
    // with its device pixel ratio set: image.deviceIndependentSize() is the
    // logical rectangle's size) and `error` is empty; what lies off every screen
    // is black. Otherwise `image` is null and `error` says why, as the end of
    // the sentence "The screen could not be read: ".
    void done(const QImage &image, const QString &error);

private:
    std::unique_ptr<screen::ScreenSource> source_;
    bool busy_ = false;
    bool finishing_ = false;
};
