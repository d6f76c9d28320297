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
    // This has to stay above kMoonHigh: objects of one file are initialised in the order they are
    // written, and that local time is 01:36 UT only under this rule, which puts August at
    // UTC+02:00.
    qputenv("TZ", QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
    return true;
}();

TSkyDialog *Dialog()
{
    // Read from the form at each call, so no pointer is kept from one test to the next.
    return Form2->dlgBaseFromSky;
}

void OpenDialog()
{
    // The Measure page is shown first, as the button sits on it.
    ShowMeasurePage();
    Form2->btnBaseFromSky->click();
    // A failure here is recorded but returns only from this helper; the test that called it goes
    // on.
    QVERIFY(Dialog()->isVisible());
}

// 2023-08-31 01:36 UT, when the Moon stood high over 12.5° S 22.5° W.
const QDateTime kMoonHigh(QDate(2023, 8, 31), QTime(3, 36), Qt::LocalTime);
} // namespace

// The tests work the dialog as a user would, through its button, boxes, OK and Cancel, and read
// the outcome from the result line, the base angle boxes and the logged messages.
class TstSkyDialog : public WindowsTest {
    Q_OBJECT
public:
    // okWritesTheBaseAngle is the one test that calls Start() itself, because its locale has to be
    // set first.
    TstSkyDialog() : WindowsTest({"okWritesTheBaseAngle"}) {}

private slots:
    void buttonBesideTheBaseAngle();
    void opensWithTheMoonNowFromTheCentre();
    void okWritesTheBaseAngle_data();
    void okWritesTheBaseAngle();
    void placeBoxesAreChecked_data();
    void placeBoxesAreChecked();
    void placeNeedsBothBoxes();
    void keepsItsChoicesAndCancelWritesNothing();
};

void TstSkyDialog::buttonBesideTheBaseAngle()
{
    ShowMeasurePage();
    QPushButton *b = Form2->btnBaseFromSky;
    QVERIFY(b->isVisible());
    QCOMPARE(b->parentWidget(), Form2->pnlBase);
    QCOMPARE(b->text(), QStringLiteral("From the sky…"));
    // A button cuts its text silently when it is too narrow, so its width is held against the size
    // hint.
    QVERIFY2(b->sizeHint().width() <= b->width(), // the text is not cut
             qPrintable(QStringLiteral("needs %1 px").arg(b->sizeHint().width())));
    QVERIFY(Form2->pnlBase->contentsRect().contains(b->geometry()));
    // Only direct children are compared, as geometry() is relative to the parent and would mean
    // something else for deeper widgets.
    for (QWidget *other : Form2->pnlBase->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != b && !other->isHidden())
            QVERIFY2(!other->geometry().intersects(b->geometry()), qPrintable(other->objectName()));
    // The base angle row has not moved.
    QCOMPARE(Form2->Label15->geometry(), QRect(10, 35, 75, 16));
    QCOMPARE(Form2->edDeg1->geometry(), QRect(87, 35, 32, 23));
    QCOMPARE(Form2->Label12->pos(), QPoint(95, 11));
}

void TstSkyDialog::opensWithTheMoonNowFromTheCentre()
{
    // One second of slack, for a box that holds the time without its fraction of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    OpenDialog();
    TSkyDialog *d = Dialog();
    QCOMPARE(d->objectName(), QStringLiteral("dlgBaseFromSky"));
    QVERIFY(d->isModal());
    QStringList bodies;
    for (int i = 0; i < d->cbSkyBody->count(); ++i)
        bodies << d->cbSkyBody->itemText(i);
    // The order matters, not only the names: the other tests choose a body by its index, 0 for the
    // Moon, 1 for the Sun and 6 for Saturn.
    QCOMPARE(bodies,
             QStringList({"Moon", "Sun", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"}));
    QCOMPARE(d->cbSkyBody->currentIndex(), 0);
    QVERIFY(d->dtSkyTime->dateTime() >= before);
    QVERIFY(d->dtSkyTime->dateTime() <= QDateTime::currentDateTime());
    // The time is the present one, so the zone's name depends on the season in which the test
    // runs. The text "UTC+0" below fits both +01:00 and +02:00 for the same reason.
    QVERIFY2(d->dtSkyTime->text().endsWith(QStringLiteral("CET")) ||
                 d->dtSkyTime->text().endsWith(QStringLiteral("CEST")),
             qPrintable(d->dtSkyTime->text()));
    QCOMPARE(d->edLatitude->text(), QString());
    QCOMPARE(d->edLongitude->text(), QString());
    QVERIFY2(d->lblSkyResult->text().startsWith(QStringLiteral("Moon, ")), qPrintable(d->lblSkyResult->text()));
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral(" local time (UTC+0")));
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral(", seen from the Earth's centre: ")));
    QVERIFY(d->btnSkyOK->isEnabled());
}

