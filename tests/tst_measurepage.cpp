// The Measure page: sizing, selecting, hiding and colouring the circles, and
// the measured angle.

#include "calc/angle.h"
#include "measure/fitreport.h"
#include "overlay/geometry.h"
#include "regional.h"
#include "sky/chartreading.h"
#include "sky/solvefield.h"
#include "sky/solvetext.h"
#include "testutil.h"

#include <QClipboard>
#include <QLabel>
#include <array>

using namespace testutil;

namespace {
// Looks the form up at each call, so no test keeps a pointer to a circle from an earlier one.
TShape *Base()
{
    return MainForm->shpBase;
}
TShape *Measure()
{
    return MeasureForm->ShpMeasure1;
}

// A drag as the user makes it: the press remembers the bars, then the bar moves.
void Drag(QSlider *bar, int value)
{
    // The bar is set outright between press and release, so the value asked for is exact and does
    // not depend on where the handle is drawn. What matters is the order: a refused measurement
    // goes back to what the press remembered, so the press has to come before the change.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 2));
    bar->setValue(value);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 2));
}

// The text expected in lblCircleSizes for two diameters; tests compare whole strings, so spacing
// and the middle dot count too.
QString Sizes(int base, int measure)
{
    return QStringLiteral("Base %1 px \u00b7 Measure %2 px").arg(base).arg(measure);
}

// What on the Measure page does not fit: a label whose text needs more room than
// it has, a label over another control, a control below the window's edge.
QStringList Misfits()
{
    // Each misfit becomes one line of text that names the control, and an empty list means that
    // the page fits. Callers join the list and compare it with an empty string, so a failure
    // prints every misfit at once.
    QStringList out;
    const QWidget *page = Form2->pnlMeasure;
    // This search goes down through nested frames, so labels inside a group are measured as well;
    // the overlap search further down looks at direct children of the page alone.
    for (const QLabel *l : page->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        // A line that does not wrap fits when its ink does.
        const QSize need = l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width()))
                                         : QSize(l->fontMetrics().boundingRect(l->text()).right() + 1,
                                                 l->fontMetrics().height());
        if (need.width() > l->width() || need.height() > l->height())
            out << QStringLiteral("%1 needs %2 × %3, has %4 × %5")
                       .arg(l->objectName())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(l->width())
                       .arg(l->height());
    }
    // geometry() is relative to the parent, so rectangles can be compared with each other just
    // among siblings.
    const QList<QWidget *> controls = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *w : controls) {
        if (!w->isVisible())
            continue;
        // bottomLeft() is the last pixel row inside the control. In a window 480 high a control
        // that ends in row 479 fits and one that reaches row 480 does not, hence the >=.
        if (page->mapTo(Form2, w->geometry().bottomLeft()).y() >= Form2->height())
            out << w->objectName() + QStringLiteral(" below the window's edge");
        // Overlaps are looked for from the labels' side: two other controls that overlap are not
        // reported here, and two labels that overlap are reported twice, once for each.
        if (!qobject_cast<const QLabel *>(w))
            continue;
        for (const QWidget *other : controls)
            if (other != w && other->isVisible() && other->geometry().intersects(w->geometry()))
                out << w->objectName() + QStringLiteral(" over ") + other->objectName();
    }
    return out;
}

using Texts = QMap<QString, QString>; // by label

// The longest lines each wrapping label of the Measure page shows, by label.
Texts LongLines(QChar symbol)
{
    // The solution is filled in by hand, so its lines can be built without running a solver. The
    // values are there to make long text, not to describe a real chart.
    sky::Solution solved;
    solved.model = {sky::Projection::EqualArea, 359.9, -89.9, 0, 0, 5000, 0, 1};
    solved.stars = 1234;
    solved.rms = 0.49;
    solved.alike = sky::Projection::Orthographic;
    // The texts come from the functions that word them and not from copies, so a change of wording
    // is measured against the labels' room by itself. The keys are object names, by which the test
    // finds the labels.
    return {
        {QStringLiteral("lblSkyPlaces"),
         sky::CentresLine(std::pair{165.679, 56.382}, std::pair{178.646, 53.692}) + QStringLiteral("; star pair's ") +
             sky::PositionAngleText(104.4, symbol)},
        {QStringLiteral("lblChartSolution"),
         sky::SolutionLine(solved, solved.model.scale, symbol) + QLatin1Char('\n') + sky::SolutionHoldsLine()},
        {QStringLiteral("lblFitResult"),
         fitreport::FittedOblate(true, 1234.56, 12.34, 1200.25, symbol) + QLatin1Char('\n') +
             fitreport::Offered(fitreport::Fitted(false, fitreport::Target::StarPair, 1234.56, 12.34, symbol), 8, 9)},
        {QStringLiteral("lblChartCentre"), sky::CentreCaption(QPoint(-10000, 10000), sky::CentreSource::ScreenCentre)},
    };
}

