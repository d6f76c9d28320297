// Reading the screen on a Wayland desktop, where XWayland sees only black: a
// screenshot from the desktop's Screenshot portal, cut to the square wanted.

#include "screen/screens.h"
#include "screen/screensource.h"
#include "screen/session.h"
#include "screen/x11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegion>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace screen {
namespace {

const char *const kPortalService = "org.freedesktop.portal.Desktop";
const char *const kPortalPath = "/org/freedesktop/portal/desktop";
const char *const kRequestInterface = "org.freedesktop.portal.Request";

// Hears the Response of one portal request from the portal itself, from as
// long as it lives. Any client of the bus may send a signal on the request's
// path, even to us alone: only the portal's own unique name counts.
class ResponseListener : public QObject {
    Q_OBJECT
public:
    ResponseListener(QString portal, std::function<void(uint, const QVariantMap &)> heard)
        : portal_(std::move(portal)), heard_(std::move(heard))
    {
    }
    ~ResponseListener() override { Listen(QString()); }
    void Listen(const QString &request)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!request_.isEmpty())
            bus.disconnect(portal_, request_, QLatin1String(kRequestInterface), QStringLiteral("Response"), this,
                           SLOT(Response(uint, QVariantMap, QDBusMessage)));
        request_ = request;
        if (!request_.isEmpty())
            bus.connect(portal_, request_, QLatin1String(kRequestInterface), QStringLiteral("Response"), this,
                        SLOT(Response(uint, QVariantMap, QDBusMessage)));
    }
    QString Request() const { return request_; }

private slots:
    void Response(uint code, const QVariantMap &results, const QDBusMessage &message)
    {
        if (message.service() == portal_)
            heard_(code, results);
    }

private:
    QString portal_;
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

// The clock file times come from, to the second: a file made after this was
// read has a change time no earlier, also on file systems that keep seconds.
qint64 FileClockSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec;
}

struct Taken {
    QImage shot;
    std::optional<ReadError> error;
};

// The portal's screenshot, read and then deleted, if `file` is one it made for
// this request: a regular file of this user's with no other name, changed no
// earlier than `since`. Any other file is neither read nor deleted. A picture
// far larger than the desktop is not decoded.
Taken TakeScreenshot(const QString &file, qint64 since, const QSize &xDesktop)
{
    const QByteArray path = QFile::encodeName(file);
    // Not a link; a named pipe must not hold the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {QImage(), errno == ELOOP ? ReadError::NotNewFile : ReadError::CannotOpen};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        st.st_ctim.tv_sec < since) {
        ::close(fd);
        return {QImage(), ReadError::NotNewFile};
    }
    Taken taken;
    {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            // Up to four device pixels a pixel of the X server's, each way.
            const qint64 most = std::min<qint64>(16 * qint64(std::max(xDesktop.width(), 1)) *
                                                     qint64(std::max(xDesktop.height(), 1)),
                                                 qint64(1) << 28);
            QImageReader reader(&f);
            reader.setAllocationLimit(int(most * 4 / (1024 * 1024)) + 1);
            const QSize size = reader.size();
            if (!size.isValid() || qint64(size.width()) * size.height() <= most)
                taken.shot = reader.read();
        } else {
            ::close(fd);
        }
    }
    if (taken.shot.isNull())
        taken.error = ReadError::CannotOpen;
    // Nothing read from the screen stays on disk; the name goes only while it
    // still is the file read.
    struct stat now {};
    if (::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.constData());
    return taken;
}

} // namespace

class PortalSource : public ScreenSource {
public:
    void Read(const QRect &logical, Answer answer) override;
    void End() override { read_.reset(); }
    bool HidesWindows() const override { return true; }

private:
    struct Pending;
    void FindPortal(bool started);
    void Ask(const QString &portal);
    void OnResponse(uint code, const QVariantMap &results);
    void Fail(ReadError error) { answer_(QImage(), error); }

    Answer answer_;
    std::unique_ptr<Pending> read_;
};

// A screenshot on its way from the desktop's portal.
struct PortalSource::Pending {
    // The calls' watchers and every connection go with the read.
    QObject scope;
    QRect device;   // wanted, in the X server's device pixels
    QSize xDesktop; // the X server's desktop, device pixels
    qreal ratio = 1;
    qint64 since = 0; // when the request began, on the file clock
    QString portal;   // its unique name on the bus
    bool asked = false, responded = false;
    QTimer bound;
    std::unique_ptr<ResponseListener> listener;
    std::unique_ptr<QDBusServiceWatcher> watcher;
    std::unique_ptr<QThread> decoder;
    ~Pending()
    {
        if (decoder)
            decoder->wait();
        // A request given up on is withdrawn: the portal then asks the user
        // nothing and writes nothing.
        if (asked && !responded && listener)
            QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
                portal, listener->Request(), QLatin1String(kRequestInterface), QStringLiteral("Close")));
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
    r->since = FileClockSeconds();
    // A portal that never answers, or never returns the call, is given up on:
    // the user may have a dialog to answer, but not for ever.
    r->bound.setSingleShot(true);
    connect(&r->bound, &QTimer::timeout, &r->scope, [this] { Fail(ReadError::ServiceSilent); });
    r->bound.start(PortalWaitMs());
    read_ = std::move(r);
    FindPortal(false);
}

