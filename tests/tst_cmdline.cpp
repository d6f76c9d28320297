// The command line: the options as parsed, and the program run with them.

#include "app/cmdline.h"
#include "regional.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {
// Tests the command line at two levels. The first tests hand argument lists straight to
// cmdline::Parse and compare the Outcome it returns; the later ones start the built program as a
// child process and compare its two output streams and its exit code. The child gets an
// environment without a display, so a run that should only print text fails if it goes on to open
// a window. The last test turns this round and expects the program to stay up once the command
// line names a platform that needs no display.
const QString kProgram = QStringLiteral(ANGULON_PROGRAM);

// An environment in which a window could not open: no display and the X11
// platform, so a run that gets as far as Qt's start fails at once.
QProcessEnvironment NoDisplay()
{
    // Starts from the caller's environment so that everything else the child may need, such as
    // library paths, stays as it was.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces a value the caller may have set. With "offscreen" left in place, a window could
    // open and the run would hang instead of failing.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}
} // namespace

// Qt Test runs the slots in the order declared and pairs each test with the slot of the same name
// plus _data, calling the test once for each row. Renaming one of a pair means renaming the other.
class TstCmdline : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void angularSize_data();
    void angularSize();
    void run_data();
    void run();
    void qtOptionsReachQt();
};

// The lists hold no program name. Rows with run true must print nothing, and for them parse()
// stops before it looks at the status.
void TstCmdline::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine"); // of the text printed, empty for none
    QTest::newRow("nothing") << QStringList{} << true << 0 << "";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: angulon [OPTION]... [QT OPTION]...";
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << "Usage: angulon [OPTION]... [QT OPTION]...";
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "Angulon 1.0";
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << "Angulon 1.0";
    // The option before --help takes "offscreen" as its value, so the parser must step over both.
    // Were the value read by itself, it would be refused as an unexpected argument, like chart.png
    // below.
    QTest::newRow("help after a Qt option")
        << QStringList{"-platform", "offscreen", "--help"} << false << 0 << "Usage: angulon [OPTION]... [QT OPTION]...";
    QTest::newRow("-platform with its value") << QStringList{"-platform", "offscreen"} << true << 0 << "";
    QTest::newRow("--platform with its value") << QStringList{"--platform", "offscreen"} << true << 0 << "";
    // Two options with a value and one without: -nograb at the end must not be reported as lacking
    // a value.
    QTest::newRow("xcb options") << QStringList{"-display", ":3", "-name", "sky", "-nograb"} << true << 0 << "";
    // Covers a value joined with = and a value given as the next argument.
    QTest::newRow("widget options") << QStringList{"-style=fusion", "-reverse", "-stylesheet", "a.qss"} << true << 0
                                    << "";
    QTest::newRow("qml debugger") << QStringList{"-qmljsdebugger=port:5555"} << true << 0 << "";
    // A Qt option's value is taken as the value, even when it looks like an option.
    QTest::newRow("a value like an option") << QStringList{"-qwindowtitle", "--help"} << true << 0 << "";
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"} << false << 2
                                         << "angulon: unknown option '--frobnicate'";
    QTest::newRow("unknown short option") << QStringList{"-x"} << false << 2 << "angulon: unknown option '-x'";
    QTest::newRow("unknown after a Qt option")
        << QStringList{"-platform", "offscreen", "--size=3"} << false << 2 << "angulon: unknown option '--size=3'";
    QTest::newRow("a file name") << QStringList{"chart.png"} << false << 2
                                 << "angulon: unexpected argument 'chart.png'";
    QTest::newRow("a Qt option without its value")
        << QStringList{"-platform"} << false << 2 << "angulon: option '-platform' needs a value";
    // The version option takes no value, so with =2 the whole argument counts as unknown and is
    // quoted in full.
    QTest::newRow("version with a value")
        << QStringList{"--version=2"} << false << 2 << "angulon: unknown option '--version=2'";
}