void TstSkyDialog::okWritesTheBaseAngle_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("base");
    // Worked out from the rounded boxes, not from the exact diameter: 34′ 2.2″ is 0.567278°, while
    // the result line says 0.567265°.
    QTest::addColumn<double>("degrees"); // the base angle the boxes then hold
    // Stellarium: 0.5672654°, 0.5571424° and 0.5278282°.
    const QString local = QStringLiteral("2023-08-31 03:36:00 local time (UTC+02:00)");
    QTest::newRow("Moon high") << "en" << 0 << "-12.5"
                               << "-22.5"
                               << "Moon, " + local + ", seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)"
                               << QStringList{"0", "34", "2.2"} << 34 / 60.0 + 2.2 / 3600;
    // The comma belongs to the boxes only, both those typed into and those written. The result
    // line keeps its decimal points in either locale.
    QTest::newRow("decimal comma") << "de" << 0 << "-12,5"
                                   << "-22,5"
                                   << "Moon, " + local + ", seen from 12.5° S 22.5° W: 0° 34′ 2.2″ (0.567265°)"
                                   << QStringList{"0", "34", "2,2"} << 34 / 60.0 + 2.2 / 3600;
    // Two empty boxes stand for the Earth's centre.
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

void TstSkyDialog::okWritesTheBaseAngle()
{
    QFETCH(QString, locale);
    QFETCH(int, body);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, result);
    QFETCH(QStringList, base);
    QFETCH(double, degrees);
    // This comes before Start(), since a QLocale made earlier would keep the old default.
    QLocale::setDefault(locale == QStringLiteral("de") ? QLocale(QLocale::German)
                                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    // Created before Start(), so that the empty log at the end covers the start as well.
    MessageLog log;
    Start();
    ShowMeasurePage();
    // The measure circle as large as the base circle: the measured angle is the base angle.
    const int coarse = Form2->TrackBar3->value(), fine = Form2->TrackBar1->value();
    // The sliders were read while they stood for the base circle. Choosing the other item comes
    // first, then the same values are set for the measure circle; the widths compared below
    // confirm that this worked.
    Form2->RadioGroup2->Item(1)->click();
    Form2->TrackBar3->setValue(coarse);
    Form2->TrackBar1->setValue(fine);
    QCOMPARE(MeasureForm->ShpMeasure1->width(), MainForm->shpBase->width());
    OpenDialog();
    TSkyDialog *d = Dialog();
    d->cbSkyBody->setCurrentIndex(body);
    // QComboBox emits activated only when a user chooses, not on setCurrentIndex, so the test
    // emits it itself.
    emit d->cbSkyBody->activated(body);
    d->dtSkyTime->setDateTime(kMoonHigh);
    PasteInto(d->edLatitude, latitude);
    PasteInto(d->edLongitude, longitude);
    // Compared before OK, while the dialog still shows what it is about to write.
    QCOMPARE(d->lblSkyResult->text(), result);
    d->btnSkyOK->click();
    QVERIFY(!d->isVisible());
    QCOMPARE((QStringList{Form2->edDeg1->text(), Form2->edMin1->text(), Form2->edSec1->text()}), base);
    // With equal circles the measured angle is the base angle. The tolerance is far below the
    // 0.000013° between the rounded and the exact value, so it shows that the boxes' value is the
    // one in use.
    QVERIFY2(std::abs(double(MeasuredAngle) - degrees) < 1e-12, qPrintable(Num(MeasuredAngle)));
    QCOMPARE(log.texts, QStringList());
}

