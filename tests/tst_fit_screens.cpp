// The star-pair fit on real planetarium screens (tests/data/screens: PNG and
// truth of each scene): rough starts over each pair, as a user would put a
// circle there by eye. A start may be refused with a reason.

#include "screencases.h"

#include <QTest>

#include <cstdint>
#include <map>

namespace {

constexpr int kStarts = 12;

} // namespace

class TstFitScreens : public QObject {
    Q_OBJECT
private slots:
    void corpusPresent();
    void starPair_data();
    void starPair();
    void carefulStarts();
};

// The screens are part of the sources; without them nothing below runs.
void TstFitScreens::corpusPresent()
{
    int pairs = 0;
    for (const auto &s : screencases::Committed())
        for (const auto &c : s.cases)
            pairs += !c.disc;
    QVERIFY2(pairs >= 20, qPrintable(QStringLiteral("%1 pairs in %2").arg(pairs).arg(screens::Dir())));
}

void TstFitScreens::starPair_data()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<int>("pair");
    for (int i = 0; i < int(screencases::Committed().size()); ++i)
        for (int j = 0; j < int(screencases::Committed()[i].cases.size()); ++j)
            if (!screencases::Committed()[i].cases[j].disc)
                QTest::addRow("%s: %s", qPrintable(screencases::Committed()[i].screen.name), qPrintable(screencases::Committed()[i].cases[j].what))
                    << i << j;
}

// A bright pair, or any pair on a chart of bright stars alone: each start
// lands first on the pair, or is refused, or lands on another pair with
// others offered after it (the line says so and the marks show it), and on
// a chart of bright stars most land on the pair. Faint pairs in a full star
// field often have rivals (many pairs match a rough circle as well), and some
// still land on other stars alone: for them only the error is checked. No fit is off by more than 5 times its reported
// error and the truth's own few hundredths.
// Pairs the fit still gets wrong on these screens, each with what it does: a
// row here must fail as said, and passes the day the fit mends it (then it
// goes from this list).
const std::map<QString, const char *> &KnownMisses()
{
    static const std::map<QString, const char *> misses{
        {QStringLiteral("orion-20-x2: bright pair HIP 26727-HIP 25930"), "a start lands on other stars"},
        {QStringLiteral("plain35-orion-30: bright pair HIP 27989-HIP 25336"), "a start lands on other stars"},
        {QStringLiteral("stereo60-orion: bright pair HIP 21421-HIP 26451"), "a start lands on other stars"},
        {QStringLiteral("stereo60-uma: bright pair HIP 54872-HIP 71075"), "a start lands on other stars"},
        {QStringLiteral("stereo60-uma: bright pair HIP 67301-HIP 47908"), "starts land on other stars"},
    };
    return misses;
}

void TstFitScreens::starPair()
{
    QFETCH(int, scene);
    QFETCH(int, pair);
    const auto &s = screencases::Committed()[scene];
    const auto &c = s.cases[pair];
    const bool plain = s.screen.style == QLatin1String("plain"), bright = c.what.startsWith(QLatin1String("bright"));
    // Seeded by the row's name (FNV-1a: qHash may differ between machines), so
    // that a scene added to the corpus moves no other row's starts.
    std::uint64_t seed = 14695981039346656037ull;
    for (const char *p = QTest::currentDataTag(); *p; ++p)
        seed = (seed ^ std::uint8_t(*p)) * 1099511628211ull;
    std::mt19937_64 rng(seed);
    int right = 0;
    QStringList wrong;
    for (int i = 0; i < kStarts; ++i) {
        const fit::Circle start = screencases::RoughStart(c, rng);
        const auto t = screencases::Try(s.screen, c, start);
        const QString what = QStringLiteral("start %1 (%2, %3, %4): error %5 said %6")
                                 .arg(i).arg(start.cx).arg(start.cy).arg(start.diameter).arg(t.error).arg(t.reported);
        if ((plain || bright) && t.verdict == screencases::Verdict::Wrong)
            wrong << QStringLiteral("on other stars: ") + what;
        if (t.verdict == screencases::Verdict::Right) {
            ++right;
            if (std::abs(t.error) > 5 * t.reported + 0.05)
                wrong << QStringLiteral("error beyond 5 times the reported: ") + what;
        }
    }
    if (plain && right < kStarts / 2)
        wrong << QStringLiteral("%1 of %2 fitted").arg(right).arg(kStarts);
    const auto known = KnownMisses().find(QString::fromLatin1(QTest::currentDataTag()));
    if (known != KnownMisses().end())
        QEXPECT_FAIL("", known->second, Continue);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// After a refusal the user places the circle with care (size within 3 %,
// centre within 0.02 of the radius): over a bright pair, or any pair on a
// chart of bright stars, such a start then fits, even where fainter pairs
// around it match a rough circle as well. None lands on other stars.
void TstFitScreens::carefulStarts()
{
    int starts = 0, right = 0;
    QStringList wrong;
    for (int i = 0; i < int(screencases::Committed().size()); ++i) {
        const auto &s = screencases::Committed()[i];
        for (const auto &c : s.cases) {
            if (c.disc || (s.screen.style != QLatin1String("plain") && !c.what.startsWith(QLatin1String("bright"))))
                continue;
            std::mt19937_64 rng(starts);
            for (int k = 0; k < kStarts; ++k, ++starts) {
                const auto t = screencases::Try(s.screen, c, screencases::RoughStart(c, rng, 0.2));
                right += t.verdict == screencases::Verdict::Right;
                if (t.verdict == screencases::Verdict::Wrong)
                    wrong << s.screen.name + QStringLiteral(": ") + c.what;
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("on other stars: ") + wrong.join(QStringLiteral("; "))));
    QVERIFY2(right >= 0.85 * starts, qPrintable(QStringLiteral("%1 of %2 careful starts fitted").arg(right).arg(starts)));
}

QTEST_GUILESS_MAIN(TstFitScreens)
#include "tst_fit_screens.moc"
