// The reader's portal path against a portal of the test's own on a private
// session bus: what the reader does with each answer (a screenshot at the
// desktop's scale, a refusal, a file it cannot open, a portal that goes away),
// that its file goes, and that a missing portal or bus fails at once. Also the
// cut-out of a whole-desktop screenshot. The real portal under sway is
// e2e_screenread_wayland's.

#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// FakePortal claims this name on the private bus, where the reader under test then finds it in
// place of a desktop's portal.
const char *const kPortalService = "org.freedesktop.portal.Desktop";

// Gives each pixel a colour that tells its position: the low bytes of x and y in red and green,
// their higher bits sharing blue. For (300, 520) that is 44, 8 and 1 << 4 | 2 = 18. Colours are
// distinct while both coordinates stay below 4096, so a shift by even one pixel shows.
QRgb Marker(int x, int y)
{
    return qRgb(x & 255, y & 255, (x >> 8) << 4 | (y >> 8));
}

QImage PatternImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, Marker(x, y));
    return image;
}

// Pixels of `image` that are not the screenshot's at `origin` (black off it).
int Mismatches(const QImage &image, const QImage &screenshot, const QPoint &origin)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // `origin` may be negative or the cut-out may run past the edge, so the point is
            // tested against the screenshot before its pixel is read.
            const QPoint p = origin + QPoint(x, y);
            const QRgb want = screenshot.rect().contains(p) ? screenshot.pixel(p) : qRgb(0, 0, 0);
            wrong += image.pixel(x, y) != want;
        }
    return wrong;
}

// A session bus of the test's own, with nothing on it.
class PrivateBus {
public:
    // Writes a configuration, starts dbus-daemon on it and reads back the address it prints. False
    // means that the file could not be written, the daemon did not start, or no address came
    // within ten seconds.
    bool Start()
    {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The daemon is told a directory and picks the socket name in it, so the address is not
        // known until it has been printed.
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                    .arg(dir_.path())
                    .toUtf8());
        // Closing flushes the text to disk; the daemon started next must find the whole file.
        f.close();
        // Without --nofork the daemon would detach from this process and the destructor's kill
        // would miss it. The address goes to descriptor 1, which QProcess captures.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000))
            return false;
        address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    QString Address() const { return address_; }
    ~PrivateBus()
    {
        // The wait after the kill makes sure the daemon has ended before its directory is removed.
        daemon_.kill();
        daemon_.waitForFinished();
    }

private:
    // Declared first and therefore destroyed last, after the process that has its socket in here.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// How the test's portal answers a Screenshot call.
enum class Answer { Screenshot, OldPortalPath, Cancelled, Refused, NotAFile, Vanishes };

// The Screenshot portal as the desktop offers it: it answers the call with the
// request's path at once and later sends the request's Response.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    FakePortal(const QString &address, Answer answer, const QString &file) : answer_(answer), file_(file)
    {
        // The portal gets a connection of its own, apart from the program's session bus, so that
        // it can be cut alone. A failure to connect shows up later, as Register() returning false.
        QDBusConnection::connectToBus(address, kName);
    }
    // Dropping the connection gives up the service name, so the next row can claim it and
    // noPortalFailsAtOnce finds it free.
    ~FakePortal() override { QDBusConnection::disconnectFromBus(kName); }
    // The object is exported before the name is claimed; a caller that sees the name can then
    // already reach the object.
    bool Register()
    {
        QDBusConnection bus(kName);
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QString::fromLatin1(kPortalService));
    }
    int calls = 0;
    // Starts as true and also falls back to true when the option is absent, so the test's check
    // passes only if the reader explicitly sent false.
    bool interactive = true;

public slots:
    // The unnamed first argument is the parent window. Qt fills in the trailing message itself,
    // and it is not part of the D-Bus signature; it is needed here for the caller's bus name.
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        ++calls;
        // The portal convention builds the request path from the caller's unique name: ":1.42"
        // loses its colon and becomes "1_42", followed by the caller's token.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                           .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Here the path ignores the token, so a reader listening just at the path it worked out
        // beforehand would miss the Response; it has to use the returned one.
        if (answer_ == Answer::OldPortalPath)
            path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/chosen").arg(sender);
        interactive = options.value(QStringLiteral("interactive"), true).toBool();
        // The delay lets the method's reply go out before the Response. With `this` as context,
        // the timer dies with the portal.
        QTimer::singleShot(50, this, [this, path] { Respond(path); });
        return QDBusObjectPath(path);
    }

private:
    void Respond(const QString &path)
    {
        if (answer_ == Answer::Vanishes) {
            // Its connection closes, as when the portal ends.
            QDBusConnection::disconnectFromBus(kName);
            return;
        }
        // In the portal interface 0 means success, 1 cancelled by the user and 2 ended some other
        // way. NotAFile keeps code 0 but names a web address, so the reader must judge the address
        // as well as the code.
        uint code = 0;
        QVariantMap results;
        if (answer_ == Answer::Cancelled)
            code = 1;
        else if (answer_ == Answer::Refused)
            code = 2;
        else if (answer_ == Answer::NotAFile)
            results[QStringLiteral("uri")] = QStringLiteral("https://example.invalid/shot.png");
        else
            results[QStringLiteral("uri")] = QUrl::fromLocalFile(file_).toString();
        // The signal comes from the request's path, not the portal's. Its arguments must be an
        // unsigned integer and a map of variants, which is why `code` is a uint.
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        QDBusConnection(kName).send(signal);
    }

    // Qt looks connections up by name, and every FakePortal uses this one, so no two may live at
    // the same time.
    static inline const QString kName = QStringLiteral("portal");
    Answer answer_;
    QString file_;
};

} // namespace

