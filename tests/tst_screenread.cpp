// The reader's portal path against a portal of the test's own on a private
// session bus: what the reader does with each answer (a screenshot at the
// desktop's scale, a refusal, a file it cannot open, a portal that goes away or
// never answers, an answer from another client), which files it reads and
// deletes, and that a missing portal or bus fails at once; Fit to image and
// Solve chart over a portal that never answers. Also the cut-out of a
// whole-desktop screenshot. The real portal under sway is
// e2e_screenread_wayland's.

#include "screen/readerror.h"
#include "screen/screenreader.h"
#include "screen/screens.h"
#include "screen/session.h"
#include "sky/solvefield.h"
#include "testutil.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
enum class Answer {
    Screenshot,
    OldPortalPath,
    Cancelled,
    Refused,
    NotAFile,
    OtherHost,
    Vanishes,
    CallFails,
    NeverReplies,
    Silent,
};

QString Text(screen::ReadError error)
{
    return screen::ReadErrorText(error);
}

// A request the portal made: it counts the Close calls it gets.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    using QObject::QObject;
    int closes = 0;
public slots:
    void Close() { ++closes; }
};

// The Screenshot portal as the desktop offers it: it answers the call with the
// request's path at once and later sends the request's Response, naming the
// file `file()` gives at the call (where it may write a screenshot). Another
// client of the bus may send a Response of its own on the same path first.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    FakePortal(const QString &address, Answer answer, std::function<QString()> file)
        : answer_(answer), file_(std::move(file)), request_(this)
    {
        QDBusConnection::connectToBus(address, kName);
    }
    ~FakePortal() override
    {
        QDBusConnection::disconnectFromBus(kName);
        QDBusConnection::disconnectFromBus(kIntruder);
    }
    bool Register()
    {
        QDBusConnection bus(kName);
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QString::fromLatin1(kPortalService));
    }
    // Another client that answers every request at once, naming `file`.
    void AnswerFromAnotherClient(const QString &address, const QString &file)
    {
        QDBusConnection::connectToBus(address, kIntruder);
        intruderFile_ = file;
    }
    int calls = 0;
    bool interactive = true;
    int Closes() const { return request_.closes; }

public slots:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        ++calls;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                           .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (answer_ == Answer::OldPortalPath)
            path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/chosen").arg(sender);
        interactive = options.value(QStringLiteral("interactive"), true).toBool();
        QDBusConnection bus(kName);
        bus.unregisterObject(path);
        bus.registerObject(path, &request_, QDBusConnection::ExportAllSlots);
        if (!intruderFile_.isEmpty()) {
            // Sent both to everyone listening and to the reader alone.
            QVariantMap results{{QStringLiteral("uri"), QUrl::fromLocalFile(intruderFile_).toString()}};
            QDBusMessage broadcast = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                                QStringLiteral("Response"));
            broadcast << 0u << results;
            QDBusMessage targeted = QDBusMessage::createTargetedSignal(
                message.service(), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            targeted << 0u << results;
            QDBusConnection intruder(kIntruder);
            intruder.send(broadcast);
            intruder.send(targeted);
        }
        if (answer_ == Answer::CallFails || answer_ == Answer::NeverReplies) {
            message.setDelayedReply(true);
            if (answer_ == Answer::CallFails)
                bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not today")));
            return {};
        }
        // Only an answer that names the file gets one written.
        const bool names = answer_ == Answer::Screenshot || answer_ == Answer::OldPortalPath;
        const QString file = names && file_ ? file_() : QStringLiteral("/nonexistent/shot.png");
        if (answer_ != Answer::Silent)
            QTimer::singleShot(50, this, [this, path, file] { Respond(path, file); });
        return QDBusObjectPath(path);
    }

private:
    void Respond(const QString &path, const QString &file)
    {
        if (answer_ == Answer::Vanishes) {
            // Its connection closes, as when the portal ends.
            QDBusConnection::disconnectFromBus(kName);
            return;
        }
        uint code = 0;
        QVariantMap results;
        if (answer_ == Answer::Cancelled)
            code = 1;
        else if (answer_ == Answer::Refused)
            code = 2;
        else if (answer_ == Answer::NotAFile)
            results[QStringLiteral("uri")] = QStringLiteral("https://example.invalid/shot.png");
        else if (answer_ == Answer::OtherHost)
            results[QStringLiteral("uri")] = QStringLiteral("file://example.invalid") + file;
        else
            results[QStringLiteral("uri")] = QUrl::fromLocalFile(file).toString();
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        QDBusConnection(kName).send(signal);
    }

    static inline const QString kName = QStringLiteral("portal");
    static inline const QString kIntruder = QStringLiteral("intruder");
    Answer answer_;
    std::function<QString()> file_;
    QString intruderFile_;
    FakeRequest request_;
};

