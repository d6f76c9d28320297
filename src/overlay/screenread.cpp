#include "overlay/screenread.h"

#include "overlay/geometry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace screenread {

bool OnWaylandDesktop()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
}

namespace {

QScreen *ScreenOf(const QRect &logical)
{
    const QPoint c = logical.center();
    if (QScreen *s = QGuiApplication::screenAt(c))
        return s;
    QScreen *nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const qint64 dx = c.x() < g.left() ? g.left() - c.x() : c.x() > g.right() ? c.x() - g.right() : 0;
        const qint64 dy = c.y() < g.top() ? g.top() - c.y() : c.y() > g.bottom() ? c.y() - g.bottom() : 0;
        if (best < 0 || dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = s;
        }
    }
    return nearest;
}

// A screen's place on the X server: Qt keeps each screen's top left corner
// where the X server has it and scales from there.
QRect NativeGeometry(const QScreen *s)
{
    const QRect g = s->geometry();
    const qreal f = s->devicePixelRatio();
    return QRect(g.topLeft(), QSize(overlay::ToDevice(g.width(), f), overlay::ToDevice(g.height(), f)));
}

} // namespace

QRect ToDevice(const QRect &logical, qreal *ratio)
{
    const QScreen *s = ScreenOf(logical);
    const qreal f = s ? s->devicePixelRatio() : 1.0;
    if (ratio)
        *ratio = f;
    const QPoint o = s ? s->geometry().topLeft() : QPoint();
    const QPoint topLeft = o + QPoint(overlay::ToDevice(logical.x() - o.x(), f), overlay::ToDevice(logical.y() - o.y(), f));
    return QRect(topLeft, QSize(overlay::ToDevice(logical.width(), f), overlay::ToDevice(logical.height(), f)));
}

QImage CutOut(const QImage &screenshot, const QSize &xDesktop, const QRect &device, qreal ratio)
{
    if (screenshot.isNull() || xDesktop.isEmpty() || device.isEmpty())
        return QImage();
    const qreal sx = qreal(screenshot.width()) / xDesktop.width();
    const qreal sy = qreal(screenshot.height()) / xDesktop.height();
    const QRect wanted(QPoint(int(std::lround(device.x() * sx)), int(std::lround(device.y() * sy))),
                       QSize(int(std::lround(device.width() * sx)), int(std::lround(device.height() * sy))));
    QImage out(wanted.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    const QRect inside = wanted & screenshot.rect();
    if (!inside.isEmpty()) {
        const QImage part = screenshot.copy(inside).convertToFormat(QImage::Format_RGB32);
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(inside.topLeft() - wanted.topLeft(), part);
    }
    out.setDevicePixelRatio(ratio * (sx + sy) / 2);
    return out;
}

std::vector<float> GreyValues(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<float> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // Plain words and local bounds let the compiler vectorise the loop:
        // three times faster than through qRed() and friends, same values.
        const std::uint32_t *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        float *out = grey.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = line[x];
            out[x] = 0.299f * float(int((p >> 16) & 0xff)) + 0.587f * float(int((p >> 8) & 0xff)) +
                     0.114f * float(int(p & 0xff));
        }
    }
    return grey;
}

} // namespace screenread

namespace {

const char *const kPortalService = "org.freedesktop.portal.Desktop";
const char *const kPortalPath = "/org/freedesktop/portal/desktop";
const char *const kRequestInterface = "org.freedesktop.portal.Request";

// Ends of "The screen could not be read: ".
QString ErrorText(const char *text)
{
    return QString::fromUtf8(text);
}

xcb_connection_t *XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t *XScreen(xcb_connection_t *c)
{
    int number = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &number))
        std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.data;
}

// Whether the X server's image of `depth` is 32 bits a pixel, in the byte order
// of Format_RGB32 (xRGB, little endian) for the screen's visual.
bool PlainRgb32(xcb_connection_t *c, const xcb_screen_t *screen, quint8 depth, xcb_visualid_t visual)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            bpp32 = f.data->bits_per_pixel == 32;
    if (!bpp32)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == visual)
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
}

// Whether the X server can write an image into memory we pass it (MIT-SHM 1.2,
// a local server): four times faster than sending it through the socket.
bool SharedMemoryOffered(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present)
        return false;
    xcb_shm_query_version_reply_t *v = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    const bool ok = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
    std::free(v);
    return ok;
}

} // namespace

// Memory the X server writes images into, mapped here. An image handed out
// may show it directly, so it goes when the last such image goes.
struct Mapping {
    void *memory = MAP_FAILED;
    size_t bytes = 0;
    ~Mapping()
    {
        if (memory != MAP_FAILED)
            munmap(memory, bytes);
    }
};

