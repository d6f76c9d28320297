// Fit to image on discs that a planetarium drew (tests/data/screens): the
// Moon at several phases and sizes and the planets, with hard (aliased)
// edges, texture and limb darkening, moons and names beside them. From rough
// starts as a user puts a circle by eye, from a circle laid exactly on the
// limb, and a second time from the fitted place.

#include "screencases.h"

#include <QTest>

#include <map>

namespace {

constexpr int kStarts = 12;

// A row per disc of every scene.
void DiscRows()
{
    QTest::addColumn<int>("scene");
    QTest::addColumn<int>("disc");
    for (int i = 0; i < int(screencases::Committed().size()); ++i)
        for (int j = 0; j < int(screencases::Committed()[i].cases.size()); ++j)
            if (screencases::Committed()[i].cases[j].disc)
                QTest::addRow("%s: %s", qPrintable(screencases::Committed()[i].screen.name), qPrintable(screencases::Committed()[i].cases[j].what))
                    << i << j;
}

// What is wrong with a fit: refused, off the limb by more than 0.3 px
// anywhere (an oblate planet: its equatorial and polar diameters by more than
// 0.5 px), or off by more than 3 times its reported error and 0.05 px.
QString Fault(const std::optional<fit::Result> &r, const fit::Refusal &why, const screencases::Case &c)
{
    if (!r)
        return QStringLiteral("refused (reason %1, %2 px)").arg(int(why.reason)).arg(why.error);
    const double err = r->circle.diameter - c.diameter;
    const double off = std::hypot(r->circle.cx - c.cx, r->circle.cy - c.cy) + std::abs(err) / 2;
    const QString what = QStringLiteral("diameter %1 ± %2 (true %3), centre %4 px off, polar %5 (true %6)")
                             .arg(r->circle.diameter).arg(r->diameterError).arg(c.diameter)
                             .arg(std::hypot(r->circle.cx - c.cx, r->circle.cy - c.cy)).arg(r->polarDiameter).arg(c.polar);
    if (c.polar > 0 ? std::abs(err) > 0.5 || std::abs(r->polarDiameter - c.polar) > 0.5 : off > 0.3 || r->polarDiameter != 0)
        return QStringLiteral("off the limb: ") + what;
    if (std::abs(err) > 3 * r->diameterError + 0.05)
        return QStringLiteral("error beyond 3 times the reported: ") + what;
    return {};
}

// Discs the fit still gets wrong on these screens, by test and row, each with
// what it does: a row here must fail as said, and passes the day the fit
// mends it (then it goes from this list).
const std::map<QString, const char *> &KnownMisses()
{
    static const std::map<QString, const char *> misses{};
    return misses;
}

void ExpectKnownMiss()
{
    const auto known = KnownMisses().find(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(' ') +
                                          QString::fromLatin1(QTest::currentDataTag()));
    if (known != KnownMisses().end())
        QEXPECT_FAIL("", known->second, Continue);
}

} // namespace

class TstScreenDiscs : public QObject {
    Q_OBJECT
private slots:
    void corpusPresent();
    void roughStarts_data() { DiscRows(); }
    void roughStarts();
    void onTheLimb_data() { DiscRows(); }
    void onTheLimb();
    void fittedAgain_data() { DiscRows(); }
    void fittedAgain();
    void noStarPairOnDisc_data() { DiscRows(); }
    void noStarPairOnDisc();
};

// The screens are part of the sources; without them nothing below runs.
void TstScreenDiscs::corpusPresent()
{
    QStringList kinds;
    for (const auto &s : screencases::Committed())
        for (const auto &c : s.cases)
            if (c.disc && !kinds.contains(c.what))
                kinds << c.what;
    kinds.sort();
    QCOMPARE(kinds.join(QLatin1Char(' ')), QStringLiteral("Jupiter Mars Moon Venus"));
}

