#include "screen/devicemap.h"

#include <QTest>

using screen::Monitor;

class TstDeviceMap : public QObject {
    Q_OBJECT
private slots:
    void toDevice_data();
    void toDevice();
};

void TstDeviceMap::toDevice_data()
{
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<QRect>("device");
    QTest::addColumn<double>("ratio");
    // A 1920 × 1080 monitor at scale 1, and one at scale 2 (2560 × 1440 device pixels)
    // to its right: Qt keeps the second one's corner at x 1920 in both kinds of pixel.
    QTest::newRow("first monitor") << QRect(100, 50, 300, 200) << QRect(100, 50, 300, 200) << 1.0;
    QTest::newRow("second monitor, scaled from its corner")
        << QRect(2000, 100, 300, 200) << QRect(2080, 200, 600, 400) << 2.0;
    // The centre decides which monitor maps a square that straddles the border.
    QTest::newRow("straddling, centre on the second") << QRect(1900, 0, 100, 100) << QRect(1880, 0, 200, 200) << 2.0;
    QTest::newRow("straddling, centre on the first") << QRect(1850, 0, 100, 100) << QRect(1850, 0, 100, 100) << 1.0;
    // Off every monitor, the nearest maps it.
    QTest::newRow("below the second") << QRect(2200, 900, 100, 100) << QRect(2480, 1800, 200, 200) << 2.0;
    QTest::newRow("left of the first") << QRect(-300, 10, 100, 100) << QRect(-300, 10, 100, 100) << 1.0;
}

void TstDeviceMap::toDevice()
{
    QFETCH(QRect, logical);
    QFETCH(QRect, device);
    QFETCH(double, ratio);
    const std::vector<Monitor> monitors{{QRect(0, 0, 1920, 1080), 1.0}, {QRect(1920, 0, 1280, 720), 2.0}};
    const int at = screen::MonitorOf(logical, monitors);
    QVERIFY(at >= 0);
    QCOMPARE(monitors[size_t(at)].ratio, ratio);
    QCOMPARE(screen::ToDevice(logical, monitors[size_t(at)]), device);
    QCOMPARE(screen::MonitorOf(logical, {}), -1);
}

QTEST_APPLESS_MAIN(TstDeviceMap)
#include "tst_devicemap.moc"
