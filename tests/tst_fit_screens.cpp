// The star-pair fit on real planetarium screens (tests/data/screens: PNG and
// truth of each scene): rough starts over each pair, as a user would put a
// circle there by eye. A start may be refused with a reason.

#include "screencases.h"

#include <QTest>

#include <map>

namespace {

const QString kFolder = QStringLiteral(ANGULON_SCREENS_DIR);
constexpr int kStarts = 12;

const std::vector<screencases::Scene> &Scenes()
{
    static const std::vector<screencases::Scene> scenes = screencases::LoadFolder(kFolder);
    return scenes;
}

} // namespace

class TstFitScreens : public QObject {
    Q_OBJECT
private slots:
    void corpusPresent();
    void starPair_data();
    void starPair();
};

// The screens are part of the sources; without them nothing below runs.
void TstFitScreens::corpusPresent()
{
    int pairs = 0;
    for (const auto &s : Scenes())
        for (const auto &c : s.cases)
            pairs += !c.disc;
    QVERIFY2(pairs >= 20, qPrintable(QStringLiteral("%1 pairs in %2").arg(pairs).arg(kFolder)));
}

void TstFitScreens::starPair_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<int>("pair");
    for (int i = 0; i < int(Scenes().size()); ++i)
        for (int j = 0; j < int(Scenes()[i].cases.size()); ++j)
            if (!Scenes()[i].cases[j].disc)
                QTest::addRow("%s: %s", qPrintable(Scenes()[i].screen.name), qPrintable(Scenes()[i].cases[j].what))
                    << i << j;
}

// A bright pair, or any pair on a chart of bright stars alone: each start
// lands on the pair or is refused, and on a chart of bright stars most land.
// Faint pairs in a full star field are often refused (many pairs match a
// rough circle as well), and some still land on other stars: for them only
// the error is checked. No fit is off by more than 5 times its reported
// error and the truth's own few hundredths.
void TstFitScreens::starPair()
{
    QFETCH(int, scene);
    QFETCH(int, pair);
    const auto &s = Scenes()[scene];
    const auto &c = s.cases[pair];
    const bool plain = s.screen.style == QLatin1String("plain"), bright = c.what.startsWith(QLatin1String("bright"));
    std::mt19937_64 rng(1000 * scene + pair);
    int right = 0;
    for (int i = 0; i < kStarts; ++i) {
        const fit::Circle start = screencases::RoughStart(c, rng);
        const auto t = screencases::Try(s.screen, c, start);
        const QString what = QStringLiteral("start %1 (%2, %3, %4): error %5 said %6")
                                 .arg(i).arg(start.cx).arg(start.cy).arg(start.diameter).arg(t.error).arg(t.reported);
        if (plain || bright)
            QVERIFY2(t.verdict != screencases::Verdict::Wrong, qPrintable("on other stars: " + what));
        if (t.verdict == screencases::Verdict::Right) {
            ++right;
            QVERIFY2(std::abs(t.error) <= 5 * t.reported + 0.05, qPrintable(what));
        }
    }
    if (plain)
        QVERIFY2(right >= kStarts / 2, qPrintable(QStringLiteral("%1 of %2 fitted").arg(right).arg(kStarts)));
}

QTEST_GUILESS_MAIN(TstFitScreens)
#include "tst_fit_screens.moc"
