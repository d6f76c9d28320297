// The Measure page's chart row: the projection list, the chart's centre and
// its cross, moving the cross, and the reading taken back onto the sky. On the
// offscreen platform no window lies beneath the circles: the centre is the
// screen's. Expected readings are the closed forms of two circles centred on
// the chart, worked out here from the projections' formulas.

#include "regional.h"

#include "testutil.h"

#include <QClipboard>
#include <QRegularExpression>
#include <cmath>
#include <numbers>

using namespace testutil;

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;

// Both circles as start-up leaves them after "Measure" is selected: 190 and
// 95 px, both centred on the screen; base angle 20°.
void TwoCentredCircles()
{
    ShowMeasurePage();
    SetBaseAngle("20", "0", "0.0");
    Form2->RadioGroup2->Item(1)->click();
}

void Choose(int item)
{
    Form2->cbProjection->setCurrentIndex(item);
    Form2->cbProjectionChange(Form2->cbProjection);
}

QPoint ScreenMiddle()
{
    const QRect s = Form2->screen()->geometry();
    return {s.x() + s.width() / 2, s.y() + s.height() / 2};
}

QString CentreText(QPoint c, const char *source)
{
    return QStringLiteral("Chart centre: %1, %2 (%3)").arg(c.x()).arg(c.y()).arg(QLatin1String(source));
}
} // namespace

class TstChartPage : public WindowsTest {
    Q_OBJECT
private slots:
    void layout();
    void photoReadsAsBefore();
    void photoSaysWhenAProjectionMatters_data();
    void photoSaysWhenAProjectionMatters();
    void centredCircles_data();
    void centredCircles();
    void copyReadingNamesTheChart();
    void crossMovesByArrowsAndKeys();
    void clearGoesBackToPhoto();
};

void TstChartPage::layout()
{
    ShowMeasurePage();
    QCOMPARE(Form2->size(), QSize(460, 480));
    QStringList items;
    for (int i = 0; i < Form2->cbProjection->count(); ++i)
        items << Form2->cbProjection->itemText(i);
    QCOMPARE(items, QStringList({"Photo (no correction)", "Stereographic", "Gnomonic", "Equidistant", "Equal-area",
                                 "Orthographic"}));
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
    QVERIFY(Form2->cbProjection->toolTip().contains(QStringLiteral("Stellarium")));
    QVERIFY(Form2->cbProjection->toolTip().contains(QStringLiteral("\"Perspective\" is Gnomonic")));
    QCOMPARE(Form2->lblChartCentre->text(), QString());
    QVERIFY(!Form2->cbMoveCentre->isEnabled());
    QVERIFY(!Form2->btnResetCentre->isEnabled());
    QVERIFY(!CrossForm->isVisible());
    // The row lies below the fit strip, inside the page, over none of its neighbours.
    const int fitBottom = Form2->lblFitResult->geometry().bottom();
    for (QWidget *w : {static_cast<QWidget *>(Form2->cbProjection), static_cast<QWidget *>(Form2->cbMoveCentre),
                       static_cast<QWidget *>(Form2->btnResetCentre), static_cast<QWidget *>(Form2->lblChartCentre)}) {
        QVERIFY(w->isVisible());
        QVERIFY2(w->geometry().top() > fitBottom, qPrintable(w->objectName()));
        QVERIFY2(Form2->pnlMeasure->contentsRect().contains(w->geometry()), qPrintable(w->objectName()));
        QVERIFY2(Form2->pnlMeasure->mapTo(Form2, w->geometry().bottomRight()).y() < Form2->height(),
                 qPrintable(w->objectName()));
        for (QWidget *other : Form2->pnlMeasure->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other != w && other->isVisible())
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(w->objectName() + " overlaps " + other->objectName()));
    }
}

void TstChartPage::photoReadsAsBefore()
{
    TwoCentredCircles();
    // Chosen and then put back: the plain ratio, its one-decimal percentage.
    Choose(1);
    Choose(0);
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("10 : 0 : 0 (deg : min : sec)"));
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), QStringLiteral("± 0 : 9 : 31.4 (1.6 %)"));
    QCOMPARE(Form2->lblChartCentre->text(), QString());
    QVERIFY(!CrossForm->isVisible());
}

