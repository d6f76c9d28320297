// The command line: the options as parsed, and the program run with them.

#include "app/cmdline.h"
#include "regional.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {
const QString kProgram = QStringLiteral(ANGULON_PROGRAM);

// An environment in which a window could not open: no display and the X11
// platform, so a run that gets as far as Qt's start fails at once.
QProcessEnvironment NoDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}
} // namespace

class TstCmdline : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void run_data();
    void run();
    void qtOptionsReachQt();
};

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
    QTest::newRow("help after a Qt option")
        << QStringList{"-platform", "offscreen", "--help"} << false << 0 << "Usage: angulon [OPTION]... [QT OPTION]...";
    QTest::newRow("-platform with its value") << QStringList{"-platform", "offscreen"} << true << 0 << "";
    QTest::newRow("--platform with its value") << QStringList{"--platform", "offscreen"} << true << 0 << "";
    QTest::newRow("xcb options") << QStringList{"-display", ":3", "-name", "sky", "-nograb"} << true << 0 << "";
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
    QTest::newRow("version with a value")
        << QStringList{"--version=2"} << false << 2 << "angulon: unknown option '--version=2'";
}

void TstCmdline::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, run);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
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
    QCOMPARE(printed.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(printed.endsWith(QLatin1Char('\n')));
    if (status == 2)
        QCOMPARE(printed.section(QLatin1Char('\n'), 1), cmdline::Usage());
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
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "angulon: unknown option '--bogus'\n" + usage;
    QTest::newRow("unknown after Qt's") << QStringList{"-style", "fusion", "-q"} << 2 << ""
                                        << "angulon: unknown option '-q'\n" + usage;
}

void TstCmdline::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.setProcessEnvironment(NoDisplay());
    p.start(kProgram, args);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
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
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_QPA_OFFSCREEN_NO_GLX"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")});
    QVERIFY(p.waitForStarted(20000));
    QVERIFY2(!p.waitForFinished(3000), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
}

QTEST_GUILESS_MAIN(TstCmdline)
#include "tst_cmdline.moc"
