// Typing into the Calculate page's boxes as a user does: every change is
// checked, a refused text is reported in a real message box and the last good
// text comes back; the distance and size values follow their boxes.

#include "regional.h"
#include "testutil.h"

#include "entry/numtext.h"

using namespace testutil;

namespace {

// The refusal messages expected below are a sentence, this joint and the text put back. It starts
// with a carriage return, not a newline, and nothing follows the text, so a comparison is exact to
// the character.
const QString kReinstate = QStringLiteral("\rReinstating the previous value ");

// The name must be the object name of a QLineEdit below Form2. findChild returns null for any
// other, and the callers use the pointer straight away.
QLineEdit *Box(const QString &name)
{
    return Form2->findChild<QLineEdit *>(name);
}

// Runs a small script of user actions, separated by '|':
//   type:T   enter the box, select all, type T key by key
//   keys:T   type T where the caret is
//   paste:T  enter the box, select all, replace it by T at once
//   empty    enter the box, select all, delete
//   home     move the caret to the start
//   leave    move the focus to the Calculate button
//   click    click into the box
void Run(QLineEdit *box, const QString &script)
{
    // Steps share the box's state: each starts from the text, caret and focus the earlier ones
    // left. A '|' can't be part of a typed text. An unknown step marks the test as failed but
    // returns only from Run, so the caller's comparisons still follow.
    for (const QString &step : script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Everything after the first colon is taken, so a text may hold colons itself: type:1.2345
        // gives 1.2345. A step without a colon gives an empty text, which such steps don't use.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("type:")))
            TypeInto(box, arg);
        else if (step.startsWith(QLatin1String("keys:")))
            QTest::keyClicks(box, arg);
        else if (step.startsWith(QLatin1String("paste:")))
            PasteInto(box, arg);
        else if (step == QLatin1String("empty")) {
            Enter(box);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (step == QLatin1String("home"))
            QTest::keyClick(box, Qt::Key_Home);
        else if (step == QLatin1String("leave"))
            Leave(box);
        else if (step == QLatin1String("click"))
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, which Qt Test then runs
// once per row. The expected texts count on every row starting from the zero texts, 0.0 for the
// seconds and 0 for the other boxes, so one row's typing must not carry over into the next.
class TstEntryBoxes : public WindowsTest {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void clickSelectsOnlyTheZeroText_data();
    void clickSelectsOnlyTheZeroText();
    void secondsTidiedOnLeaving_data();
    void secondsTidiedOnLeaving();
    void distanceAndSizeValuesFollowTheirBoxes_data();
    void distanceAndSizeValuesFollowTheirBoxes();
    void loneZeroOrPointMakesTheValueZero_data();
    void loneZeroOrPointMakesTheValueZero();
    void loneZeroWrittenByACalculationKeepsTheValue();
    void exponentTextIsNotCut();
    void hugeExponentIsNotANumber();
    void pastedDoublePointReinstatesTheLastGoodText_data();
    void pastedDoublePointReinstatesTheLastGoodText();
    void angleBoxesRunTheAngleCheck();
    void messageBoxesAreErrors();
    void programWritesLeaveTheEditedBoxItsOwnText();
};

void TstEntryBoxes::typing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // The first 9 passes and the second makes 99, which is refused. The box goes back to 0, its
    // text on entry, and not to the 9 accepted in between.
    QTest::newRow("deg above maximum") << "edDeg"
                                       << "type:99"
                                       << "0"
                                       << QStringList{"99 is greater than the allowed maximum value 89" + kReinstate +
                                                      "0"};
    // Leaving the box makes 12 the text to put back. 45 is accepted on the second visit but isn't
    // stored, so refusing 456 brings back 12.
    QTest::newRow("deg reinstates the text on entry")
        << "edDeg"
        << "type:12|leave|type:45|keys:6"
        << "12" << QStringList{"456 is greater than the allowed maximum value 89" + kReinstate + "12"};
    // The emptied box shows a selected 0, so the 7 replaces it and the text doesn't become 07.
    QTest::newRow("deg emptied then typed") << "edDeg"
                                            << "type:5|empty|keys:7"
                                            << "7" << none;
    QTest::newRow("deg decimal point") << "edDeg"
                                       << "type:3."
                                       << "0" << QStringList{"3. is not a valid number." + kReinstate + "0"};
    QTest::newRow("deg maximum passes") << "edDeg"
                                        << "type:89"
                                        << "89" << none;
    QTest::newRow("min above maximum") << "edMin"
                                       << "type:60"
                                       << "0"
                                       << QStringList{"60 is greater than the allowed maximum value 59" + kReinstate +
                                                      "0"};
    QTest::newRow("min lone minus") << "edMin"
                                    << "type:-"
                                    << "0" << QStringList{"- is not a valid number." + kReinstate + "0"};
    // A minus can't be typed first, because a lone one is refused at once. Put in front of an
    // existing 5 it makes -5, which passes.
    QTest::newRow("min sign put in front") << "edMin"
                                           << "type:5|home|keys:-"
                                           << "-5" << none;
    // A text pasted whole keeps its leading zeros. In the next row each typed key replaces the
    // lone 0 before it, so 0, 0 and 7 leave just 7.
    QTest::newRow("min leading zeros") << "edMin"
                                       << "paste:007"
                                       << "007" << none;
    QTest::newRow("min typed zeros replace each other") << "edMin"
                                                        << "type:007"
                                                        << "7" << none;
    QTest::newRow("sec point five") << "edSec"
                                    << "type:.5"
                                    << "0.5" << none;
    // A lone point has to pass, or .5 could not be typed; the zero in front comes only with the 5.
    QTest::newRow("sec lone point") << "edSec"
                                    << "type:."
                                    << "." << none;
    QTest::newRow("sec above maximum") << "edSec"
                                       << "type:60"
                                       << "0.0"
                                       << QStringList{"60 is greater than the allowed maximum value 59.9" + kReinstate +
                                                      "0.0"};
    QTest::newRow("sec maximum passes") << "edSec"
                                        << "type:59.9"
                                        << "59.9" << none;
    // 59.9 passes on the way and only the last 1 goes over. The limit applies to the full typed
    // value, not to one rounded to a tenth, which would be 59.9 and pass.
    QTest::newRow("sec just above maximum")
        << "edSec"
        << "type:59.91"
        << "0.0" << QStringList{"59.91 is greater than the allowed maximum value 59.9" + kReinstate + "0.0"};
    QTest::newRow("sec trailing point shown with zero")
        << "edSec"
        << "paste:100."
        << "0.0" << QStringList{"100.0 is greater than the allowed maximum value 59.9" + kReinstate + "0.0"};
    // Emptying makes 0.0 the text to put back in place of 12, though the focus hasn't left the
    // box. An accepted number doesn't do that: in the degree row above, 45 left 12 in place.
    QTest::newRow("sec emptied becomes the text to reinstate")
        << "edSec"
        << "type:12|leave|empty|paste:75"
        << "0.0" << QStringList{"75 is greater than the allowed maximum value 59.9" + kReinstate + "0.0"};
    QTest::newRow("sec comma") << "edSec"
                               << "paste:1,5"
                               << "0.0" << QStringList{"1,5 is not a valid number." + kReinstate + "0.0"};
    QTest::newRow("distance fourth decimal cut") << "edDistance"
                                                 << "type:1.2345"
                                                 << "1.234" << none;
    // Cutting 1.2345 to 1.234 also makes 1.234 the text to put back. Without that the refused x
    // would bring back 0, the text on entry.
    QTest::newRow("distance cut text is reinstated")
        << "edDistance"
        << "type:1.2345|paste:x"
        << "1.234" << QStringList{"x is not a valid number." + kReinstate + "1.234"};
    // Emptying gives 0.000 here, not the 0 the box starts with. The click rows and the
    // double-point rows depend on this difference.
    QTest::newRow("distance emptied") << "edDistance"
                                      << "type:5|empty"
                                      << "0.000" << none;
    QTest::newRow("distance grouping symbol") << "edDistance"
                                              << "paste:1,000"
                                              << "0" << QStringList{"1,000 is not a valid number." + kReinstate + "0"};
    // The first eleven digits, 12345678901, are below the maximum, so the refusal comes only at
    // the twelfth key.
    QTest::newRow("size above maximum")
        << "edSize"
        << "type:123456789012"
        << "0" << QStringList{"123456789012 is greater than the allowed maximum value 99999999999" + kReinstate + "0"};
    QTest::newRow("size maximum passes") << "edSize"
                                         << "type:99999999999"
                                         << "99999999999" << none;
    // Keys are checked one by one, so an exponent can't be typed from left to right: 5e is refused
    // before its digits arrive. Pasting 2e3 at once does work, as the value rows show.
    QTest::newRow("size lone exponent mark") << "edSize"
                                             << "type:5e"
                                             << "0" << QStringList{"5e is not a valid number." + kReinstate + "0"};
    QTest::newRow("size negative") << "edSize"
                                   << "type:7|home|keys:-"
                                   << "-7" << none;
}

void TstEntryBoxes::typing()
{
    QFETCH(QString, box);
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    // Has to exist before the script runs, since the messages come up during the typing.
    RealBoxes boxes;
    Run(Box(box), script);
    QCOMPARE(Box(box)->text(), text);
    QCOMPARE(boxes.texts, messages);
}

void TstEntryBoxes::clickSelectsOnlyTheZeroText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("selected");

    QTest::newRow("deg zero") << "edDeg"
                              << "leave|click"
                              << "0";
    QTest::newRow("deg other") << "edDeg"
                               << "type:7|leave|click"
                               << "";
    // There is no click here: emptying the box selects its new 0 by itself, ready for the next key
    // to replace.
    QTest::newRow("deg emptied") << "edDeg"
                                 << "type:7|empty"
                                 << "0";
    QTest::newRow("sec zero") << "edSec"
                              << "leave|click"
                              << "0.0";
    QTest::newRow("distance zero") << "edDistance"
                                   << "leave|click"
                                   << "0";
    // A click selects the text 0, not whatever is worth zero, so the 0.000 left by emptying stays
    // unselected.
    QTest::newRow("distance emptied is not selected") << "edDistance"
                                                      << "type:5|empty|leave|click"
                                                      << "";
}

void TstEntryBoxes::clickSelectsOnlyTheZeroText()
{
    QFETCH(QString, box);
    QFETCH(QString, script);
    QFETCH(QString, selected);
    MessageLog log;
    Run(Box(box), script);
    QCOMPARE(Box(box)->selectedText(), selected);
    QCOMPARE(log.texts, QStringList());
}

// Texts worth zero become 0.0 on leaving, and so does a lone point. Other numbers stay, even with
// a trailing point, as in 5. The .5 got its leading zero while it was typed, not on leaving.
void TstEntryBoxes::secondsTidiedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("lone point") << "."
                                << "0.0";
    QTest::newRow("zero") << "0"
                          << "0.0";
    QTest::newRow("zero point") << "0."
                                << "0.0";
    QTest::newRow("five point stays") << "5."
                                      << "5.";
    QTest::newRow("point five stays") << ".5"
                                      << "0.5";
}

void TstEntryBoxes::secondsTidiedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    RealBoxes boxes;
    TypeInto(Form2->edSec, typed);
    Leave(Form2->edSec);
    // Compared before the paste below, since the refusal rewrites the box and could hide a text
    // that wasn't tidied on leaving.
    QCOMPARE(Form2->edSec->text(), text);
    // The tidied text is the one a later refusal reinstates.
    PasteInto(Form2->edSec, QStringLiteral("x"));
    QCOMPARE(Form2->edSec->text(), text);
    QCOMPARE(boxes.texts, QStringList{"x is not a valid number." + kReinstate + text});
}

