// The Compare page and the comparison overlay: the circle's size, its labels
// and Sun marker, the looks, the refusals, and how the computation and the
// "Show comparison" box run each other.
#include "compare/compareform.h"
#include "regional.h"
#include "testutil.h"

#include <QBitmap>
#include <QLocale>
#include <QSignalSpy>

using namespace testutil;

namespace {

// Extra features on, the Compare page shown, a measure ring w pixels wide.
void OpenComparePage(int w)
{
    // The ring is the scale for each expected circle: the object's real size divided by the size
    // entered, times w. It is set before the page opens because the page switch computes, while a
    // resize alone does not.
    MeasureForm->ShpMeasure1->resize(w, w);
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(2);
    // A failure here leaves only this helper. The calling test is marked as failed but runs on.
    QVERIFY(Form2->pnlCompare->isVisible());
}

// A size typed into the Calculate page's box, in the unit chosen as a user would.
void SetSize(const QString &size, int unit)
{
    Form2->ComboBox1->setCurrentIndex(unit);
    // Setting the index from code does not send activated, which Qt keeps for choices by the user,
    // so it is sent by hand. Units used below: 0 kilometers, 1 miles, 4 astronomical units, 5
    // light years.
    emit Form2->ComboBox1->activated(unit);
    PasteInto(Form2->edSize, size);
    // The new size takes effect when the box is left, so without this step the old one would still
    // count.
    Leave(Form2->edSize);
}

// Picks the object to compare with, by its position in the list, and sends the signal a user's
// choice would send. Among the entries, 0 is the marathon, 1 the Earth and 3 the distance to Alpha
// Centauri.
void Choose(int entry)
{
    Form2->ComboBox2->setCurrentIndex(entry);
    emit Form2->ComboBox2->activated(entry);
}

// The result is in the parent's coordinates, so two centres can be compared only when the widgets
// share a parent, as the circle and the Sun marker do.
QPoint Centre(const QWidget *w)
{
    return w->geometry().center();
}

} // namespace

// The tests drive the real windows: they set a ring width, type a size, choose an object, then
// read the circle, labels and boxes that the computation left behind. Ring widths and sizes are
// picked so that the expected pixels can be worked out by hand.
class TstComparePage : public WindowsTest {
    Q_OBJECT
public:
    // Names the test that calls Start() in its own body, after changing the default locale. The
    // name is plain text, so the compiler will not notice if the slot is renamed and this is not.
    TstComparePage() : WindowsTest({"commaDecimalSymbolGroupsWithFullStops"}) {}

private slots:
    void alphaCentauriAsRadiusAndDiameter();
    void circleFollowsSizeUnitAndRing();
    void solarSystemShowsSunMarker();
    void refusalAndZeroSize();
    void tinySizeIsTooLargeToShow();
    void commaDecimalSymbolGroupsWithFullStops();
    void showComparisonAndComputationRunEachOther();
    void coloursAndThickness();
    void showOptionsHideOnlyTheirLabel();
    void clearResetsTheComparison();
    void maskFollowsTheHatch();
};