// The X server's side of that memory. It is kept from one read to the next
// (a fresh segment costs both sides a page fault a page) while no image still
// shows it, and let go when the reader has been idle a while.
struct ScreenReader::Shared {
    xcb_connection_t *c = nullptr;
    xcb_shm_seg_t segment = 0;
    std::shared_ptr<Mapping> map;

    // Room for `wanted` bytes; false if that cannot be set up here.
    bool Reserve(xcb_connection_t *conn, size_t wanted)
    {
        if (segment && conn == c && map->bytes >= wanted && map.use_count() == 1)
            return true;
        Free();
        c = conn;
        const int fd = memfd_create("angulon-screen", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        auto m = std::make_shared<Mapping>();
        if (ftruncate(fd, off_t(wanted)) != 0 ||
            (m->memory = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) == MAP_FAILED) {
            close(fd);
            return false;
        }
        m->bytes = wanted;
        map = std::move(m);
        segment = xcb_generate_id(c);
        xcb_shm_attach_fd(c, segment, fd, 0); // xcb closes the descriptor once sent
        return true;
    }
    void Free()
    {
        if (segment) {
            xcb_shm_detach(c, segment);
            xcb_flush(c);
            segment = 0;
        }
        map.reset();
    }
    ~Shared() { Free(); }
};

// An image on its way from the X server.
struct ScreenReader::X11Read {
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    QRect device;       // wanted, in device pixels
    QRect onScreen;     // the part the X server has
    QRegion offScreens; // within the wanted rectangle, off every monitor
    qreal ratio = 1;
    unsigned int sequence = 0;
    bool pending = false;
    std::shared_ptr<Mapping> shared; // when the image comes through shared memory
    QTimer poll;

    ~X11Read()
    {
        if (pending)
            xcb_discard_reply(c, sequence);
    }

    void AskShared(const Shared &memory)
    {
        shared = memory.map;
        sequence = xcb_shm_get_image(c, screen->root, qint16(onScreen.x()), qint16(onScreen.y()),
                                     quint16(onScreen.width()), quint16(onScreen.height()), ~0u,
                                     XCB_IMAGE_FORMAT_Z_PIXMAP, memory.segment, 0)
                       .sequence;
        pending = true;
        xcb_flush(c);
    }
    void AskPlain()
    {
        sequence = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(onScreen.x()),
                                 qint16(onScreen.y()), quint16(onScreen.width()), quint16(onScreen.height()), ~0u)
                       .sequence;
        shared.reset();
        pending = true;
        xcb_flush(c);
    }

    // The shared memory itself as the image, when it holds all of it: no copy.
    QImage Shown() const
    {
        auto *pixels = static_cast<quint32 *>(shared->memory);
        const size_t count = size_t(device.width()) * size_t(device.height());
        // The padding byte becomes opaque, as Format_RGB32 wants.
        for (size_t i = 0; i < count; ++i)
            pixels[i] |= 0xff000000u;
        QImage out(static_cast<uchar *>(shared->memory), device.width(), device.height(), device.width() * 4,
                   QImage::Format_RGB32, [](void *hold) { delete static_cast<std::shared_ptr<Mapping> *>(hold); },
                   new std::shared_ptr<Mapping>(shared));
        out.setDevicePixelRatio(ratio);
        return out;
    }

    // The wanted rectangle with the X server's pixels in place, from rows of
    // `stride` bytes; the padding byte becomes opaque as Format_RGB32 wants.
    QImage Compose(const uchar *pixels, int stride) const
    {
        QImage out(device.size(), QImage::Format_RGB32);
        if (onScreen != device)
            out.fill(Qt::black);
        const QPoint at = onScreen.topLeft() - device.topLeft();
        for (int y = 0; y < onScreen.height(); ++y) {
            const auto *from = reinterpret_cast<const quint32 *>(pixels + size_t(y) * size_t(stride));
            auto *to = reinterpret_cast<quint32 *>(out.scanLine(at.y() + y)) + at.x();
            for (int x = 0; x < onScreen.width(); ++x)
                to[x] = from[x] | 0xff000000u;
        }
        if (!offScreens.isEmpty()) {
            QPainter p(&out);
            for (const QRect &r : offScreens)
                p.fillRect(r.translated(-device.topLeft()), Qt::black);
        }
        out.setDevicePixelRatio(ratio);
        return out;
    }
};

namespace {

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

} // namespace

// A screenshot on its way from the desktop's portal.
struct ScreenReader::PortalRead {
    QRect device;   // wanted, in the X server's device pixels
    QSize xDesktop; // the X server's desktop, device pixels
    qreal ratio = 1;
    std::unique_ptr<ResponseListener> listener;
    std::unique_ptr<QDBusPendingCallWatcher> call;
    std::unique_ptr<QDBusServiceWatcher> portal;
    std::unique_ptr<QThread> decoder;
    ~PortalRead()
    {
        if (decoder)
            decoder->wait();
    }
};

