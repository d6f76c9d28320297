// The base angle from the sky on the Measure page: the button, the dialog's
// checks and result, and the base angle its OK writes.

#include "regional.h"
#include "testutil.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <cmath>

using namespace testutil;

namespace {
// Central European time, summer time from the last Sunday of March (a POSIX
// rule: no time zone database needed). Set before main, as Qt reads it.
const bool kCentralEurope = [] {
    // POSIX counts offsets west of Greenwich, so CET-1 is one hour ahead of UTC, and CEST, with no
    // offset of its own, one hour more. On 2023-08-31 local 03:36 is therefore 01:36 UTC. Objects
    // of a file are initialised in the order they are defined, so this has to stay above
    // kMoonHigh, a local time.
    qputenv("TZ", QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    return true;
}();

// Looks the dialog up through Form2 at the time of the call, so nothing is kept from before a
// Start().
TSkyDialog *Dialog()
{
    return Form2->dlgBaseFromSky;
}

// The click has to return while the dialog is open, so a dialog that blocked in its own event loop
// would hang here. A QVERIFY that fails in this helper returns from the helper alone: the calling
// test is marked failed but runs on.
void OpenDialog()
{
    ShowMeasurePage();
    Form2->btnBaseFromSky->click();
    QVERIFY(Dialog()->isVisible());
}

// What start-up reads for the decimal symbol: "en" a full stop, "de" a comma.
void UseLocale(const QString &locale)
{
    // Has to be called before Start(), as its callers do, or the boxes keep the decimal symbol
    // read earlier. Any text other than "de" gives US English.
    QLocale::setDefault(locale == QStringLiteral("de") ? QLocale(QLocale::German)
                                                       : QLocale(QLocale::English, QLocale::UnitedStates));
}

// 2023-08-31 01:36 UT, when the Moon stood high over 12.5° S 22.5° W.
const QDateTime kMoonHigh(QDate(2023, 8, 31), QTime(3, 36), Qt::LocalTime);
} // namespace

// QtTest runs the private slots in the order declared. A slot with a partner named _data runs once
// for each row of that table, and QFETCH finds a column by its name, so names and types must agree
// between the two.
class TstSkyDialog : public WindowsTest {
    Q_OBJECT
public:
    // The tests named here are the ones that choose a locale and then call Start() themselves. The
    // other slots use Form2 without a Start() of their own.
    TstSkyDialog() : WindowsTest({"okWritesTheBaseAngle", "southAndWestTyped", "dateAndTimeTyped"}) {}

private slots:
    void buttonBesideTheBaseAngle();
    void opensWithTheMoonNowFromTheCentre();
    void okWritesTheBaseAngle_data();
    void okWritesTheBaseAngle();
    void placeBoxesAreChecked_data();
    void placeBoxesAreChecked();
    void placeNeedsBothBoxes();
    void southAndWestTyped_data();
    void southAndWestTyped();
    void dateAndTimeTyped_data();
    void dateAndTimeTyped();
    void enterKeepsASummerTime();
    void dateAndTimeNotReadIsNotTaken_data();
    void dateAndTimeNotReadIsNotTaken();
    void keepsItsChoicesAndCancelWritesNothing();
};

// Checks the button against the fixed pixel layout of its panel: its text fits, it lies inside the
// frame, and it covers no neighbour.
void TstSkyDialog::buttonBesideTheBaseAngle()
{
    ShowMeasurePage();
    QPushButton *b = Form2->btnBaseFromSky;
    QVERIFY(b->isVisible());
    QCOMPARE(b->parentWidget(), Form2->pnlBase);
    QCOMPARE(b->text(), QStringLiteral("From the sky…"));
    QVERIFY2(b->sizeHint().width() <= b->width(), // the text is not cut
             qPrintable(QStringLiteral("needs %1 px").arg(b->sizeHint().width())));
    QVERIFY(Form2->pnlBase->contentsRect().contains(b->geometry()));
    // Direct children only: geometry() is relative to the parent, so the rectangle of a deeper
    // widget would be in other coordinates than the button's. Hidden widgets may share its place.
    for (QWidget *other : Form2->pnlBase->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != b && !other->isHidden())
            QVERIFY2(!other->geometry().intersects(b->geometry()), qPrintable(other->objectName()));
    // The base angle row has not moved.
    QCOMPARE(Form2->Label15->geometry(), QRect(10, 35, 75, 16));
    // Label15 runs from x 10 to 85, so the box at 87 leaves a gap of 2 pixels.
    QCOMPARE(Form2->edDeg1->geometry(), QRect(87, 35, 32, 23));
    QCOMPARE(Form2->Label12->pos(), QPoint(95, 11));
}

void TstSkyDialog::opensWithTheMoonNowFromTheCentre()
{
    // Allows for a box that holds whole seconds: opened at 12:00:00.700 it would show 12:00:00,
    // earlier than the clock just read. With the reading taken after opening, this brackets the
    // dialog's time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    OpenDialog();
    TSkyDialog *d = Dialog();
    QCOMPARE(d->objectName(), QStringLiteral("dlgBaseFromSky"));
    QVERIFY(d->isModal());
    QStringList bodies;
    for (int i = 0; i < d->cbSkyBody->count(); ++i)
        bodies << d->cbSkyBody->itemText(i);
    // The order counts as much as the names, as other tests choose a body by index: 0 Moon, 1 Sun,
    // 6 Saturn.
    QCOMPARE(bodies,
             QStringList({"Moon", "Sun", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"}));
    QCOMPARE(d->cbSkyBody->currentIndex(), 0);
    QVERIFY(d->dtSkyTime->dateTime() >= before);
    QVERIFY(d->dtSkyTime->dateTime() <= QDateTime::currentDateTime());
    // The dialog opens at today's date, so which of the two names is right depends on the day the
    // test runs.
    QVERIFY2(d->lblSkyZone->text() == QStringLiteral("local time (CET)") ||
                 d->lblSkyZone->text() == QStringLiteral("local time (CEST)"),
             qPrintable(d->lblSkyZone->text()));
    QVERIFY(d->lblSkyZone->sizeHint().width() <= d->lblSkyZone->width());
    QVERIFY2(d->dtSkyTime->sizeHint().width() <= d->dtSkyTime->width(),
             qPrintable(QStringLiteral("needs %1 px").arg(d->dtSkyTime->sizeHint().width())));
    QVERIFY(!d->lblSkyZone->geometry().intersects(d->dtSkyTime->geometry()));
    QCOMPARE(d->edLatitude->text(), QString());
    QCOMPARE(d->edLongitude->text(), QString());
    QVERIFY2(d->lblSkyResult->text().startsWith(QStringLiteral("Moon, ")), qPrintable(d->lblSkyResult->text()));
    // Cut off after the first digit of the hours, to fit both +01:00 in winter and +02:00 in
    // summer.
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral(" local time (UTC+0")));
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral(", seen from the Earth's centre: ")));
    // Two empty boxes are a complete answer, the Earth's centre, so OK is offered at once.
    QVERIFY(d->btnSkyOK->isEnabled());
}