// Halves the window and the circle separately, as integers, and this matters for odd circles: 203
// in a window 300 wide belongs at 150 - 101 = 49, while (300 - 203) / 2 would give 48.
bool Centred(const TShape *s)
{
    const QWidget *w = s->parentWidget();
    return s->x() == w->width() / 2 - s->width() / 2 && s->y() == w->height() / 2 - s->height() / 2;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the test it is named after, which then runs once per row. The tests drive the real windows
// (Form2, MainForm, MeasureForm, CompareForm) and check both what is shown and the program's
// globals, such as MeasuredAngle and the stored bar positions.
class TstMeasurePage : public WindowsTest {
    Q_OBJECT
public:
    // measuredAngle is the one test here that calls Start() itself, because it has to choose the
    // locale first. Its name is handed to the base class for that reason; a new test that sets up
    // something before the start belongs in this list too.
    TstMeasurePage() : WindowsTest({"measuredAngle"}) {}

private slots:
    void layout();
    void longLinesFitTheirRoom_data();
    void longLinesFitTheirRoom();
    void sizesFromTheBars();
    void selectionKeepsEachCircle();
    void thicknessPerCircle();
    void hideBase();
    void hideMeasure();
    void colours_data();
    void colours();
    void measuredAngle_data();
    void measuredAngle();
    // The refusal tests share their numbers. A diameter is coarse * 400 / 42 in whole pixels plus
    // the fine step, and the measured angle is base angle × measure / base diameter. With 20° and
    // a base circle of 190, a measure circle of 854 gives 89.9° and is accepted, while 855 gives
    // 90° and is too much.
    void refusalPutsTheBarsBack();
    void refusalFromABaseBox();
    void refusalAfterKeyboardSteps_data();
    void refusalAfterKeyboardSteps();
    void negativeBaseAngleGivesNoReading_data();
    void negativeBaseAngleGivesNoReading();
    void copyOnlyAnAngleInRange();
    void copyToCalculate();
    void takenByTheRing_data();
    void takenByTheRing();
    void wheelOverTheRing_data();
    void wheelOverTheRing();
    void wheelRefusedGoesBack();
};

void TstMeasurePage::layout()
{
    // The page is checked just as it opens, before any control is touched, so the values below are
    // also the start settings that other tests count on.
    ShowMeasurePage();
    QVERIFY(Form2->pnlMeasure->isVisible());
    QCOMPARE(Form2->pnlBase->geometry(), QRect(4, 8, 270, 129));
    QCOMPARE(Form2->RadioGroup2->geometry(), QRect(276, 8, 148, 51));
    QCOMPARE(Form2->RadioGroup1->geometry(), QRect(364, 60, 88, 99));
    QCOMPARE(Form2->RadioGroup1->ItemIndex(), 1);
    QCOMPARE(Form2->SpeedButton2->geometry(), QRect(309, 60, 27, 27));
    QCOMPARE(Form2->SpeedButton1->geometry(), QRect(285, 86, 27, 27));
    QCOMPARE(Form2->SpeedButton3->geometry(), QRect(333, 86, 27, 27));
    QCOMPARE(Form2->SpeedButton4->geometry(), QRect(309, 110, 27, 27));
    QCOMPARE(Form2->TrackBar3->geometry(), QRect(59, 200, 393, 25));
    QCOMPARE(Form2->TrackBar1->geometry(), QRect(59, 233, 393, 25));
    QCOMPARE(Form2->TrackBar3->minimum(), 0);
    QCOMPARE(Form2->TrackBar3->maximum(), 100);
    QCOMPARE(Form2->TrackBar1->minimum(), -10);
    QCOMPARE(Form2->TrackBar1->maximum(), 10);
    QCOMPARE(Form2->UpDown2->geometry(), QRect(311, 147, 20, 40));
    QCOMPARE(Form2->Shape7->geometry(), QRect(218, 148, 20, 20));
    QCOMPARE(Form2->edSec1->geometry().topLeft(), QPoint(209, 33));
    QCOMPARE(Form2->Button2->geometry(), QRect(135, 96, 112, 25));
    QCOMPARE(Form2->Button2->text(), QStringLiteral("Copy to Calculate"));
    QCOMPARE(Form2->cbHideBase->text(), QStringLiteral("Hide base"));
    QCOMPARE(Form2->cbHideMeasure->text(), QStringLiteral("Hide measure"));
    // Controls added to the page lie inside the window and over none of the others.
    for (QWidget *added : {static_cast<QWidget *>(Form2->lblCircleSizes), static_cast<QWidget *>(Form2->cbFitTarget),
                           static_cast<QWidget *>(Form2->btnFitCircle), static_cast<QWidget *>(Form2->btnNextPair),
                           static_cast<QWidget *>(Form2->lblFitResult)}) {
        // Visibility is checked first, since a hidden control could lie anywhere without being
        // noticed.
        QVERIFY(added->isVisible());
        // Mapped into the window's coordinates, because the control's own position is relative to
        // its parent.
        const QRect r(added->mapTo(Form2, QPoint(0, 0)), added->size());
        QVERIFY2(Form2->rect().contains(r), added->objectName().toLatin1());
        // The panel's direct children share one coordinate system, so their rectangles can be
        // compared as they are. Hidden ones are skipped: they may share a place with a control
        // that is shown.
        for (QWidget *other : Form2->pnlMeasure->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other != added && !other->isHidden())
                QVERIFY2(!other->geometry().intersects(added->geometry()),
                         (added->objectName() + QStringLiteral(" over ") + other->objectName()).toLatin1());
    }
    QCOMPARE(Form2->btnFitCircle->text(), QStringLiteral("Fit to image"));
    QCOMPARE(Form2->btnNextPair->text(), QStringLiteral("Next pair"));
    // Each button is wide enough for its text.
    for (QPushButton *b : {Form2->btnFitCircle, Form2->btnNextPair})
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(), qPrintable(b->objectName()));
    // The combo box must be as wide as its own size hint, or its longer entry could be cut off.
    QVERIFY(Form2->cbFitTarget->sizeHint().width() <= Form2->cbFitTarget->width());
    QCOMPARE(Form2->cbFitTarget->count(), 2);
    QCOMPARE(Form2->cbFitTarget->itemText(0), QStringLiteral("Disc edge"));
    QCOMPARE(Form2->cbFitTarget->itemText(1), QStringLiteral("Star pair"));
    QCOMPARE(Form2->cbFitTarget->currentIndex(), 0);
    QCOMPARE(Form2->lblFitResult->text(), QString());
    // The page opens with the keyboard on the coarse bar, and the measured angle shown.
    QCOMPARE(QApplication::focusWidget(), Form2->TrackBar3);
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("0 : 0 : 0 (deg : min : sec)"));
}

void TstMeasurePage::longLinesFitTheirRoom_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<bool>("grows"); // a line known to need more room than the page's least
    // The decimal symbol is part of the measured text and a comma may be wider than a point, so
    // each line is tried with both.
    for (const QChar symbol : {QLatin1Char('.'), QLatin1Char(',')}) {
        const Texts all = LongLines(symbol);
        // Returns the row so that the caller can go on with <<. The symbol in the name keeps the
        // rows of the two passes apart.
        const auto row = [symbol](const char *name) -> QTestData & {
            return QTest::addRow("%s %c", name, symbol.toLatin1());
        };
        row("sky places and position angle") << Texts{{"lblSkyPlaces", all["lblSkyPlaces"]}} << true;
        // False asks for nothing: the test then checks that the text fits, but not whether the
        // window had to grow for it.
        row("solution") << Texts{{"lblChartSolution", all["lblChartSolution"]}} << false;
        row("refusal") << Texts{{"lblChartSolution",
                                                  sky::RefusalLine({sky::SolveFailure::TooWide, 0.23, 0}, symbol)}}
                       << false;
        row("missing packages") << Texts{{"lblChartSolution",
                                                           sky::MissingLine({QStringLiteral("astrometry.net"),
                                                                             QStringLiteral("astrometry-data-tycho2")})}}
                                << false;
        row("both fits") << Texts{{"lblFitResult", all["lblFitResult"]}} << false;
        row("chart centre") << Texts{{"lblChartCentre", all["lblChartCentre"]}} << false;
        row("projection could change it")
            << Texts{{"lblChartCentre", sky::ProjectionSpreadLine(0.1444L, symbol)}} << false;
        // With every label filled at once the rooms add up, so this row also catches labels that
        // push each other over a neighbour or out of the window.
        row("all at once") << all << true;
    }
}