ScreenReader::ScreenReader(QObject *parent) : QObject(parent)
{
    idle_.setSingleShot(true);
    idle_.setInterval(20000);
    connect(&idle_, &QTimer::timeout, this, [this] { shared_.reset(); });
}

ScreenReader::~ScreenReader() = default;

bool ScreenReader::Busy() const
{
    return busy_;
}

void ScreenReader::Read(const QRect &logical)
{
    if (busy_) {
        // The reading under way keeps its own done(); this one answers at once.
        QTimer::singleShot(0, this, [this] {
            emit done(QImage(), ErrorText("an earlier reading is still under way."));
        });
        return;
    }
    busy_ = true;
    finishing_ = false;
    if (screenread::OnWaylandDesktop())
        ReadPortal(logical);
    else
        ReadX11(logical);
}

void ScreenReader::Finish(const QImage &image, const QString &error)
{
    // The first outcome counts (a portal may also vanish after it answered).
    if (finishing_)
        return;
    finishing_ = true;
    // Always from the event loop, so that done() never comes from inside Read().
    QTimer::singleShot(0, this, [this, image = QImage(image), error]() mutable {
        x11_.reset();
        portal_.reset();
        busy_ = false;
        finishing_ = false;
        if (shared_)
            idle_.start();
        emit done(image, error);
        // The timer goes later: its hold on the image must not keep the
        // next read from reusing the memory it shows.
        image = QImage();
    });
}

void ScreenReader::ReadX11(const QRect &logical)
{
    xcb_connection_t *c = XConnection();
    if (!c || xcb_connection_has_error(c))
        return Finish(QImage(), ErrorText("the program is not connected to an X server."));
    auto r = std::make_unique<X11Read>();
    r->c = c;
    r->screen = XScreen(c);
    r->device = screenread::ToDevice(logical, &r->ratio);
    if (r->device.isEmpty())
        return Finish(QImage(), ErrorText("the circle has no size."));
    xcb_get_geometry_reply_t *root = xcb_get_geometry_reply(c, xcb_get_geometry(c, r->screen->root), nullptr);
    if (!root)
        return Finish(QImage(), ErrorText("the X server did not answer."));
    // GetImage fails outright for a rectangle that leaves the root window.
    r->onScreen = r->device & QRect(0, 0, root->width, root->height);
    const bool plain = PlainRgb32(c, r->screen, root->depth, r->screen->root_visual);
    std::free(root);
    if (!plain)
        return Finish(QImage(), ErrorText("the screen's colour format is not supported."));
    QRegion monitors;
    for (const QScreen *s : QGuiApplication::screens())
        monitors += screenread::NativeGeometry(s);
    r->offScreens = QRegion(r->device) - monitors;
    r->onScreen &= monitors.boundingRect();
    if (r->onScreen.isEmpty() || QRegion(r->device) == r->offScreens)
        return Finish(QImage(), ErrorText("the circle lies outside the screen."));

    static const bool offered = SharedMemoryOffered(c);
    idle_.stop();
    const size_t bytes = size_t(r->onScreen.width()) * size_t(r->onScreen.height()) * 4;
    if (offered && !sharedRefused_ && !shared_)
        shared_ = std::make_unique<Shared>();
    if (offered && !sharedRefused_ && shared_->Reserve(c, bytes))
        r->AskShared(*shared_);
    else
        r->AskPlain();
    r->poll.setTimerType(Qt::PreciseTimer);
    r->poll.setInterval(1);
    connect(&r->poll, &QTimer::timeout, this, &ScreenReader::PollX11);
    r->poll.start();
    x11_ = std::move(r);
}