// Each row gives the whole result line and the three texts OK writes. The result line keeps its
// full stop in both locales; the place boxes and the seconds box follow the locale.
void TstSkyDialog::okWritesTheBaseAngle_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<double>("degrees"); // the base angle the boxes then hold
    // Stellarium: 0.5672654°, 0.5571424° and 0.5278282°.
    const QString local = QStringLiteral("2023-08-31 03:36:00 local time (UTC+02:00)");
    // 0.5672654° is 2042.155″, that is 34′ and 2.155″, written as 2.2. The boxes thus hold 34/60 +
    // 2.2/3600 = 0.567278°, slightly more than the 0.567265° of the result line, which is why the
    // expected angle is built from the rounded seconds.
    QTest::newRow("Moon high") << "en" << 0 << "-12.5"
                               << "-22.5"
                               << "Moon, " + local + ", seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)"
                               << QStringList{"0", "34", "2.2"} << 34 / 60.0 + 2.2 / 3600;
    QTest::newRow("decimal comma") << "de" << 0 << "-12,5"
                                   << "-22,5"
                                   << "Moon, " + local + ", seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)"
                                   << QStringList{"0", "34", "2,2"} << 34 / 60.0 + 2.2 / 3600;
    // Same moment as the first row, but a smaller angle: with the Moon high, an observer on the
    // surface is nearer to it than the Earth's centre is.
    QTest::newRow("Moon from the centre")
        << "en" << 0 << ""
        << ""
        << "Moon, " + local + ", seen from the Earth's centre: 0° 33′ 25.7″ (0.557142°)"
        << QStringList{"0", "33", "25.7"} << 33 / 60.0 + 25.7 / 3600;
    QTest::newRow("Sun") << "en" << 1 << ""
                         << ""
                         << "Sun, " + local + ", seen from the Earth's centre: 0° 31′ 40.2″ (0.527828°)"
                         << QStringList{"0", "31", "40.2"} << 31 / 60.0 + 40.2 / 3600;
}