void TstMeasurePage::longLinesFitTheirRoom()
{
    QFETCH(Texts, texts);
    QFETCH(bool, grows);
    // Puts each text straight into its label, found by object name, and leaves it to the page to
    // make room. A key that names no label fails with that name.
    const auto show = [](const Texts &shown) {
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            auto *label = Form2->pnlMeasure->findChild<QLabel *>(it.key());
            QVERIFY2(label, qPrintable(it.key()));
            label->setText(it.value());
        }
    };
    ShowMeasurePage();
    // 460 × 480 is the page's least size. Checking for misfits before any text is set makes sure
    // that a later one comes from the long lines.
    QCOMPARE(Form2->size(), QSize(460, 480));
    QCOMPARE(Misfits().join(QStringLiteral("; ")), QString());
    show(texts);
    // The page may make room only after events have run, so the check is repeated until it holds
    // or the time is up.
    QTRY_COMPARE(Misfits().join(QStringLiteral("; ")), QString());
    if (grows)
        QVERIFY(Form2->height() > 480);
    const QSize grown = Form2->size();
    // Equal least and greatest sizes mean that the user cannot resize the window. Both limits have
    // to move along when the page grows, or the window would be held at its old height.
    QCOMPARE(Form2->minimumSize(), grown);
    QCOMPARE(Form2->maximumSize(), grown);
    // Leaving the page gives the window its own size; coming back (the page
    // writes some of these lines afresh), the page's again.
    Form2->TabControl1->setCurrentIndex(0);
    // The width is the same on both pages; the height alone changes.
    QCOMPARE(Form2->size(), QSize(460, 298));
    ShowMeasurePage();
    show(texts);
    QTRY_COMPARE(Form2->size(), grown);
    QCOMPARE(Misfits().join(QStringLiteral("; ")), QString());
    // Short lines again: the page shrinks back to its least.
    show(Texts{{"lblSkyPlaces", "x"}, {"lblChartSolution", "x"}, {"lblFitResult", "x"}, {"lblChartCentre", "x"}});
    // Growing is not enough: limits left at the larger size would keep the window from coming back
    // to 480.
    QTRY_COMPARE(Form2->size(), QSize(460, 480));
    QCOMPARE(Misfits().join(QStringLiteral("; ")), QString());
}

void TstMeasurePage::sizesFromTheBars()
{
    ShowMeasurePage();
    // The base circle starts at coarse 20: 20 * 400 / 42 = 190. The measure circle shows 65 until
    // it is first selected, which is why the caption below has that number and not 95.
    QCOMPARE(Base()->size(), QSize(190, 190));
    QVERIFY(Centred(Base()));
    QCOMPARE(Form2->lblCircleSizes->text(), Sizes(190, 65));
    // 21 * 400 / 42 is exactly 200, and the fine bar then adds its value in single pixels, so fine
    // 3 makes 203.
    Form2->TrackBar3->setValue(21);
    QCOMPARE(Base()->size(), QSize(200, 200));
    Form2->TrackBar1->setValue(3);
    QCOMPARE(Base()->size(), QSize(203, 203));
    QCOMPARE(Form2->lblCircleSizes->text(), Sizes(203, 65));
    QVERIFY(Centred(Base()));
    QCOMPARE(BaseFinePosition, 3);
    // The coarse bar resets the fine one.
    Form2->TrackBar3->setValue(22);
    QCOMPARE(Form2->TrackBar1->value(), 0);
    // 22 * 400 / 42 is 209.5, cut to 209. Without the reset the earlier fine step of 3 would still
    // be in it and give 212.
    QCOMPARE(Base()->width(), 209);
    QCOMPARE(BaseCoarsePosition, 22);
    QCOMPARE(BaseFinePosition, 0);
    // Coarse 0 with a negative fine position: no circle at all.
    Form2->TrackBar3->setValue(0);
    Form2->TrackBar1->setValue(-10);
    // 0 * 400 / 42 - 10 would be -10; the diameter stops at 0 instead of going negative.
    QCOMPARE(Base()->width(), 0);
    // The measure circle was not touched.
    QCOMPARE(Measure()->width(), 65);
}

void TstMeasurePage::selectionKeepsEachCircle()
{
    ShowMeasurePage();
    Form2->TrackBar3->setValue(25);
    Form2->TrackBar1->setValue(2);
    const int baseWidth = Base()->width();
    // The formula is written out to show the integer division: 25 * 400 / 42 is cut to 238, and
    // the fine step makes it 240.
    QCOMPARE(baseWidth, 25 * 400 / 42 + 2);
    Form2->RadioGroup2->Item(1)->click();
    QVERIFY(!BaseSelected);
    // First selection of "Measure": its start setting, coarse 10.
    QCOMPARE(Measure()->width(), 95);
    // Selecting a circle moves the bars to that circle's stored positions, so the bar has to jump
    // from 25 to 10 here while the base circle keeps its size.
    QCOMPARE(Form2->TrackBar3->value(), 10);
    Form2->TrackBar3->setValue(30);
    Form2->TrackBar1->setValue(-4);
    // 30 * 400 / 42 = 285, less 4.
    QCOMPARE(Measure()->width(), 281);
    QVERIFY(Centred(Measure()));
    QCOMPARE(Form2->lblCircleSizes->text(), Sizes(baseWidth, 281));
    Form2->RadioGroup2->Item(0)->click();
    // Moving the coarse bar by itself sets the fine one to 0, so the way back is delicate: the
    // stored 2 must still be there after the coarse bar has returned to 25, and the measure circle
    // must not take over either value.
    QCOMPARE(Form2->TrackBar3->value(), 25);
    QCOMPARE(Form2->TrackBar1->value(), 2);
    QCOMPARE(Base()->width(), baseWidth);
    QCOMPARE(Measure()->width(), 281);
    Form2->RadioGroup2->Item(1)->click();
    QCOMPARE(Form2->TrackBar3->value(), 30);
    QCOMPARE(Form2->TrackBar1->value(), -4);
    QCOMPARE(Measure()->width(), 281);
    QCOMPARE(Base()->width(), baseWidth);
    // The four stored positions are compared in one list, so a failure that swaps the circles, or
    // coarse and fine, shows up as such.
    QCOMPARE((QList<int>{BaseCoarsePosition, BaseFinePosition, MeasureCoarsePosition, MeasureFinePosition}),
             (QList<int>{25, 2, 30, -4}));
}

