// "Stay on top" over a full-screen chart under openbox: a planetarium of
// another process fills the screen and is clicked, which makes openbox lift it
// over windows that only ask to stay on top. Each row is one scale factor, in a
// process of its own (e2e_fullscreen aboveAFullScreenChart:2), as in e2e_hidpi;
// the same program, started with --chart, is the planetarium.

#include "regional.h"
#include "testutil.h"
#include "xvfb.h"

#include "app/msgbox.h"
#include "screen/x11.h"
#include "sky/skydialog.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace testutil;

namespace {

constexpr int kLogicalWidth = 1920;
constexpr int kLogicalHeight = 1080;
const QColor kChartColour(255, 0, 255);
const QColor kBaseColour(255, 0, 0);
const QColor kMeasureColour(0, 0, 255);
// Where the chart is clicked: on none of our windows (the control window sits at the top right).
const QPoint kClickAt(20, kLogicalHeight - 20);
double Scale = 1;
xvfb::Server *Server = nullptr;

int Dev(int logical)
{
    return int(std::lround(logical * Scale));
}

// The planetarium: one colour over the whole screen, full screen from the start.
int RunChart(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget chart;
    chart.setAutoFillBackground(true);
    QPalette pal = chart.palette();
    pal.setColor(QPalette::Window, kChartColour);
    chart.setPalette(pal);
    chart.showFullScreen();
    std::printf("%llu\n", static_cast<unsigned long long>(chart.winId()));
    std::fflush(stdout);
    return app.exec();
}

xcb_connection_t *X()
{
    return screen::XConnection();
}

xcb_window_t Root()
{
    return screen::XScreen(X())->root;
}

// The child of the root that holds the window: its frame under the window manager.
xcb_window_t Frame(xcb_window_t w)
{
    for (;;) {
        xcb_query_tree_reply_t *r = xcb_query_tree_reply(X(), xcb_query_tree(X(), w), nullptr);
        if (!r)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = r->parent;
        free(r);
        if (parent == Root() || parent == XCB_WINDOW_NONE)
            return w;
        w = parent;
    }
}

// Where the window's frame is in the X server's stacking, bottom 0; -1 if not there.
int StackingPlace(xcb_window_t w)
{
    const xcb_window_t frame = Frame(w);
    xcb_query_tree_reply_t *r = xcb_query_tree_reply(X(), xcb_query_tree(X(), Root()), nullptr);
    if (!r)
        return -1;
    const xcb_window_t *children = xcb_query_tree_children(r);
    int place = -1;
    for (int i = 0; i < xcb_query_tree_children_length(r); ++i)
        if (children[i] == frame)
            place = i;
    free(r);
    return place;
}

// Its X11 window now: Qt makes a new one when it shows a window whose
// stay-on-top hint changed, and QWidget::winId() can still name the old one.
xcb_window_t XWindow(const QWidget *w)
{
    return xcb_window_t(w->windowHandle()->winId());
}

QList<QWidget *> Ours()
{
    return {Form2, MainForm, MeasureForm};
}

// Which of our windows are stacked beneath the chart, by name; empty when none.
QString BeneathChart(xcb_window_t chart)
{
    QStringList beneath;
    const int chartPlace = StackingPlace(chart);
    for (QWidget *w : Ours())
        if (StackingPlace(XWindow(w)) < chartPlace)
            beneath << w->objectName();
    return beneath.join(QLatin1Char(' '));
}

QString AllOurs()
{
    QStringList all;
    for (QWidget *w : Ours())
        all << w->objectName();
    return all.join(QLatin1Char(' '));
}

bool XDoTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

quint32 ActiveWindow()
{
    const auto active = screen::XValues(X(), Root(), screen::XAtom(X(), "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active.front();
}

// The pixels of a colour on the screen inside an overlay's square.
int PixelsOf(const QColor &colour, const QWidget *overlay)
{
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect square(Dev(overlay->x()), Dev(overlay->y()), Dev(overlay->width()), Dev(overlay->height()));
    int n = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            n += screen.valid(x, y) && screen.pixel(x, y) == colour.rgb();
    return n;
}

// Both rings on the screen, drawn over the chart.
bool RingsShow()
{
    return PixelsOf(kBaseColour, MainForm) > 0 && PixelsOf(kMeasureColour, MeasureForm) > 0;
}

// Notes when the program has seen a change of the root made after all that
// came before it: the X server sends events in order.
class Marker : public QAbstractNativeEventFilter {
public:
    Marker() : atom_(screen::XAtom(X(), "ANGULON_TEST_MARK"))
    {
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(X(), xcb_get_window_attributes(X(), Root()), nullptr);
        const quint32 mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        free(a);
        xcb_change_window_attributes(X(), Root(), XCB_CW_EVENT_MASK, &mask);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Marker() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    void Set()
    {
        seen_ = false;
        const quint32 value = ++count_;
        xcb_change_property(X(), XCB_PROP_MODE_REPLACE, Root(), atom_, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(X());
    }
    bool Seen() const { return seen_; }
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *e = static_cast<const xcb_property_notify_event_t *>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && e->atom == atom_)
            seen_ = true;
        return false;
    }

private:
    xcb_atom_t atom_;
    quint32 count_ = 0;
    bool seen_ = false;
};

// Whether a window of ours is stacked above the control window and the chart, with the focus.
bool OnTopWithFocus(const QWidget *w, xcb_window_t chart)
{
    const int place = StackingPlace(XWindow(w));
    return place > StackingPlace(XWindow(Form2)) && place > StackingPlace(chart) && ActiveWindow() == XWindow(w);
}

QString Stacking(const QWidget *w, xcb_window_t chart)
{
    return QStringLiteral("%1 at %2, the control window at %3, the chart at %4; active %5, it %6")
        .arg(w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName())
        .arg(StackingPlace(XWindow(w)))
        .arg(StackingPlace(XWindow(Form2)))
        .arg(StackingPlace(chart))
        .arg(ActiveWindow())
        .arg(XWindow(w));
}

// A click of the pointer in the middle of a widget, as a user makes it.
void ClickOn(const QWidget *w)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    QVERIFY(XDoTool({QStringLiteral("mousemove"), QString::number(Dev(at.x())), QString::number(Dev(at.y())),
                     QStringLiteral("click"), QStringLiteral("1")}));
}

// Answers the next message box from inside its own event loop, where the test
// cannot: notes whether it came up above our windows with the focus, then
// presses Escape as a user would. A box that never gets there is closed after
// a bound, so that the test goes on to fail.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(xcb_window_t chart) : chart_(chart), deadline_(20000)
    {
        connect(&poll_, &QTimer::timeout, this, &BoxWatch::Look);
        poll_.start(20);
    }
    bool Answered() const { return answered_; }
    bool Above() const { return above_; }
    QString Stacked() const { return stacked_; }

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || (box_ && box != box_))
            return;
        if (!box_) {
            box_ = box;
            connect(box, &QDialog::finished, this, [this] {
                answered_ = true;
                poll_.stop();
            });
        }
        if (!above_) {
            stacked_ = Stacking(box, chart_);
            if (OnTopWithFocus(box, chart_)) {
                above_ = true;
                XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
            }
        }
        if (deadline_.hasExpired())
            box->reject();
    }

    xcb_window_t chart_;
    QDeadlineTimer deadline_;
    QTimer poll_;
    QPointer<QMessageBox> box_;
    bool above_ = false, answered_ = false;
    QString stacked_;
};

