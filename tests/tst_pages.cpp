// Switching pages and the window options of the control window.

#include "regional.h"
#include "testutil.h"

#include <QWindow>

using namespace testutil;

namespace {
// Reads the tab captions afresh from TabControl1 on each call, so the same helper serves both
// before and after cbExtra changes the list.
QStringList Tabs()
{
    QStringList t;
    for (int i = 0; i < Form2->TabControl1->count(); ++i)
        t << Form2->TabControl1->tabText(i);
    return t;
}

// Which of pnlCalc, pnlMeasure, pnlCompare, pnlConvert is shown.
QString ShownPanels()
{
    QStringList shown;
    for (QFrame *p : {Form2->pnlCalc, Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert})
        if (!p->isHidden())
            shown << p->objectName();
    return shown.join(QLatin1Char(','));
}

// Visibility of MainForm, MeasureForm, CompareForm as "BMC" with '-' for hidden.
QString Overlays()
{
    // The leading QString() makes each + append a character. Without it the char values would be
    // added up as integers.
    return QString() + (MainForm->isVisible() ? 'B' : '-') + (MeasureForm->isVisible() ? 'M' : '-') +
           (CompareForm->isVisible() ? 'C' : '-');
}

// A size that the Earth can be compared with: 17453 km.
void CalculateAComparableSize()
{
    TypeInto(Form2->edDistance, QStringLiteral("1000000"));
    TypeInto(Form2->edDeg, QStringLiteral("1"));
    Form2->Button1->click();
    Form2->ComboBox2->setCurrentIndex(1);
}

QList<QWidget *> FourWindows()
{
    return {MainForm, Form2, MeasureForm, CompareForm};
}
// Asks the native window for the flag, not the widget. A window with no native handle yet counts
// as not on top, so after ticking the option the overlays need a handle even while they are
// hidden.
bool OnTop(QWidget *w)
{
    return w->windowHandle() && (w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}
} // namespace

// Qt Test runs the private slots in the order declared here. A slot named like another with _data
// added supplies its rows, and the test then runs once per row.
class TstPages : public WindowsTest {
    Q_OBJECT
private slots:
    void startState();
    void measureAndBackToCalculate();
    void measureLeavesHiddenCirclesAlone();
    void windowFitsEachPage_data();
    void windowFitsEachPage();
    void compareBranch();
    void convertBranch();
    void convertAppliesTheSunMarker_data();
    void convertAppliesTheSunMarker();
    void everyChangeEndsWithTheSelection();
    void extraFeatures();
    void stayOnTop();
    void nightVision();
    void minimiseOnMeasure();
    void minimiseOnCalculate();
    void minimiseStopsAHeldArrow();
};

// The state other tests build on: Calculate in front, no circle on screen, no option ticked.
void TstPages::startState()
{
    QCOMPARE(Tabs(), (QStringList{"Calculate", "Measure", "Help"}));
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlCalc"));
    QCOMPARE(Overlays(), QStringLiteral("---"));
    QCOMPARE(CurrentPage, 0);
    QVERIFY(!HelpToggle);
    for (QCheckBox *c : {Form2->CheckBox1, Form2->CheckBox2, Form2->cbExtra}) {
        QVERIFY(!c->isChecked());
        // No TabFocus bit means that the Tab key passes these boxes by.
        QCOMPARE(c->focusPolicy() & Qt::TabFocus, 0);
    }
    QCOMPARE(Form2->CheckBox1->geometry(), QRect(177, 221, 80, 19));
    QCOMPARE(Form2->CheckBox2->geometry(), QRect(177, 244, 84, 19));
    QCOMPARE(Form2->cbExtra->geometry(), QRect(13, 233, 95, 19));
    for (QWidget *w : FourWindows())
        QVERIFY(!OnTop(w));
}

void TstPages::measureAndBackToCalculate()
{
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlMeasure"));
    QCOMPARE(Overlays(), QStringLiteral("BM-"));
    QCOMPARE(CurrentPage, 1);
    // Entering Measure clears FirstActivation, and both circles come up with it.
    QVERIFY(!FirstActivation);
    // The measured angle is worked out on entering.
    QCOMPARE(Form2->lblMeasuredAngle->text(), QStringLiteral("0 : 0 : 0 (deg : min : sec)"));
    Form2->TabControl1->setCurrentIndex(0);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlCalc"));
    QCOMPARE(CurrentPage, 0);
    // Going back to Calculate leaves the circles on screen. minimiseOnCalculate relies on this
    // too.
    QCOMPARE(Overlays(), QStringLiteral("BM-"));
}

void TstPages::measureLeavesHiddenCirclesAlone()
{
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideMeasure->setChecked(true);
    Form2->TabControl1->setCurrentIndex(0);
    // A circle whose hide box is ticked is not shown...
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(Overlays(), QStringLiteral("B--"));
    // ...and one that is on screen is not taken away either.
    MeasureForm->show();
    Form2->TabControl1->setCurrentIndex(0);
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(Overlays(), QStringLiteral("BM-"));
}

// The indices fit the five-tab list: 0 Calculate, 1 Measure, 2 Compare, 3 Convert, 4 Help. Only
// Measure needs the taller window.
void TstPages::windowFitsEachPage_data()
{
    // Tabs of the extended list, chosen in turn; the size after the last.
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<QSize>("size");
    const QSize plain(460, 298), measure(460, 480);
    QTest::newRow("Calculate") << QList<int>{0} << plain;
    QTest::newRow("Measure") << QList<int>{1} << measure;
    QTest::newRow("Compare") << QList<int>{2} << plain;
    QTest::newRow("Convert") << QList<int>{3} << plain;
    QTest::newRow("Measure, then Calculate") << QList<int>{1, 0} << plain;
    QTest::newRow("Measure, then Compare") << QList<int>{1, 2} << plain;
    QTest::newRow("Measure, then Convert") << QList<int>{1, 3} << plain;
    QTest::newRow("Convert, then Measure") << QList<int>{3, 1} << measure;
    QTest::newRow("Measure and back twice") << QList<int>{1, 0, 1, 0, 1} << measure;
    // Help has no size of its own: the window keeps that of the page it was opened from, 298 high
    // after Calculate or Convert and 480 after Measure.
    QTest::newRow("Help from Calculate") << QList<int>{4} << plain;
    QTest::newRow("Help from Measure") << QList<int>{1, 4} << measure;
    QTest::newRow("Help from Convert") << QList<int>{3, 4} << plain;
}

void TstPages::windowFitsEachPage()
{
    QFETCH(QList<int>, tabs);
    QFETCH(QSize, size);
    QCOMPARE(Form2->size(), QSize(460, 298));
    // Has to come before the loop, because indices 3 and 4 don't exist in the three-tab list and 2
    // would be Help there.
    Form2->cbExtra->setChecked(true);
    for (int tab : tabs)
        Form2->TabControl1->setCurrentIndex(tab);
    QCOMPARE(Form2->size(), size);
    // Each size is fixed: the user cannot resize the window.
    QCOMPARE(Form2->minimumSize(), size);
    QCOMPARE(Form2->maximumSize(), size);
    // The page shown reaches the window's bottom edge, its bevel just below it.
    const QFrame *page = Form2->pnlCalc;
    for (const QFrame *p : {Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert})
        if (!p->isHidden())
            page = p;
    // QRect::bottom() is top + height - 1, hence the + 1. The page ends 7 pixels below the
    // window's edge: at 305 for a height of 298, at 487 for 480.
    QCOMPARE(page->geometry().bottom() + 1, size.height() + 7);
}

// Compare both shows and hides circles on entry, so the test starts with the base circle on screen
// against its ticked hide box and the measure circle off against its clear one.
void TstPages::compareBranch()
{
    Form2->cbExtra->setChecked(true);
    Form2->cbHideBase->setChecked(true);
    // Compare sets the circles' visibility by the hide boxes, shown or not before.
    MainForm->show();
    Form2->TabControl1->setCurrentIndex(2);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlCompare"));
    QCOMPARE(CurrentPage, 2);
    QCOMPARE(Overlays(), QStringLiteral("-M-")); // size 0: no comparison
    // An implication: if the comparison is asked for while there is no size, the message has to be
    // visible.
    QVERIFY(Form2->lblCannotDisplay->isVisible() || !Form2->cbShowCompare->isChecked());
    Form2->TabControl1->setCurrentIndex(0);
    CalculateAComparableSize();
    Form2->cbShowCompare->setChecked(true);
    QVERIFY(Form2->cbShowCompare->isChecked());
    // Both hide boxes are now the reverse of the first visit, so "B-C" can't be left over from
    // "-M-".
    Form2->cbHideBase->setChecked(false);
    Form2->cbHideMeasure->setChecked(true);
    Form2->TabControl1->setCurrentIndex(2);
    QCOMPARE(Overlays(), QStringLiteral("B-C"));
}

// The Convert page brings up the circles too. The first visit has no size yet and so shows no
// comparison; the second has one.
void TstPages::convertBranch()
{
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(3);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlConvert"));
    QCOMPARE(CurrentPage, 3);
    QCOMPARE(Overlays(), QStringLiteral("BM-"));
    Form2->TabControl1->setCurrentIndex(0);
    CalculateAComparableSize();
    Form2->cbShowCompare->setChecked(true);
    // Taken away by hand so that the C in the result can only come from entering the page.
    CompareForm->hide();
    Form2->cbHideMeasure->setChecked(true);
    Form2->TabControl1->setCurrentIndex(3);
    QCOMPARE(Overlays(), QStringLiteral("B-C"));
}

// Whether the Sun marker shows depends on the entry together with radius (0) or diameter (1):
// entry 3 has it as a radius but not as a diameter.
void TstPages::convertAppliesTheSunMarker_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("radDiam");
    QTest::addColumn<bool>("sun");
    QTest::newRow("Earth") << 1 << 0 << false;
    QTest::newRow("Solar System") << 2 << 1 << true;
    QTest::newRow("Alpha Centauri as radius") << 3 << 0 << true;
    QTest::newRow("Alpha Centauri as diameter") << 3 << 1 << false;
    QTest::newRow("Local Group") << 8 << 0 << false;
}

