#include "screen/ringcheck.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

using screen::Ring;

namespace {

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kSky = 0x050810;

// A picture of the night sky with what a test lays on it.
struct Sky {
    int width = 400, height = 300;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(size_t(width * height), 0xff000000u | kSky);

    void Put(int x, int y, std::uint32_t rgb)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y * width + x)] = 0xff000000u | rgb;
    }
    // A ring `thickness` pixels wide inside `diameter`, drawn over the angles [from, to) in degrees.
    void DrawRing(const Ring &r, int thickness, double from = 0, double to = 360)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = x + 0.5 - r.cx, dy = y + 0.5 - r.cy, d = std::hypot(dx, dy);
                double a = std::atan2(dy, dx) * 180 / M_PI;
                if (a < 0)
                    a += 360;
                if (d < r.diameter / 2 && d >= r.diameter / 2 - thickness && a >= from && a < to)
                    Put(x, y, r.rgb);
            }
    }
    void Disc(double cx, double cy, double radius, std::uint32_t rgb)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius)
                    Put(x, y, rgb);
    }
    screen::Picture Picture() const { return {width, height, width, pixels.data()}; }
};

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= std::uint32_t(std::lround((1 - t) * ((a >> shift) & 0xff) + t * ((b >> shift) & 0xff))) << shift;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Ring)
Q_DECLARE_METATYPE(std::function<void(Sky &)>)

class TstRingCheck : public QObject {
    Q_OBJECT
private slots:
    void showsRing_data();
    void showsRing();
};

void TstRingCheck::showsRing_data()
{
    QTest::addColumn<std::function<void(Sky &)>>("draw");
    QTest::addColumn<Ring>("ring");
    QTest::addColumn<bool>("shown");

    const Ring red{200, 150, 180, kRed};
    QTest::newRow("ring one pixel wide") << std::function<void(Sky &)>([=](Sky &s) { s.DrawRing(red, 1); }) << red << true;
    QTest::newRow("ring four pixels wide (scale 2, thickness 2)")
        << std::function<void(Sky &)>([=](Sky &s) { s.DrawRing(red, 4); }) << red << true;
    // A window beneath repainting: a quarter of the ring is still there.
    QTest::newRow("a quarter of the ring left")
        << std::function<void(Sky &)>([=](Sky &s) { s.DrawRing(red, 1, 0, 100); }) << red << true;
    // Resampled by a compositor scaling the X windows: the ring's colour blends a little with the sky.
    QTest::newRow("ring blended with the sky")
        << std::function<void(Sky &)>([=](Sky &s) { s.DrawRing({red.cx, red.cy, red.diameter, Blend(kRed, kSky, 0.12)}, 2); })
        << red << true;
    QTest::newRow("ring partly off the picture")
        << std::function<void(Sky &)>([](Sky &s) { s.DrawRing({380, 20, 120, kBlue}, 1); }) << Ring{380, 20, 120, kBlue} << true;

    QTest::newRow("nothing but sky") << std::function<void(Sky &)>([](Sky &) {}) << red << false;
    QTest::newRow("the disc the ring was laid on")
        << std::function<void(Sky &)>([](Sky &s) { s.Disc(200, 150, 88, 0xd8d4c8); }) << red << false;
    QTest::newRow("the other circle's ring, not this one's")
        << std::function<void(Sky &)>([=](Sky &s) { s.DrawRing({200, 150, 180, kBlue}, 1); }) << red << false;
    // Red chart lines crossing where the ring was meet it in two places only.
    QTest::newRow("red lines across the ring") << std::function<void(Sky &)>([](Sky &s) {
        for (int x = 0; x < s.width; ++x)
            s.Put(x, 150, kRed), s.Put(x, 60, kRed);
        for (int y = 0; y < s.height; ++y)
            s.Put(200, y, kRed);
    }) << red << false;
    // A ring coloured like the ground beneath cannot be told apart from it.
    QTest::newRow("ring on a ground of its own colour")
        << std::function<void(Sky &)>([](Sky &s) { s.Disc(200, 150, 140, kRed); }) << red << false;
    QTest::newRow("ring wholly off the picture")
        << std::function<void(Sky &)>([](Sky &) {}) << Ring{900, 900, 100, kRed} << false;
    QTest::newRow("no diameter") << std::function<void(Sky &)>([](Sky &) {}) << Ring{200, 150, 0, kRed} << false;
}

void TstRingCheck::showsRing()
{
    QFETCH(std::function<void(Sky &)>, draw);
    QFETCH(Ring, ring);
    QFETCH(bool, shown);
    Sky sky;
    draw(sky);
    QCOMPARE(screen::ShowsRing(sky.Picture(), ring), shown);
}

QTEST_APPLESS_MAIN(TstRingCheck)
#include "tst_ringcheck.moc"