void TstEntryBoxes::distanceAndSizeValuesFollowTheirBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("value");
    QTest::newRow("distance typed") << "edDistance"
                                    << "type:42.5"
                                    << "42.5";
    QTest::newRow("distance cut") << "edDistance"
                                  << "type:1.2345"
                                  << "1.234";
    QTest::newRow("distance emptied") << "edDistance"
                                      << "type:5|empty"
                                      << "0";
    // The 7 is accepted first. Refusing 7x must then bring the value back to 5, the number of the
    // text on entry, and not leave it at 7.
    QTest::newRow("distance refused") << "edDistance"
                                      << "type:5|leave|type:7|keys:x"
                                      << "5";
    QTest::newRow("size typed") << "edSize"
                                << "paste:-3.25"
                                << "-3.25";
    QTest::newRow("size exponent") << "edSize"
                                   << "paste:2e3"
                                   << "2000";
    QTest::newRow("size refused keeps entry") << "edSize"
                                              << "type:8|leave|paste:9|paste:abc"
                                              << "8";
}

void TstEntryBoxes::distanceAndSizeValuesFollowTheirBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, script);
    QFETCH(QString, value);
    RealBoxes boxes;
    Run(Box(box), script);
    // The size box goes with SizeValue; any other name is taken to mean the distance, so rows for
    // the angle boxes don't belong here.
    const long double v = box == QLatin1String("edSize") ? SizeValue : DistanceValue;
    QCOMPARE(Num(v), value);
    // The box and its value agree.
    QCOMPARE(Num(*numtext::ReadDecimal(Box(box)->text(), DecimalSymbol)), value);
}