void TstPages::convertAppliesTheSunMarker()
{
    QFETCH(int, entry);
    QFETCH(int, radDiam);
    QFETCH(bool, sun);
    Form2->cbExtra->setChecked(true);
    Form2->rgRadDiam->SetItemIndex(radDiam);
    Form2->ComboBox2->setCurrentIndex(entry);
    // Comes after the radius and entry choices, in case those set the marker themselves, and
    // directly before the page change under test.
    CompareForm->shpSun->setHidden(sun); // the opposite, so that the page must set it
    Form2->TabControl1->setCurrentIndex(3);
    QCOMPARE(!CompareForm->shpSun->isHidden(), sun);
}

void TstPages::everyChangeEndsWithTheSelection()
{
    // The first page change sizes the base circle from its remembered setting.
    QCOMPARE(MainForm->shpBase->width(), 400);
    // The cbExtra box is clear here, so Help is at index 2. Even a change that keeps the Calculate
    // panel resizes the base circle, from 400 to 190 pixels.
    Form2->TabControl1->setCurrentIndex(2); // Help
    QCOMPARE(MainForm->shpBase->width(), 190);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlCalc"));
    // Written straight to the remembered value, without touching a bar, so the new width has to
    // come from the page change. Position 30 gives 285 pixels, about 9.5 a step.
    BaseCoarsePosition = 30;
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(MainForm->shpBase->width(), 285);
}