class TstScreenRead : public QObject {
    Q_OBJECT
private slots:
    void cutOut_data();
    void cutOut();
    void portalAnswers_data();
    void portalAnswers();
    void noPortalFailsAtOnce();
    void noSessionBusFailsAtOnce();
    void sourceChosen_data();
    void sourceChosen();

private:
    bool UseBus();
    // The program's session bus holds for the whole process: one for all rows.
    PrivateBus bus_;
};

// The private bus as the program's session bus, and a Wayland session.
bool TstScreenRead::UseBus()
{
    // The bus is started by whichever test needs it first and then reused, since QtDBus keeps one
    // session connection for the process.
    if (bus_.Address().isEmpty() && !bus_.Start())
        return false;
    // Must be set before the program first asks for its session bus, because the address is read
    // when that connection is made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.Address().toLatin1());
    // The application object already exists by now, so this changes what the session looks like to
    // the reader and not the platform Qt itself runs on.
    qputenv("WAYLAND_DISPLAY", "wayland-angulon-test");
    return screen::OnWaylandDesktop();
}

void TstScreenRead::cutOut_data()
{
    QTest::addColumn<QSize>("shot");
    QTest::addColumn<QSize>("xDesktop");
    QTest::addColumn<QRect>("device");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("origin"); // of the cut-out in the screenshot
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("imageRatio");
    QTest::newRow("same scale") << QSize(1920, 1080) << QSize(1920, 1080) << QRect(100, 50, 300, 200) << 1.0
                                << QPoint(100, 50) << QSize(300, 200) << 1.0;
    // The scale is the screenshot's width over the X desktop's, 1920 / 960 = 2. It multiplies the
    // origin, the size and the pixel ratio.
    QTest::newRow("desktop at 2") << QSize(1920, 1080) << QSize(960, 540) << QRect(100, 50, 300, 200) << 1.0
                                  << QPoint(200, 100) << QSize(600, 400) << 2.0;
    // The two scales combine: 150 device pixels become 300 in the screenshot, and the ratio is 1.5
    // × 2 = 3, so the image still measures 100 logical pixels, as 150 / 1.5 does.
    QTest::newRow("desktop at 2, program at 1.5") << QSize(1920, 1080) << QSize(960, 540) << QRect(90, 60, 150, 150)
                                                  << 1.5 << QPoint(180, 120) << QSize(300, 300) << 3.0;
    // The cut-out keeps its full size. Its last 100 columns and 50 rows lie beyond the screenshot
    // and must be black.
    QTest::newRow("off the bottom right") << QSize(800, 600) << QSize(800, 600) << QRect(700, 550, 200, 100) << 1.0
                                          << QPoint(700, 550) << QSize(200, 100) << 1.0;
    // A negative origin scales like any other, so the first 40 columns and 20 rows are black.
    QTest::newRow("off the top left at 2") << QSize(1600, 1200) << QSize(800, 600) << QRect(-20, -10, 60, 40) << 1.0
                                           << QPoint(-40, -20) << QSize(120, 80) << 2.0;
}

void TstScreenRead::cutOut()
{
    QFETCH(QSize, shot);
    QFETCH(QSize, xDesktop);
    QFETCH(QRect, device);
    QFETCH(qreal, ratio);
    QFETCH(QPoint, origin);
    QFETCH(QSize, size);
    QFETCH(qreal, imageRatio);
    const QImage screenshot = PatternImage(shot);
    const QImage image = screen::CutOut(screenshot, xDesktop, device, ratio);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.devicePixelRatio(), imageRatio);
    QCOMPARE(Mismatches(image, screenshot, origin), 0);
    // Entirely off the screenshot: nothing to cut.
    QVERIFY(screen::CutOut(screenshot, xDesktop, QRect(QPoint(), QSize()), ratio).isNull());
}

void TstScreenRead::portalAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("read");
    QTest::newRow("screenshot") << int(Answer::Screenshot) << true;
    QTest::newRow("portal before 0.9 names the request") << int(Answer::OldPortalPath) << true;
    QTest::newRow("cancelled") << int(Answer::Cancelled) << false;
    QTest::newRow("refused") << int(Answer::Refused) << false;
    QTest::newRow("not a local file") << int(Answer::NotAFile) << false;
    QTest::newRow("portal goes away") << int(Answer::Vanishes) << false;
}