void TstComparePage::alphaCentauriAsRadiusAndDiameter()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 5); // light years: R = 4 as diameter
    Choose(3);
    QVERIFY(Form2->rgRadDiam->isVisible());
    QCOMPARE(Form2->rgRadDiam->ItemIndex(), 0);

    TCompareForm *f = CompareForm;
    QVERIFY(f->isVisible());
    // As a radius, 4 / 1 x 100 = 400 pixels reach from the centre to the edge, so the shape is 800
    // wide. As a diameter the same 400 is the full width.
    QCOMPARE(f->shpCompare->size(), QSize(800, 800));
    // Asks whether the marker is shown within its form, whatever the state of the form itself.
    QVERIFY(f->shpSun->isVisibleTo(f));
    QCOMPARE(Centre(f->shpSun), Centre(f->shpCompare));
    QCOMPARE(f->shpCompare->x(), f->width() / 2 - 400);
    QCOMPARE(f->lblCompareUnitDisplay->text(),
             QStringLiteral(" Distance to Alpha Centauri (4 light years) (as radius) "));
    QCOMPARE(f->lblObjectSize->text(), QStringLiteral(" Size of object : 1 Light years "));
    QCOMPARE(Form2->lblCurrentSize->text(), QStringLiteral("1"));
    QCOMPARE(Form2->lblCurrentUnit->text(), QStringLiteral("Light years"));

    // Switching to diameter must recompute at once, without choosing the object again.
    Form2->rgRadDiam->Item(1)->click();
    QCOMPARE(f->shpCompare->size(), QSize(400, 400));
    QVERIFY(!f->shpSun->isVisibleTo(f));
    QCOMPARE(f->lblCompareUnitDisplay->text(),
             QStringLiteral(" Distance to Alpha Centauri (4 light years) (as diameter) "));
    // The labels: centred under the circle, description 15 below it, size 5 below that.
    QLabel *d = f->lblCompareUnitDisplay;
    QLabel *s = f->lblObjectSize;
    QCOMPARE(d->y(), f->shpCompare->y() + 400 + 15);
    QCOMPARE(d->x(), MeasureForm->width() / 2 - d->width() / 2);
    QCOMPARE(s->y(), d->y() + d->height() + 5);
    QCOMPARE(s->x(), MeasureForm->width() / 2 - s->width() / 2);
    // The label must be wide enough for its new text, or the end would be cut off.
    QVERIFY(d->width() >= d->fontMetrics().horizontalAdvance(d->text()));

    Choose(4); // 145 x 100 pixels: refused
    QVERIFY(!Form2->rgRadDiam->isVisible());
    // A refused choice must also take away the circle of the choice before it.
    QVERIFY(!f->isVisible());
    QVERIFY(Form2->lblCompareTemp->text().contains(QStringLiteral(" is too large ")));
}

void TstComparePage::circleFollowsSizeUnitAndRing()
{
    OpenComparePage(40);
    SetSize(QStringLiteral("600"), 0);
    Choose(1); // R = 12756 / 600 = 21.26, P = 850.4
    QCOMPARE(CompareForm->shpCompare->width(), 850);
    // Miles: 7972 / 600 * 40 = 531.47.
    Form2->ComboBox1->setCurrentIndex(1);
    // The number typed is not converted: 600 kilometers becomes 600 miles, and the Earth's
    // diameter in miles is used instead.
    emit Form2->ComboBox1->activated(1);
    QCOMPARE(CompareForm->shpCompare->width(), 531);
    QCOMPARE(Form2->lblCurrentUnit->text(), QStringLiteral("Miles"));
    QCOMPARE(CompareForm->lblObjectSize->text(), QStringLiteral(" Size of object : 600 Miles "));
    // A new size, on leaving the box.
    SetSize(QStringLiteral("800"), 1); // 7972 / 800 * 40 = 398.6
    // The width is rounded to the nearest pixel, not cut: 398.6 gives 399, while 850.4 above gave
    // 850.
    QCOMPARE(CompareForm->shpCompare->width(), 399);
    // A wider measure ring, then anything that recomputes.
    MeasureForm->ShpMeasure1->resize(80, 80);
    // Unticking and ticking the box is what makes the computation read the new ring width.
    Form2->cbShowCompare->setChecked(false);
    Form2->cbShowCompare->setChecked(true);
    QCOMPARE(CompareForm->shpCompare->width(), 797); // 796.9 -> 797
    // Whole-number halves: 797 / 2 is 398, so an odd width sits half a pixel off the exact middle.
    QCOMPARE(CompareForm->shpCompare->pos(),
             QPoint(CompareForm->width() / 2 - 797 / 2, CompareForm->height() / 2 - 797 / 2));
}