// The file system's clock, to the second: a file changed before it moved on
// is older than whatever begins now.
qint64 CoarseSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec;
}

qint64 ChangedSeconds(const QString &file)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_ctim.tv_sec) : -1;
}

bool IsLink(const QString &file)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// What the portal's answer names, besides a screenshot it just wrote.
enum class Named { OldPicture, OldText, LinkToOld, HardLinkToOld, NewText, Pipe };

class TstScreenRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cutOut_data();
    void cutOut();
    void portalAnswers_data();
    void portalAnswers();
    void portalFiles_data();
    void portalFiles();
    void silentPortalGivesTheCirclesBack_data();
    void silentPortalGivesTheCirclesBack();
    void noPortalFailsAtOnce();
    void noSessionBusFailsAtOnce();
    void sourceChosen_data();
    void sourceChosen();

private:
    bool UseBus();
    // The program's session bus holds for the whole process: one for all rows.
    PrivateBus bus_;
    // The user's own files, there before any request.
    QTemporaryDir old_;
    QString oldPicture_, oldText_;
    QByteArray oldPictureBytes_;
};

void TstScreenRead::initTestCase()
{
    QVERIFY(old_.isValid());
    oldPicture_ = old_.filePath(QStringLiteral("Moon over the lake.png"));
    oldText_ = old_.filePath(QStringLiteral("observing log.txt"));
    QVERIFY(PatternImage(QSize(640, 480)).save(oldPicture_));
    QFile text(oldText_);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("2026-12-30 Jupiter, seeing 3/5\n");
    text.close();
    QFile picture(oldPicture_);
    QVERIFY(picture.open(QIODevice::ReadOnly));
    oldPictureBytes_ = picture.readAll();
    // Older than any request the rows make.
    QTRY_VERIFY_WITH_TIMEOUT(CoarseSeconds() > std::max(ChangedSeconds(oldPicture_), ChangedSeconds(oldText_)), 10000);
}

void TstScreenRead::init()
{
    qunsetenv("ANGULON_PORTAL_TIMEOUT_MS");
}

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
    QTest::addColumn<bool>("intruder"); // another client answers first, naming the user's picture
    QTest::addColumn<int>("error");    // a ReadError, -1 where the screenshot is read
    QTest::addColumn<int>("closes");    // of the request by the reader
    QTest::newRow("screenshot") << int(Answer::Screenshot) << false << -1 << 0;
    QTest::newRow("portal before 0.9 names the request") << int(Answer::OldPortalPath) << false << -1 << 0;
    QTest::newRow("cancelled") << int(Answer::Cancelled) << false << int(screen::ReadError::Cancelled) << 0;
    QTest::newRow("refused") << int(Answer::Refused) << false << int(screen::ReadError::DesktopRefused) << 0;
    QTest::newRow("not a local file") << int(Answer::NotAFile) << false << int(screen::ReadError::CannotOpen) << 0;
    QTest::newRow("a file on another host") << int(Answer::OtherHost) << false << int(screen::ReadError::CannotOpen)
                                            << 0;
    QTest::newRow("portal goes away") << int(Answer::Vanishes) << false << int(screen::ReadError::ServiceStopped)
                                      << 0;
    QTest::newRow("call fails") << int(Answer::CallFails) << false << int(screen::ReadError::ServiceFailed) << 0;
    QTest::newRow("call never returns") << int(Answer::NeverReplies) << false
                                        << int(screen::ReadError::ServiceSilent) << 1;
    QTest::newRow("portal silent") << int(Answer::Silent) << false << int(screen::ReadError::ServiceSilent) << 1;
    QTest::newRow("another client answers before the portal")
        << int(Answer::Screenshot) << true << -1 << 0;
    QTest::newRow("another client answers, the portal is silent")
        << int(Answer::Silent) << true << int(screen::ReadError::ServiceSilent) << 1;
}

