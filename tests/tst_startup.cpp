// Start-up and end of the program: where the control window stands, what the
// Calculate page shows at first, the decimal symbol from the regional
// settings and the refusal of any other, and closing the window.
//
// The tests run on an offscreen screen 1920 pixels wide (see main below).

#include "regional.h"
#include "testutil.h"

#include "overlay/mainform.h"

#include <QProcess>
#include <QTemporaryFile>

using namespace testutil;

namespace {
// Filters the application's top-level widgets by isVisible(), so a window that has been created
// but not shown is left out. The tests compare the result with a list of one window or none, which
// keeps them independent of the order Qt returns.
QWidgetList VisibleWindows()
{
    QWidgetList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void controlWindowAtTopRight();
    void startState();
    void onlyTheControlWindowIsShown();
    void decimalSymbolFromRegion_data();
    void decimalSymbolFromRegion();
    void otherDecimalSymbolIsRefused();
    void closingEndsTheProgram();
    void noXServer_data();
    void noXServer();
    void otherWindowsKeepThePlatformFont();
    void radioGroupsMeasureTheirCaptionWhenShown();
};

void TstStartup::controlWindowAtTopRight()
{
    Start();
    // The position checked next depends on this width: 1430 + 460 leaves 30 pixels free at the
    // right edge of 1920.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().width(), 1920);
    QCOMPARE(Form2->pos(), QPoint(1430, 40));
    QCOMPARE(Form2->size(), QSize(460, 298));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Angulon"));
    const Qt::WindowFlags flags = Form2->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
}

void TstStartup::startState()
{
    // Made before Start() so that a message raised during start-up would be in the list compared
    // at the end.
    MessageLog log;
    Start();
    QStringList tabs;
    for (int i = 0; i < Form2->TabControl1->count(); ++i)
        tabs << Form2->TabControl1->tabText(i);
    QCOMPARE(tabs, (QStringList{"Calculate", "Measure", "Help"}));
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
    QCOMPARE(Form2->TabControl1->geometry(), QRect(0, 3, 470, 23));
    QCOMPARE(Form2->TabControl1->focusPolicy(), Qt::NoFocus);
    QVERIFY(Form2->pnlCalc->isVisible());
    for (QWidget *p : {Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert})
        QVERIFY(!p->isVisible());
    for (QWidget *p : {Form2->pnlCalc, Form2->pnlCompare, Form2->pnlConvert})
        QCOMPARE(p->geometry(), QRect(2, 26, 466, 279));
    // The Measure panel has the same corner and width as the other three but is 461 high instead
    // of 279.
    QCOMPARE(Form2->pnlMeasure->geometry(), QRect(2, 26, 466, 461));
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edDeg->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edMin->text(), QStringLiteral("0"));
    // Holds only while the decimal symbol is a full stop; under the German locale the same box
    // starts as "0,0".
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0.0"));
    QCOMPARE(Form2->RadioGroup3->ItemIndex(), 1);
    QCOMPARE(Form2->lblRound->text(), QStringLiteral("0"));
    QCOMPARE(Form2->UpDown1->Position(), 0);
    QCOMPARE(Form2->UpDown1->Min(), 0);
    QCOMPARE(Form2->UpDown1->Max(), 3);
    QVERIFY(!Form2->lblWarning->isVisible());
    for (QCheckBox *c : {Form2->cbCalcAngle, Form2->CheckBox1, Form2->CheckBox2, Form2->cbExtra})
        QVERIFY(!c->isChecked());
    QCOMPARE(Form2->ComboBox1->currentIndex(), 0);
    QCOMPARE(DistanceValue, 0.0L);
    QCOMPARE(SizeValue, 0.0L);
    QVERIFY(!SizeCalculated && !DistanceCalculated);
    QCOMPARE(log.texts, QStringList());
}

// The control window's font stands in as the application's only while the
// controls are made; message boxes and the overlays keep the platform's.
void TstStartup::otherWindowsKeepThePlatformFont()
{
    // Taken before Start(), so that a font left behind by making the controls shows up as a
    // difference.
    const QFont platform = QApplication::font();
    Start();
    QCOMPARE(QApplication::font(), platform);
    QCOMPARE(Form2->edDistance->font().pixelSize(), 12);
}

// A hidden radio group leaves measuring its caption until it is shown; shown,
// its frame must be the one a group made with that font already has.
void TstStartup::radioGroupsMeasureTheirCaptionWhenShown()
{
    Start();
    // Index 1 is the Measure tab. Selecting it shows the panel with both radio groups, which makes
    // them measure their captions.
    Form2->TabControl1->setCurrentIndex(1);
    for (TRadioGroup *group : {Form2->RadioGroup2, Form2->RadioGroup1}) {
        QVERIFY(group->isVisible());
        // Shares the panel as parent, and takes the group's title, font and geometry, so that only
        // the way the margins were worked out can differ. It is destroyed at the end of each pass,
        // before the panel that owns it.
        QGroupBox reference(group->title(), Form2->pnlMeasure);
        reference.setFont(group->font());
        reference.setGeometry(group->geometry());
        reference.show();
        QCOMPARE(group->contentsMargins(), reference.contentsMargins());
    }
}

