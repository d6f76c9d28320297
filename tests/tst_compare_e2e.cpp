// On a real X server: the hatched comparison circle is drawn concentric with
// the measure ring, stays so while the ring moves, and the gaps between its
// hatch lines show the window beneath. The test starts its own Xvfb.
#include "compare/compareform.h"
#include "entry/numtext.h"
#include "overlay/mainform.h"
#include "overlay/measureform.h"
#include "regional.h"
#include "testutil.h"
#include "xvfb.h"

#include <QScreen>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testutil::GrabScreen;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
const QRgb kBeneath = qRgb(255, 0, 255);

// Bounding box of the pixels of one colour within a region of the screen.
QRect BoxOf(const QImage &screen, const QRect &region, QRgb colour)
{
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Centre of a box, doubled so that half pixels stay whole.
QPoint Centre2(const QRect &r)
{
    return QPoint(2 * r.left() + r.width() - 1, 2 * r.top() + r.height() - 1);
}

// The part of the screen where the overlays are and the control window is not.
QRect OverlayArea()
{
    return QRect(MainForm->Left, MainForm->Top, MainForm->width(), MainForm->height())
        .intersected(QRect(0, 0, Form2->x(), kScreenHeight));
}

} // namespace

class TstCompareE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void concentricWhileTheRingMoves();
    void hatchGapsShowTheWindowBeneath();

private:
    QWidget *beneath_ = nullptr;
    QRgb ring_ = 0;
    QRgb hatch_ = 0;
};

void TstCompareE2E::init()
{
    // A window of one colour under everything, to be seen through the overlays.
    beneath_ = new QWidget;
    beneath_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    beneath_->setAutoFillBackground(true);
    QPalette pal = beneath_->palette();
    pal.setColor(QPalette::Window, QColor(kBeneath));
    beneath_->setPalette(pal);
    beneath_->setGeometry(0, 0, kScreenWidth, kScreenHeight);
    beneath_->show();
    QVERIFY(QTest::qWaitForWindowExposed(beneath_));

    CreateWindows();
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1); // the Measure page puts both rings up
    Form2->cbShowCompareLabel->setChecked(false);
    Form2->cbShowObjectSize->setChecked(false);
    testutil::CompareWithHalfTheRing();
    QVERIFY(CompareForm->isVisible());
    QCOMPARE(CompareForm->shpCompare->width(), 200);
    ring_ = MeasureForm->ShpMeasure1->pen().color().rgb();
    hatch_ = CompareForm->shpCompare->pen().color().rgb();
    QVERIFY(QTest::qWaitForWindowExposed(CompareForm));
}

void TstCompareE2E::concentricWhileTheRingMoves()
{
    // The ring's box; empty with a reason in why when the two are not concentric.
    auto check = [&](const char *when, QString &why) {
        const QImage screen = GrabScreen();
        const QRect ring = BoxOf(screen, OverlayArea(), ring_);
        const QRect circle = BoxOf(screen, OverlayArea(), hatch_);
        const QPoint d = Centre2(ring) - Centre2(circle);
        const bool whole = ring.width() >= MeasureForm->ShpMeasure1->width() - 2 &&
                           circle.width() >= CompareForm->shpCompare->width() - 2;
        if (whole && std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1)
            return ring;
        why = QStringLiteral("%1: ring %2,%3 %4x%5, circle %6,%7 %8x%9")
                  .arg(QLatin1String(when))
                  .arg(ring.x())
                  .arg(ring.y())
                  .arg(ring.width())
                  .arg(ring.height())
                  .arg(circle.x())
                  .arg(circle.y())
                  .arg(circle.width())
                  .arg(circle.height());
        return QRect();
    };
    QString why;
    const QRect start = check("at the start", why);
    QVERIFY2(!start.isEmpty(), qPrintable(why));

    // Steps of the measure overlay's movement: right, then down.
    MoveDirection = 3;
    for (int i = 0; i < 40; ++i)
        MainForm->Timer2Timer(MainForm->Timer2);
    MoveDirection = 4;
    for (int i = 0; i < 25; ++i)
        MainForm->Timer2Timer(MainForm->Timer2);
    MoveDirection = 0;
    const QRect moved = check("after moving", why);
    QVERIFY2(!moved.isEmpty(), qPrintable(why));
    QVERIFY(moved.topLeft() != start.topLeft());
    QCOMPARE(moved.topLeft() - start.topLeft(),
             QPoint(MeasureForm->Left - MainForm->Left, MeasureForm->Top - MainForm->Top));

    // And by the timer itself, left.
    MoveDirection = 2;
    const int from = MeasureForm->Left;
    MainForm->Timer2->start(20);
    QTRY_VERIFY_WITH_TIMEOUT(MeasureForm->Left <= from - 10, 10000);
    MainForm->Timer2->stop();
    MoveDirection = 0;
    const QRect back = check("after the timer", why);
    QVERIFY2(!back.isEmpty(), qPrintable(why));
    QVERIFY(back.left() < moved.left());
}

void TstCompareE2E::hatchGapsShowTheWindowBeneath()
{
    const QImage screen = GrabScreen();
    const QRect circle = BoxOf(screen, OverlayArea(), hatch_);
    QVERIFY(!circle.isEmpty());
    // Inside the circle's middle square: hatch lines and, between them, the
    // window beneath; never the overlay's own white.
    const QRect inner(circle.center() - QPoint(circle.width() / 4, circle.height() / 4),
                      QSize(circle.width() / 2, circle.height() / 2));
    int lines = 0, beneath = 0, other = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb px = screen.pixel(x, y) & 0xFFFFFF;
            if (px == (hatch_ & 0xFFFFFF))
                ++lines;
            else if (px == (kBeneath & 0xFFFFFF))
                ++beneath;
            else if (px != (ring_ & 0xFFFFFF)) // the measure ring's spokes lie under the middle
                ++other;
        }
    QVERIFY2(lines > inner.width() * inner.height() / 10 && beneath > inner.width() * inner.height() / 3,
             qPrintable(QStringLiteral("lines %1, beneath %2, other %3").arg(lines).arg(beneath).arg(other)));
    QCOMPARE(other, 0);
}

// The X11 platform plugin's D-Bus connection keeps a buffer to the end; it is
// not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char **argv)
{
    // libxkbcommon-x11 passes strndup a name without a terminating NUL, which
    // strndup allows but AddressSanitizer's strict string checks report; this
    // program runs again with just that check relaxed.
    if (const char *o = std::getenv("ASAN_OPTIONS")) {
        std::string options(o);
        const std::string strict = "strict_string_checks=1";
        if (const auto at = options.find(strict); at != std::string::npos) {
            options.replace(at, strict.size(), "strict_string_checks=0");
            setenv("ASAN_OPTIONS", options.c_str(), 1);
            execv("/proc/self/exe", argv);
        }
    }
    xvfb::Server x;
    if (!x.Start(140, 160, kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const int rc = testutil::ExecOnXServer<TstCompareE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "tst_compare_e2e.moc"