void TstMeasurePage::thicknessPerCircle()
{
    ShowMeasurePage();
    QTest::mouseClick(Form2->UpDown2->upButton(), Qt::LeftButton);
    QTest::mouseClick(Form2->UpDown2->upButton(), Qt::LeftButton);
    QTest::mouseClick(Form2->UpDown2->upButton(), Qt::LeftButton);
    QCOMPARE(Form2->lblThick->text(), QStringLiteral("3"));
    QCOMPARE(BaseThickness, 3);
    QCOMPARE(Base()->pen().width(), 3);
    // One up-down control serves both circles. On a change of selection it has to load the other
    // circle's value, here 1, and must not pass the base's 3 on to the measure circle.
    Form2->RadioGroup2->Item(1)->click();
    QCOMPARE(Form2->UpDown2->Position(), 1);
    QCOMPARE(Form2->lblThick->text(), QStringLiteral("1"));
    QTest::mouseClick(Form2->UpDown2->upButton(), Qt::LeftButton);
    QCOMPARE(MeasureThickness, 2);
    QCOMPARE(Measure()->pen().width(), 2);
    QCOMPARE(Base()->pen().width(), 3);
    Form2->RadioGroup2->Item(0)->click();
    QCOMPARE(Form2->lblThick->text(), QStringLiteral("3"));
    // Lowers the base to 2 while the measure circle also stands at 2, to show that the click goes
    // to the selected circle and the other one stays as it was.
    QTest::mouseClick(Form2->UpDown2->downButton(), Qt::LeftButton);
    QCOMPARE(BaseThickness, 2);
    QCOMPARE(MeasureThickness, 2);
}

void TstMeasurePage::hideBase()
{
    ShowMeasurePage();
    QVERIFY(MainForm->isVisible());
    // Hiding the base hands the selection to the measure circle and locks the choice, so the bars
    // cannot be switched back to a circle that is not on screen.
    Form2->cbHideBase->setChecked(true);
    QVERIFY(!MainForm->isVisible());
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), 1);
    QVERIFY(!BaseSelected);
    QVERIFY(!Form2->RadioGroup2->isEnabled());
    // This counts as the measure circle's first selection, so it goes from 65 to its start
    // setting, 10 * 400 / 42 = 95.
    QCOMPARE(Measure()->width(), 95);
    // Pages leave a hidden base hidden.
    Form2->TabControl1->setCurrentIndex(0);
    Form2->TabControl1->setCurrentIndex(1);
    QVERIFY(!MainForm->isVisible());
    Form2->cbHideBase->setChecked(false);
    QVERIFY(MainForm->isVisible());
    QVERIFY(Form2->RadioGroup2->isEnabled());
    // Showing the base again unlocks the choice but does not give the selection back; the measure
    // circle stays selected.
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), 1);
}

void TstMeasurePage::hideMeasure()
{
    ShowMeasurePage();
    QVERIFY(MeasureForm->isVisible());
    // Checked at the start, so the changes below are caused by hiding the measure circle.
    QVERIFY(Form2->cbShowObjectSize->isChecked());
    Form2->cbHideMeasure->setChecked(true);
    QVERIFY(!MeasureForm->isVisible());
    // isHidden() asks for the label's own state. isVisible() would also be false when just the
    // window around it is not shown, and would prove nothing here.
    QVERIFY(CompareForm->lblObjectSize->isHidden());
    QVERIFY(!Form2->cbShowObjectSize->isChecked());
    // The hidden measure circle can still be selected and sized.
    QVERIFY(Form2->RadioGroup2->isEnabled());
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(12);
    // 12 * 400 / 42 = 114. The size changes although the window is hidden, so the circle comes
    // back with it.
    QCOMPARE(Measure()->width(), 114);
    Form2->cbHideMeasure->setChecked(false);
    QVERIFY(MeasureForm->isVisible());
    QVERIFY(!CompareForm->lblObjectSize->isHidden());
    // The box was cleared by the hiding and not by the user, and it has to be checked again when
    // the circle returns.
    QVERIFY(Form2->cbShowObjectSize->isChecked());
}

void TstMeasurePage::colours_data()
{
    // The object name of the swatch, by which the test finds it on the form.
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("labelText"); // invalid: the default text colour
    // Serves twice: as the colour of the last swatch and as the label's text colour on the
    // swatches that do not keep the default.
    const QColor yellow(255, 255, 0);
    QTest::newRow("red") << "Shape1" << QColor(255, 0, 0) << yellow;
    QTest::newRow("lime") << "Shape2" << QColor(0, 255, 0) << QColor();
    QTest::newRow("blue") << "Shape3" << QColor(0, 0, 255) << yellow;
    QTest::newRow("teal") << "Shape4" << QColor(0, 128, 128) << yellow;
    QTest::newRow("yellow") << "Shape7" << yellow << QColor();
}

void TstMeasurePage::colours()
{
    QFETCH(QString, swatch);
    QFETCH(QColor, colour);
    QFETCH(QColor, labelText);
    ShowMeasurePage();
    auto *shape = Form2->findChild<TShape *>(swatch);
    QVERIFY(shape);
    // The brush of the swatch is the colour that gets applied, so a swatch painted wrongly fails
    // here and not further down.
    QCOMPARE(shape->brush().color(), colour);
    const QColor defaultText = QApplication::palette().color(QPalette::WindowText);
    const QPalette labelBefore = CompareForm->lblObjectSize->palette();

    // Base selected: only the base ring changes.
    QTest::mousePress(shape, Qt::LeftButton);
    // The press is a real mouse event on the swatch, so the connection from the swatch to the ring
    // is tested as well.
    QCOMPARE(Base()->pen().color(), colour);
    QCOMPARE(Measure()->pen().color(), QColor(0, 0, 255));
    QCOMPARE(CompareForm->lblObjectSize->palette().color(QPalette::Window), labelBefore.color(QPalette::Window));
    // The ticks take the colour at the next paint.
    const QImage img = MainForm->grab().toImage();
    // The ring of 190 has a radius of 95. A pixel 90 to the right of the centre lies inside it, so
    // its colour comes from a tick and not from the ring's own line.
    QCOMPARE(img.pixelColor(MainForm->width() / 2 + 90, MainForm->height() / 2), colour);

    // Measure selected: the measure ring and the comparison's object-size label.
    Form2->RadioGroup2->Item(1)->click();
    // Teal first, with the measure circle selected: this leaves yellow text on the label. The rows
    // that expect the default text then show that it is really put back, and the blue row starts
    // from a ring that is not blue already.
    Form2->Shape4MouseDown(Form2->Shape4);
    QTest::mousePress(shape, Qt::LeftButton);
    QCOMPARE(Measure()->pen().color(), colour);
    const QPalette label = CompareForm->lblObjectSize->palette();
    QCOMPARE(label.color(QPalette::Window), colour);
    QCOMPARE(label.color(QPalette::WindowText), labelText.isValid() ? labelText : defaultText);
    const QImage m = MeasureForm->grab().toImage();
    // The left end of the circle at half the window's height is a point on the ring itself, read
    // from a fresh picture of the window.
    QCOMPARE(m.pixelColor(Measure()->x(), MeasureForm->height() / 2), colour);
}