void TstCmdline::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, run);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
    // Parse hands its texts and status back in the Outcome, so every case can be checked without a
    // child process.
    const cmdline::Outcome o = cmdline::Parse(args);
    QCOMPARE(o.run, run);
    if (run) {
        QVERIFY(o.out.isEmpty() && o.err.isEmpty());
        return;
    }
    QCOMPARE(o.status, status);
    // Help and version go to standard output; an error and the usage to standard error.
    const QString &printed = status == 0 ? o.out : o.err;
    QVERIFY((status == 0 ? o.err : o.out).isEmpty());
    // Section 0 to 0 is the text before the first newline. Only that line is compared, so the rest
    // of the help can change without touching the rows.
    QCOMPARE(printed.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(printed.endsWith(QLatin1Char('\n')));
    // After an error line the usage must follow exactly: for -x, the line "angulon: unknown option
    // '-x'", a newline, then Usage() and nothing more.
    if (status == 2)
        QCOMPARE(printed.section(QLatin1Char('\n'), 1), cmdline::Usage());
}

// --angular-size prints one line and ends; bad input is one line naming the
// problem, without the usage. (The diameters themselves: tst_sky.)
void TstCmdline::angularSize_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // The two forms of the angle agree: 0.567265 x 60 = 34.0359 minutes, and 0.0359 x 60 = 2.15
    // seconds, shown as 2.2.
    const QString moon =
        QStringLiteral("Moon, 2023-08-31 01:36:00 UTC, seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)\n");
    const QStringList at{"--at", "2023-08-31T01:36:00Z"};
    QTest::newRow("the Moon from a place")
        << QStringList{"--angular-size", "moon", "--at", "2023-08-31T01:36:00Z", "--lat", "-12.5", "--lon", "-22.5"}
        << 0 << moon << "";
    // 03:36 at +02:00 is the same instant as 01:36 UTC, so the angle must not change, only the
    // time as printed. The replacement works on a copy because it alters the string in place and
    // moon is const.
    QTest::newRow("values after =, options in any order, a Qt option")
        << QStringList{"--lon=-22.5",        "-platform", "offscreen", "--lat=-12.5", "--at=2023-08-31T03:36:00+02:00",
                       "--angular-size=MOON"}
        << 0 << QString(moon).replace(QStringLiteral("01:36:00 UTC"), QStringLiteral("03:36:00 UTC+02:00")) << "";
    // Without a place the Moon is farther from the observer than in the first row, so the angle is
    // smaller: 0.557142 x 60 = 33.4285 minutes, that is 33 minutes 25.7 seconds.
    QTest::newRow("from the Earth's centre")
        << QStringList{"--angular-size", "Moon", "--at", "2023-08-31T01:36:00Z"} << 0
        << "Moon, 2023-08-31 01:36:00 UTC, seen from the Earth's centre: 0° 33′ 25.7″ (0.557142°)\n"
        << "";
    // Help wins over a request that is otherwise complete. The parentheses join the lists first;
    // without them, at would go into the row as the value of the next column.
    QTest::newRow("help first") << (QStringList{"--angular-size", "moon"} << at << "--help") << 0 << cmdline::Usage()
                                << "";
    QTest::newRow("unknown body")
        << (QStringList{"--angular-size", "Pluto"} << at) << 2 << ""
        << "angulon: unknown body 'Pluto' (one of Moon, Sun, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, "
           "Neptune)\n";
    QTest::newRow("bad time") << QStringList{"--angular-size", "sun", "--at", "31/08/2023 01:36"} << 2 << ""
                              << "angulon: '31/08/2023 01:36' is not a time like 2023-08-31T01:36:00Z\n";
    QTest::newRow("no time") << QStringList{"--angular-size", "sun"} << 2 << ""
                             << "angulon: --angular-size needs --at TIME\n";
    QTest::newRow("latitude over 90") << (QStringList{"--angular-size", "sun", "--lat", "95", "--lon", "0"} << at) << 2
                                      << ""
                                      << "angulon: latitude 95 is beyond 90°\n";
    // A negative number after --lon is its value, not an option, although it starts with a dash.
    QTest::newRow("longitude over 180") << (QStringList{"--angular-size", "sun", "--lat", "0", "--lon", "-181"} << at)
                                        << 2 << ""
                                        << "angulon: longitude -181 is beyond 180°\n";
    // A number that could be read is printed anew, 1e6 as 1000000, while text that is no number is
    // quoted as typed, as in the next row.
    QTest::newRow("height too great")
        << (QStringList{"--angular-size", "sun", "--lat", "0", "--lon", "0", "--height", "1e6"} << at) << 2 << ""
        << "angulon: height 1000000 m is outside -1000 to 100000 m\n";
    QTest::newRow("not a number") << (QStringList{"--angular-size", "sun", "--lat", "12,5", "--lon", "0"} << at) << 2
                                  << ""
                                  << "angulon: latitude '12,5' is not a number\n";
    QTest::newRow("latitude alone") << (QStringList{"--angular-size", "sun", "--lat", "10"} << at) << 2 << ""
                                    << "angulon: --lat and --lon go together\n";
    QTest::newRow("height without a place") << (QStringList{"--angular-size", "sun", "--height", "10"} << at) << 2 << ""
                                            << "angulon: --height goes with --lat and --lon\n";
    // Both coordinates are given here, and the message names --lat alone.
    QTest::newRow("a place without a body") << QStringList{"--lat", "10", "--lon", "10"} << 2 << ""
                                            << "angulon: --lat goes with --angular-size\n";
    QTest::newRow("no value") << QStringList{"--angular-size", "sun", "--at"} << 2 << ""
                              << "angulon: option '--at' needs a value\n";
}

