// Reading the screen straight from the X server: only the square wanted, in
// the screen's device pixels, through shared memory where the server offers it.

#include "screen/screens.h"
#include "screen/screensource.h"
#include "screen/x11.h"

#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

namespace screen {
namespace {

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

class X11Source : public ScreenSource {
public:
    X11Source();
    ~X11Source() override;
    void Read(const QRect &logical, Answer answer) override;
    void End() override;
    bool HidesWindows() const override { return false; }

private:
    struct Shared;
    struct XRead;
    void Poll();
    void Fail(ReadError error) { answer_(QImage(), error); }

    Answer answer_;
    std::unique_ptr<XRead> read_;
    std::unique_ptr<Shared> shared_;
    bool sharedRefused_ = false;
    QTimer idle_;
};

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
struct X11Source::Shared {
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
struct X11Source::XRead {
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

    ~XRead()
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

X11Source::X11Source()
{
    idle_.setSingleShot(true);
    idle_.setInterval(20000);
    connect(&idle_, &QTimer::timeout, this, [this] { shared_.reset(); });
}

X11Source::~X11Source() = default;

void X11Source::End()
{
    read_.reset();
    if (shared_)
        idle_.start();
}

void X11Source::Read(const QRect &logical, Answer answer)
{
    answer_ = std::move(answer);
    xcb_connection_t *c = XConnection();
    if (!c || xcb_connection_has_error(c))
        return Fail(ReadError::NotConnected);
    auto r = std::make_unique<XRead>();
    r->c = c;
    r->screen = XScreen(c);
    r->device = ToDevice(logical, &r->ratio);
    if (r->device.isEmpty())
        return Fail(ReadError::NoSize);
    xcb_get_geometry_reply_t *root = xcb_get_geometry_reply(c, xcb_get_geometry(c, r->screen->root), nullptr);
    if (!root)
        return Fail(ReadError::NoAnswer);
    // GetImage fails outright for a rectangle that leaves the root window.
    r->onScreen = r->device & QRect(0, 0, root->width, root->height);
    const bool plain = PlainRgb32(c, r->screen, root->depth, r->screen->root_visual);
    std::free(root);
    if (!plain)
        return Fail(ReadError::ColourFormat);
    QRegion monitors;
    for (const Monitor &m : Monitors())
        monitors += NativeGeometry(m);
    r->offScreens = QRegion(r->device) - monitors;
    r->onScreen &= monitors.boundingRect();
    if (r->onScreen.isEmpty() || QRegion(r->device) == r->offScreens)
        return Fail(ReadError::OutsideScreen);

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
    connect(&r->poll, &QTimer::timeout, this, &X11Source::Poll);
    r->poll.start();
    read_ = std::move(r);
}

// The reply comes through the connection Qt reads from another thread; waiting
// for it here would hold the event loop, so it is looked for each millisecond.
void X11Source::Poll()
{
    XRead &r = *read_;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!xcb_poll_for_reply(r.c, r.sequence, &reply, &error)) {
        if (xcb_connection_has_error(r.c)) {
            r.pending = false;
            r.poll.stop();
            Fail(ReadError::ConnectionBroke);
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
        return Fail(ReadError::Refused);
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
        return Fail(ReadError::ColourFormat);
    answer_(image, std::nullopt);
}

std::unique_ptr<ScreenSource> MakeX11Source()
{
    return std::make_unique<X11Source>();
}

} // namespace screen
