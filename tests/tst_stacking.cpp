// Which full-screen window the control window becomes a transient of, so that
// it and the circles stay above it: from the window manager's stacking, the
// full-screen windows and the focus.

#include "overlay/stacking.h"

#include <QTest>

using namespace overlay;

using Ids = QList<quint32>;

namespace {
// Ours: the control window and two circles. Others: a full-screen chart, an
// ordinary window, a second full-screen window.
constexpr quint32 kControl = 10, kBase = 11, kMeasure = 12;
// The ids are arbitrary but distinct, and none is 0, because 0 in the table below stands for no
// window at all.
constexpr quint32 kChart = 20, kOrdinary = 30, kOtherFull = 40;
const Ids kOurs{kControl, kBase, kMeasure};
} // namespace

// One table-driven test: a row describes a whole desktop in plain numbers and names the expected
// owner, so no real window is opened.
class TstStacking : public QObject {
    Q_OBJECT
private slots:
    void fullScreenOwner_data();
    void fullScreenOwner();
};

// Values in a row are streamed in the order of these columns. Four columns share the type Ids and
// three are quint32, so two swapped values of one type still compile and run, but test another
// case.
void TstStacking::fullScreenOwner_data()
{
    QTest::addColumn<Ids>("stacking"); // bottom to top
    QTest::addColumn<Ids>("fullScreen");
    QTest::addColumn<Ids>("minimised");
    // 0 means nothing is focused. Zeros are written 0u because QTest checks a value's type against
    // its column, and a plain 0 would be an int.
    QTest::addColumn<quint32>("active");
    // Those of our windows that are on screen; the rows with ours minimised pass an empty list.
    QTest::addColumn<Ids>("own");
    // The window already named as owner when the question is asked, or 0 for none.
    QTest::addColumn<quint32>("current");
    QTest::addColumn<quint32>("owner");

    QTest::newRow("focused full-screen chart over ours")
        << Ids{kOrdinary, kControl, kBase, kMeasure, kChart} << Ids{kChart} << Ids{} << kChart << kOurs << 0u << kChart;
    QTest::newRow("focused full-screen chart already beneath ours")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{} << kChart << kOurs << kChart << kChart;
    // The chart is beneath ours and was not named before, so it is not taken up: 0.
    QTest::newRow("focused ordinary window, full-screen one beneath ours")
        << Ids{kChart, kControl, kBase, kMeasure, kOrdinary} << Ids{kChart} << Ids{} << kOrdinary << kOurs << 0u << 0u;
    // Focus on our own control window gives 0 even though the chart was already named.
    QTest::newRow("our control window focused")
        << Ids{kChart, kBase, kMeasure, kControl} << Ids{kChart} << Ids{} << kControl << kOurs << kChart << 0u;
    // The same stacking as the next row, where nothing is focused and the chart is chosen; focus
    // on one of ours makes the difference.
    QTest::newRow("a circle focused") << Ids{kControl, kBase, kMeasure, kChart} << Ids{kChart} << Ids{} << kBase
                                      << kOurs << 0u << 0u;
    QTest::newRow("nothing focused, a full-screen window over ours")
        << Ids{kControl, kBase, kMeasure, kChart} << Ids{kChart} << Ids{} << 0u << kOurs << 0u << kChart;
    QTest::newRow("nothing focused, the full-screen window beneath ours")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{} << 0u << kOurs << 0u << 0u;
    // The chart covers kControl but not the circles. Being over one of ours is enough.
    QTest::newRow("only between ours: still over one of them")
        << Ids{kControl, kChart, kBase, kMeasure} << Ids{kChart} << Ids{} << 0u << kOurs << 0u << kChart;
    QTest::newRow("an ordinary window over ours is left alone")
        << Ids{kControl, kBase, kMeasure, kOrdinary} << Ids{} << Ids{} << kOrdinary << kOurs << 0u << 0u;
    // Unlike the row with the same focus and no named chart, which expects 0, current is kChart
    // here and is kept.
    QTest::newRow("named chart kept while another window is focused")
        << Ids{kOrdinary, kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{} << kOrdinary << kOurs << kChart
        << kChart;
    QTest::newRow("named chart no longer full screen")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{} << Ids{} << kChart << kOurs << kChart << 0u;
    QTest::newRow("named chart closed") << Ids{kControl, kBase, kMeasure} << Ids{} << Ids{} << 0u << kOurs << kChart
                                        << 0u;
    QTest::newRow("none of ours on screen") << Ids{kChart} << Ids{kChart} << Ids{} << kChart << Ids{} << 0u << 0u;
    // Here own is empty because ours are minimised; kChart is in the minimised list beside
    // kControl, so the link holds. The next two rows each change one condition, the chart not
    // minimised or not named before, and expect 0.
    QTest::newRow("ours minimised with the named chart stay its own")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{kChart, kControl} << 0u << Ids{} << kChart
        << kChart;
    QTest::newRow("ours minimised alone leave the named chart")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{kControl} << kChart << Ids{} << kChart << 0u;
    QTest::newRow("ours minimised with a chart never named")
        << Ids{kChart, kControl, kBase, kMeasure} << Ids{kChart} << Ids{kChart, kControl} << 0u << Ids{} << 0u << 0u;
    // Focus outweighs the earlier choice: kChart is still full screen, yet kOtherFull replaces it.
    QTest::newRow("another full-screen window focused over the named one")
        << Ids{kChart, kControl, kBase, kMeasure, kOtherFull} << Ids{kChart, kOtherFull} << Ids{} << kOtherFull << kOurs
        << kChart << kOtherFull;
    // Both charts are over kControl, so the stacking decides: kOtherFull comes last in the list
    // and is therefore on top.
    QTest::newRow("nothing focused: the topmost of two full-screen windows over ours")
        << Ids{kControl, kChart, kBase, kMeasure, kOtherFull} << Ids{kChart, kOtherFull} << Ids{} << 0u << kOurs << 0u
        << kOtherFull;
    // Focused and full screen is not enough: kChart is absent from the stacking, so the answer is
    // 0.
    QTest::newRow("focused full-screen window the window manager does not list")
        << Ids{kControl, kBase, kMeasure} << Ids{kChart} << Ids{} << kChart << kOurs << 0u << 0u;
}

void TstStacking::fullScreenOwner()
{
    QFETCH(Ids, stacking);
    QFETCH(Ids, fullScreen);
    QFETCH(Ids, minimised);
    QFETCH(quint32, active);
    QFETCH(Ids, own);
    QFETCH(quint32, current);
    QFETCH(quint32, owner);
    // Desktop is filled by position, and its first three members are passed as Ids, so their order
    // here has to follow the struct's.
    QCOMPARE(FullScreenOwner(Desktop{stacking, fullScreen, minimised, active}, own, current), owner);
}

QTEST_APPLESS_MAIN(TstStacking)
#include "tst_stacking.moc"