// The portal's unique name, the bus starting it first if it is not running.
void PortalSource::FindPortal(bool started)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    auto *owner = new QDBusPendingCallWatcher(
        bus->asyncCall(QStringLiteral("GetNameOwner"), QLatin1String(kPortalService)), &read_->scope);
    connect(owner, &QDBusPendingCallWatcher::finished, &read_->scope, [this, bus, started](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        if (!reply.isError())
            return Ask(reply.value());
        if (started)
            return Fail(ReadError::ServiceStopped);
        auto *start = new QDBusPendingCallWatcher(
            bus->asyncCall(QStringLiteral("StartServiceByName"), QLatin1String(kPortalService), 0u), &read_->scope);
        connect(start, &QDBusPendingCallWatcher::finished, &read_->scope, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qWarning("The screenshot portal could not be started: %s", qPrintable(reply.error().message()));
                return Fail(reply.error().type() == QDBusError::ServiceUnknown ? ReadError::NoScreenshotService
                                                                               : ReadError::ServiceFailed);
            }
            FindPortal(true);
        });
    });
}

void PortalSource::Ask(const QString &portal)
{
    Pending &p = *read_;
    p.portal = portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A portal that goes away will never answer.
    p.watcher = std::make_unique<QDBusServiceWatcher>(portal, bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(p.watcher.get(), &QDBusServiceWatcher::serviceUnregistered, &p.scope,
            [this] { Fail(ReadError::ServiceStopped); });

    // The answer comes as a signal of a request object whose path we name in
    // advance, so that it cannot come before we listen.
    const QString token = QStringLiteral("angulon%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    p.listener = std::make_unique<ResponseListener>(
        portal, [this](uint code, const QVariantMap &results) { OnResponse(code, results); });
    p.listener->Listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage m = QDBusMessage::createMethodCall(portal, QLatin1String(kPortalPath),
                                                    QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                    QStringLiteral("Screenshot"));
    m << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    // The call itself returns at once; the picture may wait for the user to
    // allow it.
    p.asked = true;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(m, PortalWaitMs()), &p.scope);
    connect(call, &QDBusPendingCallWatcher::finished, &p.scope, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        Pending &p = *read_;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qWarning("The screenshot portal answered %s: %s", qPrintable(reply.error().name()),
                     qPrintable(reply.error().message()));
            const QDBusError::ErrorType type = reply.error().type();
            if (type == QDBusError::NoReply || type == QDBusError::Timeout)
                return Fail(ReadError::ServiceSilent);
            // No request was made: there is none to withdraw.
            p.asked = false;
            const bool missing = type == QDBusError::ServiceUnknown || type == QDBusError::UnknownInterface ||
                                 type == QDBusError::UnknownMethod || type == QDBusError::UnknownObject;
            return Fail(missing ? ReadError::NoScreenshotService : ReadError::ServiceFailed);
        }
        // Portals before 0.9 chose the request's path themselves.
        if (const QString path = reply.value().path(); !p.responded && path != p.listener->Request())
            p.listener->Listen(path);
    });
}

void PortalSource::OnResponse(uint code, const QVariantMap &results)
{
    // Only the first answer counts.
    if (!read_ || read_->responded)
        return;
    Pending &p = *read_;
    p.responded = true;
    p.bound.stop();
    p.watcher.reset();
    if (code == 1)
        return Fail(ReadError::Cancelled);
    if (code != 0)
        return Fail(ReadError::DesktopRefused);
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile() || !(uri.host().isEmpty() || uri.host() == QLatin1String("localhost")))
        return Fail(ReadError::CannotOpen);
    // Decoding a whole desktop takes a while: not on the event loop's thread.
    auto taken = std::make_shared<Taken>();
    p.decoder.reset(QThread::create([taken, file = uri.toLocalFile(), since = p.since, device = p.device,
                                     xDesktop = p.xDesktop, ratio = p.ratio] {
        *taken = TakeScreenshot(file, since, xDesktop);
        if (!taken->error)
            taken->shot = CutOut(taken->shot, xDesktop, device, ratio);
    }));
    connect(p.decoder.get(), &QThread::finished, &p.scope, [this, taken] {
        if (taken->error)
            return Fail(*taken->error);
        if (taken->shot.isNull())
            return Fail(ReadError::CannotOpen);
        answer_(taken->shot, std::nullopt);
    });
    p.decoder->start();
}

std::unique_ptr<ScreenSource> MakePortalSource()
{
    return std::make_unique<PortalSource>();
}

} // namespace screen

#include "portalsource.moc"