// Follows one angle from the dialog's choices through the result line and the base boxes to
// MeasuredAngle. The locale comes before Start(), which reads the decimal symbol.
void TstSkyDialog::okWritesTheBaseAngle()
{
    QFETCH(QString, locale);
    QFETCH(int, body);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, result);
    QFETCH(QStringList, base);
    QFETCH(double, degrees);
    UseLocale(locale);
    MessageLog log;
    Start();
    ShowMeasurePage();
    // The measure circle as large as the base circle: the measured angle is the base angle.
    const int coarse = Form2->TrackBar3->value(), fine = Form2->TrackBar1->value();
    // The bar positions are read before this click because the two bars serve whichever circle is
    // selected. Afterwards they stand for the measure circle and are set to the base circle's
    // values.
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(coarse);
    Form2->TrackBar1->setValue(fine);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), MainForm->shpBase->width());
    OpenDialog();
    TSkyDialog *d = Dialog();
    d->cbSkyBody->setCurrentIndex(body);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it to run what a real choice would run.
    emit d->cbSkyBody->activated(body);
    d->dtSkyTime->setDateTime(kMoonHigh);
    PasteInto(d->edLatitude, latitude);
    PasteInto(d->edLongitude, longitude);
    // Compared once both place boxes are filled: with the latitude alone the line asks for the
    // other box instead.
    QCOMPARE(d->lblSkyResult->text(), result);
    d->btnSkyOK->click();
    QVERIFY(!d->isVisible());
    // The outer parentheses keep the commas of the braces from splitting the macro's arguments.
    QCOMPARE((QStringList{Form2->edDeg1->text(), Form2->edMin1->text(), Form2->edSec1->text()}), base);
    // The tolerance is far below the 0.000012° that rounding the seconds adds in the first row, so
    // an angle passed on unrounded, past the boxes, would fail.
    QVERIFY2(std::abs(double(MeasuredAngle) - degrees) < 1e-12, qPrintable(Num(MeasuredAngle)));
    QCOMPARE(log.texts, QStringList());
}