// Switching the extra tabs on or off must leave the user on Calculate, and the comparison must
// come and go with them.
void TstPages::extraFeatures()
{
    Form2->cbExtra->setChecked(true);
    QCOMPARE(Tabs(), (QStringList{"Calcuate", "Measure", "Compare", "Convert", "Help"}));
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
    QCOMPARE(ShownPanels(), QStringLiteral("pnlCalc"));
    QCOMPARE(CurrentPage, 0);
    QCOMPARE(Overlays(), QStringLiteral("---"));
    // With "Show comparison" ticked the comparison comes back with the tabs.
    CalculateAComparableSize();
    Form2->cbShowCompare->setChecked(true);
    // No B or M, because Measure hasn't been entered in this test and Calculate doesn't bring them
    // up.
    QCOMPARE(Overlays(), QStringLiteral("--C"));
    Form2->cbExtra->setChecked(false);
    QCOMPARE(Tabs(), (QStringList{"Calcuate", "Measure", "Help"}));
    QCOMPARE(Overlays(), QStringLiteral("---"));
    // The tick outlives the hidden comparison. That is how switching the features on again knows
    // to bring it back.
    QVERIFY(Form2->cbShowCompare->isChecked());
    // Changed while the comparison is off, so switching on again has to apply the Sun marker as
    // well as show the circle.
    Form2->ComboBox2->setCurrentIndex(2);
    Form2->cbExtra->setChecked(true);
    QCOMPARE(Overlays(), QStringLiteral("--C"));
    QVERIFY(!CompareForm->shpSun->isHidden());
    QCOMPARE(Form2->TabControl1->currentIndex(), 0);
    QCOMPARE(CurrentPage, 0);
}