void TstScreenRead::portalAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, intruder);
    QFETCH(int, error);
    QFETCH(int, closes);
    QVERIFY(UseBus());
    // A portal that never answers is given up on soon.
    if (Answer(answer) == Answer::Silent || Answer(answer) == Answer::NeverReplies)
        qputenv("ANGULON_PORTAL_TIMEOUT_MS", "300");
    const QString said = error < 0 ? QString() : Text(screen::ReadError(error));

    // The desktop scaled by 2 against the X server's pixels; the portal writes
    // its screenshot when asked.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QImage screenshot = PatternImage(desktop.size() * 2);
    QTemporaryDir dir;
    QStringList written;
    FakePortal portal(bus_.Address(), Answer(answer), [&] {
        const QString file = dir.filePath(QStringLiteral("Screenshot %1.png").arg(written.size()));
        screenshot.save(file);
        written << file;
        return file;
    });
    QVERIFY(portal.Register());
    if (intruder)
        portal.AnswerFromAnotherClient(bus_.Address(), oldPicture_);

    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    const QRect circle(desktop.right() - 99, 40, 150, 150); // sticks out on the right
    // A second read (the user pressing again) is answered as the first.
    for (int read = 1; read <= 2; ++read) {
        reader.Read(circle);
        QVERIFY(spy.size() == read - 1);
        QVERIFY(reader.Busy());
        QVERIFY(spy.wait(10000));
        QTest::qWait(200);
        QCOMPARE(spy.size(), read);
        QVERIFY(!reader.Busy());
        const QImage image = spy.last().at(0).value<QImage>();
        QCOMPARE(spy.last().at(1).toString(), said);
        if (said.isEmpty()) {
            QCOMPARE(image.size(), circle.size() * 2);
            QCOMPARE(image.devicePixelRatio(), 2.0);
            QCOMPARE(Mismatches(image, screenshot, circle.topLeft() * 2), 0);
        } else {
            QVERIFY(image.isNull());
        }
        // What the portal wrote is gone, whatever came of it.
        for (const QString &file : written)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        // Nothing another client named was touched.
        QFile old(oldPicture_);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldPictureBytes_);
        QCOMPARE(portal.calls, Answer(answer) == Answer::Vanishes ? 1 : read);
        QVERIFY(!portal.interactive);
        QCOMPARE(portal.Closes(), closes * read);
        // A portal that went away is not there to ask again.
        if (Answer(answer) == Answer::Vanishes)
            break;
    }
}

void TstScreenRead::portalFiles_data()
{
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("stays"); // the name the portal gave
    const QString notNew = Text(screen::ReadError::NotNewFile);
    QTest::newRow("the user's picture") << int(Named::OldPicture) << notNew << true;
    QTest::newRow("the user's text file") << int(Named::OldText) << notNew << true;
    QTest::newRow("a link to the user's picture") << int(Named::LinkToOld) << notNew << true;
    QTest::newRow("a hard link to the user's picture") << int(Named::HardLinkToOld) << notNew << true;
    QTest::newRow("a named pipe") << int(Named::Pipe) << notNew << true;
    // Its own file, not a picture: deleted, nothing read.
    QTest::newRow("a text file it wrote") << int(Named::NewText) << Text(screen::ReadError::CannotOpen) << false;
}

// Only a file the portal made for the request is read and deleted; whatever
// else its answer names is left as it is.
void TstScreenRead::portalFiles()
{
    QFETCH(int, named);
    QFETCH(QString, error);
    QFETCH(bool, stays);
    QVERIFY(UseBus());
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("Screenshot"));
    FakePortal portal(bus_.Address(), Answer::Screenshot, [&]() -> QString {
        const QByteArray path = QFile::encodeName(made);
        switch (Named(named)) {
        case Named::OldPicture:
            return oldPicture_;
        case Named::OldText:
            return oldText_;
        case Named::LinkToOld:
            return ::symlink(QFile::encodeName(oldPicture_).constData(), path.constData()) == 0 ? made : QString();
        case Named::HardLinkToOld:
            return ::link(QFile::encodeName(oldPicture_).constData(), path.constData()) == 0 ? made : QString();
        case Named::Pipe:
            return ::mkfifo(path.constData(), 0600) == 0 ? made : QString();
        case Named::NewText: {
            QFile f(made);
            f.open(QIODevice::WriteOnly);
            f.write("not a picture\n");
            return made;
        }
        }
        return {};
    });
    QVERIFY(portal.Register());

    ScreenReader reader;
    QSignalSpy spy(&reader, &ScreenReader::done);
    reader.Read(QRect(10, 10, 100, 100));
    QVERIFY(spy.wait(10000));
    QCOMPARE(portal.calls, 1);
    QVERIFY(spy.first().at(0).value<QImage>().isNull());
    QCOMPARE(spy.first().at(1).toString(), error);
    const bool mine = Named(named) != Named::OldPicture && Named(named) != Named::OldText;
    if (mine) {
        QCOMPARE(QFileInfo::exists(made) || IsLink(made), stays);
        QCOMPARE(IsLink(made), Named(named) == Named::LinkToOld);
    }
    // The user's own files are as they were.
    QFile old(oldPicture_);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), oldPictureBytes_);
    QVERIFY(QFile::exists(oldText_));
}

