// The Convert page: when it converts, how the result shows, when it may be
// copied and what arrives in the distance and size boxes.
#include "convert/units.h"
#include "regional.h"
#include "testutil.h"

#include <QLocale>

using namespace testutil;

namespace {

// Extra features on and the Convert page shown, so that its boxes take the focus.
void OpenConvertPage()
{
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(3);
    QVERIFY(Form2->pnlConvert->isVisible());
}

// Picks the units as a user would and leaves the amount box, which converts.
void Convert(const QString &amount, int from, int to)
{
    PasteInto(Form2->Edit1, amount);
    Form2->ComboBox3->setCurrentIndex(from);
    Form2->ComboBox4->setCurrentIndex(to);
    Leave(Form2->Edit1);
}

const QString kTooSmall = QStringLiteral("Cannot copy the calculated value - it is too small.\r"
                                         "The value needs to be significant to 3 decimal places (rounded)");
const QString kTooLarge = QStringLiteral("The result is too large to compute.");

} // namespace

class TstConvertPage : public WindowsTest {
    Q_OBJECT
public:
    TstConvertPage() : WindowsTest({"groupingEnglish", "groupingGermanFullStop", "groupingFrenchNarrowNoBreakSpace", "groupingSwissApostrophe"}) {}

private slots:
    void resultAndCopy_data();
    void resultAndCopy();
    void tooSmallMessageHasTwoLines();
    void groupingEnglish();
    void groupingGermanFullStop();
    void groupingFrenchNarrowNoBreakSpace();
    void groupingSwissApostrophe();
    void unitChoiceConvertsTypingDoesNot();
    void amountBoxChecks();
    void overflowIsTooLargeToCompute();
    void clearConvertsBetweenTheUnitsShown();
};

void TstConvertPage::resultAndCopy_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message"); // empty: can be copied
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("copied"); // what the boxes then hold; "rejected": above their maximum
    QTest::newRow("same unit") << "1" << 0 << 0 << "1"
                               << "" << 0 << "1";
    QTest::newRow("zero") << "0" << 3 << 6 << "0"
                          << "" << 0 << "0";
    QTest::newRow("0.0004 too small") << "0.0004" << 2 << 2 << "0.0004" << kTooSmall << 59 << "0";
    QTest::newRow("0.0006 copied rounded") << "0.0006" << 2 << 2 << "0.0006"
                                           << "" << 0 << "0.001";
    QTest::newRow("negative shown, not copied") << "-5" << 1 << 0 << "-8.04672" << kTooSmall << 59 << "0";
    QTest::newRow("1 km in Mly shows 0") << "1" << 0 << 8 << "0" << kTooSmall << 59 << "0";
    QTest::newRow("grouped result copied") << "12756" << 0 << 0 << "12,756"
                                           << "" << 0 << "12756";
    QTest::newRow("parsec in light years") << "1" << 6 << 5 << "3.263797626"
                                           << "" << 0 << "3.264";
    QTest::newRow("km to miles") << "1" << 0 << 1 << "0.62137119224"
                                 << "" << 0 << "0.621";
    QTest::newRow("975 ly in km shown") << "975" << 5 << 0 << "9,217,898,581,612,500"
                                        << "" << 0 << "rejected";
    QTest::newRow("100 ly in km copied, box refuses") << "100" << 5 << 0 << "945,425,495,550,000"
                                                      << "" << 0 << "rejected";
    QTest::newRow("1000 ly in km too large") << "1000" << 5 << 0 << "############" << kTooLarge << 135 << "0";
}

void TstConvertPage::resultAndCopy()
{
    QFETCH(QString, amount);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(int, left);
    QFETCH(QString, copied);
    MessageLog log;
    OpenConvertPage();
    Convert(amount, from, to);
    QCOMPARE(Form2->lblResult->text(), shown);
    const bool copyable = message.isEmpty();
    QCOMPARE(Form2->Button3->isEnabled(), copyable);
    QCOMPARE(Form2->Button4->isEnabled(), copyable);
    QCOMPARE(Form2->lblCannot->isVisible(), !copyable);
    if (!copyable) {
        QCOMPARE(Form2->lblCannot->text(), message);
        QCOMPARE(Form2->lblCannot->x(), left);
        QCOMPARE(Form2->lblCannot->y(), 225);
    }
    // The handler runs even on a disabled button when called directly; only the
    // enabled ones are a user's way to copy.
    if (copyable) {
        Form2->Button3->click();
        Form2->Button4->click();
        if (copied == QStringLiteral("rejected")) {
            QCOMPARE(log.texts.size(), 2);
            QVERIFY2(log.texts[0].contains(QStringLiteral(" is greater than the allowed maximum value 99999999999\r"
                                                          "Reinstating the previous value 0")),
                     qPrintable(log.texts[0]));
            copied = QStringLiteral("0");
        } else {
            QVERIFY(log.texts.isEmpty());
        }
        QCOMPARE(Form2->edDistance->text(), copied);
        QCOMPARE(Form2->edSize->text(), copied);
        QVERIFY(Form2->pnlConvert->isVisible());
    }
    // A result that is copyable again hides the message.
    Convert(QStringLiteral("2"), 0, 0);
    QVERIFY(!Form2->lblCannot->isVisible());
    QVERIFY(Form2->Button3->isEnabled());
}

void TstConvertPage::tooSmallMessageHasTwoLines()
{
    OpenConvertPage();
    Convert(QStringLiteral("0.0004"), 0, 0);
    const int line = Form2->lblCannot->fontMetrics().height();
    QVERIFY2(Form2->lblCannot->height() >= 2 * line, qPrintable(QString::number(Form2->lblCannot->height())));
    // Sized to its text: the long first line is not cut.
    QVERIFY(Form2->lblCannot->width() >=
            Form2->lblCannot->fontMetrics().horizontalAdvance(kTooSmall.section(QChar(13), 0, 0)));
}