// An empty message stands for a text that is accepted and stays in the box; otherwise the text is
// refused with exactly that message.
void TstSkyDialog::placeBoxesAreChecked_data()
{
    QTest::addColumn<bool>("latitudeBox");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The 10 is the value placeBoxesAreChecked puts in both boxes first; the two must be changed
    // together.
    const QString back = QStringLiteral("\rReinstating the previous value 10");
    QTest::newRow("latitude over 90") << true << "95"
                                      << "95 is greater than the allowed maximum value 90" + back;
    QTest::newRow("latitude under -90") << true << "-90.5"
                                        << "-90.5 is less than the allowed minimum value -90" + back;
    QTest::newRow("longitude over 180") << false << "180.5"
                                        << "180.5 is greater than the allowed maximum value 180" + back;
    QTest::newRow("longitude under -180") << false << "-200"
                                          << "-200 is less than the allowed minimum value -180" + back;
    QTest::newRow("not a number") << true << "12x"
                                  << "12x is not a valid number." + back;
    // Refusing a lone minus would make it impossible to type -22.5 key by key, so it stays without
    // a message.
    QTest::newRow("a lone minus: a number begun") << false << "-"
                                                  << "";
    QTest::newRow("hemisphere of the other box") << true << "12.5 E"
                                                 << "12.5 E is not a latitude: north is N, south is S." + back;
    QTest::newRow("latitude letter in longitude") << false << "22.5 S"
                                                  << "22.5 S is not a longitude: east is E, west is W." + back;
    QTest::newRow("sign and hemisphere") << true << "-12.5 S"
                                         << "-12.5 S has a sign and a hemisphere: give one of them." + back;
    // With a letter the number is compared before it gets its sign: 95 S is over the maximum 90,
    // while -90.5 above is under the minimum -90.
    QTest::newRow("hemisphere beyond the limit") << true << "95 S"
                                                 << "95 S is greater than the allowed maximum value 90" + back;
    // Unlike a sign, a hemisphere letter comes after the digits, so alone it begins no number.
    QTest::newRow("a lone letter") << false << "W"
                                   << "W is not a valid number." + back;
    // The limits themselves are allowed.
    QTest::newRow("the limit itself") << true << "-90"
                                      << "";
    QTest::newRow("emptied: from the centre") << false << ""
                                              << "";
}

// Puts one text into one box, with 10 in both beforehand, and expects either the text kept as it
// is or one message and the 10 back.
void TstSkyDialog::placeBoxesAreChecked()
{
    QFETCH(bool, latitudeBox);
    QFETCH(QString, text);
    QFETCH(QString, message);
    MessageLog log;
    OpenDialog();
    QLineEdit *box = latitudeBox ? Dialog()->edLatitude : Dialog()->edLongitude;
    Dialog()->edLatitude->setText(QStringLiteral("10"));
    Dialog()->edLongitude->setText(QStringLiteral("10"));
    PasteInto(box, text);
    if (message.isEmpty()) {
        QCOMPARE(log.texts, QStringList());
        QCOMPARE(box->text(), text);
    } else {
        // Comparing the whole list also catches a refusal reported twice.
        QCOMPARE(log.texts, QStringList{message});
        QCOMPARE(box->text(), QStringLiteral("10"));
    }
}

// Goes through the four states of the two boxes: latitude alone, both, longitude alone, neither.
// One box alone brings no message box, just a hint in the result line and a disabled OK.
void TstSkyDialog::placeNeedsBothBoxes()
{
    MessageLog log;
    OpenDialog();
    TSkyDialog *d = Dialog();
    PasteInto(d->edLatitude, QStringLiteral("51.5"));
    QCOMPARE(d->lblSkyResult->text(), QStringLiteral("Give both the latitude and the longitude, or neither."));
    QVERIFY(!d->btnSkyOK->isEnabled());
    // A zero is a value, not an empty box: it names the Greenwich meridian and completes the
    // place.
    PasteInto(d->edLongitude, QStringLiteral("0"));
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral("seen from 51.5° N 0° E: ")));
    QVERIFY(d->btnSkyOK->isEnabled());
    PasteInto(d->edLatitude, QString());
    QVERIFY(!d->btnSkyOK->isEnabled());
    PasteInto(d->edLongitude, QString());
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral("seen from the Earth's centre: ")));
    QVERIFY(d->btnSkyOK->isEnabled());
    QCOMPARE(log.texts, QStringList());
}