void TstMeasurePage::measuredAngle_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<int>("baseCoarse");
    QTest::addColumn<int>("measureCoarse");
    QTest::addColumn<int>("measureFine");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("angle"); // MeasuredAngle, 12 digits
    // Circles of 190 and 95 halve the base angle: 0.5° × 95 / 190 = 0.25°, which is 0:15:0.
    QTest::newRow("half, zero seconds") << "C" << QStringList{"0", "30", "0"} << 20 << 10 << 0
                                        << "0 : 15 : 0 (deg : min : sec)"
                                        << "0.25";
    // 0:31:4.5 is 1864.5 seconds, and × 200 / 190 that makes 1962.63. The caption cuts this to 32
    // minutes 42.6 seconds, while MeasuredAngle keeps the uncut value.
    QTest::newRow("0:31:4.5, 190 to 200")
        << "C" << QStringList{"0", "31", "4.5"} << 20 << 21 << 0 << "0 : 32 : 42.6 (deg : min : sec)"
        << "0.545175438596";
    QTest::newRow("decimal comma") << "de" << QStringList{"0", "31", "4,5"} << 20 << 21 << 0
                                   << "0 : 32 : 42,6 (deg : min : sec)"
                                   << "0.545175438596";
    QTest::newRow("whole seconds have no decimals")
        << "C" << QStringList{"0", "0", "30"} << 20 << 10 << 0 << "0 : 0 : 15 (deg : min : sec)"
        << "0.00416666666667";
    QTest::newRow("lone decimal symbol reads as zero")
        << "C" << QStringList{"2", "0", "."} << 20 << 10 << 0 << "1 : 0 : 0 (deg : min : sec)"
        << "1";
    // The measure circle is far larger than the base here, 571 + 5 = 576 against 190, yet a base
    // of 0 still measures 0 and is not refused.
    QTest::newRow("base 0 measures 0") << "C" << QStringList{"0", "0", "0"} << 20 << 60 << 5
                                       << "0 : 0 : 0 (deg : min : sec)"
                                       << "0";
    // Both circles are 95 wide, so the base angle comes out unchanged: 89:59:59.6 is 89.99989°,
    // still short of 90.
    QTest::newRow("just under the limit is accepted")
        << "C" << QStringList{"89", "59", "59.6"} << 10 << 10 << 0 << "89 : 59 : 59.6 (deg : min : sec)"
        << "89.9998888889";
}

void TstMeasurePage::measuredAngle()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, base);
    QFETCH(int, baseCoarse);
    QFETCH(int, measureCoarse);
    QFETCH(int, measureFine);
    QFETCH(QString, caption);
    QFETCH(QString, angle);
    // Has to come before Start(), so that the windows come up with the row's decimal symbol.
    QLocale::setDefault(locale == QStringLiteral("de") ? QLocale(QLocale::German)
                                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    MessageLog log;
    Start();
    ShowMeasurePage();
    Form2->TrackBar3->setValue(baseCoarse);
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(measureCoarse);
    Form2->TrackBar1->setValue(measureFine);
    // The base angle comes last. While it is still 0 the measured angle is 0 at any size, so no
    // step of the bars above can be refused on the way to the sizes of the row.
    SetBaseAngle(base[0], base[1], base[2]);
    // The box keeps what was typed, even a lone decimal symbol that is read as zero.
    QCOMPARE(Form2->edSec1->text(), base[2]);
    QCOMPARE(Form2->lblMeasuredAngle->text(), caption);
    // Compares the unrounded angle that other parts use, not the caption. The cast is needed
    // because QString::number has no form for long double, and 12 digits stay well within a
    // double.
    QCOMPARE(QString::number(double(MeasuredAngle), 'g', 12), angle);
    QCOMPARE(log.texts, QStringList());
}

void TstMeasurePage::refusalPutsTheBarsBack()
{
    MessageLog log;
    ShowMeasurePage();
    SetBaseAngle(QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("0"));
    Form2->RadioGroup2->Item(1)->click();
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("10 : 0 : 0 (deg : min : sec)"));
    // 89 * 400 / 42 = 847, and 20° × 847 / 190 = 89.16°: the last coarse step that is accepted
    // with this base.
    Drag(Form2->TrackBar3, 89);
    QCOMPARE(Measure()->width(), 847);
    QCOMPARE(Form2->lblMeasuredAngle->text().left(8), QStringLiteral("89 : 9 :"));
    const long double accepted = MeasuredAngle;
    // The drag started at 89; from 10 it would come back to 10.
    Form2->TrackBar3->setValue(10);
    // 90 * 400 / 42 = 857 would measure 90.2°. The refusal has to restore bars, circle, caption
    // and stored position together; if one were left out, they would no longer describe the same
    // circle.
    Drag(Form2->TrackBar3, 90);
    QCOMPARE(Form2->TrackBar3->value(), 10);
    QCOMPARE(Form2->TrackBar1->value(), 0);
    QCOMPARE(Measure()->width(), 95);
    QVERIFY(Centred(Measure()));
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("10 : 0 : 0 (deg : min : sec)"));
    QCOMPARE(MeasureCoarsePosition, 10);
    // The angle must belong to the circle of 95 again, not to the 847 accepted before it.
    QVERIFY(MeasuredAngle != accepted);
    // A refused fine step puts back the fine bar as it was at the press.
    Drag(Form2->TrackBar3, 89);
    Drag(Form2->TrackBar1, 5);
    QCOMPARE(Measure()->width(), 852);
    // 847 + 10 = 857 is refused, and the press was made at fine 5, so 5 comes back and not 0. The
    // coarse bar must stay at 89 without setting the fine one to 0.
    Drag(Form2->TrackBar1, 10);
    QCOMPARE(Form2->TrackBar3->value(), 89);
    QCOMPARE(Form2->TrackBar1->value(), 5);
    QCOMPARE(Measure()->width(), 852);
    QCOMPARE(MeasureFinePosition, 5);
    const QString shown = Form2->lblMeasuredAngle->text();
    QCOMPARE(shown.left(9), QStringLiteral("89 : 41 :"));
    // Leaving a base box with too large an angle: the bars already stand where the
    // press left them, so nothing moves and the last angle stays.
    SetBaseAngle(QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("0"));
    // 20° 5' × 852 / 190 = 90.06°, so this time the base angle causes the refusal while the circle
    // stays as it is.
    QCOMPARE(Form2->TrackBar3->value(), 89);
    QCOMPARE(Form2->TrackBar1->value(), 5);
    QCOMPARE(Form2->lblMeasuredAngle->text(), shown);
}

