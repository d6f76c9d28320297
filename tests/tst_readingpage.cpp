// The Measure page's reading: the uncertainty label, "Copy reading" on the
// button and in the measured angle's menu, and moving a circle with Alt+arrow.
// Expected uncertainties were worked out with exact fractions, not with this code.

#include "compare/compareform.h"
#include "overlay/mainform.h"
#include "overlay/measureform.h"
#include "regional.h"

#include "testutil.h"

#include <QAction>
#include <QClipboard>
#include <QLocale>

using namespace testutil;

namespace {
// Sizes one circle with the bars, as the user selects it and drags.
void SizeCircle(int item, int coarse, int fine)
{
    // The selection has to come first: both circles share the two bars, which act on the selected
    // one. Item 0 is the base circle, 1 the measure circle.
    Form2->RadioGroup2->Item(item)->click();
    Form2->TrackBar3->setValue(coarse);
    Form2->TrackBar1->setValue(fine);
}

// Reads the forms' own Left and Top, the values that SetPlace and the limits work with. A widget
// that is neither of the first two gives the comparison circle's place.
QPoint Place(const QWidget *w)
{
    if (w == MainForm)
        return {MainForm->Left, MainForm->Top};
    if (w == MeasureForm)
        return {MeasureForm->Left, MeasureForm->Top};
    return {CompareForm->Left, CompareForm->Top};
}

QWidget *FocusTarget(const QString &name)
{
    // Null if no child has that name, so the caller checks before using it.
    return Form2->findChild<QWidget *>(name);
}
} // namespace

class TstReadingPage : public WindowsTest {
    Q_OBJECT
public:
    // copyReading is named here and calls Start() itself, because it has to set the locale first.
    TstReadingPage() : WindowsTest({"copyReading"}) {}

private slots:
    void layout();
    void uncertaintyLabel_data();
    void uncertaintyLabel();
    void refusalKeepsBothLabels();
    void copyReadingNeedsItsUncertainty_data();
    void copyReadingNeedsItsUncertainty();
    void copyReading_data();
    void copyReading();
    void keyboardMoves_data();
    void keyboardMoves();
    void keyboardStopsAtTheLimit();
    void keyboardLeavesTheArrowButtonsAlone();
    void keysDoNothingOnOtherPages();
};

// Checks that the old controls are where they were and that the added ones fit among them, with
// room for the longest texts they have to hold.
void TstReadingPage::layout()
{
    ShowMeasurePage();
    QCOMPARE(Form2->lblMeasuredAngle->geometry().topLeft(), QPoint(106, 70));
    QCOMPARE(Form2->lblMeasuredAngle->width(), 161);
    QCOMPARE(Form2->Button2->geometry(), QRect(135, 96, 112, 25));
    QCOMPARE(Form2->btnCopyReading->text(), QStringLiteral("Copy reading"));
    QCOMPARE(Form2->btnCopyReading->objectName(), QStringLiteral("btnCopyReading"));
    QCOMPARE(Form2->lblMeasuredUncertainty->objectName(), QStringLiteral("lblMeasuredUncertainty"));
    // The new controls lie inside the page, overlap none of their neighbours
    // and take the whole of their captions.
    for (QWidget *w :
         {static_cast<QWidget *>(Form2->lblMeasuredUncertainty), static_cast<QWidget *>(Form2->btnCopyReading)}) {
        QVERIFY(w->isVisible());
        QWidget *parent = w->parentWidget();
        // contentsRect() leaves out the parent's frame, so a control on the bevel fails as well.
        QVERIFY2(parent->contentsRect().contains(w->geometry()), qPrintable(w->objectName()));
        // Direct children only, because their geometries share the parent's coordinates and can be
        // compared. Hidden ones are skipped, as they can't be overlapped on screen.
        for (QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != w && other->isVisible())
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(w->objectName() + " overlaps " + other->objectName()));
        }
    }
    QVERIFY(Form2->btnCopyReading->sizeHint().width() <= Form2->btnCopyReading->width());
    // A wide figure of a poor fit, and why there is no figure, still show whole.
    for (const char *text :
         {"± 1 : 23 : 45.6 (12.3 %)", "Base circle has no size", "Base circle too small", "Base angle below zero"}) {
        // Set directly on the label, as only the room is tested here. The label's width is fixed
        // by the layout, so a text whose size hint is larger would be cut off.
        Form2->lblMeasuredUncertainty->setText(QString::fromUtf8(text));
        QVERIFY2(Form2->lblMeasuredUncertainty->sizeHint().width() <= Form2->lblMeasuredUncertainty->width(), text);
    }
    // With Qt::ActionsContextMenu, Qt builds the context menu from the widget's actions, so this
    // list is the whole menu.
    const QList<QAction *> menu = Form2->lblMeasuredAngle->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.first()->text(), QStringLiteral("Copy reading"));
    QCOMPARE(Form2->lblMeasuredAngle->contextMenuPolicy(), Qt::ActionsContextMenu);
}