// Cancel leaves the base angle at its start-up texts, yet the dialog keeps what was entered for
// its next opening.
void TstSkyDialog::keepsItsChoicesAndCancelWritesNothing()
{
    OpenDialog();
    TSkyDialog *d = Dialog();
    d->cbSkyBody->setCurrentIndex(6);
    emit d->cbSkyBody->activated(6);
    d->dtSkyTime->setDateTime(kMoonHigh);
    PasteInto(d->edLatitude, QStringLiteral("28.76"));
    PasteInto(d->edLongitude, QStringLiteral("-17.88"));
    const QString line = d->lblSkyResult->text();
    QVERIFY2(line.startsWith(QStringLiteral("Saturn's globe without its rings, 2023-08-31 03:36:00")),
             qPrintable(line));
    d->btnSkyCancel->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(Form2->edDeg1->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edMin1->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edSec1->text(), QStringLiteral("0.0"));
    Form2->btnBaseFromSky->click();
    QVERIFY(d->isVisible());
    QCOMPARE(d->cbSkyBody->currentIndex(), 6);
    // Reopening keeps the chosen time and does not go back to the present, as a first opening
    // does.
    QCOMPARE(d->dtSkyTime->dateTime(), kMoonHigh);
    QCOMPARE(d->edLatitude->text(), QStringLiteral("28.76"));
    QCOMPARE(d->edLongitude->text(), QStringLiteral("-17.88"));
    QCOMPARE(d->lblSkyResult->text(), line);
}

// The accepted ways to write a direction: sign or letter, either case, with or without a blank, in
// both decimal symbols. The place is expected with a full stop whatever the locale.
void TstSkyDialog::southAndWestTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("latitudeBox");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("place"); // as the result line names it, the other box holding 10
    QTest::newRow("minus first, south") << "en" << true << "-12.5"
                                        << "12.5° S 10° E";
    QTest::newRow("minus first, west") << "en" << false << "-22.5"
                                       << "10° N 22.5° W";
    QTest::newRow("minus first, decimal comma") << "de" << true << "-12,5"
                                                << "12.5° S 10° E";
    QTest::newRow("plus first") << "en" << false << "+22.5"
                                << "10° N 22.5° E";
    QTest::newRow("letter S") << "en" << true << "12.5 S"
                              << "12.5° S 10° E";
    QTest::newRow("letter W, decimal comma") << "de" << false << "22,5 W"
                                             << "10° N 22.5° W";
    QTest::newRow("lower case, no blank") << "en" << false << "22.5w"
                                          << "10° N 22.5° W";
    QTest::newRow("letter N") << "en" << true << "12.5 N"
                              << "12.5° N 10° E";
    QTest::newRow("letter E") << "de" << false << "22,5 E"
                              << "10° N 22.5° E";
}

// Sends single keys because the box checks its text while it is being typed: for "12.5 S" it must
// also put up with "12.5" and the trailing blank before the letter arrives.
void TstSkyDialog::southAndWestTyped()
{
    QFETCH(QString, locale);
    QFETCH(bool, latitudeBox);
    QFETCH(QString, keys);
    QFETCH(QString, place);
    UseLocale(locale);
    MessageLog log;
    Start();
    OpenDialog();
    TSkyDialog *d = Dialog();
    QLineEdit *box = latitudeBox ? d->edLatitude : d->edLongitude;
    // The other box is filled first, so the place is complete as soon as this one can be read.
    PasteInto(latitudeBox ? d->edLongitude : d->edLatitude, QStringLiteral("10"));
    Enter(box);
    box->selectAll();
    QTest::keyClick(box, keys.at(0).toLatin1());
    // For "-12.5" the box holds "-" at this point; the remaining "12.5" is typed below.
    if (keys.at(0) == QLatin1Char('-') || keys.at(0) == QLatin1Char('+')) {
        // A sign alone is kept as typed, and nothing is offered until the digits come.
        QCOMPARE(box->text(), keys.left(1));
        QCOMPARE(d->lblSkyResult->text(), QStringLiteral("Type the degrees after the sign."));
        QVERIFY(!d->btnSkyOK->isEnabled());
    }
    QTest::keyClicks(box, keys.mid(1));
    QCOMPARE(log.texts, QStringList());
    // The text stays as typed: "22.5w" is read as west but not rewritten.
    QCOMPARE(box->text(), keys);
    QVERIFY2(d->lblSkyResult->text().contains(QStringLiteral("seen from ") + place + QStringLiteral(": ")),
             qPrintable(d->lblSkyResult->text()));
    QVERIFY(d->btnSkyOK->isEnabled());
}