// The reply comes through the connection Qt reads from another thread; waiting
// for it here would hold the event loop, so it is looked for each millisecond.
void ScreenReader::PollX11()
{
    X11Read &r = *x11_;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!xcb_poll_for_reply(r.c, r.sequence, &reply, &error)) {
        if (xcb_connection_has_error(r.c)) {
            r.pending = false;
            r.poll.stop();
            Finish(QImage(), ErrorText("the connection to the X server broke."));
        }
        return;
    }
    r.pending = false;
    std::free(error);
    if (!reply && r.shared) {
        // A server that offers shared memory may still refuse ours (another machine's).
        sharedRefused_ = true;
        shared_.reset();
        r.AskPlain();
        return;
    }
    r.poll.stop();
    if (!reply)
        return Finish(QImage(), ErrorText("the X server refused to read it."));
    QImage image;
    if (r.shared) {
        auto *shmReply = static_cast<xcb_shm_get_image_reply_t *>(reply);
        if (PlainRgb32(r.c, r.screen, shmReply->depth, shmReply->visual))
            image = r.onScreen == r.device && r.offScreens.isEmpty()
                        ? r.Shown()
                        : r.Compose(static_cast<const uchar *>(r.shared->memory), r.onScreen.width() * 4);
    } else {
        auto *imageReply = static_cast<xcb_get_image_reply_t *>(reply);
        if (PlainRgb32(r.c, r.screen, imageReply->depth, imageReply->visual) &&
            xcb_get_image_data_length(imageReply) >= r.onScreen.width() * r.onScreen.height() * 4)
            image = r.Compose(xcb_get_image_data(imageReply), r.onScreen.width() * 4);
    }
    std::free(reply);
    if (image.isNull())
        return Finish(QImage(), ErrorText("the screen's colour format is not supported."));
    Finish(image, QString());
}

namespace {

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
    for (const QScreen *s : QGuiApplication::screens())
        all += screenread::NativeGeometry(s);
    const QRect r = all.boundingRect();
    return QSize(r.right() + 1, r.bottom() + 1);
}

} // namespace

void ScreenReader::ReadPortal(const QRect &logical)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Finish(QImage(), ErrorText("no desktop session bus (D-Bus) was found."));
    auto r = std::make_unique<PortalRead>();
    r->device = screenread::ToDevice(logical, &r->ratio);
    r->xDesktop = XDesktop();
    if (r->device.isEmpty())
        return Finish(QImage(), ErrorText("the circle has no size."));
    if (!r->device.intersects(QRect(QPoint(), r->xDesktop)))
        return Finish(QImage(), ErrorText("the circle lies outside the screen."));

    // The answer comes as a signal of a request object whose path we name in
    // advance, so that it cannot come before we listen.
    const QString token = QStringLiteral("angulon%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    r->listener = std::make_unique<ResponseListener>(
        [this](uint code, const QVariantMap &results) { OnPortalResponse(code, results); });
    r->listener->Listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                    QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                    QStringLiteral("Screenshot"));
    m << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    // The call itself returns at once (a missing portal fails at once too);
    // the picture may wait for the user to allow it, as long as the user takes.
    r->call = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(m));
    connect(r->call.get(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        PortalRead &p = *portal_;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qWarning("The screenshot portal answered %s: %s", qPrintable(reply.error().name()),
                     qPrintable(reply.error().message()));
            const QDBusError::ErrorType type = reply.error().type();
            const bool missing = type == QDBusError::ServiceUnknown || type == QDBusError::UnknownInterface ||
                                 type == QDBusError::UnknownMethod || type == QDBusError::UnknownObject;
            return Finish(QImage(), missing ? ErrorText("the desktop offers no screenshot service.")
                                            : ErrorText("the desktop's screenshot service failed."));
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
                [this] { Finish(QImage(), ErrorText("the desktop's screenshot service stopped.")); });
        if (!bus.interface()->isServiceRegistered(portal))
            Finish(QImage(), ErrorText("the desktop's screenshot service stopped."));
    });
    portal_ = std::move(r);
}

void ScreenReader::OnPortalResponse(uint code, const QVariantMap &results)
{
    // Only the first answer counts.
    if (!portal_ || portal_->decoder || finishing_)
        return;
    PortalRead &p = *portal_;
    p.portal.reset();
    // KDE Plasma's portal answers so, too, when it cannot save the picture
    // (its Pictures folder missing): asked without a dialog, that is the likelier.
    if (code == 1)
        return Finish(QImage(), ErrorText("the screenshot was cancelled or could not be saved."));
    if (code != 0)
        return Finish(QImage(), ErrorText("the desktop refused the screenshot."));
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return Finish(QImage(), ErrorText("the desktop's screenshot could not be opened."));
    // Decoding a whole desktop takes a while: not on the event loop's thread.
    auto image = std::make_shared<QImage>();
    p.decoder.reset(QThread::create([image, file = uri.toLocalFile(), device = p.device, xDesktop = p.xDesktop,
                                     ratio = p.ratio] {
        const QImage shot(file);
        // Nothing read from the screen stays on disk.
        QFile::remove(file);
        *image = screenread::CutOut(shot, xDesktop, device, ratio);
    }));
    connect(p.decoder.get(), &QThread::finished, this, [this, image] {
        if (image->isNull())
            return Finish(QImage(), ErrorText("the desktop's screenshot could not be opened."));
        Finish(*image, QString());
    });
    p.decoder->start();
}

#include "screenread.moc"