void TstChartPage::photoSaysWhenAProjectionMatters_data()
{
    QTest::addColumn<QString>("degrees");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("said");
    // 190 px for the base angle; the measure circle moved left from the centre.
    QTest::newRow("20°, both centred") << "20" << "0" << 0 << false;
    QTest::newRow("20°, measure 400 px out") << "20" << "0" << 400 << true;
    QTest::newRow("0° 30′, measure 400 px out") << "0" << "30" << 400 << false;
}

// A photograph's reading of a wide chart says when the chart's projection
// could move it by more than its ±, and only then.
void TstChartPage::photoSaysWhenAProjectionMatters()
{
    QFETCH(QString, degrees);
    QFETCH(QString, minutes);
    QFETCH(int, left);
    QFETCH(bool, said);
    ShowMeasurePage();
    SetBaseAngle(degrees, minutes, "0.0");
    Form2->RadioGroup2->Item(1)->click();
    Form2->MoveCircleByKey(overlay::Direction::Left, left);
    const QString line = Form2->lblChartCentre->text();
    QCOMPARE(line.startsWith(QStringLiteral("A chart's projection could change this by up to ")), said);
    if (said) {
        QVERIFY2(line.endsWith(QStringLiteral(" %; choose it above")), qPrintable(line));
        // Chosen, the projection's own reading and centre take the line's place.
        Choose(1);
        QVERIFY(Form2->lblChartCentre->text().startsWith(QStringLiteral("Chart centre: ")));
    }
}

void TstChartPage::centredCircles_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<long double>("expected");
    // Centred discs: across and along agree. The scale k from the base, 190 px
    // for 20°; the measure circle, 96 px (an even size is centred to the
    // pixel, as 190 is), at k.
    const long double half = 96.0L / 190;
    // 2 tan(θ/4) × 2k = D: θ = 4 atan(D tan(B/4) / Db)
    QTest::newRow("stereographic") << 1 << 4 * std::atan(half * std::tan(20 * kPi / 180 / 4)) * 180 / kPi;
    // tan(θ/2) × 2k = D
    QTest::newRow("gnomonic") << 2 << 2 * std::atan(half * std::tan(20 * kPi / 180 / 2)) * 180 / kPi;
    // θ × k = D: the plain ratio
    QTest::newRow("equidistant") << 3 << 20 * half;
    // 2 sin(θ/4) × 2k = D
    QTest::newRow("equal-area") << 4 << 4 * std::asin(half * std::sin(20 * kPi / 180 / 4)) * 180 / kPi;
    // sin(θ/2) × 2k = D
    QTest::newRow("orthographic") << 5 << 2 * std::asin(half * std::sin(20 * kPi / 180 / 2)) * 180 / kPi;
}

void TstChartPage::centredCircles()
{
    QFETCH(int, item);
    QFETCH(long double, expected);
    TwoCentredCircles();
    Form2->TrackBar1->setValue(1);
    Choose(item);
    QVERIFY2(std::fabs(MeasuredAngle - expected) < 1e-12L, qPrintable(QString::number(double(MeasuredAngle - expected))));
    QVERIFY(CrossForm->isVisible());
    QCOMPARE(CrossForm->Centre(), ScreenMiddle());
    QCOMPARE(Form2->lblChartCentre->text(), CentreText(ScreenMiddle(), "screen centre"));
    // Two significant digits of the percentage.
    const QRegularExpression twoDigits(QStringLiteral("^± 0 : \\d+ : [\\d.]+ \\((\\d+|0\\.0*[1-9]\\d|\\d\\.\\d) %\\)$"));
    QVERIFY2(twoDigits.match(Form2->lblMeasuredUncertainty->text()).hasMatch(),
             qPrintable(Form2->lblMeasuredUncertainty->text()));
}