void TstMeasurePage::refusalFromABaseBox()
{
    // No press on a bar before: the bars stay where they are, not at the
    // positions of some earlier press (or 0 and 0, which would collapse the circle).
    ShowMeasurePage();
    Form2->RadioGroup2->Item(1)->click();
    // The bars are moved by setValue, without a press, so no press has remembered these positions.
    Form2->TrackBar3->setValue(40);
    Form2->TrackBar1->setValue(3);
    const QString shown = Form2->lblMeasuredAngle->text();
    // 89° × 383 / 190 is about 179°, far over the limit.
    SetBaseAngle(QStringLiteral("89"), QStringLiteral("0"), QStringLiteral("0"));
    QCOMPARE(Form2->TrackBar3->value(), 40);
    QCOMPARE(Form2->TrackBar1->value(), 3);
    QCOMPARE(Measure()->width(), 383);
    QCOMPARE(Form2->lblMeasuredAngle->text(), shown);
}

void TstMeasurePage::refusalAfterKeyboardSteps_data()
{
    // Both rows expect the same result; an earlier press must make no difference to the keys.
    QTest::addColumn<bool>("pressBefore"); // a drag elsewhere first leaves its own positions saved
    QTest::newRow("no press before") << false;
    QTest::newRow("a press before") << true;
}

// Keys move a bar without a mouse press; a refused step goes back to where the
// keys started, whatever an earlier press left.
void TstMeasurePage::refusalAfterKeyboardSteps()
{
    QFETCH(bool, pressBefore);
    MessageLog log;
    ShowMeasurePage();
    SetBaseAngle(QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("0"));
    Form2->RadioGroup2->Item(1)->click();
    if (pressBefore)
        Drag(Form2->TrackBar3, 5);
    // 80 * 400 / 42 = 761 measures 80.1°, so one more step to 81 is still accepted.
    Form2->TrackBar3->setValue(80);
    Form2->TrackBar3->setFocus();
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Right);
    QCOMPARE(Form2->TrackBar3->value(), 81);
    const QString shown = Form2->lblMeasuredAngle->text();
    // End asks for 100, a circle of 952 and 100.2°. The bar goes back to 81, where this key found
    // it, and not to 80 or to a remembered press.
    QTest::keyClick(Form2->TrackBar3, Qt::Key_End);
    QCOMPARE(Form2->TrackBar3->value(), 81);
    QCOMPARE(Form2->TrackBar1->value(), 0);
    QCOMPARE(Measure()->width(), 771);
    QCOMPARE(Form2->lblMeasuredAngle->text(), shown);
    // The fine bar from the keyboard likewise.
    Form2->TrackBar3->setValue(89);
    Form2->TrackBar1->setFocus();
    // 847 + 10 = 857 gives 90.2° and is refused, so the fine bar returns to 0.
    QTest::keyClick(Form2->TrackBar1, Qt::Key_End);
    QCOMPARE(Form2->TrackBar1->value(), 0);
    QCOMPARE(Measure()->width(), 847);
    // A coarse step refused while the fine bar is off 0: the refusal inside
    // puts back both bars, and the circle keeps the size they give.
    Form2->TrackBar1->setValue(3);
    Form2->TrackBar3->setFocus();
    QTest::keyClick(Form2->TrackBar3, Qt::Key_End);
    QCOMPARE(Form2->TrackBar3->value(), 89);
    QCOMPARE(Form2->TrackBar1->value(), 3);
    QCOMPARE(Measure()->width(), 850);
    QCOMPARE(MeasureCoarsePosition, 89);
    QCOMPARE(MeasureFinePosition, 3);
    QCOMPARE(log.texts, QStringList());
}

void TstMeasurePage::negativeBaseAngleGivesNoReading_data()
{
    // A reading has to be there first, or there would be nothing to clear. The row that starts
    // from zero covers the change from a reading of 0 to none at all.
    QTest::addColumn<QStringList>("before"); // the base angle measured first
    QTest::addColumn<QStringList>("base");   // degrees, minutes, seconds
    QTest::addColumn<bool>("pasted");        // else typed: the digits, then the sign in front of them
    const QStringList half{"0", "30", "0"}, zero{"0", "0", "0"};
    QTest::newRow("negative degrees") << half << QStringList{"-5", "0", "0"} << false;
    QTest::newRow("negative minutes") << half << QStringList{"0", "-31", "0"} << false;
    QTest::newRow("negative minutes after a zero base") << zero << QStringList{"0", "-31", "0"} << false;
    QTest::newRow("negative seconds") << half << QStringList{"0", "0", "-5.5"} << false;
    QTest::newRow("seconds far below zero") << half << QStringList{"0", "0", "-1e30"} << true;
    // Finite in the 80-bit extended format, whose largest value is about 1.19E4932, but far beyond
    // a double. A path through double would turn it into infinity.
    QTest::newRow("seconds at the end of the extended range") << half << QStringList{"0", "0", "-1E4932"} << true;
}