// Each form is tried in both locales, as the ISO order of the date must not depend on the decimal
// symbol.
void TstSkyDialog::dateAndTimeTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDateTime>("local");
    const QDateTime winter(QDate(2024, 1, 15), QTime(22, 5, 30), Qt::LocalTime);
    for (const char *locale : {"en", "de"}) {
        const QString l = QString::fromLatin1(locale);
        QTest::addRow("local summer time, %s", locale) << l << "2023-08-31 03:36:00" << kMoonHigh;
        QTest::addRow("local winter time, %s", locale) << l << "2024-01-15 22:05:30" << winter;
        QTest::addRow("without seconds, %s", locale) << l << "2023-08-31 03:36" << kMoonHigh;
        // 01:36 UTC plus the two hours of summer time is 03:36, the same moment as kMoonHigh.
        QTest::addRow("in UTC, %s", locale) << l << "2023-08-31 01:36:00Z" << kMoonHigh;
        // 16:05:30 at -05:00 is 21:05:30 UTC, and one hour more in winter: 22:05:30.
        QTest::addRow("at an offset, %s", locale) << l << "2024-01-15T16:05:30-05:00" << winter;
    }
}

// Types the same text twice, ending first with Tab and then with Enter, since leaving the box and
// accepting the dialog must both keep the typed moment.
void TstSkyDialog::dateAndTimeTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, keys);
    QFETCH(QDateTime, local);
    UseLocale(locale);
    MessageLog log;
    Start();
    OpenDialog();
    TSkyDialog *d = Dialog();
    // A moment that none of the rows uses, so the value compared below must come from the keys.
    d->dtSkyTime->setDateTime(QDateTime(QDate(2027, 1, 3), QTime(10, 8, 5), Qt::LocalTime));
    Enter(d->dtSkyTime);
    // Selects the whole text, so that the keys replace all of it and not just the section under
    // the cursor.
    QTest::keyClick(d->dtSkyTime, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->dtSkyTime, keys);
    // Checked before the box is left: the value and the result line follow the typing.
    QCOMPARE(d->dtSkyTime->dateTime(), local);
    const QString shown = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(d->lblSkyResult->text().contains(shown + QStringLiteral(" local time")),
             qPrintable(d->lblSkyResult->text()));
    // Leaving the box shows the date and time as the box writes it.
    QTest::keyClick(d->dtSkyTime, Qt::Key_Tab);
    QVERIFY(!d->dtSkyTime->hasFocus());
    QCOMPARE(d->dtSkyTime->dateTime(), local);
    // The text typed as "2023-08-31 01:36:00Z" now reads "2023-08-31 03:36:00", and missing
    // seconds appear as 00.
    QCOMPARE(d->dtSkyTime->text(), shown);
    // Enter right after the typing takes the typed date and time.
    Enter(d->dtSkyTime);
    QTest::keyClick(d->dtSkyTime, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->dtSkyTime, keys);
    QTest::keyClick(d->dtSkyTime, Qt::Key_Return);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->dtSkyTime->dateTime(), local);
    QCOMPARE(log.texts, QStringList());
}