void TstComparePage::solarSystemShowsSunMarker()
{
    OpenComparePage(20);
    SetSize(QStringLiteral("10"), 4); // AU: R = 100 / 10 = 10, P = 200
    Choose(2);
    QCOMPARE(CompareForm->shpCompare->width(), 200);
    QVERIFY(CompareForm->shpSun->isVisibleTo(CompareForm));
    QCOMPARE(Centre(CompareForm->shpSun), Centre(CompareForm->shpCompare));
    QCOMPARE(CompareForm->shpSun->size(), QSize(10, 10));
    Choose(1); // Earth: 7972 / (10 x 92955807) x 20 is far below 10 pixels
    // Too small is refused just as too large is, and the circle drawn before is hidden.
    QVERIFY(!CompareForm->isVisible());
}

void TstComparePage::refusalAndZeroSize()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 0);
    Choose(0); // P = 4200
    // 42 kilometers against 1, with a ring of 100 pixels, would need a circle 4200 pixels wide.
    QVERIFY(Form2->lblCannotDisplay->isVisible());
    QCOMPARE(Form2->lblCannotDisplay->text(), QStringLiteral("Cannot display selected comparison because :"));
    QCOMPARE(Form2->lblCompareTemp->text(),
             QStringLiteral("The Olympic Marathon (26 miles, 42 kilometers) is too large to compare on screen against "
                            "the measured size of 1 Kilometers."));
    QVERIFY(!Form2->cbShowCompare->isChecked());
    // A refusal both unticks the box and disables it, so the user cannot ask for a circle that
    // cannot be drawn.
    QVERIFY(!Form2->cbShowCompare->isEnabled());
    QVERIFY(!CompareForm->isVisible());

    SetSize(QStringLiteral("3"), 0);
    Choose(3);
    // A size out of all proportion gets the stronger wording, "much too large".
    QCOMPARE(Form2->lblCompareTemp->text(),
             QStringLiteral("The Distance to Alpha Centauri (4 light years) is much too large to compare on screen "
                            "against the measured size of 3 Kilometers."));
    SetSize(QStringLiteral("12756.4"), 0);
    Choose(8);
    // The strip shows whole units only, while the refusal text below keeps the decimals.
    QCOMPARE(Form2->lblCurrentSize->text(), QStringLiteral("12,756"));
    QVERIFY(Form2->lblCompareTemp->text().endsWith(QStringLiteral("measured size of 12,756.4 Kilometers.")));
    SetSize(QStringLiteral("0.7"), 0);
    Choose(8);
    // 0.7 is cut to 0, not rounded to 1, and a whole part of 0 shows as no digits at all. That is
    // why the label in the next check has two spaces in a row.
    QCOMPARE(Form2->lblCurrentSize->text(), QString());
    QCOMPARE(CompareForm->lblObjectSize->text(), QStringLiteral(" Size of object :  Kilometers "));
    QVERIFY(Form2->lblCompareTemp->text().endsWith(QStringLiteral("measured size of 0.7 Kilometers.")));

    // Zero: the strip keeps its texts; the box stays as enabled as it was.
    SetSize(QStringLiteral("0"), 0);
    Choose(1);
    QCOMPARE(Form2->lblCompareTemp->text(), QStringLiteral("No value has yet been entered for the size of the object"));
    QVERIFY(Form2->lblCannotDisplay->isVisible());
    QVERIFY(Form2->lblCompareTemp->isVisible());
    QCOMPARE(Form2->lblCurrentSize->text(), QString());
    QVERIFY(!CompareForm->isVisible());
    // Still disabled from the refusal before it. showComparisonAndComputationRunEachOther covers a
    // zero size with the box enabled.
    QVERIFY(!Form2->cbShowCompare->isEnabled());
}