// A negative base angle gives no reading: the measured angle is cleared, the
// line beneath says why, and neither copy button has anything to take; the
// bars stay free.
void TstMeasurePage::negativeBaseAngleGivesNoReading()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, base);
    QFETCH(bool, pasted);
    MessageLog log;
    ShowMeasurePage();
    Form2->RadioGroup2->Item(1)->click();
    SetBaseAngle(before[0], before[1], before[2]);
    // Both fields must be filled now, so that the empty caption further down proves a change.
    QVERIFY(!Form2->lblMeasuredAngle->text().isEmpty());
    QVERIFY2(Form2->lblMeasuredUncertainty->text().startsWith(QStringLiteral("± ")),
             qPrintable(Form2->lblMeasuredUncertainty->text()));
    const std::array<QLineEdit *, 3> boxes{Form2->edDeg1, Form2->edMin1, Form2->edSec1};
    for (size_t i = 0; i < boxes.size(); ++i) {
        QLineEdit *box = boxes[i];
        const QString text = base[int(i)];
        if (pasted) {
            PasteInto(box, text);
            continue;
        }
        const bool negative = text.startsWith(QLatin1Char('-'));
        TypeInto(box, negative ? text.mid(1) : text);
        if (negative) { // a sign typed alone is not a number yet
            // The digits are in the box first, so it holds a valid positive number until the sign
            // goes in front of it.
            QTest::keyClick(box, Qt::Key_Home);
            QTest::keyClick(box, '-');
        }
        // Makes sure that the box accepted the text; otherwise the checks below would pass or fail
        // for another angle.
        QCOMPARE(box->text(), text);
    }
    // Leaving the box finishes the entry, and the messages below are expected from then on.
    Leave(Form2->edSec1);
    QCOMPARE(Form2->lblMeasuredAngle->text(), QString());
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), QStringLiteral("Base angle below zero"));
    QCOMPARE(log.texts, QStringList());
    // Resizing is not refused and brings no reading back.
    Drag(Form2->TrackBar3, 12);
    QCOMPARE(Form2->TrackBar3->value(), 12);
    // Computed by the program's own function: coarse 12 and fine 0 make 114, so the circle really
    // takes the new size.
    QCOMPARE(Measure()->width(), overlay::CircleDiameter(12, 0));
    QCOMPARE(Form2->lblMeasuredAngle->text(), QString());
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), QStringLiteral("Base angle below zero"));
    // A known text on the clipboard shows whether the button wrote something, even an empty
    // string.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(Form2->btnCopyReading, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    // The angle boxes of the Calculate page still hold their start values, and the page has not
    // changed, so the click did nothing.
    QCOMPARE(QStringList({Form2->edDeg->text(), Form2->edMin->text(), Form2->edSec->text()}),
             QStringList({"0", "0", "0.0"}));
    QCOMPARE(Form2->TabControl1->currentIndex(), 1);
    // A base angle put right measures again.
    SetBaseAngle(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    // With a base of 1° the measured angle is simply the ratio of the diameters, here 114 / 190 =
    // 0.6°.
    const long double again = 1.0L * Measure()->width() / Base()->width();
    QCOMPARE(Form2->lblMeasuredAngle->text(), angle::MeasuredCaption(again, DecimalSymbol));
    QVERIFY(Form2->lblMeasuredUncertainty->text().startsWith(QStringLiteral("± ")));
    QCOMPARE(log.texts, QStringList());
}

// MeasuredAngle may hold an angle of the Calculate page outside 0 … 89.9999°
// (after a refused measurement): "Copy to Calculate" copies nothing then.
void TstMeasurePage::copyOnlyAnAngleInRange()
{
    MessageLog log;
    ShowMeasurePage();
    for (long double outside : {-28.0L, 120.0L}) {
        // Written straight into the global, since no measurement would produce such a value; one
        // lies below the range and one above it.
        MeasuredAngle = outside;
        QTest::mouseClick(Form2->Button2, Qt::LeftButton);
        QCOMPARE(QStringList({Form2->edDeg->text(), Form2->edMin->text(), Form2->edSec->text()}),
                 QStringList({"0", "0", "0.0"}));
        QCOMPARE(Form2->TabControl1->currentIndex(), 1);
        QCOMPARE(log.texts, QStringList());
    }
}

void TstMeasurePage::copyToCalculate()
{
    ShowMeasurePage();
    // The distance is given beforehand, so that the copied angle is enough to compute a size.
    TypeInto(Form2->edDistance, QStringLiteral("1000"));
    Leave(Form2->edDistance);
    Form2->TabControl1->setCurrentIndex(1);
    Form2->RadioGroup2->Item(1)->click();
    // 21 gives 200 against the base's 190, so 0:31:4.5 measures 0:32:42.6, as in the table of
    // measuredAngle.
    Form2->TrackBar3->setValue(21);
    SetBaseAngle(QStringLiteral("0"), QStringLiteral("31"), QStringLiteral("4.5"));
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
    QVERIFY(Form2->pnlCalc->isVisible());
    QVERIFY(!Form2->pnlMeasure->isVisible());
    QCOMPARE(CurrentPage, 0);
    QCOMPARE(Form2->edDeg->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edMin->text(), QStringLiteral("32"));
    QCOMPARE(Form2->edSec->text(), QStringLiteral("42.6"));
    // The size is computed from the copied, cut angle 0:32:42.6: 2 × 1000 × sin(0.5451666…° / 2).
    QCOMPARE(Form2->edSize->text(), QStringLiteral("10"));
    // The tolerance is tight enough to tell the two angles apart: the copied 0:32:42.6 gives
    // 9.51492, while the uncut 0.5451754° would give 9.51507 and fail. The box shows 10, so the
    // value itself has to be compared.
    QVERIFY(qAbs(double(SizeValue) - 9.51488) < 1e-4);
    // The circles stay on screen.
    QVERIFY(MainForm->isVisible());
    QVERIFY(MeasureForm->isVisible());

    // A zero angle copies as the zero-seconds text.
    Form2->TabControl1->setCurrentIndex(1);
    SetBaseAngle(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    Form2->Button2Click(Form2->Button2);
    QCOMPARE(Form2->edDeg->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edMin->text(), QStringLiteral("0"));
    // The caption writes zero seconds as 0, but the box gets 0.0, the same text that it has at the
    // start.
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0.0"));
}

void TstMeasurePage::takenByTheRing_data()
{
    QTest::addColumn<int>("circle");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("travel"); // device pixels, here as many as logical ones
    QTest::addColumn<QPoint>("to");
    // The offscreen screen is 800 × 800: limits top -680 … 760, left -360 … 440.
    QTest::newRow("base") << int(kBaseCircle) << QPoint(130, 30) << QPoint(120, -30) << QPoint(250, 0);
    QTest::newRow("measure") << int(kMeasureCircle) << QPoint(130, 30) << QPoint(-75, 200) << QPoint(55, 230);
    QTest::newRow("base stops at the right limit") << int(kBaseCircle) << QPoint(400, 30) << QPoint(100, 3)
                                                   << QPoint(440, 33);
    QTest::newRow("measure stops at the top limit") << int(kMeasureCircle) << QPoint(130, -600) << QPoint(0, -200)
                                                    << QPoint(130, -680);
}

// Taken by its ring, a circle is selected and follows the pointer's travel
// since the press (each move from the press, not from the last move), within
// the limits; the comparison overlay goes with the measure circle.
void TstMeasurePage::takenByTheRing()
{
    QFETCH(int, circle);
    QFETCH(QPoint, from);
    QFETCH(QPoint, travel);
    QFETCH(QPoint, to);
    ShowMeasurePage();
    // The other circle is selected first, so the press on the ring has to change the selection.
    // The two circle numbers are 0 and 1, which also makes them the indexes of the radio group.
    Form2->RadioGroup2->SetItemIndex(1 - circle);
    TOverlayForm *taken = MainForm->CircleOverlay(circle);
    TOverlayForm *other = MainForm->CircleOverlay(1 - circle);
    taken->SetPlace(from.x(), from.y());
    // Put on the measure circle by hand, since the test may just have moved that one; from here on
    // the two have to stay together.
    CompareForm->SetPlace(MeasureForm->Left, MeasureForm->Top);
    const QPoint otherAt(other->Left, other->Top);
    Form2->RingMouseDown(circle);
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), circle);
    QCOMPARE(BaseSelected, circle == kBaseCircle);
    // The press alone must not move the circle.
    QCOMPARE(QPoint(taken->Left, taken->Top), from);
    // Two moves, both counted from the press. If they were added up, the base row would travel
    // (180, -45) and not (120, -30), and would miss its target.
    Form2->RingMouseMove(circle, travel.x() / 2, travel.y() / 2);
    Form2->RingMouseMove(circle, travel.x(), travel.y());
    QCOMPARE(QPoint(taken->Left, taken->Top), to);
    QCOMPARE(taken->pos(), to);
    QCOMPARE(QPoint(other->Left, other->Top), otherAt);
    QCOMPARE(QPoint(CompareForm->Left, CompareForm->Top), QPoint(MeasureForm->Left, MeasureForm->Top));
    // Back where it was taken: the pointer's travel is 0 again.
    Form2->RingMouseMove(circle, 0, 0);
    // Where a limit held the circle back, the part cut off must not count: travel 0 leads to the
    // starting point from there too.
    QCOMPARE(QPoint(taken->Left, taken->Top), from);
}