void TstChartPage::copyReadingNamesTheChart()
{
    TwoCentredCircles();
    Choose(2);
    Form2->btnCopyReadingClick(Form2->btnCopyReading);
    const QString line = QGuiApplication::clipboard()->text();
    const QPoint c = ScreenMiddle();
    QVERIFY2(line.startsWith(QString::fromUtf8("10° 4′ 36")), qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral("), gnomonic chart, centre %1, %2").arg(c.x()).arg(c.y())), qPrintable(line));
    Choose(0);
    Form2->btnCopyReadingClick(Form2->btnCopyReading);
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QString::fromUtf8("°)")));
}

void TstChartPage::crossMovesByArrowsAndKeys()
{
    TwoCentredCircles();
    Choose(1);
    const long double centred = MeasuredAngle;
    const QPoint start = CrossForm->Centre();
    const QPoint measureAt(MeasureForm->Left, MeasureForm->Top);
    QVERIFY(Form2->cbMoveCentre->isEnabled());
    Form2->cbMoveCentre->setChecked(true);
    // A click moves it one pixel; the circle stays.
    QTest::mousePress(Form2->SpeedButton3, Qt::LeftButton);
    QTest::mouseRelease(Form2->SpeedButton3, Qt::LeftButton);
    QCOMPARE(CrossForm->Centre(), start + QPoint(1, 0));
    QVERIFY(!CrossForm->MoveTimer->isActive());
    QCOMPARE(QPoint(MeasureForm->Left, MeasureForm->Top), measureAt);
    Form2->MoveCircleByKey(overlay::Direction::Up, 10);
    QCOMPARE(CrossForm->Centre(), start + QPoint(1, -10));
    QCOMPARE(Form2->lblChartCentre->text(), CentreText(start + QPoint(1, -10), "set by hand"));
    // Off-centre circles read otherwise.
    QVERIFY(MeasuredAngle != centred);
    // The centre the user set holds while a circle moves.
    Form2->cbMoveCentre->setChecked(false);
    Form2->MoveCircleByKey(overlay::Direction::Left, 3);
    QCOMPARE(QPoint(MeasureForm->Left, MeasureForm->Top), measureAt - QPoint(3, 0));
    QCOMPARE(CrossForm->Centre(), start + QPoint(1, -10));
    // Held down at "Fast", the cross keeps moving until the release.
    Form2->RadioGroup1->Item(2)->click();
    Form2->cbMoveCentre->setChecked(true);
    QTest::mousePress(Form2->SpeedButton4, Qt::LeftButton);
    QCOMPARE(CrossForm->MoveTimer->interval(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(CrossForm->Centre().y() > start.y() + 5, 10000);
    QTest::mouseRelease(Form2->SpeedButton4, Qt::LeftButton);
    QVERIFY(!CrossForm->MoveTimer->isActive());
    // Back to the default.
    QTest::mouseClick(Form2->btnResetCentre, Qt::LeftButton);
    QCOMPARE(CrossForm->Centre(), start);
    QCOMPARE(Form2->lblChartCentre->text(), CentreText(start, "screen centre"));
}

void TstChartPage::clearGoesBackToPhoto()
{
    TwoCentredCircles();
    Choose(3);
    Form2->cbMoveCentre->setChecked(true);
    Form2->MoveCircleByKey(overlay::Direction::Right, 4);
    QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
    QCOMPARE(Form2->cbProjection->currentIndex(), 0);
    QCOMPARE(Form2->cbProjection->currentText(), QStringLiteral("Photo (no correction)"));
    QVERIFY(!Form2->cbMoveCentre->isChecked());
    QVERIFY(!CrossForm->isVisible());
    QCOMPARE(Form2->lblChartCentre->text(), QString());
    // A projection chosen after Clear starts from the default centre again.
    ShowMeasurePage();
    Choose(1);
    QCOMPARE(CrossForm->Centre(), ScreenMiddle());
}

QTEST_MAIN(TstChartPage)
#include "tst_chartpage.moc"