void TstSkyDialog::placeBoxesAreChecked_data()
{
    QTest::addColumn<bool>("latitudeBox");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The 10 is the value that the test puts in both boxes before it pastes.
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
    QTest::newRow("a lone minus, as in every box") << false << "-"
                                                   << "- is not a valid number." + back;
    // The limit is allowed. An empty message marks a text that has to be accepted.
    QTest::newRow("the limit itself") << true << "-90"
                                      << "";
    QTest::newRow("emptied: from the centre") << false << ""
                                              << "";
}

void TstSkyDialog::placeBoxesAreChecked()
{
    QFETCH(bool, latitudeBox);
    QFETCH(QString, text);
    QFETCH(QString, message);
    MessageLog log;
    OpenDialog();
    QLineEdit *box = latitudeBox ? Dialog()->edLatitude : Dialog()->edLongitude;
    // Both boxes get a valid value first: there is then a previous value to return to, and the
    // pair stays complete while one box is tried.
    Dialog()->edLatitude->setText(QStringLiteral("10"));
    Dialog()->edLongitude->setText(QStringLiteral("10"));
    PasteInto(box, text);
    if (message.isEmpty()) {
        QCOMPARE(log.texts, QStringList());
        QCOMPARE(box->text(), text);
    } else {
        // Exactly one message, and the box falls back to its old text instead of keeping the
        // refused one.
        QCOMPARE(log.texts, QStringList{message});
        QCOMPARE(box->text(), QStringLiteral("10"));
    }
}

void TstSkyDialog::placeNeedsBothBoxes()
{
    MessageLog log;
    OpenDialog();
    TSkyDialog *d = Dialog();
    PasteInto(d->edLatitude, QStringLiteral("51.5"));
    // Half a place is reported in the result line and by the disabled OK, not by a message: the
    // log at the end has to be empty.
    QCOMPARE(d->lblSkyResult->text(), QStringLiteral("Give both the latitude and the longitude, or neither."));
    QVERIFY(!d->btnSkyOK->isEnabled());
    PasteInto(d->edLongitude, QStringLiteral("0"));
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral("seen from 51.5° N 0° E: ")));
    QVERIFY(d->btnSkyOK->isEnabled());
    // Emptying one box of a full pair is the same half state again, this time with only the
    // longitude left.
    PasteInto(d->edLatitude, QString());
    QVERIFY(!d->btnSkyOK->isEnabled());
    PasteInto(d->edLongitude, QString());
    QVERIFY(d->lblSkyResult->text().contains(QStringLiteral("seen from the Earth's centre: ")));
    QVERIFY(d->btnSkyOK->isEnabled());
    QCOMPARE(log.texts, QStringList());
}

void TstSkyDialog::keepsItsChoicesAndCancelWritesNothing()
{
    OpenDialog();
    TSkyDialog *d = Dialog();
    d->cbSkyBody->setCurrentIndex(6);
    emit d->cbSkyBody->activated(6);
    d->dtSkyTime->setDateTime(kMoonHigh);
    PasteInto(d->edLatitude, QStringLiteral("28.76"));
    PasteInto(d->edLongitude, QStringLiteral("-17.88"));
    // Kept to compare after the dialog is opened again: the same line means that body, time and
    // place all survived.
    const QString line = d->lblSkyResult->text();
    QVERIFY2(line.startsWith(QStringLiteral("Saturn's globe without its rings, 2023-08-31 03:36:00")),
             qPrintable(line));
    d->btnSkyCancel->click();
    QVERIFY(!d->isVisible());
    // The boxes still hold what they had before the dialog was opened.
    QCOMPARE(Form2->edDeg1->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edMin1->text(), QStringLiteral("0"));
    QCOMPARE(Form2->edSec1->text(), QStringLiteral("0.0"));
    // The button is clicked directly, without OpenDialog(), so the Measure page is not entered a
    // second time.
    Form2->btnBaseFromSky->click();
    QVERIFY(d->isVisible());
    QCOMPARE(d->cbSkyBody->currentIndex(), 6);
    // The time chosen earlier is kept; only the first opening starts from the present.
    QCOMPARE(d->dtSkyTime->dateTime(), kMoonHigh);
    QCOMPARE(d->edLatitude->text(), QStringLiteral("28.76"));
    QCOMPARE(d->edLongitude->text(), QStringLiteral("-17.88"));
    QCOMPARE(d->lblSkyResult->text(), line);
}

QTEST_MAIN(TstSkyDialog)
#include "tst_skydialog.moc"