void TstMeasurePage::wheelOverTheRing_data()
{
    QTest::addColumn<int>("circle");
    QTest::addColumn<int>("notches");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    // At start the base circle is 190 (coarse 20), the measure circle 95 (coarse 10) once selected.
    QTest::newRow("base, a fine step up") << int(kBaseCircle) << 1 << false << 191 << 20 << 1;
    QTest::newRow("base, a fine step down") << int(kBaseCircle) << -1 << false << 189 << 20 << -1;
    QTest::newRow("base, a coarse step with Shift") << int(kBaseCircle) << 1 << true << 200 << 21 << 0;
    QTest::newRow("measure, a fine step up") << int(kMeasureCircle) << 1 << false << 96 << 10 << 1;
    QTest::newRow("measure, a coarse step down") << int(kMeasureCircle) << -1 << true << 85 << 9 << 0;
}

// The wheel over a ring selects that circle and moves its bar by a step, as the bar would.
void TstMeasurePage::wheelOverTheRing()
{
    QFETCH(int, circle);
    QFETCH(int, notches);
    QFETCH(bool, shift);
    ShowMeasurePage();
    // Selecting the measure circle once gives it its start setting, so it is 95 and not 65 in each
    // row, and going back makes the base the selected circle. The fine bar then starts from 0.
    Form2->RadioGroup2->SetItemIndex(1);
    Form2->RadioGroup2->SetItemIndex(0);
    Form2->TrackBar1->setValue(0);
    const TShape *other = circle == kBaseCircle ? Measure() : Base();
    const int otherSize = other->width();
    Form2->RingMouseWheel(circle, notches, shift);
    QCOMPARE(Form2->RadioGroup2->ItemIndex(), circle);
    // QTEST compares with the named column of the current row. A Shift step on the base goes to 21
    // * 400 / 42 = 200, and one down on the measure circle to 9 * 400 / 42 = 85.
    QTEST((circle == kBaseCircle ? Base() : Measure())->width(), "diameter");
    QTEST(Form2->TrackBar3->value(), "coarse");
    QTEST(Form2->TrackBar1->value(), "fine");
    // The stored state has to agree with the bars, because a later change of selection restores
    // the bars from it.
    QTEST(SelectedCircleState().coarse, "coarse");
    QTEST(SelectedCircleState().fine, "fine");
    QCOMPARE(other->width(), otherSize);
}

// A step of the wheel that the measured angle refuses goes back to where the
// wheel started, whatever an earlier press on a bar left.
void TstMeasurePage::wheelRefusedGoesBack()
{
    MessageLog log;
    ShowMeasurePage();
    SetBaseAngle(QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("0"));
    Form2->RadioGroup2->Item(1)->click();
    // Leaves the position of its press remembered, coarse 10. The two setValue calls after it move
    // the bars without a press, so a refusal that went back to the press would give 95 and not
    // 851.
    Drag(Form2->TrackBar3, 5);
    Form2->TrackBar3->setValue(89);
    Form2->TrackBar1->setValue(4);
    QCOMPARE(Measure()->width(), 851);
    const QString shown = Form2->lblMeasuredAngle->text();
    // One coarse step up would be 90 with the fine bar at 0, a circle of 857 and 90.2°. Both bars
    // must return, the fine one to 4, although a coarse step sets it to 0.
    Form2->RingMouseWheel(kMeasureCircle, 1, true);
    QCOMPARE(Form2->TrackBar3->value(), 89);
    QCOMPARE(Form2->TrackBar1->value(), 4);
    QCOMPARE(Measure()->width(), 851);
    QCOMPARE(Form2->lblMeasuredAngle->text(), shown);
    QCOMPARE(log.texts, QStringList());
}

// Provides main() with a QApplication and runs the slots. The moc include has to follow the class,
// because a class with Q_OBJECT in a .cpp file gets its generated code that way.
QTEST_MAIN(TstMeasurePage)
#include "tst_measurepage.moc"
