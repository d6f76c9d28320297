#pragma once
// Helpers for the widget tests: start the windows, move the focus as a user
// would, type, and read the message boxes.

#include "app/angulon.h"
#include "app/msgbox.h"
#include "windowstest.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace testutil {

// Records every message box instead of showing it.
struct MessageLog {
    QStringList texts;
    QList<msgbox::Kind> kinds;
    MessageLog()
    {
        msgbox::SetSink([this](msgbox::Kind k, const QString &t) {
            kinds << k;
            texts << t;
        });
    }
    ~MessageLog() { msgbox::SetSink(nullptr); }
    void clear()
    {
        texts.clear();
        kinds.clear();
    }
};

// Answers the real modal boxes: records title and text, then presses OK.
class RealBoxes : public QObject {
public:
    QStringList texts, titles;
    RealBoxes()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                titles << box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Creates the four windows and makes the control window the active one, so
// that focus moves reach the boxes.
inline void Start()
{
    CreateWindows();
    Form2->activateWindow();
    QApplication::setActiveWindow(Form2);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
}

// After a message box closes, the offscreen platform activates no window,
// where a desktop gives the activation back to the window underneath (its focus
// comes back for a window activation, which the boxes do not count as entering).
inline void Reactivate(QWidget *w)
{
    QWidget *win = w->window();
    if (QApplication::activeWindow() == win)
        return;
    win->activateWindow();
    QApplication::setActiveWindow(win);
    (void)QTest::qWaitForWindowActive(win);
}

// Moves the focus into a box as a click or Tab would.
inline void Enter(QWidget *w)
{
    Reactivate(w);
    w->setFocus(Qt::TabFocusReason);
}

// Leaves the box for another control.
inline void Leave(QWidget *w)
{
    Reactivate(w);
    if (w->hasFocus())
        Form2->Button1->setFocus(Qt::TabFocusReason);
}

// Enters a box, selects everything and types the text key by key.
inline void TypeInto(QLineEdit *box, const QString &text)
{
    Enter(box);
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Enters a box and replaces the whole text at once, as a paste does.
inline void PasteInto(QLineEdit *box, const QString &text)
{
    Enter(box);
    box->selectAll();
    box->insert(text);
}

// A value in a failure message or comparison, to double's 15 digits.
inline QString Num(long double v)
{
    return QString::number(double(v), 'g', 15);
}

// The whole screen once it has settled (on a real X server): the same in
// three grabs in a row, 50 ms apart, so a window manager's restack or an
// unmap by another client has reached it; at most 10 s.
inline QImage GrabScreen()
{
    const auto grab = [] {
        QCoreApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage last = grab();
    QDeadlineTimer deadline(10000);
    for (int same = 0; same < 2 && !deadline.hasExpired();) {
        QTest::qWait(50);
        QImage now = grab();
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

// The Measure page of the started windows, shown as a user opens it.
inline void ShowMeasurePage()
{
    Form2->TabControl1->setCurrentIndex(1);
}

// Types a base angle into the three boxes and leaves them, which measures.
inline void SetBaseAngle(const QString &d, const QString &m, const QString &s)
{
    TypeInto(Form2->edDeg1, d);
    TypeInto(Form2->edMin1, m);
    TypeInto(Form2->edSec1, s);
    Leave(Form2->edSec1);
}

// A measure ring 400 pixels wide, as the size track bars can make it, and the
// Compare page with Alpha Centauri as diameter against 8 light years: R = 0.5,
// a hatched circle half as wide as the ring (200 pixels), so the ring stays whole.
inline void CompareWithHalfTheRing()
{
    MeasureForm->ShpMeasure1->resize(400, 400);
    MeasureForm->PositionCircle();
    Form2->ComboBox1->setCurrentIndex(5);
    Form2->ComboBox1Change(Form2->ComboBox1);
    Form2->edSize->setText(QStringLiteral("8"));
    Form2->rgRadDiam->SetItemIndex(1);
    Form2->ComboBox2->setCurrentIndex(3);
    Form2->TabControl1->setCurrentIndex(2);
}

// The scale factor of an end-to-end program whose rows are scale factors and run
// each in a process of its own, from the row named on its command line
// ("function:2"); 1 without one.
inline double RowScale(int argc, char **argv)
{
    double scale = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (const int colon = int(a.indexOf(':')); colon > 0)
            scale = a.mid(colon + 1).toDouble();
    }
    return scale;
}

// Runs the test object on the X server at `display` (the program's windows go
// before the connection to the server does) and returns Qt Test's status.
template <class Test> int ExecOnXServer(int display, int argc, char **argv)
{
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Test test;
    const int rc = QTest::qExec(&test, argc, argv);
    // A dialog is a top-level window of its own, deleted with its parent.
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    qDeleteAll(windows);
    return rc;
}

} // namespace testutil
