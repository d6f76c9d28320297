/*
 * Drives the main form once from start-up: an over-limit degree entry is refused with one message,
 * then a size is calculated.
 */
#include "testutil.h"

using namespace testutil;

class TstSmoke : public QObject {
    Q_OBJECT
private slots:
    void typingAndRejecting();
};

void TstSmoke::typingAndRejecting()
{
    RealBoxes boxes;
    Start();
    TypeInto(Form2->edDeg, QStringLiteral("99"));
    QCOMPARE(Form2->edDeg->text(), QStringLiteral("0"));
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts[0],
             QStringLiteral("99 is greater than the allowed maximum value 89\rReinstating the previous value 0"));
    TypeInto(Form2->edDistance, QStringLiteral("100"));
    TypeInto(Form2->edDeg, QStringLiteral("1"));
    Form2->Button1->click();
    // At distance 100, an angle of 1 degree spans about 1.75, shown rounded to 2.
    QCOMPARE(Form2->edSize->text(), QStringLiteral("2"));
}

QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