// The figure allows one pixel each way: (m + 1) / (b - 1) - m / b = (m + b) / (b × (b - 1)), times
// the base angle. For 2° with b = 400 and m = 100 that is 2 × 500 / (400 × 399) = 0.006266° =
// 22.6″, or 1.3 % of the 0.5° measured. At b = 1 the divisor is zero, so a reason stands in place
// of a figure.
void TstReadingPage::uncertaintyLabel_data()
{
    QTest::addColumn<QStringList>("base"); // degrees, minutes, seconds
    QTest::addColumn<QList<int>>("bars");  // base coarse, fine; measure coarse, fine
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("expected");
    // b = 400, m = 100: U = 5/798° = 22.556″, 1.253 %
    QTest::newRow("2 deg, 400 and 100 px")
        << QStringList{"2", "0", "0.0"} << QList<int>{42, 0, 10, 5} << "0 : 30 : 0 (deg : min : sec)"
        << "± 0 : 0 : 22.6 (1.3 %)";
    // b = 20, m = 30: U = 5/456° = 39.474″, 8.772 %
    QTest::newRow("5 arcmin on small circles")
        << QStringList{"0", "5", "0.0"} << QList<int>{2, 1, 3, 2} << "0 : 7 : 30 (deg : min : sec)"
        << "± 0 : 0 : 39.5 (8.8 %)";
    // A zero angle has no relative error, so the percentage is left out and the seconds are a
    // plain 0.
    QTest::newRow("zero base angle") << QStringList{"0", "0", "0.0"} << QList<int>{20, 0, 10, 0}
                                     << "0 : 0 : 0 (deg : min : sec)"
                                     << "± 0 : 0 : 0";
    // b = 1: a pixel off either way is all or nothing, no ± to tell; 1″ × 95 = 1′ 35″
    QTest::newRow("base of 1 px") << QStringList{"0", "0", "1.0"} << QList<int>{0, 1, 10, 0}
                                  << "0 : 1 : 35 (deg : min : sec)"
                                  << "Base circle too small";
    // b = 0 counts as 1 px: 1″ × 95 again, said to be from a circle of no size
    QTest::newRow("base of 0 px") << QStringList{"0", "0", "1.0"} << QList<int>{0, -1, 10, 0}
                                  << "0 : 1 : 35 (deg : min : sec)"
                                  << "Base circle has no size";
    // 0° 3′ 26.8″ × 857 px = 49.2299…°: a large angle from nothing
    QTest::newRow("base of 0 px, large measure circle")
        << QStringList{"0", "3", "26.8"} << QList<int>{0, -1, 90, 0} << "49 : 13 : 47.6 (deg : min : sec)"
        << "Base circle has no size";
}