void TstEntryBoxes::loneZeroOrPointMakesTheValueZero_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("distance zero") << "edDistance"
                                   << "0";
    QTest::newRow("distance point") << "edDistance"
                                    << ".";
    QTest::newRow("size zero") << "edSize"
                               << "0";
    QTest::newRow("size point") << "edSize"
                                << ".";
}

void TstEntryBoxes::loneZeroOrPointMakesTheValueZero()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    MessageLog log;
    // 25 comes first so that the zero is a real change. A value that was 0 from the start would
    // prove nothing.
    TypeInto(Box(box), QStringLiteral("25"));
    QCOMPARE(Num(box == QLatin1String("edSize") ? SizeValue : DistanceValue), QStringLiteral("25"));
    TypeInto(Box(box), typed);
    QCOMPARE(Box(box)->text(), typed);
    QCOMPARE(Num(box == QLatin1String("edSize") ? SizeValue : DistanceValue), QStringLiteral("0"));
    QCOMPARE(log.texts, QStringList());
}

// The counterpart of the test above: a typed 0 sets the value to 0, but a 0 written by a
// calculation is only a rounded display. If both were treated alike, showing more decimals later
// would start from 0.
void TstEntryBoxes::loneZeroWrittenByACalculationKeepsTheValue()
{
    MessageLog log;
    TypeInto(Form2->edDistance, QStringLiteral("1"));
    TypeInto(Form2->edSize, QStringLiteral("7"));
    TypeInto(Form2->edSec, QStringLiteral("1"));
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    // 2 × sin(1″ / 2) rounds to 0 at no decimal places; the value behind it stays.
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    // One second is about 4.848E-6 radians, so at distance 1 the size is about 4.848E-6. The
    // bounds leave out both 0 and the 7 typed before.
    QVERIFY2(SizeValue > 4.8e-6L && SizeValue < 4.9e-6L, qPrintable(Num(SizeValue)));
    QCOMPARE(log.texts, QStringList());
}