// A size so small that the scale leaves the extended range: the page switch
// completes and says why, and later calculations go on without a fault.
void TstComparePage::tinySizeIsTooLargeToShow()
{
    // Must exist before the first step, so that a message raised at any point of the test is
    // caught.
    MessageLog log;
    // 42 / 1E-4931 = 4.2E4932 lies above the largest extended value, about 1.19E4932. The size is
    // entered before the Compare page opens, so that the page switch itself meets the overflow.
    SetSize(QStringLiteral("1E-4931"), 0);
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(2);
    QCOMPARE(log.texts, QStringList());
    // Together with the panel checks this shows that the switch ran to its end and did not stop
    // halfway.
    QCOMPARE(CurrentPage, 2);
    QVERIFY(Form2->pnlCompare->isVisible());
    QVERIFY(!Form2->pnlCalc->isVisible());
    QVERIFY(Form2->lblCannotDisplay->isVisible());
    // The size prints as 0 but is not treated as zero, which would give the message that no value
    // has been entered.
    QCOMPARE(Form2->lblCompareTemp->text(),
             QStringLiteral("The Olympic Marathon (26 miles, 42 kilometers) is too large to compare on screen "
                            "against the measured size of 0 Kilometers."));
    QVERIFY(!CompareForm->isVisible());
    Form2->TabControl1->setCurrentIndex(0);
    // An ordinary calculation afterwards must raise no message, so the overflow has left nothing
    // behind.
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QCOMPARE(log.texts, QStringList());
    QCOMPARE(CurrentPage, 0);
}

void TstComparePage::commaDecimalSymbolGroupsWithFullStops()
{
    // The locale has to be set before Start(), so that the windows are built with its symbols.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Start();
    QCOMPARE(DecimalSymbol, QLatin1Char(','));
    OpenComparePage(100);
    SetSize(QStringLiteral("12756,25"), 0);
    Choose(3);
    QCOMPARE(Form2->lblCurrentSize->text(), QStringLiteral("12.756"));
    QCOMPARE(Form2->lblCompareTemp->text(),
             QStringLiteral("The Distance to Alpha Centauri (4 light years) is much too large to compare on screen "
                            "against the measured size of 12.756,25 Kilometers."));
    // The list's own texts are grouped by the locale too, not just the numbers the user typed.
    QCOMPARE(Form2->ComboBox2->itemText(1), QStringLiteral("Diameter of Earth (7.972 miles, 12.756 kilometers)"));
}

void TstComparePage::showComparisonAndComputationRunEachOther()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 5);
    // The signal is sent only when the state changes, so setting the box to the state it already
    // has adds nothing to the count.
    QSignalSpy toggles(Form2->cbShowCompare, &QCheckBox::toggled);
    // A drawable choice ticks the box; its handler runs the computation once
    // more inside, which leaves the same state.
    Choose(5); // 120 / 1 x 100 is too large; refused
    QCOMPARE(toggles.size(), 0);
    // As a diameter the width is not doubled, which puts the next two sizes just on and just over
    // the lower limit.
    Form2->rgRadDiam->SetItemIndex(1);
    SetSize(QStringLiteral("40"), 5);
    Choose(3); // 4 / 40 x 100 = 10: exactly the smallest refused
    QVERIFY(!Form2->cbShowCompare->isChecked());
    SetSize(QStringLiteral("39"), 5);
    Choose(3); // 10.26: drawn
    // One change in all: the run nested in the handler ticks a box that is already ticked, which
    // sends no signal. This is what ends the mutual calls.
    QCOMPARE(toggles.size(), 1);
    QCOMPARE(toggles[0][0].toBool(), true);
    QVERIFY(Form2->cbShowCompare->isChecked());
    QVERIFY(Form2->cbShowCompare->isEnabled());
    QVERIFY(CompareForm->isVisible());
    // 10.26 is drawn 10 pixels wide although exactly 10 was refused, so the limit is tested before
    // rounding.
    QCOMPARE(CompareForm->shpCompare->width(), 10);
    QVERIFY(!Form2->lblCannotDisplay->isVisible());

    // The user unticks: the overlay goes; ticking computes and shows it again.
    Form2->cbShowCompare->click();
    QVERIFY(!CompareForm->isVisible());
    Form2->cbShowCompare->click();
    QVERIFY(CompareForm->isVisible());
    QVERIFY(Form2->cbShowCompare->isChecked());

    // Ticking it while the size is zero unticks it again at once.
    SetSize(QStringLiteral("0"), 5);
    // Entering zero is enough to untick the box, without choosing an object again.
    QVERIFY(!Form2->cbShowCompare->isChecked());
    QVERIFY(!CompareForm->isVisible());
    QVERIFY(Form2->cbShowCompare->isEnabled());
    toggles.clear();
    Form2->cbShowCompare->click();
    QVERIFY(!Form2->cbShowCompare->isChecked());
    QVERIFY(!CompareForm->isVisible());
    // The first change is the user's tick, the second the handler taking it back.
    QCOMPARE(toggles.size(), 2);
}

