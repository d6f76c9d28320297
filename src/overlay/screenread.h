#pragma once
// Reads the desktop's pixels beneath a measuring circle. On X11 straight from
// the X server; on a Wayland desktop, where XWayland sees only black, through
// the desktop's Screenshot portal.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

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

signals:
    // On success `image` holds the rectangle in device pixels (Format_RGB32,
    // with its device pixel ratio set: image.deviceIndependentSize() is the
    // logical rectangle's size) and `error` is empty; what lies off every screen
    // is black. Otherwise `image` is null and `error` says why, as the end of
    // the sentence "The screen could not be read: ".
    void done(const QImage &image, const QString &error);

private:
    struct Shared;
    struct X11Read;
    struct PortalRead;
    void ReadX11(const QRect &logical);
    void PollX11();
    void ReadPortal(const QRect &logical);
    void OnPortalResponse(uint code, const QVariantMap &results);
    void Finish(const QImage &image, const QString &error);

    bool busy_ = false;
    bool finishing_ = false;
    std::unique_ptr<X11Read> x11_;
    std::unique_ptr<Shared> shared_;
    bool sharedRefused_ = false;
    QTimer idle_;
    std::unique_ptr<PortalRead> portal_;
};

namespace screenread {

// Whether the session is a Wayland desktop's, where only its portal can read the screen.
bool OnWaylandDesktop();

// `logical` in the device pixels of the X server, mapped by the screen that
// holds its centre (or, off every screen, the nearest), as Qt places a window
// there; `ratio` receives that screen's device pixel ratio.
QRect ToDevice(const QRect &logical, qreal *ratio = nullptr);

// The part of a screenshot of the whole desktop beneath `device`, a rectangle
// in the X server's device pixels on a desktop of `xDesktop` device pixels;
// the screenshot may be of another scale (a Wayland desktop scaled for HiDPI).
// Black where the rectangle leaves the screenshot; the device pixel ratio
// `ratio` times the screenshot's scale.
QImage CutOut(const QImage &screenshot, const QSize &xDesktop, const QRect &device, qreal ratio);

// The grey values (luma) of an RGB32 image, row by row without gaps: what the fit works on.
std::vector<float> GreyValues(const QImage &image);

} // namespace screenread