// A local time in summer must survive Enter and a step of the year without being taken for winter
// time, which would shift it by an hour.
void TstSkyDialog::enterKeepsASummerTime()
{
    OpenDialog();
    TSkyDialog *d = Dialog();
    d->dtSkyTime->setDateTime(kMoonHigh);
    QCOMPARE(d->lblSkyZone->text(), QStringLiteral("local time (CEST)"));
    Enter(d->dtSkyTime);
    QTest::keyClick(d->dtSkyTime, Qt::Key_Return);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->dtSkyTime->dateTime(), kMoonHigh);
    // A step of the year keeps the hour too.
    Form2->btnBaseFromSky->click();
    Enter(d->dtSkyTime);
    // The year is the first section of the text, so Up steps 2023 to 2024; 03:36 on 2024-08-31 is
    // again summer time.
    QTest::keyClick(d->dtSkyTime, Qt::Key_Up);
    QCOMPARE(d->dtSkyTime->dateTime(), kMoonHigh.addYears(1));
}

// An empty reason marks a text that can be read but is taken back with Escape; the other rows give
// the line shown while the text cannot be taken.
void TstSkyDialog::dateAndTimeNotReadIsNotTaken_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("end"); // the key that ends the typing
    QTest::newRow("unfinished, left") << "2023-08-3"
                                      << "Date and time: '2023-08-3' is not a time like 2023-08-31T01:36:00Z."
                                      << int(Qt::Key_Tab);
    QTest::newRow("before the years served") << "1799-12-31 12:00"
                                             << "Date and time: the year 1799 is outside 1800 to 2200."
                                             << int(Qt::Key_Tab);
    QTest::newRow("not in the calendar, Escape") << "2023-02-30 12:00"
                                                 << "Date and time: '2023-02-30 12:00' is not a date and time of "
                                                    "the calendar."
                                                 << int(Qt::Key_Escape);
    QTest::newRow("read, then taken back with Escape") << "2023-08-31 03:36:00"
                                                       << ""
                                                       << int(Qt::Key_Escape);
}

// Whatever was typed, ending it with the row's key must bring back the earlier moment, its text
// and its result line, with the dialog still open.
void TstSkyDialog::dateAndTimeNotReadIsNotTaken()
{
    QFETCH(QString, keys);
    QFETCH(QString, why);
    QFETCH(int, end);
    MessageLog log;
    OpenDialog();
    TSkyDialog *d = Dialog();
    const QDateTime before(QDate(2027, 1, 3), QTime(10, 8, 5), Qt::LocalTime);
    d->dtSkyTime->setDateTime(before);
    const QString text = d->dtSkyTime->text(), line = d->lblSkyResult->text();
    Enter(d->dtSkyTime);
    QTest::keyClick(d->dtSkyTime, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->dtSkyTime, keys);
    // The row that can be read skips this part: there Enter would accept the time and close the
    // dialog.
    if (!why.isEmpty()) {
        QCOMPARE(d->lblSkyResult->text(), why);
        QVERIFY(!d->btnSkyOK->isEnabled());
        // Enter does not accept the date and time the box held before.
        QTest::keyClick(d->dtSkyTime, Qt::Key_Return);
        QVERIFY(d->isVisible());
    }
    // Escape here takes back the typing and does not cancel the dialog; Tab leaves the box, which
    // then drops the unread text.
    QTest::keyClick(d->dtSkyTime, Qt::Key(end));
    QVERIFY(d->isVisible());
    QCOMPARE(d->dtSkyTime->dateTime(), before);
    QCOMPARE(d->dtSkyTime->text(), text);
    QCOMPARE(d->lblSkyResult->text(), line);
    QVERIFY(d->btnSkyOK->isEnabled());
    QCOMPARE(log.texts, QStringList());
}

// Makes a QApplication and runs the slots. The class with Q_OBJECT is defined in this .cpp, so
// moc's code for it is included after it.
QTEST_MAIN(TstSkyDialog)
#include "tst_skydialog.moc"