void TstComparePage::coloursAndThickness()
{
    OpenComparePage(100);
    TShape *circle = CompareForm->shpCompare;
    QLabel *d = CompareForm->lblCompareUnitDisplay;
    const QColor lime(0, 255, 0), red(255, 0, 0), yellow(255, 255, 0);
    // Read before any swatch is clicked, as the colour the text must return to on light
    // backgrounds.
    const QColor text = d->palette().color(QPalette::WindowText);
    QCOMPARE(circle->pen().color(), lime);
    QCOMPARE(circle->brush().color(), lime);
    QCOMPARE(circle->brush().style(), Qt::DiagCrossPattern);
    QCOMPARE(circle->pen().width(), 1);

    struct Swatch {
        TShape *shape;
        QColor colour;
        bool yellowText;
    };
    // The order goes from yellow text to normal and back, so a text colour that is set but never
    // restored would be caught.
    const Swatch swatches[] = {{Form2->Shape10, red, true},
                               {Form2->Shape9, lime, false},
                               {Form2->Shape6, QColor(0, 0, 255), true},
                               {Form2->Shape5, QColor(0, 128, 128), true},
                               {Form2->Shape8, yellow, false}};
    for (const Swatch &s : swatches) {
        QTest::mouseClick(s.shape, Qt::LeftButton);
        QCOMPARE(circle->pen().color(), s.colour);
        QCOMPARE(circle->brush().color(), s.colour);
        // A new colour must not turn the hatch into a solid fill, which would hide what lies
        // beneath.
        QCOMPARE(circle->brush().style(), Qt::DiagCrossPattern);
        QCOMPARE(d->palette().color(QPalette::Window), s.colour);
        QCOMPARE(d->palette().color(QPalette::WindowText), s.yellowText ? yellow : text);
        // The size label keeps its own colours, whichever swatch is clicked.
        QCOMPARE(CompareForm->lblObjectSize->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(CompareForm->lblObjectSize->palette().color(QPalette::WindowText), yellow);
    }

    // The first round checks the starting value without a click. The last clicks at 3 and must
    // stay there, as 3 is the upper end.
    for (int expected : {1, 2, 3, 3}) {
        if (expected > 1)
            Form2->UpDown3->upButton()->click();
        QCOMPARE(circle->pen().width(), expected);
        QCOMPARE(Form2->lblThick1->text(), QString::number(expected));
    }
    // The same at the lower end: the third click leaves the thickness at 1.
    for (int expected : {2, 1, 1}) {
        Form2->UpDown3->downButton()->click();
        QCOMPARE(circle->pen().width(), expected);
        QCOMPARE(Form2->lblThick1->text(), QString::number(expected));
    }
}

void TstComparePage::showOptionsHideOnlyTheirLabel()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 5);
    Choose(3);
    QVERIFY(CompareForm->lblCompareUnitDisplay->isVisible());
    QVERIFY(CompareForm->lblObjectSize->isVisible());
    Form2->cbShowCompareLabel->click();
    QVERIFY(!CompareForm->lblCompareUnitDisplay->isVisible());
    QVERIFY(CompareForm->lblObjectSize->isVisible());
    QVERIFY(CompareForm->shpCompare->isVisible());
    Form2->cbShowObjectSize->click();
    QVERIFY(!CompareForm->lblObjectSize->isVisible());
    // A new comparison keeps them as the boxes say.
    Form2->rgRadDiam->Item(1)->click();
    // Recomputing shows the overlay anew and must not bring back labels the user has switched off.
    QVERIFY(!CompareForm->lblCompareUnitDisplay->isVisible());
    QVERIFY(!CompareForm->lblObjectSize->isVisible());
    Form2->cbShowCompareLabel->click();
    QVERIFY(CompareForm->lblCompareUnitDisplay->isVisible());
}

