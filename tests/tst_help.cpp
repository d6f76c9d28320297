// The Help tab: every second selection opens the help page in the desktop's
// viewer, and the page shown before comes back. A stand-in viewer on PATH
// records the arguments it is given.

#include "regional.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace testutil;

namespace {
// A stand-in xdg-open that writes each argument on a line of its own, then
// "--end--", and then runs `ending` (by default it exits with success).
struct StandInViewer {
    // Holds the script and, unless a parent names another place, the log. Both vanish with this
    // object, so it must outlive the viewer calls a test waits for.
    QTemporaryDir dir;
    QString log;
    explicit StandInViewer(const QByteArray &ending = "exit 0\n")
    {
        // A parent test that runs this program may name the log.
        log = qEnvironmentVariableIsSet("PARENT_VIEWER_LOG") ? qEnvironmentVariable("PARENT_VIEWER_LOG")
                                                             : dir.filePath(QStringLiteral("viewer.log"));
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in viewer");
        // "$@" in quotes keeps an argument with blanks whole, so it fills one log line. The end
        // mark is written before `ending` runs, so even a viewer that then fails or crashes leaves
        // a complete call in the log.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$VIEWER_LOG\"\n"
                     "echo --end-- >> \"$VIEWER_LOG\"\n" +
                     ending);
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        qputenv("VIEWER_LOG", log.toLocal8Bit());
        // The folder comes first, so this xdg-open is found before an installed one.
        qputenv("PATH", (dir.path() + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    }
    // The calls recorded so far, each a list of arguments.
    QList<QStringList> Calls() const
    {
        // The log does not exist until the viewer has run once, which counts as no calls.
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The list starts with one open call, and an end mark closes it by opening the next. The
        // last entry is therefore empty or still being written, and is dropped below: "a",
        // "--end--" gives {{a}, {}} and then {{a}}. Polling thus never counts half a call.
        QList<QStringList> calls{{}};
        for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line == QStringLiteral("--end--"))
                calls << QStringList();
            else
                calls.last() << line;
        calls.removeLast();
        return calls;
    }
};

// The help file the viewer should get: the program file's name with ".html", beside it.
QString ExpectedHelpPath()
{
    // Set by renamedProgramInAnOddFolder for its child process, whose program file has another
    // name.
    const QString name = qEnvironmentVariableIsSet("EXPECTED_HELP_NAME") ? qEnvironmentVariable("EXPECTED_HELP_NAME")
                                                                         : QStringLiteral("tst_help.html");
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

void SelectHelp()
{
    // Help is the last tab, so counting from the end finds it with or without the extra tabs. The
    // program must have gone back to another page in between, since choosing the current tab again
    // signals no change.
    Form2->TabControl1->setCurrentIndex(Form2->TabControl1->count() - 1);
}
} // namespace

class TstHelp : public WindowsTest {
    Q_OBJECT
private slots:
    void everySecondSelectionOpensHelp();
    void helpReturnsToThePageBefore_data();
    void helpReturnsToThePageBefore();
    void noViewer();
    void viewerFails_data();
    void viewerFails();
    void missingPage();
    void oddFileNameIsOneArgument();
    void renamedProgramInAnOddFolder();
};

void TstHelp::everySecondSelectionOpensHelp()
{
    StandInViewer viewer;
    MessageLog log;
    SelectHelp();
    // Nothing is to start: a viewer started by mistake has this long to show up.
    QTest::qWait(300);
    QCOMPARE(viewer.Calls().size(), 0);
    QVERIFY(HelpToggle);
    SelectHelp();
    // The viewer is a process of its own; its log line arrives some time after the selection
    // returns.
    QTRY_COMPARE(viewer.Calls().size(), 1);
    QCOMPARE(viewer.Calls()[0], QStringList{ExpectedHelpPath()});
    QVERIFY(!HelpToggle);
    // The third selection arms the toggle again and the fourth opens the page, making two calls
    // for four selections.
    SelectHelp();
    SelectHelp();
    QTRY_COMPARE(viewer.Calls().size(), 2);
    QCOMPARE(log.texts, QStringList());
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
}

void TstHelp::helpReturnsToThePageBefore_data()
{
    QTest::addColumn<bool>("extra");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("panel");
    QTest::newRow("Calculate") << false << 0 << "pnlCalc";
    QTest::newRow("Measure") << false << 1 << "pnlMeasure";
    QTest::newRow("Measure, five tabs") << true << 1 << "pnlMeasure";
    QTest::newRow("Compare") << true << 2 << "pnlCompare";
    QTest::newRow("Convert") << true << 3 << "pnlConvert";
}

void TstHelp::helpReturnsToThePageBefore()
{
    QFETCH(bool, extra);
    QFETCH(int, page);
    QFETCH(QString, panel);
    StandInViewer viewer;
    MessageLog log;
    // Set before the page is chosen, because the rows for pages 2 and 3 rely on the extra tabs.
    Form2->cbExtra->setChecked(extra);
    Form2->TabControl1->setCurrentIndex(page);
    // The first pass merely arms the toggle and the second opens the viewer; the page before must
    // return in both cases, and one call is left at the end.
    for (int pass = 0; pass < 2; ++pass) {
        SelectHelp();
        QCOMPARE(Form2->TabControl1->currentIndex(), page);
        QCOMPARE(CurrentPage, page);
        for (QFrame *p : {Form2->pnlCalc, Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert})
            QCOMPARE(!p->isHidden(), p->objectName() == panel);
    }
    QTRY_COMPARE(viewer.Calls().size(), 1);
}

void TstHelp::noViewer()
{
    QTemporaryDir empty;
    // With an empty folder as the whole search path, no xdg-open can be found.
    qputenv("PATH", empty.path().toLocal8Bit());
    MessageLog log;
    Form2->TabControl1->setCurrentIndex(1);
    SelectHelp();
    QCOMPARE(log.texts, QStringList());
    SelectHelp();
    QCOMPARE(log.texts, QStringList{QStringLiteral("Problem locating << tst_help.html >>")});
    QCOMPARE(log.kinds, QList<msgbox::Kind>{msgbox::Kind::Error});
    // A failed start must not leave the user on the Help tab.
    QCOMPARE(Form2->TabControl1->currentIndex(), 1);
    QVERIFY(Form2->pnlMeasure->isVisible());
    // The next second selection tries again.
    SelectHelp();
    SelectHelp();
    QCOMPARE(log.texts.size(), 2);
}

void TstHelp::viewerFails_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("told");
    QTest::newRow("opened") << QByteArray("exit 0\n") << false;
    // xdg-open's own codes: no tool found to open it, the tool failed.
    QTest::newRow("no browser") << QByteArray("exit 3\n") << true;
    QTest::newRow("browser failed") << QByteArray("exit 4\n") << true;
    // The shell ends itself by a signal, so there is no ordinary exit code to judge by.
    QTest::newRow("viewer crashed") << QByteArray("kill -SEGV $$\n") << true;
}