void TstReadingPage::uncertaintyLabel()
{
    QFETCH(QStringList, base);
    QFETCH(QList<int>, bars);
    QFETCH(QString, angle);
    QFETCH(QString, expected);
    // The page is opened before the circles are sized, since entering it sets the sizes from the
    // remembered positions.
    ShowMeasurePage();
    SizeCircle(0, bars[0], bars[1]);
    SizeCircle(1, bars[2], bars[3]);
    // Both circles have their final size by now. The two labels are read together because they
    // describe the same measurement.
    SetBaseAngle(base[0], base[1], base[2]);
    QCOMPARE(Form2->lblMeasuredAngle->text(), angle);
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), expected);
}

// A measure circle that would give more than 90° is refused. The uncertainty must go back together
// with the angle, or the label would describe a circle that is no longer there.
void TstReadingPage::refusalKeepsBothLabels()
{
    ShowMeasurePage();
    SetBaseAngle("20", "0", "0.0");
    Form2->RadioGroup2->Item(1)->click();
    // b = 190, m = 95: U = 20 × 285 / (190 × 189) = 0.15873° = 9′ 31.43″, 1.587 %
    const QString angle = QStringLiteral("10 : 0 : 0 (deg : min : sec)");
    const QString uncertainty = QStringLiteral("± 0 : 9 : 31.4 (1.6 %)");
    QCOMPARE(Form2->lblMeasuredAngle->text(), angle);
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), uncertainty);
    // The mouse is held down around the value changes so that they count as one drag.
    QTest::mousePress(Form2->TrackBar3, Qt::LeftButton, {}, QPoint(2, 2));
    Form2->TrackBar3->setValue(89);
    // Shows that the label did follow the drag before the refusal: at 89 the circle is about 847
    // pixels, so U is 20 × 1037 / (190 × 189), about 0.58°, and still has 0 whole degrees.
    QCOMPARE(Form2->lblMeasuredUncertainty->text().left(4), QStringLiteral("± 0 "));
    Form2->TrackBar3->setValue(90); // 90.21°: refused, the bars go back to 10 and 0
    QTest::mouseRelease(Form2->TrackBar3, Qt::LeftButton, {}, QPoint(2, 2));
    // Back to 10, where the drag began, and not to 89, the last position that was accepted.
    QCOMPARE(Form2->TrackBar3->value(), 10);
    QCOMPARE(Form2->lblMeasuredAngle->text(), angle);
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), uncertainty);
}

// The two base sizes without an uncertainty: fine -1 leaves the circle with 0 pixels, fine 1 with
// a single one.
void TstReadingPage::copyReadingNeedsItsUncertainty_data()
{
    QTest::addColumn<int>("fine"); // of the base circle at coarse 0
    QTest::addColumn<QString>("why");
    QTest::newRow("base of 0 px") << -1 << "Base circle has no size";
    QTest::newRow("base of 1 px") << 1 << "Base circle too small";
}

// A figure without its ± is not copied as a reading; "Copy to Calculate"
// still takes the measured angle.
void TstReadingPage::copyReadingNeedsItsUncertainty()
{
    QFETCH(int, fine);
    QFETCH(QString, why);
    ShowMeasurePage();
    SizeCircle(0, 0, fine);
    SizeCircle(1, 10, 0);
    // With the measure circle at 95 pixels the angle is 1″ × 95 = 95″, the 0, 1 and 35 expected at
    // the end.
    SetBaseAngle("0", "0", "1.0");
    QCOMPARE(Form2->lblMeasuredUncertainty->text(), why);
    // A known text to start from: if it is still there after both ways of copying, neither wrote
    // to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(Form2->btnCopyReading, Qt::LeftButton);
    Form2->lblMeasuredAngle->actions().first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Button2 is "Copy to Calculate". It fills the three angle boxes and doesn't need the
    // uncertainty.
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    QCOMPARE(QStringList({Form2->edDeg->text(), Form2->edMin->text(), Form2->edSec->text()}),
             QStringList({"0", "1", "35"}));
}