void TstStartup::onlyTheControlWindowIsShown()
{
    Start();
    // No other window is to show: one that a queued event would show has this long.
    QTest::qWait(50);
    QCOMPARE(VisibleWindows(), QWidgetList{Form2});
}

void TstStartup::decimalSymbolFromRegion_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("earth");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar('.')
                             << "Diameter of Earth (7,972 miles, 12,756 kilometers)";
    // Both symbols swap in German: the thousands separator in 7,972 becomes a full stop and the
    // decimal symbol a comma.
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QChar(',')
                            << "Diameter of Earth (7.972 miles, 12.756 kilometers)";
}

void TstStartup::decimalSymbolFromRegion()
{
    QFETCH(QLocale, locale);
    QFETCH(QChar, symbol);
    QFETCH(QString, earth);
    // Must come before Start(), because the symbol and the texts built from it are settled while
    // the program starts.
    QLocale::setDefault(locale);
    MessageLog log;
    Start();
    QCOMPARE(DecimalSymbol, symbol);
    const QString zeroSeconds = QStringLiteral("0") + symbol + QStringLiteral("0");
    QCOMPARE(Form2->edSec->text(), zeroSeconds);
    QCOMPARE(Form2->edSec1->text(), zeroSeconds);
    QCOMPARE(Form2->ComboBox2->count(), 9);
    QCOMPARE(Form2->ComboBox2->itemText(1), earth);
    // The first entry stays selected and the size stays 0, so filling the list must not act like
    // picking a body from it.
    QCOMPARE(Form2->ComboBox2->currentIndex(), 0);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    QCOMPARE(log.texts, QStringList());
}

void TstStartup::otherDecimalSymbolIsRefused()
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Confirms that Qt's data for this locale gives a symbol that is neither a full stop nor a
    // comma; otherwise the refusal below would not be put to the test.
    QCOMPARE(arabic.decimalPoint(), QStringLiteral("\u066B"));
    QLocale::setDefault(arabic);
    RealBoxes boxes;
    CreateWindows();
    QVERIFY(StartupWasRefused());
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("Sorry but you cannot run the program because the decimal point symbol used by "
                                        "your computer's regional setting is neither a full stop nor a comma.\r\r"
                                        "It is suggested that you change the regional setting to English (USA)")});
    // No window is to show: one that a queued event would show has this long.
    QTest::qWait(50);
    QCOMPARE(VisibleWindows(), QWidgetList());
}

void TstStartup::closingEndsTheProgram()
{
    Start();
    // With Qt's automatic quit off, the event loop ends with 0 only if closing the window itself
    // ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Both timers are set running first, so that finding them inactive afterwards proves that
    // closing stopped them.
    MainForm->Timer1->start(20);
    MainForm->Timer2->start(20);
    // A zero delay still waits for the event loop, so the close happens inside exec(), where there
    // is a loop to quit.
    QTimer::singleShot(0, Form2, [] { Form2->close(); });
    // If closing does not end the loop, this does after five seconds, and the 99 fails the
    // comparison instead of leaving the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!MainForm->Timer1->isActive());
    QVERIFY(!MainForm->Timer2->isActive());
}

void TstStartup::noXServer_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("says");
    // An empty display stands for removing the variable altogether, not for setting it to an empty
    // text.
    QTest::newRow("DISPLAY unset") << QString() << "DISPLAY is not set";
    QTest::newRow("nobody at DISPLAY") << ":7913"
                                       << "DISPLAY=:7913";
}

// The program itself, where no X server answers: one line and status 1, not
// Qt's abort.
void TstStartup::noXServer()
{
    QFETCH(QString, display);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Fixes the language and the decimal symbol of the child process, whatever the settings of the
    // machine running the tests.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    // Runs as a separate process because an abort in Qt's start-up would otherwise take the test
    // program down with it.
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ANGULON_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Checked before the exit code, which means something only after a normal exit; an abort would
    // be reported as CrashExit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // Exactly one line break: a second line, for instance from Qt itself, fails here.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QStringLiteral("angulon: cannot open its windows: no X server")), qPrintable(err));
    QVERIFY2(err.contains(says), qPrintable(err));
}

// A 1920 × 1080 offscreen screen, so that the window's place can be checked
// against a real desktop's numbers.
int main(int argc, char *argv[])
{
    // Declared before the application so that it is destroyed after it; the file is deleted along
    // with this object.
    QTemporaryFile config;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && config.open()) {
        config.write(R"({"screens":[{"name":"wide","x":0,"y":0,"width":1920,"height":1080,)"
                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        // Qt opens the file by name, so text still held in the buffer would be missing from what
        // it reads.
        config.flush();
        // Has to be set before QApplication is constructed, since the constructor loads the
        // platform plugin and its screens.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