void TstEntryBoxes::exponentTextIsNotCut()
{
    MessageLog log;
    // Four digits follow the point, but cutting here would take off the exponent as well: 1.234
    // would be left, and the value would be 1.234 instead of 123.45.
    PasteInto(Form2->edDistance, QStringLiteral("1.2345E2"));
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("1.2345E2"));
    QCOMPARE(Num(DistanceValue), QStringLiteral("123.45"));
    // Cut to three characters after the point this would read 1.5E1, which is 15 and below the
    // maximum. It has to be judged whole and refused.
    PasteInto(Form2->edSize, QStringLiteral("1.5E16"));
    QCOMPARE(Form2->edSize->text(), QStringLiteral("0"));
    QCOMPARE(log.texts, QStringList{"1.5E16 is greater than the allowed maximum value 99999999999" + kReinstate + "0"});
    QCOMPARE(Num(SizeValue), QStringLiteral("0"));
    // A plain text is still cut after three decimals.
    PasteInto(Form2->edSize, QStringLiteral("2.71828"));
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2.718"));
}

// 1E5000 is well formed but lies beyond the 80-bit long double range, which ends near 1.19E4932.
// It is reported as no number, not as one above the maximum, and the value stays at its last good
// number.
void TstEntryBoxes::hugeExponentIsNotANumber()
{
    RealBoxes boxes;
    TypeInto(Form2->edDistance, QStringLiteral("3"));
    Leave(Form2->edDistance);
    PasteInto(Form2->edDistance, QStringLiteral("1E5000"));
    QCOMPARE(boxes.texts, QStringList{"1E5000 is not a valid number." + kReinstate + "3"});
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("3"));
    QCOMPARE(Num(DistanceValue), QStringLiteral("3"));
    PasteInto(Form2->edSec, QStringLiteral("-1E5000"));
    QCOMPARE(Form2->edSec->text(), QStringLiteral("0.0"));
    QCOMPARE(boxes.texts.size(), 2);
}

void TstEntryBoxes::pastedDoublePointReinstatesTheLastGoodText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastGood");
    QTest::newRow("distance text on entry") << "edDistance"
                                            << "type:5|leave|paste:7|paste:1.2.3456"
                                            << "5";
    QTest::newRow("distance after a cut") << "edDistance"
                                          << "type:1.2345|paste:1.2.3456"
                                          << "1.234";
    QTest::newRow("distance emptied") << "edDistance"
                                      << "type:9|empty|paste:1.2.3456"
                                      << "0.000";
    QTest::newRow("size text on entry") << "edSize"
                                        << "type:8|leave|paste:1.2.3456"
                                        << "8";
}

