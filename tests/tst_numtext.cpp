#include "entry/numtext.h"

#include <QTest>

class TstNumText : public QObject {
    Q_OBJECT
private slots:
    void formatGeneral();
};

void TstNumText::formatGeneral()
{
    QCOMPARE(numtext::FormatGeneral(206264806247096000.0L, '.'), QStringLiteral("2.06264806247096E17"));
}

QTEST_APPLESS_MAIN(TstNumText)
#include "tst_numtext.moc"