// Rough starts, size 0.85 to 1.15 of the disc's and centre off by up to a
// tenth of its radius: each fits, on the limb, its error honest.
void TstScreenDiscs::roughStarts()
{
    QFETCH(int, scene);
    QFETCH(int, disc);
    const auto &s = screencases::Committed()[scene];
    const auto &c = s.cases[disc];
    std::mt19937_64 rng(1000 * scene + disc);
    QStringList faults;
    for (int i = 0; i < kStarts; ++i) {
        const fit::Circle start = screencases::RoughStart(c, rng);
        fit::Refusal why;
        const QString fault = Fault(fit::FitDiscEdge(s.screen.view(), start, &why), why, c);
        if (!fault.isEmpty())
            faults << QStringLiteral("start %1 (%2, %3, %4): ").arg(i).arg(start.cx).arg(start.cy).arg(start.diameter) + fault;
    }
    ExpectKnownMiss();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// A circle laid exactly on the limb fits as well.
void TstScreenDiscs::onTheLimb()
{
    QFETCH(int, scene);
    QFETCH(int, disc);
    const auto &s = screencases::Committed()[scene];
    const auto &c = s.cases[disc];
    fit::Refusal why;
    const QString fault = Fault(fit::FitDiscEdge(s.screen.view(), {c.cx, c.cy, c.diameter}, &why), why, c);
    ExpectKnownMiss();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Fit to image pressed again on a fitted circle gives the same circle: within
// its reported error (a hundredth of a pixel at least).
void TstScreenDiscs::fittedAgain()
{
    QFETCH(int, scene);
    QFETCH(int, disc);
    const auto &s = screencases::Committed()[scene];
    const auto &c = s.cases[disc];
    std::mt19937_64 rng(1000 * scene + disc + 1);
    const auto first = fit::FitDiscEdge(s.screen.view(), screencases::RoughStart(c, rng));
    const auto again = first ? fit::FitDiscEdge(s.screen.view(), first->circle) : std::nullopt;
    QString fault;
    if (!first || !again) {
        fault = first ? QStringLiteral("the second fit refused") : QStringLiteral("the first fit refused");
    } else {
        const double moved = std::hypot(again->circle.cx - first->circle.cx, again->circle.cy - first->circle.cy) +
                             std::abs(again->circle.diameter - first->circle.diameter) / 2;
        if (moved > std::max(0.01, first->diameterError) || (again->polarDiameter > 0) != (first->polarDiameter > 0))
            fault = QStringLiteral("moved %1 px (error %2), polar %3 then %4")
                        .arg(moved).arg(first->diameterError).arg(first->polarDiameter).arg(again->polarDiameter);
    }
    ExpectKnownMiss();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A circle over a disc with Star pair chosen, as the base circle lies over
// the Moon when the program starts: its craters and specks are no stars, at
// any scale it was drawn at. Starts 0.3 to 1 times the disc's size, their
// centres up to a third of its radius off either way; a pair may be found only
// off the disc.
void TstScreenDiscs::noStarPairOnDisc()
{
    QFETCH(int, scene);
    QFETCH(int, disc);
    const auto &s = screencases::Committed()[scene];
    const auto &c = s.cases[disc];
    QStringList faults;
    for (const double size : {0.3, 0.6, 1.0})
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j) {
                const fit::Circle start{c.cx + i * c.diameter / 12, c.cy + j * c.diameter / 12, size * c.diameter};
                const auto r = fit::FitStarPair(s.screen.view(), start);
                if (!r)
                    continue;
                for (const fit::Point &p : r->stars)
                    if (std::hypot(p.x - c.cx, p.y - c.cy) < c.diameter / 2 + 2) {
                        faults << QStringLiteral("start (%1, %2, %3): star at (%4, %5)")
                                      .arg(start.cx).arg(start.cy).arg(start.diameter).arg(p.x).arg(p.y);
                        break;
                    }
            }
    ExpectKnownMiss();
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + QStringLiteral(" pairs on the disc: ") +
                                          faults.mid(0, 3).join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(TstScreenDiscs)
#include "tst_screen_discs.moc"