void TstPages::stayOnTop()
{
    // Ticked while the overlays are still hidden, so the option has to reach windows that aren't
    // on screen.
    Form2->CheckBox1->setChecked(true);
    for (QWidget *w : FourWindows())
        QVERIFY2(OnTop(w), qPrintable(w->objectName()));
    // Kept through hiding and showing.
    Form2->TabControl1->setCurrentIndex(1);
    Form2->cbHideBase->setChecked(true);
    Form2->cbHideBase->setChecked(false);
    QVERIFY(OnTop(MainForm));
    QVERIFY(OnTop(MeasureForm));
    Form2->CheckBox1->setChecked(false);
    for (QWidget *w : FourWindows())
        QVERIFY2(!OnTop(w), qPrintable(w->objectName()));
}

// Night vision recolours the four page panels and nothing else: the form's own palette and the
// white of the base circle's window stay as they were.
void TstPages::nightVision()
{
    const QColor normal = Form2->pnlCalc->palette().color(QPalette::Window);
    QVERIFY(normal != QColor(255, 0, 0));
    Form2->CheckBox2->setChecked(true);
    for (QFrame *p : {Form2->pnlCalc, Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert}) {
        QCOMPARE(p->palette().color(QPalette::Window), QColor(255, 0, 0));
        // A child widget paints its palette's window colour only if it fills its own background,
        // so the palette alone would not prove a red page.
        QVERIFY(p->autoFillBackground());
    }
    // Renders the form and reads a pixel near the right edge of the panel, translated to form
    // coordinates, to see that the red is really painted.
    QCOMPARE(Form2->grab().toImage().pixelColor(Form2->pnlCalc->mapTo(Form2, QPoint(455, 100))), QColor(255, 0, 0));
    QCOMPARE(Form2->palette().color(QPalette::Window), normal);
    QCOMPARE(MainForm->palette().color(QPalette::Window), QColor(255, 255, 255));
    Form2->CheckBox2->setChecked(false);
    for (QFrame *p : {Form2->pnlCalc, Form2->pnlMeasure, Form2->pnlCompare, Form2->pnlConvert})
        QCOMPARE(p->palette().color(QPalette::Window), normal);
}

// On Measure, minimising takes the overlays off the screen and restoring brings them back.
void TstPages::minimiseOnMeasure()
{
    Form2->cbExtra->setChecked(true);
    CalculateAComparableSize();
    Form2->cbShowCompare->setChecked(true);
    Form2->TabControl1->setCurrentIndex(1);
    QCOMPARE(Overlays(), QStringLiteral("BMC"));
    Form2->showMinimized();
    QCOMPARE(Overlays(), QStringLiteral("---"));
    Form2->showNormal();
    QCOMPARE(Overlays(), QStringLiteral("BMC"));
    // Restoring shows only what the boxes allow.
    Form2->cbHideBase->setChecked(true);
    Form2->cbShowCompare->setChecked(false);
    Form2->showMinimized();
    Form2->showNormal();
    QCOMPARE(Overlays(), QStringLiteral("-M-"));
}

// The release of an arrow held while the window is minimised never comes: the
// movement must stop with the overlays.
void TstPages::minimiseStopsAHeldArrow()
{
    Form2->TabControl1->setCurrentIndex(1);
    // Run for the base circle (0) and the measure circle (1). Either timer may carry the movement,
    // so the check accepts one of them running but wants both stopped afterwards.
    for (int circle : {0, 1}) {
        Form2->RadioGroup2->Item(circle)->click();
        QTest::mousePress(Form2->SpeedButton3, Qt::LeftButton);
        QVERIFY(MainForm->Timer1->isActive() || MainForm->Timer2->isActive());
        Form2->showMinimized();
        QVERIFY(!MainForm->Timer1->isActive());
        QVERIFY(!MainForm->Timer2->isActive());
        Form2->showNormal();
        // Ends the press after restoring, so that the next round begins with the button up.
        QTest::mouseRelease(Form2->SpeedButton3, Qt::LeftButton);
    }
}

// On Calculate the circles are only left over from Measure. Minimising hides them, and restoring
// does not bring them back, unlike on Measure.
void TstPages::minimiseOnCalculate()
{
    Form2->TabControl1->setCurrentIndex(1);
    Form2->TabControl1->setCurrentIndex(0);
    QCOMPARE(Overlays(), QStringLiteral("BM-"));
    Form2->showMinimized();
    QCOMPARE(Overlays(), QStringLiteral("---"));
    Form2->showNormal();
    QCOMPARE(Overlays(), QStringLiteral("---"));
}

// Supplies main() for this class. The .moc include below is needed because a class with Q_OBJECT
// is defined in a .cpp file.
QTEST_MAIN(TstPages)
#include "tst_pages.moc"