// The locale is read once at start, so each locale is a test of its own.
static void RegionalGroupingCopies(const char *locale, bool neither)
{
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    MessageLog log;
    Start();
    const QString group = QLocale().groupSeparator();
    // Grouping with neither a full stop nor a comma is what the copy once failed on.
    QCOMPARE(group != QStringLiteral(".") && group != QStringLiteral(","), neither);
    const QChar dec = DecimalSymbol;
    OpenConvertPage();
    Convert(QStringLiteral("12756"), 0, 0);
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("12") + group + QStringLiteral("756"));
    Form2->Button3->click();
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("12756"));
    QCOMPARE(DistanceValue, 12756.0L);

    Convert(QStringLiteral("1234567") + dec + QStringLiteral("25"), 0, 0);
    QCOMPARE(Form2->lblResult->text(),
             QStringLiteral("1") + group + QStringLiteral("234") + group + QStringLiteral("567") + dec + "25");
    Form2->Button4->click();
    QCOMPARE(Form2->edSize->text(), QStringLiteral("1234567") + dec + QStringLiteral("25"));
    QVERIFY(log.texts.isEmpty());
}

void TstConvertPage::groupingEnglish()
{
    RegionalGroupingCopies("en_US", false);
}
void TstConvertPage::groupingGermanFullStop()
{
    RegionalGroupingCopies("de_DE", false);
}
void TstConvertPage::groupingFrenchNarrowNoBreakSpace()
{
    RegionalGroupingCopies("fr_FR", true);
}
void TstConvertPage::groupingSwissApostrophe()
{
    RegionalGroupingCopies("de_CH", true);
}

void TstConvertPage::unitChoiceConvertsTypingDoesNot()
{
    OpenConvertPage();
    TypeInto(Form2->Edit1, QStringLiteral("3"));
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("0"));
    Form2->ComboBox4->setCurrentIndex(1);
    emit Form2->ComboBox4->activated(1);
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("1.86411357672"));
    Form2->ComboBox3->setCurrentIndex(4);
    emit Form2->ComboBox3->activated(4);
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("278,867,421.801"));
}

void TstConvertPage::amountBoxChecks()
{
    MessageLog log;
    OpenConvertPage();
    TypeInto(Form2->Edit1, QStringLiteral("12"));
    Leave(Form2->Edit1);
    Enter(Form2->Edit1);
    Form2->Edit1->end(false);
    QTest::keyClicks(Form2->Edit1, QStringLiteral("x"));
    QCOMPARE(Form2->Edit1->text(), QStringLiteral("12"));
    QCOMPARE(log.texts.size(), 1);
    QVERIFY(log.texts[0].startsWith(QStringLiteral("12x is not a valid number.")));
    Form2->Edit1->selectAll();
    QTest::keyClick(Form2->Edit1, Qt::Key_Backspace);
    QCOMPARE(Form2->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(Form2->Edit1->selectedText(), QStringLiteral("0"));
    Leave(Form2->Edit1);
    PasteInto(Form2->Edit1, QStringLiteral("100000000000"));
    QCOMPARE(Form2->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(log.texts.size(), 2);
}

// A conversion beyond the extended range is too large to compute: the result
// of the amount before must not stay on show, ready to be copied.
void TstConvertPage::overflowIsTooLargeToCompute()
{
    MessageLog log;
    OpenConvertPage();
    Convert(QStringLiteral("7"), 0, 0);
    Form2->ComboBox4->setCurrentIndex(0);
    PasteInto(Form2->Edit1, QStringLiteral("-1E4920"));
    Form2->ComboBox3->setCurrentIndex(8);
    emit Form2->ComboBox3->activated(8);
    QCOMPARE(log.texts, QStringList());
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("############"));
    QVERIFY(!Form2->Button3->isEnabled());
    QVERIFY(!Form2->Button4->isEnabled());
    QVERIFY(Form2->lblCannot->isVisible());
    QCOMPARE(Form2->lblCannot->text(), kTooLarge);
    QCOMPARE(Form2->lblCannot->x(), 135);
    // The next amount that converts is shown and copyable again.
    Convert(QStringLiteral("2"), 0, 0);
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("2"));
    QVERIFY(Form2->Button3->isEnabled());
    QVERIFY(!Form2->lblCannot->isVisible());
}

// Clear puts both unit lists back on their first unit; the result shown is then
// the amount between those, and that is what a copy carries.
void TstConvertPage::clearConvertsBetweenTheUnitsShown()
{
    MessageLog log;
    OpenConvertPage();
    Convert(QStringLiteral("10"), 1, 0);
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("16.09344"));
    Form2->TabControl1->setCurrentIndex(0);
    QTest::mouseClick(Form2->btnClear, Qt::LeftButton);
    Form2->cbExtra->setChecked(true);
    Form2->TabControl1->setCurrentIndex(3);
    QCOMPARE(Form2->ComboBox3->currentIndex(), 0);
    QCOMPARE(Form2->ComboBox4->currentIndex(), 0);
    QCOMPARE(Form2->Edit1->text(), QStringLiteral("10"));
    QCOMPARE(Form2->lblResult->text(), QStringLiteral("10"));
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(Form2->edDistance->text(), QStringLiteral("10"));
    QCOMPARE(log.texts, QStringList());
}

QTEST_MAIN(TstConvertPage)
#include "tst_convertpage.moc"