void TstScreenRead::silentPortalGivesTheCirclesBack_data()
{
    QTest::addColumn<bool>("solve");
    QTest::addColumn<bool>("cancel"); // pressed while the portal is silent, long before the bound
    QTest::newRow("Fit to image") << false << false;
    QTest::newRow("Solve chart") << true << false;
    QTest::newRow("Solve chart cancelled") << true << true;
}

// Fit to image and Solve chart over a portal that never answers: the circles
// come back, the line says why, and the button works again. Cancel does not
// wait for the portal.
void TstScreenRead::silentPortalGivesTheCirclesBack()
{
    QFETCH(bool, solve);
    QFETCH(bool, cancel);
    QVERIFY(UseBus());
    qputenv("ANGULON_SCREEN_SOURCE", "portal");
    if (!cancel)
        qputenv("ANGULON_PORTAL_TIMEOUT_MS", "300");
    if (solve && !sky::MissingPackages().isEmpty())
        QSKIP("astrometry.net and its index files are not installed (scripts/deps.sh test)");
    FakePortal portal(bus_.Address(), Answer::Silent, nullptr);
    QVERIFY(portal.Register());
    testutil::Start();
    testutil::ShowMeasurePage();
    QPushButton *button = solve ? Form2->btnSolveChart : Form2->btnFitCircle;
    QLabel *line = solve ? Form2->lblChartSolution : Form2->lblFitResult;
    const QString said = cancel  ? QStringLiteral("Solving cancelled.")
                         : solve ? QStringLiteral("Chart not solved: the screen could not be read: ") +
                                       Text(screen::ReadError::ServiceSilent)
                                 : QStringLiteral("The screen could not be read: ") +
                                       Text(screen::ReadError::ServiceSilent);
    const QList<QWidget *> circles{MainForm, MeasureForm};
    for (QWidget *w : circles)
        QTRY_VERIFY(w->isVisible());
    for (int press = 1; press <= 2; ++press) {
        line->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        for (QWidget *w : circles)
            QVERIFY(!w->isVisible());
        if (cancel) {
            QTRY_COMPARE_WITH_TIMEOUT(portal.calls, press, 10000);
            QTest::mouseClick(button, Qt::LeftButton);
            // The portal is told that the request is withdrawn.
            QTRY_COMPARE_WITH_TIMEOUT(portal.Closes(), press, 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), said, 20000);
        QCOMPARE(portal.calls, press);
        for (QWidget *w : circles)
            QVERIFY(w->isVisible());
        if (solve)
            QCOMPARE(button->text(), QStringLiteral("Solve chart"));
    }
    testutil::StopWindows();
    qunsetenv("ANGULON_SCREEN_SOURCE");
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
    testutil::SetEnv("WAYLAND_DISPLAY", waylandDisplay);
    testutil::SetEnv("XDG_SESSION_TYPE", sessionType);
    testutil::SetEnv("ANGULON_SCREEN_SOURCE", forced);
    QCOMPARE(screen::ChosenSource() == screen::SourceKind::Portal, portal);
    ScreenReader reader;
    testutil::SetEnv("ANGULON_SCREEN_SOURCE", portal ? QByteArray("x11") : QByteArray("portal"));
    QCOMPARE(reader.HidesWindows(), portal);
    qunsetenv("ANGULON_SCREEN_SOURCE");
}

QTEST_MAIN(TstScreenRead)
#include "tst_screenread.moc"