void TstEntryBoxes::pastedDoublePointReinstatesTheLastGoodText()
{
    QFETCH(QString, box);
    QFETCH(QString, script);
    QFETCH(QString, lastGood);
    RealBoxes boxes;
    Run(Box(box), script);
    // The cut comes before the number check: keeping three characters after the first point of
    // 1.2.3456 leaves 1.2.3, and the message quotes that. This cut text must not be stored on the
    // way, or 1.2.3 itself would be put back.
    QCOMPARE(boxes.texts, QStringList{"1.2.3 is not a valid number." + kReinstate + lastGood});
    QCOMPARE(Box(box)->text(), lastGood);
    const long double v = box == QLatin1String("edSize") ? SizeValue : DistanceValue;
    // lastGood has to read as a number, since the result is used untested. Comparing the numbers
    // and not the texts lets 0.000 match a value of 0.
    QCOMPARE(Num(v), Num(*numtext::ReadDecimal(lastGood, DecimalSymbol)));
}

void TstEntryBoxes::angleBoxesRunTheAngleCheck()
{
    MessageLog log;
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    TypeInto(Form2->edSize, QStringLiteral("1"));
    Leave(Form2->edSize);
    // Size 1 at distance 100 spans about 34′ 22.7″, while the angle boxes still hold zero, so the
    // warning shows. It stays at 34′ alone and goes at 34′ 22.6″.
    QVERIFY(Form2->lblWarning->isVisible());
    TypeInto(Form2->edMin, QStringLiteral("34"));
    QVERIFY(Form2->lblWarning->isVisible());
    TypeInto(Form2->edSec, QStringLiteral("22.6"));
    QVERIFY(!Form2->lblWarning->isVisible());
    // A lone point starts nothing: the mark keeps its state.
    TypeInto(Form2->edSec, QStringLiteral("."));
    QVERIFY(!Form2->lblWarning->isVisible());
    TypeInto(Form2->edDeg, QStringLiteral("1"));
    QVERIFY(Form2->lblWarning->isVisible());
    QCOMPARE(log.texts, QStringList());
}

void TstEntryBoxes::messageBoxesAreErrors()
{
    RealBoxes boxes;
    Form2->cbCalcAngle->setChecked(true);
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    TypeInto(Form2->edSize, QStringLiteral("1"));
    Leave(Form2->edSize);
    // With cbCalcAngle checked, leaving the size box fills in the angle: 1 at distance 100 is
    // about 34.4 minutes.
    QCOMPARE(Form2->edMin->text(), QStringLiteral("34"));
    // The message box taking the focus is not leaving the distance box: no
    // angle is recomputed from 1000 while the refused text is shown.
    TypeInto(Form2->edDistance, QStringLiteral("1000x"));
    QCOMPARE(boxes.texts, QStringList{"1000x is not a valid number." + kReinstate + "100"});
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("100"));
    // At distance 1000 the angle would be about 3.4 minutes, so a calculation at the wrong moment
    // would show 3 here.
    QCOMPARE(Form2->edMin->text(), QStringLiteral("34"));
    // The focus comes back to the box; leaving it now recomputes the angle.
    Reactivate(Form2);
    QVERIFY(Form2->edDistance->hasFocus());
    // The 0 goes behind the 100 and makes 1000. Pasting into the size box then takes the focus
    // away, which recalculates the angle to 3 minutes, and the refused y puts 1 back.
    QTest::keyClicks(Form2->edDistance, QStringLiteral("0"));
    PasteInto(Form2->edSize, QStringLiteral("y"));
    QCOMPARE(boxes.texts.last(), "y is not a valid number." + kReinstate + "1");
    QCOMPARE(Form2->edMin->text(), QStringLiteral("3"));
}

// A result written while another box keeps the focus (the rounding arrows
// take none) must not become the text that box reinstates.
void TstEntryBoxes::programWritesLeaveTheEditedBoxItsOwnText()
{
    RealBoxes boxes;
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    TypeInto(Form2->edDeg, QStringLiteral("1"));
    Form2->Button1->click();
    TypeInto(Form2->edMin, QStringLiteral("6"));
    // One decimal more shows the calculated 200 × sin 0.5°, about 1.745, as 1.7. The minutes typed
    // since then don't count: 1° 6′ would give about 1.92, shown as 1.9.
    QTest::mouseClick(Form2->UpDown1->upButton(), Qt::LeftButton);
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1.7"));
    QVERIFY(Form2->edMin->hasFocus());
    // Makes 60 out of 6. The refusal must bring back the minute box's own 0, not the 1.7 just
    // written to the size box.
    QTest::keyClick(Form2->edMin, Qt::Key_0);
    QCOMPARE(boxes.texts, QStringList{"60 is greater than the allowed maximum value 59" + kReinstate + "0"});
    QCOMPARE(Form2->edMin->text(), QStringLiteral("0"));
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TstEntryBoxes)

#include "tst_entryboxes.moc"