// The viewer starts but cannot show the page: the user learns where the page is.
void TstHelp::viewerFails()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, told);
    StandInViewer viewer(ending);
    MessageLog log;
    SelectHelp();
    SelectHelp();
    QTRY_COMPARE(viewer.Calls().size(), 1);
    const QStringList expected{QStringLiteral("The help page could not be opened in a browser.\r"
                                              "Open it yourself, it is at\r") +
                               ExpectedHelpPath()};
    if (told) {
        // The call is logged before the viewer ends, so the message may come later than the call
        // and needs its own wait.
        QTRY_COMPARE(log.texts, expected);
        QCOMPARE(log.kinds, QList<msgbox::Kind>{msgbox::Kind::Error});
    } else {
        // No box is to come: one shown by mistake has this long to show up.
        QTest::qWait(500);
        QCOMPARE(log.texts, QStringList());
    }
}

void TstHelp::missingPage()
{
    StandInViewer viewer;
    MessageLog log;
    Form2->LaunchCHMHelp(QStringLiteral("no-such-page.html"));
    // Compared without waiting: the missing file is reported before LaunchCHMHelp returns,
    // although a working viewer is on the path.
    QCOMPARE(log.texts, QStringList{QStringLiteral("Problem locating << no-such-page.html >>")});
    QCOMPARE(log.kinds, QList<msgbox::Kind>{msgbox::Kind::Error});
    // Nothing is to start: a viewer started by mistake has this long to show up.
    QTest::qWait(300);
    QCOMPARE(viewer.Calls().size(), 0);
}

void TstHelp::oddFileNameIsOneArgument()
{
    StandInViewer viewer;
    // Blanks, both kinds of quotes, a semicolon and $( ) would be split or run if the path went
    // through a shell. Passed directly, it stays one argument.
    const QString name = QStringLiteral("a b 'c\" d; rm -rf x $(y).html");
    QFile page(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // Removes the page even when a failed check leaves the method early.
    const auto remove = qScopeGuard([&page] { page.remove(); });
    Form2->LaunchCHMHelp(name);
    QTRY_COMPARE(viewer.Calls().size(), 1);
    QCOMPARE(viewer.Calls()[0], QStringList{QCoreApplication::applicationDirPath() + QLatin1Char('/') + name});
}

void TstHelp::renamedProgramInAnOddFolder()
{
    // This very test program, copied as "angulon-dev" into a folder with blanks,
    // quotes and a semicolon, runs the Help test there.
    StandInViewer viewer;
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("my \"star\" charts; it's here"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/angulon-dev");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    // The page is renamed together with the program, since the help name follows the program
    // file's name.
    QVERIFY(QFile::copy(ExpectedHelpPath(), folder + QStringLiteral("/angulon-dev.html")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("EXPECTED_HELP_NAME"), QStringLiteral("angulon-dev.html"));
    // The child builds its own StandInViewer, whose folder is deleted when it ends. Logging to
    // this viewer's file keeps the calls readable here.
    env.insert(QStringLiteral("PARENT_VIEWER_LOG"), viewer.log);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument limits the child to one test function, so it does not reach this test and start
    // a further copy.
    child.start(program, {QStringLiteral("everySecondSelectionOpensHelp")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitCode() == 0, child.readAll().constData());
    // The child makes four selections, which open the page twice.
    QCOMPARE(viewer.Calls().size(), 2);
    QCOMPARE(viewer.Calls()[0], QStringList{folder + QStringLiteral("/angulon-dev.html")});
}

QTEST_MAIN(TstHelp)
#include "tst_help.moc"