void TstComparePage::clearResetsTheComparison()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 5);
    Choose(3);
    // This and the next two steps move colour, thickness and a label box off their defaults, so
    // that Clear has something to undo.
    QTest::mouseClick(Form2->Shape10, Qt::LeftButton);
    Form2->UpDown3->upButton()->click();
    Form2->cbShowCompareLabel->click();
    QVERIFY(CompareForm->isVisible());

    Form2->btnClearClick(Form2->btnClear);
    QVERIFY(!Form2->cbShowCompare->isChecked());
    QVERIFY(!CompareForm->isVisible());
    QVERIFY(Form2->cbShowCompareLabel->isChecked());
    QVERIFY(Form2->cbShowObjectSize->isChecked());
    // The control's position, the pen and the number shown are separate, so each is checked.
    QCOMPARE(Form2->UpDown3->Position(), 1);
    QCOMPARE(CompareForm->shpCompare->pen().width(), 1);
    QCOMPARE(Form2->lblThick1->text(), QStringLiteral("1"));
    // The hatch goes back to lime; the outline keeps its colour.
    QCOMPARE(CompareForm->shpCompare->brush().color(), QColor(0, 255, 0));
    QCOMPARE(CompareForm->shpCompare->pen().color(), QColor(255, 0, 0));
    QCOMPARE(CompareForm->lblObjectSize->text(), QString());
    QCOMPARE(Form2->ComboBox2->currentIndex(), 0);
    // Asks about the widget's own hidden state; it would not be enough that a parent is out of
    // sight.
    QVERIFY(Form2->rgRadDiam->isHidden());
    // 400 is half the 800 pixels of the last comparison, so the circle must lie centred in the
    // form.
    QCOMPARE(CompareForm->shpCompare->pos(), QPoint(CompareForm->width() / 2 - 400, CompareForm->height() / 2 - 400));
    QCOMPARE(CompareForm->size(), MainForm->size());
}

void TstComparePage::maskFollowsTheHatch()
{
    OpenComparePage(100);
    SetSize(QStringLiteral("1"), 5);
    Choose(3); // 800 pixels as radius
    QVERIFY(CompareForm->isVisible());
    // The picture and the mask both use the form's coordinates, so one x and y can be looked up in
    // both.
    const QImage image = CompareForm->grab().toImage();
    const QRegion mask = overlay::KeyRegion(CompareForm);
    // Clipped to the form, since a circle of 800 pixels may reach past its edges and the picture
    // has no pixels there.
    const QRect circle = CompareForm->shpCompare->geometry().intersected(CompareForm->rect());
    int hatch = 0, gaps = 0;
    const QRgb lime = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
    // Every third pixel each way is enough: a full 800 by 800 square still gives some 71,000
    // samples.
    for (int y = circle.top(); y <= circle.bottom(); y += 3)
        for (int x = circle.left(); x <= circle.right(); x += 3) {
            // Drops the alpha byte so that only the colour is compared. Pixels neither lime nor
            // white, such as the labels, count for neither side.
            const QRgb px = image.pixel(x, y) & 0xFFFFFF;
            if (px == (lime & 0xFFFFFF)) {
                QVERIFY(mask.contains(QPoint(x, y)));
                ++hatch;
            } else if (px == (white & 0xFFFFFF)) {
                // White is the overlay's background; were it in the mask, the gaps would cover the
                // window beneath.
                QVERIFY(!mask.contains(QPoint(x, y)));
                ++gaps;
            }
        }
    // Guards against an empty pass: with no hatch drawn, the checks in the loop would never run
    // and the test would succeed.
    QVERIFY2(hatch > 1000 && gaps > 1000, qPrintable(QStringLiteral("%1 %2").arg(hatch).arg(gaps)));
    // The Sun marker and the labels are in the mask.
    QVERIFY(mask.contains(Centre(CompareForm->shpSun)));
}

// Widgets need a full application object, unlike the command line tests.
QTEST_MAIN(TstComparePage)
#include "tst_comparepage.moc"