bool ForThisProcess(double scale)
{
    return std::fabs(scale - Scale) < 1e-9;
}
} // namespace

class TstFullScreenE2E : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aboveAFullScreenChart_data() { Rows(); }
    void aboveAFullScreenChart();
    void beneathItWithoutStayOnTop_data() { Rows(); }
    void beneathItWithoutStayOnTop();
    void dialogsAboveTheControlWindow_data() { Rows(); }
    void dialogsAboveTheControlWindow();

private:
    static void Rows();
    // Starts the planetarium and waits for it to be full screen.
    void StartChart();
    // Clicks on it as a user does, which focuses and raises it.
    void ClickChart();
    // Stay on top ticked, the chart started and clicked, and our windows above it.
    void StayOnTopOverTheChart();

    QProcess chartProcess_;
    xcb_window_t chart_ = XCB_WINDOW_NONE;
};

void TstFullScreenE2E::Rows()
{
    QTest::addColumn<double>("scale");
    for (const char *s : {"1", "2"})
        QTest::newRow(s) << QByteArray(s).toDouble();
}

// The circles and the control window shown on the Measure page, under openbox.
void TstFullScreenE2E::init()
{
    QFETCH(double, scale);
    if (!ForThisProcess(scale))
        QSKIP("runs in a process of its own scale factor: e2e_fullscreen function:<scale>");
    CreateWindows();
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(MainForm, 20000));
    QVERIFY(QTest::qWaitForWindowExposed(MeasureForm, 20000));
    QVERIFY(Server->StartWindowManager());
}

void TstFullScreenE2E::cleanup()
{
    chartProcess_.kill();
    chartProcess_.waitForFinished(10000);
}

void TstFullScreenE2E::StartChart()
{
    chartProcess_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--chart")});
    QVERIFY(chartProcess_.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(chartProcess_.canReadLine(), 20000);
    chart_ = xcb_window_t(chartProcess_.readLine().trimmed().toULongLong());
    QVERIFY(chart_ != XCB_WINDOW_NONE);
    const xcb_atom_t fullScreen = screen::XAtom(X(), "_NET_WM_STATE_FULLSCREEN");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto states = screen::XValues(X(), chart_, screen::XAtom(X(), "_NET_WM_STATE"), XCB_ATOM_ATOM);
            return std::find(states.begin(), states.end(), fullScreen) != states.end();
        }(),
        20000);
}