void TstCmdline::angularSize()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const cmdline::Outcome o = cmdline::Parse(args);
    // Holds for good and bad input alike: with this option the program never goes on to its
    // window.
    QVERIFY(!o.run);
    QCOMPARE(o.status, status);
    QCOMPARE(o.out, out);
    QCOMPARE(o.err, err);
}

void TstCmdline::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString usage = cmdline::Usage();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Angulon 1.0\n"
                               << "";
    // The + binds tighter than <<, so the message and the usage reach the row as one string.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "angulon: unknown option '--bogus'\n" + usage;
    QTest::newRow("unknown after Qt's") << QStringList{"-style", "fusion", "-q"} << 2 << ""
                                        << "angulon: unknown option '-q'\n" + usage;
    // Local time is central European here (the environment's TZ, below).
    QTest::newRow("angular size in local time")
        << QStringList{"--angular-size", "moon", "--at", "2023-08-31 03:36", "--lat", "-12.5", "--lon", "-22.5"} << 0
        << "Moon, 2023-08-31 03:36:00 local time (UTC+02:00), seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)\n"
        << "";
    QTest::newRow("angular size, bad input")
        << QStringList{"--angular-size", "Vulcan", "--at", "2023-08-31T01:36Z"} << 2 << ""
        << "angulon: unknown body 'Vulcan' (one of Moon, Sun, Mercury, Venus, "
           "Mars, Jupiter, Saturn, Uranus, Neptune)\n";
}

void TstCmdline::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = NoDisplay();
    // A full POSIX rule, so the result depends neither on the machine's own zone nor on its zone
    // files. CET-1 means one hour ahead of UTC; summer time lasts from the last Sunday in March to
    // the last Sunday in October.
    env.insert(QStringLiteral("TZ"), QStringLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    // Also false when the program could not be started. A child still running after 20 seconds is
    // killed when p is destroyed.
    QVERIFY(p.waitForFinished(20000));
    // Comes before the exit code is compared, since that code means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Standard error is compared first, so that a failed run shows the program's complaint rather
    // than just missing output.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.exitCode(), status);
}

// With no display, only Qt's own -platform option lets the program come up;
// it then runs until it is stopped.
void TstCmdline::qtOptionsReachQt()
{
    QProcess p;
    QProcessEnvironment env = NoDisplay();
    // Takes out the xcb setting that NoDisplay put in, leaving the command line as the one place
    // that names a platform.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_QPA_OFFSCREEN_NO_GLX"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")});
    QVERIFY(p.waitForStarted(20000));
    // Here a timeout is the success: the program must still be running after three seconds. If it
    // ended early, its error text becomes the failure message.
    QVERIFY2(!p.waitForFinished(3000), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    // Asks the program to end; the test requires that it does so within 20 seconds but not with
    // what exit code.
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
}

// The test process itself opens no window, so it runs without a display too.
QTEST_GUILESS_MAIN(TstCmdline)
#include "tst_cmdline.moc"
