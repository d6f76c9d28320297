// libFuzzer target for the circle fit.
//
// The input chooses an image (its size, stride and pixels: raw float bits
// with their NaNs and infinities, or grey levels, or a synthetic disc or star
// pair with the bytes as noise) and a start circle. Each fit must give a
// refusal or a sane circle: finite, centred on the image, a positive diameter
// of a sensible size and a finite, non-negative error. Anything else aborts.

#include "fit/fit.h"
#include "scenes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t *p;
    std::size_t n;
    std::uint8_t byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::uint16_t u16() { return std::uint16_t(byte() | byte() << 8); }
    float bits()
    {
        std::uint32_t u = std::uint32_t(byte()) | std::uint32_t(byte()) << 8 | std::uint32_t(byte()) << 16 |
                          std::uint32_t(byte()) << 24;
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
};

void Check(const char *which, const std::optional<fit::Result> &r, const fit::GreyImage &im)
{
    if (!r)
        return;
    const fit::Circle &c = r->circle;
    const bool ok = std::isfinite(c.cx) && std::isfinite(c.cy) && std::isfinite(c.diameter) &&
                    std::isfinite(r->diameterError) && r->diameterError >= 0 && c.cx >= 0 && c.cy >= 0 &&
                    c.cx <= im.width && c.cy <= im.height && c.diameter > 0 &&
                    c.diameter <= 2 * std::hypot(double(im.width), double(im.height));
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s on %d x %d (stride %td): centre %g %g, diameter %g, error %g\n", which, im.width,
                     im.height, im.stride, c.cx, c.cy, c.diameter, r->diameterError);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader in{data, size};
    const std::uint8_t mode = in.byte();
    int width = 1 + in.byte() % 160, height = 1 + in.byte() % 160;
    if (mode & 0x40) { // sizes as given, negative ones included
        width = std::int16_t(in.u16());
        height = std::int16_t(in.u16());
    }
    const std::uint8_t strideByte = in.byte();
    // The start circle: in pixels of the image, or raw bits now and then.
    fit::Circle start;
    if (mode & 0x20) {
        start = {in.bits(), in.bits(), in.bits()};
    } else {
        start.cx = (in.u16() / 65535.0) * 1.4 * width - 0.2 * width;
        start.cy = (in.u16() / 65535.0) * 1.4 * height - 0.2 * height;
        start.diameter = (in.u16() / 65535.0) * 2.5 * std::max(width, height);
    }
    const int w = std::clamp(width, 0, 4096), h = std::clamp(height, 0, 4096);
    const std::ptrdiff_t stride = strideByte < 16 ? std::ptrdiff_t(w) - strideByte : std::ptrdiff_t(w) + strideByte % 8;
    if (stride < 0 || std::size_t(std::max<std::ptrdiff_t>(stride, w)) * std::size_t(h) > (1u << 20))
        return 0;
    // The buffer holds every row the image claims (h rows of max(stride, w)),
    // so a fit reading within the image stays within the buffer.
    std::vector<float> px(std::size_t(std::max<std::ptrdiff_t>(stride, w)) * std::size_t(h) + 1, 0.f);

    switch (mode & 3) {
    case 0: // raw float bits
        for (float &v : px)
            v = in.n ? in.bits() : 0.f;
        break;
    case 1: // grey levels
        for (float &v : px)
            v = in.byte() / 255.f;
        break;
    default: { // a drawn disc or star pair under noise from the bytes
        scenes::Image im(std::max(w, 1), std::max(h, 1), in.byte() / 255.f);
        const bool drawable = std::isfinite(start.cx) && std::isfinite(start.cy) && std::isfinite(start.diameter) &&
                              std::abs(start.cx) < 1e4 && std::abs(start.cy) < 1e4 && std::abs(start.diameter) < 1e4;
        if (drawable && (mode & 3) == 2) {
            scenes::Disc d;
            d.cx = start.cx + (in.byte() - 128) / 64.0;
            d.cy = start.cy + (in.byte() - 128) / 64.0;
            d.radius = std::clamp(start.diameter / 2 * (1 + (in.byte() - 128) / 640.0), 0.5, 400.0);
            d.blur = in.byte() / 128.0;
            d.contrast = (in.byte() - 128) / 128.0;
            d.litFraction = 0.3 + in.byte() / 365.0;
            d.sunAngle = in.byte() / 40.0;
            scenes::Draw(im, d);
        } else if (drawable) {
            const double a = in.byte() / 40.0, sigma = 0.5 + in.byte() / 80.0;
            for (int s : {-1, 1}) {
                const double peak = 0.2 + in.byte() / 100.0;
                scenes::DrawStar(im, start.cx + s * start.diameter / 2 * std::cos(a),
                                 start.cy + s * start.diameter / 2 * std::sin(a), sigma, peak);
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[std::size_t(y) * std::size_t(stride) + x] = im.at(x, y) + (in.byte() - 128) / 2048.f;
        break;
    }
    }
    // Sizes beyond the buffer's are only ever negative ones.
    const fit::GreyImage image{width < 0 ? width : w, height < 0 ? height : h, stride,
                               (mode & 0x80) ? nullptr : px.data()};
    Check("FitDiscEdge", fit::FitDiscEdge(image, start), image);
    Check("FitStarPair", fit::FitStarPair(image, start), image);
    return 0;
}