void TstScreenRead::portalAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, read);
    QVERIFY(UseBus());

    // The desktop scaled by 2 against the X server's pixels.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QImage screenshot = PatternImage(desktop.size() * 2);
    QTemporaryDir dir;
    // The spaces in the name check that the reader gets the same path back out of the URI.
    const QString file = dir.filePath(QStringLiteral("Screenshot from today.png"));
    QVERIFY(screenshot.save(file));
    FakePortal portal(bus_.Address(), Answer(answer), file);
    QVERIFY(portal.Register());

    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    // 100 of the 150 columns are on the desktop. At scale 2 the image is 300 px wide, with 200
    // columns from the screenshot and 100 black.
    const QRect circle(desktop.right() - 99, 40, 150, 150); // sticks out on the right
    reader.Read(circle);
    // Read() must return before the answer comes, with the reader busy until then; a caller can
    // rely on `done` not arriving inside the call.
    QVERIFY(spy.isEmpty());
    QVERIFY(reader.Busy());
    QVERIFY(spy.wait(10000));
    // The extra wait gives a second `done` time to turn up, for instance if a lost portal were
    // reported twice.
    QTest::qWait(200);
    QCOMPARE(spy.size(), 1);
    QVERIFY(!reader.Busy());
    QCOMPARE(portal.calls, 1);
    QVERIFY(!portal.interactive);
    const QImage image = spy.first().at(0).value<QImage>();
    const QString error = spy.first().at(1).toString();
    if (read) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(image.size(), circle.size() * 2);
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QCOMPARE(Mismatches(image, screenshot, circle.topLeft() * 2), 0);
        // What the portal wrote is gone.
        QVERIFY(!QFile::exists(file));
    } else {
        // Every failure hands over a null image and a message that is a finished sentence, ready
        // to be shown.
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
        QVERIFY(error.endsWith(QLatin1Char('.')));
    }
}

// Without a portal on the bus the answer comes at once, not after D-Bus's 25 s.
void TstScreenRead::noPortalFailsAtOnce()
{
    QVERIFY(UseBus());
    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    reader.Read(QRect(10, 10, 100, 100));
    QVERIFY(spy.isEmpty());
    // The limit is well under the D-Bus default, so a reader that waited for the call to time out
    // would fail here.
    QVERIFY(spy.wait(5000));
    QVERIFY(spy.first().at(0).value<QImage>().isNull());
    QCOMPARE(spy.first().at(1).toString(), QStringLiteral("the desktop offers no screenshot service."));
}

void TstScreenRead::noSessionBusFailsAtOnce()
{
    // The session connection cannot be swapped once made. In a full run portalAnswers comes
    // earlier and has chosen the private bus, so this test does its work when run by itself.
    if (!bus_.Address().isEmpty())
        QSKIP("the session bus is already chosen in this process: run this function on its own");
    QTemporaryDir dir;
    // The address names a socket that does not exist, so connecting fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    // With the display variable removed, the session type alone has to mark this as a Wayland
    // desktop, the opposite of what UseBus() sets up.
    qputenv("XDG_SESSION_TYPE", "wayland");
    qunsetenv("WAYLAND_DISPLAY");
    QVERIFY(screen::OnWaylandDesktop());
    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    reader.Read(QRect(10, 10, 100, 100));
    QVERIFY(spy.isEmpty());
    QVERIFY(spy.wait(5000));
    QVERIFY(spy.first().at(0).value<QImage>().isNull());
    QVERIFY(!spy.first().at(1).toString().isEmpty());
}

void TstScreenRead::sourceChosen_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<bool>("portal");
    // An empty value stands for an unset variable. The mixed-case rows show that names are matched
    // without regard to case, and an unknown forced name leaves the choice to the session.
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray() << false;
    QTest::newRow("no session type") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("Wayland display") << QByteArray("wayland-0") << QByteArray() << QByteArray() << true;
    QTest::newRow("Wayland session type") << QByteArray() << QByteArray("Wayland") << QByteArray() << true;
    QTest::newRow("X11 forced on Wayland") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("x11") << false;
    QTest::newRow("portal forced on X11") << QByteArray() << QByteArray("x11") << QByteArray("PORTAL") << true;
    QTest::newRow("unknown forced name") << QByteArray() << QByteArray("x11") << QByteArray("vnc") << false;
}

// The reader takes its source when it is made: the portal hides our windows for
// a read, the X server needs them only see-through.
void TstScreenRead::sourceChosen()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, forced);
    QFETCH(bool, portal);
    // Removes the variable for an empty value, so nothing from the surrounding session or an
    // earlier row leaks into this one.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("XDG_SESSION_TYPE", sessionType);
    set("ANGULON_SCREEN_SOURCE", forced);
    QCOMPARE(screen::ChosenSource() == screen::SourceKind::Portal, portal);
    ScreenReader reader;
    set("ANGULON_SCREEN_SOURCE", portal ? QByteArray("x11") : QByteArray("portal"));
    // The forced source was switched to the opposite after the reader was made, so this holds only
    // if the reader kept its first choice.
    QCOMPARE(reader.HidesWindows(), portal);
    qunsetenv("ANGULON_SCREEN_SOURCE");
}

QTEST_MAIN(TstScreenRead)
#include "tst_screenread.moc"