void TstReadingPage::copyReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("expected");
    // The reading appears twice, in degrees, minutes and seconds and then in decimal degrees with
    // six places: 5/798° = 0.006266°. The locale's decimal sign has to be used in both halves.
    const QString fullStop = QString::fromUtf8("0° 30′ 0″ ± 0° 0′ 22.6″ (0.500000° ± 0.006266°)");
    const QString comma = QString::fromUtf8("0° 30′ 0″ ± 0° 0′ 22,6″ (0,500000° ± 0,006266°)");
    QTest::newRow("button, full stop") << "en_US" << false << fullStop;
    QTest::newRow("button, decimal comma") << "de_DE" << false << comma;
    QTest::newRow("menu of the measured angle") << "en_US" << true << fullStop;
}

void TstReadingPage::copyReading()
{
    QFETCH(QString, locale);
    QFETCH(bool, fromMenu);
    QFETCH(QString, expected);
    // Set before Start(), so that the windows come up with this locale's decimal sign.
    QLocale::setDefault(QLocale(locale));
    Start();
    ShowMeasurePage();
    SizeCircle(0, 42, 0);
    SizeCircle(1, 10, 5);
    // DecimalSymbol is read after Start(), so the seconds are typed as "0.0" or "0,0" to suit the
    // locale.
    SetBaseAngle("2", "0", "0" + QString(DecimalSymbol) + "0");
    // Replaces whatever an earlier row left, or a copy that did nothing could pass on the old
    // text.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (fromMenu)
        Form2->lblMeasuredAngle->actions().first()->trigger();
    else
        QTest::mouseClick(Form2->btnCopyReading, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

// The rows mix circle, direction, step and focused control, as the keys have to work wherever the
// focus is on the page. Alt moves by one pixel, Alt+Shift by ten. Up is negative, as screen
// coordinates grow downwards.
void TstReadingPage::keyboardMoves_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("measure"); // the measure circle selected, else the base circle
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("delta");
    QTest::newRow("base right, coarse bar") << "TrackBar3" << false << int(Qt::Key_Right) << false << QPoint(1, 0);
    QTest::newRow("base left, angle box") << "edMin1" << false << int(Qt::Key_Left) << false << QPoint(-1, 0);
    QTest::newRow("base up ten, fine bar") << "TrackBar1" << false << int(Qt::Key_Up) << true << QPoint(0, -10);
    QTest::newRow("measure down, angle box") << "edSec1" << true << int(Qt::Key_Down) << false << QPoint(0, 1);
    QTest::newRow("measure left ten, coarse bar") << "TrackBar3" << true << int(Qt::Key_Left) << true << QPoint(-10, 0);
    QTest::newRow("measure right ten, button") << "Button2" << true << int(Qt::Key_Right) << true << QPoint(10, 0);
}

void TstReadingPage::keyboardMoves()
{
    QFETCH(QString, focus);
    QFETCH(bool, measure);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPoint, delta);
    ShowMeasurePage();
    // Selected before the focus is set, because the selection is what decides which circle moves.
    Form2->RadioGroup2->Item(measure ? 1 : 0)->click();
    QWidget *target = FocusTarget(focus);
    QVERIFY(target);
    Enter(target);
    // Checked first, or a key sent to a control without focus would prove nothing about the one
    // named in the row.
    QCOMPARE(QApplication::focusWidget(), target);
    const QPoint base = Place(MainForm), measured = Place(MeasureForm);
    // The bars and text boxes have uses of their own for arrow keys, so their contents are kept to
    // compare afterwards.
    const QString text = Form2->edMin1->text() + Form2->edSec1->text();
    const int coarse = Form2->TrackBar3->value(), fine = Form2->TrackBar1->value();
    QTest::keyClick(target, Qt::Key(key), shift ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier);
    QCOMPARE(Place(MainForm), measure ? base : base + delta);
    QCOMPARE(Place(MeasureForm), measure ? measured + delta : measured);
    // The comparison circle moves along with the measure circle and has to end at the same place.
    QCOMPARE(Place(CompareForm), measure ? Place(MeasureForm) : Place(CompareForm));
    // The key went to the move alone, not to the control with the focus.
    QCOMPARE(Form2->edMin1->text() + Form2->edSec1->text(), text);
    QCOMPARE(Form2->TrackBar3->value(), coarse);
    QCOMPARE(Form2->TrackBar1->value(), fine);
    // A key moves the circle at once. It must not leave a direction or a running timer behind, as
    // a held arrow button does, or the circle would go on moving.
    QCOMPARE(MoveDirection, 0);
    QVERIFY(!MainForm->Timer1->isActive());
    QVERIFY(!MainForm->Timer2->isActive());
}