void TstFullScreenE2E::ClickChart()
{
    for (QWidget *w : Ours())
        QVERIFY2(!w->frameGeometry().contains(kClickAt), qPrintable(w->objectName()));
    QVERIFY(XDoTool({QStringLiteral("mousemove"), QString::number(Dev(kClickAt.x())),
                     QString::number(Dev(kClickAt.y())), QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), quint32(chart_), 20000);
}

void TstFullScreenE2E::StayOnTopOverTheChart()
{
    Form2->CheckBox1->setChecked(true);
    StartChart();
    if (QTest::currentTestFailed())
        return;
    ClickChart();
    QTRY_COMPARE_WITH_TIMEOUT(BeneathChart(chart_), QString(), 20000);
}

void TstFullScreenE2E::aboveAFullScreenChart()
{
    StayOnTopOverTheChart();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(RingsShow(), 20000);
    // The chart keeps the keyboard.
    QCOMPARE(ActiveWindow(), quint32(chart_));
    // Clicked again, it stays beneath.
    ClickChart();
    QTRY_COMPARE_WITH_TIMEOUT(BeneathChart(chart_), QString(), 20000);
    // Minimised, the chart takes them along; restored, it brings them back above it.
    QVERIFY(XDoTool({QStringLiteral("windowminimize"), QString::number(chart_)}));
    QTRY_VERIFY_WITH_TIMEOUT(Form2->isMinimized(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!MainForm->isVisible(), 20000);
    QVERIFY(XDoTool({QStringLiteral("windowactivate"), QString::number(chart_)}));
    QTRY_VERIFY_WITH_TIMEOUT(!Form2->isMinimized() && MainForm->isVisible() && MeasureForm->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(BeneathChart(chart_), QString(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(RingsShow(), 20000);
    // Unticked: the chart covers them again.
    Form2->CheckBox1->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(BeneathChart(chart_), AllOurs(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!RingsShow(), 20000);
}

void TstFullScreenE2E::beneathItWithoutStayOnTop()
{
    Marker marker;
    // Ticked once and unticked again before the chart comes.
    Form2->CheckBox1->setChecked(true);
    Form2->CheckBox1->setChecked(false);
    StartChart();
    if (QTest::currentTestFailed())
        return;
    ClickChart();
    QTRY_COMPARE_WITH_TIMEOUT(BeneathChart(chart_), AllOurs(), 20000);
    // Once the program has seen all that happened so far, nothing has moved:
    // the control window belongs to no other window, and the chart covers the rings.
    marker.Set();
    QTRY_VERIFY_WITH_TIMEOUT(marker.Seen(), 20000);
    QCoreApplication::processEvents();
    QVERIFY(screen::XValues(X(), XWindow(Form2), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).empty());
    QCOMPARE(BeneathChart(chart_), AllOurs());
    QCOMPARE(ActiveWindow(), quint32(chart_));
    QTRY_VERIFY_WITH_TIMEOUT(PixelsOf(kChartColour, MainForm) > 0, 20000);
    QVERIFY(!RingsShow());
}

void TstFullScreenE2E::dialogsAboveTheControlWindow()
{
    StayOnTopOverTheChart();
    if (QTest::currentTestFailed())
        return;
    // The chart has the focus; the user presses "From the sky…".
    ClickOn(Form2->btnBaseFromSky);
    QTRY_VERIFY_WITH_TIMEOUT(Form2->dlgBaseFromSky && Form2->dlgBaseFromSky->isVisible(), 20000);
    const QWidget *dialog = Form2->dlgBaseFromSky;
    QTRY_VERIFY2_WITH_TIMEOUT(OnTopWithFocus(dialog, chart_), qPrintable(Stacking(dialog, chart_)), 20000);
    // A refused key in its latitude box: the error box comes up over it.
    ClickOn(Form2->dlgBaseFromSky->edLatitude);
    QTRY_VERIFY_WITH_TIMEOUT(Form2->dlgBaseFromSky->edLatitude->hasFocus(), 20000);
    BoxWatch watch(chart_);
    QVERIFY(XDoTool({QStringLiteral("type"), QStringLiteral("x")}));
    QTRY_VERIFY_WITH_TIMEOUT(watch.Answered(), 60000);
    QVERIFY2(watch.Above(), qPrintable(watch.Stacked()));
    QTRY_VERIFY2_WITH_TIMEOUT(OnTopWithFocus(dialog, chart_), qPrintable(Stacking(dialog, chart_)), 20000);
    // Escape reaches it, and the control window answers again.
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 20000);

    // A box that comes while the chart has the focus is ours all the same.
    ClickChart();
    BoxWatch late(chart_);
    QTimer::singleShot(0, Form2, [] { msgbox::Error(QStringLiteral("A box")); });
    QTRY_VERIFY_WITH_TIMEOUT(late.Answered(), 60000);
    QVERIFY2(late.Above(), qPrintable(late.Stacked()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--chart")
        return RunChart(argc, argv);
    Scale = testutil::RowScale(argc, argv);
    xvfb::Server x;
    if (!x.Start(250, 270, Dev(kLogicalWidth), Dev(kLogicalHeight))) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(x.Display())); // for the window manager and the chart
    Server = &x;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    const int rc = testutil::ExecOnXServer<TstFullScreenE2E>(x.Display(), argc, argv);
    x.Stop();
    return rc;
}

#include "e2e_fullscreen.moc"
