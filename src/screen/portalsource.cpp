// Reading the screen on a Wayland desktop, where XWayland sees only black: a
// screenshot from the desktop's Screenshot portal, cut to the square wanted.

#include "screen/screens.h"
#include "screen/screensource.h"
#include "screen/x11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QRandomGenerator>
#include <QRegion>
#include <QThread>
#include <QUrl>
#include <cstdlib>

namespace screen {
namespace {

const char *const kPortalService = "org.freedesktop.portal.Desktop";
const char *const kPortalPath = "/org/freedesktop/portal/desktop";
const char *const kRequestInterface = "org.freedesktop.portal.Request";

// Hears the Response of one portal request, from as long as it lives.
class ResponseListener : public QObject {
    Q_OBJECT
public:
    explicit ResponseListener(std::function<void(uint, const QVariantMap &)> heard) : heard_(std::move(heard)) {}
    ~ResponseListener() override { Listen(QString()); }
    void Listen(const QString &request)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!request_.isEmpty())
            bus.disconnect(QString(), request_, QLatin1String(kRequestInterface), QStringLiteral("Response"), this,
                           SLOT(Response(uint, QVariantMap)));
        request_ = request;
        if (!request_.isEmpty())
            bus.connect(QString(), request_, QLatin1String(kRequestInterface), QStringLiteral("Response"), this,
                        SLOT(Response(uint, QVariantMap)));
    }
    QString Request() const { return request_; }

private slots:
    void Response(uint code, const QVariantMap &results) { heard_(code, results); }

private:
    std::function<void(uint, const QVariantMap &)> heard_;
    QString request_;
};


// The desktop as the X server has it, in device pixels: the screenshot is
// compared with it for the desktop's own scale.
QSize XDesktop()
{
    if (xcb_connection_t *c = XConnection(); c && !xcb_connection_has_error(c)) {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, XScreen(c)->root), nullptr);
        if (g) {
            const QSize size(g->width, g->height);
            std::free(g);
            return size;
        }
    }
    QRegion all;
    for (const Monitor &m : Monitors())
        all += NativeGeometry(m);
    const QRect r = all.boundingRect();
    return QSize(r.right() + 1, r.bottom() + 1);
}

} // namespace

class PortalSource : public ScreenSource {
public:
    void Read(const QRect &logical, Answer answer) override;
    void End() override { read_.reset(); }
    bool HidesWindows() const override { return true; }

private:
    struct Pending;
    void OnResponse(uint code, const QVariantMap &results);
    void Fail(ReadError error) { answer_(QImage(), error); }

    Answer answer_;
    std::unique_ptr<Pending> read_;
};

// A screenshot on its way from the desktop's portal.
struct PortalSource::Pending {
    QRect device;   // wanted, in the X server's device pixels
    QSize xDesktop; // the X server's desktop, device pixels
    qreal ratio = 1;
    std::unique_ptr<ResponseListener> listener;
    std::unique_ptr<QDBusPendingCallWatcher> call;
    std::unique_ptr<QDBusServiceWatcher> portal;
    std::unique_ptr<QThread> decoder;
    ~Pending()
    {
        if (decoder)
            decoder->wait();
    }
};

void PortalSource::Read(const QRect &logical, Answer answer)
{
    answer_ = std::move(answer);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Fail(ReadError::NoSessionBus);
    auto r = std::make_unique<Pending>();
    r->device = ToDevice(logical, &r->ratio);
    r->xDesktop = XDesktop();
    if (r->device.isEmpty())
        return Fail(ReadError::NoSize);
    if (!r->device.intersects(QRect(QPoint(), r->xDesktop)))
        return Fail(ReadError::OutsideScreen);

    // The answer comes as a signal of a request object whose path we name in
    // advance, so that it cannot come before we listen.
    const QString token = QStringLiteral("angulon%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    r->listener = std::make_unique<ResponseListener>(
        [this](uint code, const QVariantMap &results) { OnResponse(code, results); });
    r->listener->Listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                    QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                    QStringLiteral("Screenshot"));
    m << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    // The call itself returns at once (a missing portal fails at once too);
    // the picture may wait for the user to allow it, as long as the user takes.
    r->call = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(m));
    connect(r->call.get(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        Pending &p = *read_;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qWarning("The screenshot portal answered %s: %s", qPrintable(reply.error().name()),
                     qPrintable(reply.error().message()));
            const QDBusError::ErrorType type = reply.error().type();
            const bool missing = type == QDBusError::ServiceUnknown || type == QDBusError::UnknownInterface ||
                                 type == QDBusError::UnknownMethod || type == QDBusError::UnknownObject;
            return Fail(missing ? ReadError::NoScreenshotService
                                            : ReadError::ServiceFailed);
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Portals before 0.9 chose the request's path themselves.
        if (const QString path = reply.value().path(); path != p.listener->Request())
            p.listener->Listen(path);
        // A portal that goes away will never answer.
        if (p.decoder)
            return;
        const QString portal = reply.reply().service();
        p.portal = std::make_unique<QDBusServiceWatcher>(portal, bus, QDBusServiceWatcher::WatchForUnregistration);
        connect(p.portal.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { Fail(ReadError::ServiceStopped); });
        if (!bus.interface()->isServiceRegistered(portal))
            Fail(ReadError::ServiceStopped);
    });
    read_ = std::move(r);
}

void PortalSource::OnResponse(uint code, const QVariantMap &results)
{
    // Only the first answer counts.
    if (!read_ || read_->decoder)
        return;
    Pending &p = *read_;
    p.portal.reset();
    if (code == 1)
        return Fail(ReadError::Cancelled);
    if (code != 0)
        return Fail(ReadError::DesktopRefused);
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return Fail(ReadError::CannotOpen);
    // Decoding a whole desktop takes a while: not on the event loop's thread.
    auto image = std::make_shared<QImage>();
    p.decoder.reset(QThread::create([image, file = uri.toLocalFile(), device = p.device, xDesktop = p.xDesktop,
                                     ratio = p.ratio] {
        const QImage shot(file);
        // Nothing read from the screen stays on disk.
        QFile::remove(file);
        *image = CutOut(shot, xDesktop, device, ratio);
    }));
    connect(p.decoder.get(), &QThread::finished, this, [this, image] {
        if (image->isNull())
            return Fail(ReadError::CannotOpen);
        answer_(*image, std::nullopt);
    });
    p.decoder->start();
}

std::unique_ptr<ScreenSource> MakePortalSource()
{
    return std::make_unique<PortalSource>();
}

} // namespace screen

#include "portalsource.moc"