// A step that would cross a limit is cut short, not refused: from 3 pixels below the top, ten up
// moves 3. From the limit itself a further step changes nothing.
void TstReadingPage::keyboardStopsAtTheLimit()
{
    ShowMeasurePage();
    MainForm->SetPlace(MainForm->Left, OverlayMinTop + 3);
    // No circle is clicked in this test, so the keys act on the base circle, selected from the
    // start.
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(MainForm->Top, OverlayMinTop);
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(MainForm->Top, OverlayMinTop);
    // The same at the right edge: with one pixel left, a step of ten moves by one.
    MainForm->SetPlace(OverlayMaxLeft - 1, MainForm->Top);
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(MainForm->Left, OverlayMaxLeft);
}

// Keys and arrow buttons can be used together. The key's move must not disturb MoveDirection or
// the timer that the held button depends on.
void TstReadingPage::keyboardLeavesTheArrowButtonsAlone()
{
    ShowMeasurePage();
    Form2->RadioGroup2->Item(1)->click();
    // An arrow button held down while a key moves the circle another way.
    QTest::mousePress(Form2->SpeedButton3, Qt::LeftButton);
    QCOMPARE(MoveDirection, 3);
    QVERIFY(MainForm->Timer2->isActive());
    const QPoint start = Place(MeasureForm);
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(Place(MeasureForm), start + QPoint(0, -10));
    QCOMPARE(MoveDirection, 3);
    QVERIFY(MainForm->Timer2->isActive());
    // Called by hand to get one tick without waiting. From (0, -10) relative to the start it adds
    // one pixel to the right.
    MainForm->Timer2Timer(MainForm->Timer2); // the next tick still goes right
    QCOMPARE(Place(MeasureForm), start + QPoint(1, -10));
    QTest::mouseRelease(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(!MainForm->Timer2->isActive());
    // A later click still moves by one pixel its own way.
    Form2->SpeedButton1MouseDown(Form2->SpeedButton1);
    Form2->SpeedButton2MouseUp(Form2->SpeedButton1);
    QCOMPARE(Place(MeasureForm), start + QPoint(0, -10));
}

void TstReadingPage::keysDoNothingOnOtherPages()
{
    // Makes indices 2 and 3 Compare and Convert. In the short list 2 would be Help and 3 would not
    // exist.
    Form2->cbExtra->setChecked(true);
    // Taken once, before the loop, so a move on one page can't be hidden by taking a new starting
    // point on the next.
    const QPoint base = Place(MainForm), measured = Place(MeasureForm);
    for (int page : {0, 2, 3}) {
        Form2->TabControl1->setCurrentIndex(page);
        // The form itself receives the keys if no control has the focus after the page change.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : Form2;
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up})
            for (auto mods : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier})
                QTest::keyClick(focus, key, mods);
        QCOMPARE(Place(MainForm), base);
        QCOMPARE(Place(MeasureForm), measured);
    }
    // Back on the Measure page the same keys move again.
    Form2->TabControl1->setCurrentIndex(1);
    QTest::keyClick(Form2->TrackBar3, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(Place(MainForm), base + QPoint(-1, 0));
}

// Supplies main() for this class, and the .moc file included below holds the meta-object code that
// its Q_OBJECT needs.
QTEST_MAIN(TstReadingPage)
#include "tst_readingpage.moc"
