/*
 * Checks the numtext functions with tables of rows: each _data slot fills a table, and Qt Test
 * then calls the slot of the same name once per row. That slot fetches the row by column name,
 * calls one function and compares the answer with the row. The slots share no state, so they can
 * run alone or in any order. The tables cover reading decimals and integers, the messages for a
 * refused entry, trimming a text while it is typed, dropping grouping symbols and writing a
 * number. Where a decimal symbol matters it is an argument, tried as a full stop and as a comma.
 */
#include "entry/numtext.h"
#include "regional.h"

#include "longdouble.h"

#include <QTest>

// Expected values are long double literals, rounded by the compiler, so they do
// not depend on the reader under test.

class TstNumText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a table by name: the slot's name plus _data. Rename one of a pair without the
    // other and the test runs without its rows, so its first QFETCH fails.
    void readDecimal_data();
    void readDecimal();
    void readDecimalLength_data();
    void readDecimalLength();
    void readInteger_data();
    void readInteger();
    void integerEntryError_data();
    void integerEntryError();
    void floatEntryError_data();
    void floatEntryError();
    void firstFloatOKtoGo_data();
    void firstFloatOKtoGo();
    void removeGroupingSymbols_data();
    void removeGroupingSymbols();
    void formatGeneral_data();
    void formatGeneral();
};

// Rows that must be read come first, then rows that must be refused. The value in a refused row is
// a filler, because readDecimal() compares it only when valid is true.
void TstNumText::readDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<bool>("valid");
    // The cells of a row are matched to the columns by order and type, so each value needs the L
    // suffix; a plain double would fail the type check of Qt Test.
    QTest::addColumn<long double>("value");

    const QChar dot('.'), comma(',');
    QTest::newRow("integer") << "12" << dot << true << 12.0L;
    QTest::newRow("leading zeros") << "00012" << dot << true << 12.0L;
    QTest::newRow("fraction") << "12.5" << dot << true << 12.5L;
    // 59.9 and 0.1 have no exact binary form. Since the comparison is exact, the reader must land
    // on the same long double as the literal; where long double is wider than double, a detour
    // through double would fail here.
    QTest::newRow("nearest to 59.9") << "59.9" << dot << true << 59.9L;
    QTest::newRow("nearest to 0.1") << "0.1" << dot << true << 0.1L;
    QTest::newRow("distance maximum") << "99999999999" << dot << true << 99999999999.0L;
    QTest::newRow("trailing symbol") << "5." << dot << true << 5.0L;
    QTest::newRow("leading symbol") << ".5" << dot << true << 0.5L;
    // A symbol with no digit on either side counts as zero, with or without a sign. A sign alone
    // is refused, see the lone minus and lone plus rows.
    QTest::newRow("lone symbol") << "." << dot << true << 0.0L;
    QTest::newRow("minus lone symbol") << "-." << dot << true << 0.0L;
    QTest::newRow("plus lone symbol") << "+." << dot << true << 0.0L;
    QTest::newRow("minus") << "-5" << dot << true << -5.0L;
    QTest::newRow("plus") << "+5" << dot << true << 5.0L;
    QTest::newRow("exponent E") << "1E3" << dot << true << 1000.0L;
    QTest::newRow("exponent e") << "1e3" << dot << true << 1000.0L;
    QTest::newRow("exponent plus") << "1.5E+2" << dot << true << 150.0L;
    QTest::newRow("exponent minus") << "1.5e-2" << dot << true << 0.015L;
    QTest::newRow("negative exponent form") << "-1E-2" << dot << true << -0.01L;
    QTest::newRow("leading symbol exponent") << ".5E1" << dot << true << 5.0L;
    QTest::newRow("trailing symbol exponent") << "5.E1" << dot << true << 50.0L;
    // The lone symbol stands for a zero mantissa here too, so this is 0 times 10 to the 5th.
    // Without the symbol, "E5" has no mantissa and is refused.
    QTest::newRow("lone symbol exponent") << ".E5" << dot << true << 0.0L;
    QTest::newRow("blanks around") << "  12.5  " << dot << true << 12.5L;
    // Control characters are dropped at both ends just like blanks, here a tab, a line break and
    // U+0001.
    QTest::newRow("control chars around") << QStringLiteral("\t\r\n12\x01") << dot << true << 12.0L;
    // The text is built from QChar(0) because a NUL inside a plain string literal would end it.
    // The reader sees three characters, and the outer two are dropped.
    QTest::newRow("nul around") << QString(QChar(0)) + "7" + QChar(0) << dot << true << 7.0L;
    QTest::newRow("comma fraction") << "12,5" << comma << true << 12.5L;
    QTest::newRow("comma lone") << "," << comma << true << 0.0L;
    QTest::newRow("comma trailing") << "5," << comma << true << 5.0L;
    QTest::newRow("comma exponent") << "1,5E2" << comma << true << 150.0L;
    // Just under the largest finite value of an 80-bit extended long double, so the row needs a
    // platform whose long double has at least that range. The refused 1.2E4932 lies just over the
    // same edge.
    QTest::newRow("near top of range") << "1.18973149535723176502E4932" << dot << true << 1.18973149535723176502E4932L;
    // The two ends of the range are treated differently: a value too small to hold is valid and
    // reads as zero, while one too large is refused.
    QTest::newRow("far below range reads zero") << "1E-5000" << dot << true << 0.0L;
    // The sign of the zero is left open, because -0.0 and 0.0 compare equal.
    QTest::newRow("far below range negative") << "-1E-5000" << dot << true << 0.0L;
    // An exponent of twenty nines does not fit a 64-bit integer, so gathering its digits must not
    // wrap round. Below the range it gives zero, and the matching row above the range is refused.
    QTest::newRow("huge exponent below") << "1E-99999999999999999999" << dot << true << 0.0L;
    // A zero mantissa decides the result before the size of the exponent does; 1 in place of 0
    // would be out of range.
    QTest::newRow("zero with huge exponent") << "0E99999" << dot << true << 0.0L;

    QTest::newRow("empty") << "" << dot << false << 0.0L;
    QTest::newRow("blanks only") << "   " << dot << false << 0.0L;
    QTest::newRow("lone minus") << "-" << dot << false << 0.0L;
    QTest::newRow("lone plus") << "+" << dot << false << 0.0L;
    // Once the exponent mark is there, at least one digit must follow it. The reader must not fall
    // back to the "1" in front.
    QTest::newRow("mark without digits") << "1E" << dot << false << 0.0L;
    QTest::newRow("mark and sign without digits") << "1E+" << dot << false << 0.0L;
    QTest::newRow("mark and minus without digits") << "1e-" << dot << false << 0.0L;
    QTest::newRow("exponent without mantissa") << "E5" << dot << false << 0.0L;
    QTest::newRow("sign and exponent only") << "-E5" << dot << false << 0.0L;
    QTest::newRow("two symbols") << "1.2.3" << dot << false << 0.0L;
    QTest::newRow("two lone symbols") << ".." << dot << false << 0.0L;
    // With a full stop as symbol the comma is refused wherever it stands, not skipped. Dropping
    // grouping symbols is a separate step, RemoveGroupingSymbols, which the reader does not do
    // itself.
    QTest::newRow("grouping inside") << "1,5" << dot << false << 0.0L;
    QTest::newRow("grouping thousands") << "1,000" << dot << false << 0.0L;
    QTest::newRow("grouping first") << ",5" << dot << false << 0.0L;
    QTest::newRow("grouping last") << "5," << dot << false << 0.0L;
    QTest::newRow("grouping alone") << "," << dot << false << 0.0L;
    QTest::newRow("full stop under comma") << "1.5" << comma << false << 0.0L;
    QTest::newRow("full stop thousands under comma") << "1.000,5" << comma << false << 0.0L;
    // Blanks are dropped at the ends only; between two digits, after the sign or before the
    // exponent mark they make the text invalid.
    QTest::newRow("blank inside") << "1 2" << dot << false << 0.0L;
    QTest::newRow("tab inside") << "1\t2" << dot << false << 0.0L;
    QTest::newRow("blank after sign") << "- 5" << dot << false << 0.0L;
    QTest::newRow("blank before exponent") << "1 E5" << dot << false << 0.0L;
    QTest::newRow("two signs") << "+-5" << dot << false << 0.0L;
    QTest::newRow("double minus") << "--5" << dot << false << 0.0L;
    QTest::newRow("sign after") << "5-" << dot << false << 0.0L;
    QTest::newRow("decimal exponent") << "1E5.0" << dot << false << 0.0L;
    QTest::newRow("two exponents") << "1E5E5" << dot << false << 0.0L;
    QTest::newRow("letter") << "12a" << dot << false << 0.0L;
    QTest::newRow("word") << "abc" << dot << false << 0.0L;
    // Hex, inf and nan are forms that the C library's strtold accepts, so a reader that hands the
    // text straight to it would let these rows through.
    QTest::newRow("hex") << "0x10" << dot << false << 0.0L;
    QTest::newRow("inf") << "inf" << dot << false << 0.0L;
    QTest::newRow("nan") << "nan" << dot << false << 0.0L;
    QTest::newRow("other exponent letter") << "1d5" << dot << false << 0.0L;
    // U+0667 is the Arabic-Indic digit seven, for which QChar::isDigit is true. Digits must
    // therefore be tested against '0' to '9'.
    QTest::newRow("non-ascii digit") << QString(QChar(0x0667)) << dot << false << 0.0L;
    // QString::trimmed would remove a no-break space, so it drops more than the reader may.
    QTest::newRow("no-break space around") << QString(QChar(0xA0)) + "5" << dot << false << 0.0L;
    QTest::newRow("above range") << "1E5000" << dot << false << 0.0L;
    QTest::newRow("below negative range") << "-1E5000" << dot << false << 0.0L;
    QTest::newRow("just above range") << "1.2E4932" << dot << false << 0.0L;
    QTest::newRow("huge exponent above") << "1E99999999999999999999" << dot << false << 0.0L;
}

void TstNumText::readDecimal()
{
    QFETCH(QString, text);
    QFETCH(QChar, symbol);
    QFETCH(bool, valid);
    QFETCH(long double, value);
    const auto v = numtext::ReadDecimal(text, symbol);
    // QCOMPARE leaves the slot on a mismatch, so when valid is true the optional is known to hold
    // a value before it is dereferenced below.
    QCOMPARE(v.has_value(), valid);
    // The comparison is exact on purpose, with no tolerance, so an error in the last bit fails the
    // row.
    if (valid)
        QVERIFY2(*v == value, qPrintable(Show(*v) + " != " + Show(value)));
}

// Pins the length limit: 255 characters are read and 256 are refused, even when the value itself
// is as plain as zero.
void TstNumText::readDecimalLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<long double>("value");

    QTest::newRow("255 zeros") << QString(255, '0') << true << 0.0L;
    QTest::newRow("256 zeros") << QString(256, '0') << false << 0.0L;
    QTest::newRow("255 chars 1E254") << "1" + QString(254, '0') << true << 1E254L;
    QTest::newRow("256 chars 1E255") << "1" + QString(255, '0') << false << 0.0L;
    // The limit applies after the blanks are dropped: the text has 2 + 254 + 1 + 2 = 259
    // characters, of which 255 remain.
    QTest::newRow("255 chars between blanks") << "  " + QString(254, '0') + "7  " << true << 7.0L;
    // 2 + 248 + 5 = 255 characters. The 1 stands in the 249th decimal place, so the value is
    // 1E-249 times 1E250 = 10. Neither the leading zeros nor the exponent may be lost on the way.
    QTest::newRow("255 chars with exponent") << "0." + QString(248, '0') + "1E250" << true << 10.0L;
}

void TstNumText::readDecimalLength()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(long double, value);
    const auto v = numtext::ReadDecimal(text, '.');
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QVERIFY2(*v == value, qPrintable(Show(*v) + " != " + Show(value)));
}

// Integers follow stricter rules than decimals at the ends: blanks and tabs may lead, but nothing
// may trail, and a leading newline is refused.
void TstNumText::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "7" << true << 7;
    QTest::newRow("leading blank") << " 7" << true << 7;
    QTest::newRow("leading tab") << "\t7" << true << 7;
    QTest::newRow("blanks and tabs") << " \t 7" << true << 7;
    QTest::newRow("blank before sign") << " -7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-7" << true << -7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the literal would take a
    // wider type and no longer match the int column.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    // The range is judged by the value and not by the number of digits: 21 digits here, yet still
    // the largest int.
    QTest::newRow("int max zero padded") << "000000000002147483647" << true << 2147483647;
    QTest::newRow("255 chars") << QString(254, '0') + "7" << true << 7;

    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    QTest::newRow("far above") << "99999999999999999999" << false << 0;
    // The value would be 7, as in the 255-character row above; the length alone makes it invalid.
    QTest::newRow("256 chars") << QString(255, '0') + "7" << false << 0;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    QTest::newRow("trailing tab") << "7\t" << false << 0;
    QTest::newRow("leading newline") << "\n7" << false << 0;
    // A decimal form is refused even when its value is whole, and so is an exponent.
    QTest::newRow("decimal") << "3.0" << false << 0;
    QTest::newRow("comma") << "3,0" << false << 0;
    QTest::newRow("exponent") << "1E3" << false << 0;
    QTest::newRow("letter") << "7a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank only") << " " << false << 0;
    QTest::newRow("lone plus") << "+" << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("two signs") << "+-7" << false << 0;
    QTest::newRow("blank after sign") << "- 7" << false << 0;
    QTest::newRow("non-ascii digit") << QString(QChar(0x0667)) << false << 0;
}

void TstNumText::readInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto v = numtext::ReadInteger(text);
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, value);
}

// A text is first read as an integer and then held against the maximum, so there are two messages,
// one for each step that can fail.
void TstNumText::integerEntryError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prevText");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("message"); // empty: the text passes

    QTest::newRow("plain") << "7"
                           << "0" << 89 << "";
    QTest::newRow("leading blank") << " 7"
                                   << "0" << 89 << "";
    QTest::newRow("plus") << "+7"
                          << "0" << 89 << "";
    QTest::newRow("leading zeros") << "007"
                                   << "0" << 89 << "";
    // There is no lower bound in this check: a negative number passes under a positive maximum.
    QTest::newRow("negative") << "-5"
                              << "0" << 89 << "";
    QTest::newRow("equal to maximum") << "89"
                                      << "0" << 89 << "";
    QTest::newRow("minutes maximum") << "59"
                                     << "0" << 59 << "";
    // The message holds the typed text, the maximum and the previous text, with a carriage return
    // between its two sentences. The bound is inclusive: 89 passes in the row above and 90 does
    // not.
    QTest::newRow("above maximum")
        << "90"
        << "0" << 89 << "90 is greater than the allowed maximum value 89\rReinstating the previous value 0";
    QTest::newRow("above minutes maximum")
        << "60"
        << "12" << 59 << "60 is greater than the allowed maximum value 59\rReinstating the previous value 12";
    // The text is shown as typed, so its trailing blank and the blank of the sentence give two in
    // a row.
    QTest::newRow("trailing blank") << "7 "
                                    << "0" << 89 << "7  is not a valid number.\rReinstating the previous value 0";
    QTest::newRow("decimal") << "3.0"
                             << "12" << 89 << "3.0 is not a valid number.\rReinstating the previous value 12";
    // One above the largest int is reported as not valid rather than as too great, because reading
    // fails before the maximum is looked at.
    QTest::newRow("out of 32-bit range") << "2147483648"
                                         << "0" << 89
                                         << "2147483648 is not a valid number.\rReinstating the previous value 0";
    // The empty text is an error here, and the message then starts with a blank because nothing
    // stands before it.
    QTest::newRow("empty") << ""
                           << "5" << 59 << " is not a valid number.\rReinstating the previous value 5";
    QTest::newRow("negative maximum")
        << "-5"
        << "-20" << -10 << "-5 is greater than the allowed maximum value -10\rReinstating the previous value -20";
}

void TstNumText::integerEntryError()
{
    QFETCH(QString, text);
    QFETCH(QString, prevText);
    QFETCH(int, maximum);
    QFETCH(QString, message);
    const auto m = numtext::IntegerEntryError(text, prevText, maximum);
    // A missing message becomes an empty string, so passing and failing rows share one comparison.
    QCOMPARE(m.value_or(QString()), message);
    // The line above cannot tell a missing message from an empty one. This demands that a passing
    // text gives no message at all.
    QVERIFY(!message.isEmpty() || !m.has_value());
}

// Same two steps as for integers, with the decimal symbol added: it decides how the text is read
// and how the maximum is written in the message.
void TstNumText::floatEntryError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prevText");
    QTest::addColumn<long double>("maximum");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("message"); // empty: the text passes

    const QChar dot('.'), comma(',');
    QTest::newRow("60 above seconds")
        << "60"
        << "0.0" << 59.9L << dot
        << "60 is greater than the allowed maximum value 59.9\rReinstating the previous value 0.0";
    // The bound is inclusive, and the row relies on the text being read to the same long double as
    // the 59.9L it is compared with.
    QTest::newRow("equal to seconds maximum") << "59.9"
                                              << "0.0" << 59.9L << dot << "";
    QTest::newRow("just above seconds maximum")
        << "59.91"
        << "0.0" << 59.9L << dot
        << "59.91 is greater than the allowed maximum value 59.9\rReinstating the previous value 0.0";
    // A text that ends in 0 and the symbol is shown with one more 0, so "100." appears as "100.0".
    // This touches the message only; the value compared is 100.
    QTest::newRow("0 before symbol shown with 0")
        << "100."
        << "10" << 59.9L << dot
        << "100.0 is greater than the allowed maximum value 59.9\rReinstating the previous value 10";
    QTest::newRow("5 before symbol passes") << "15."
                                            << "1" << 59.9L << dot << "";
    QTest::newRow("zero seconds text") << "0.0"
                                       << "1" << 59.9L << dot << "";
    QTest::newRow("0 and symbol") << "0."
                                  << "1" << 59.9L << dot << "";
    QTest::newRow("negative") << "-5"
                              << "0.0" << 59.9L << dot << "";
    QTest::newRow("negative zero") << "-0.0"
                                   << "0.0" << 59.9L << dot << "";
    QTest::newRow("lone symbol") << "."
                                 << "0.0" << 59.9L << dot << "";
    // The grouping symbol is not removed before the check, so the text is reported as not valid
    // although 60.5 would also be too great.
    QTest::newRow("grouping symbol") << "60,5"
                                     << "0.0" << 59.9L << dot
                                     << "60,5 is not a valid number.\rReinstating the previous value 0.0";
    QTest::newRow("two symbols") << "1.2.3"
                                 << "1.2" << 59.9L << dot
                                 << "1.2.3 is not a valid number.\rReinstating the previous value 1.2";
    // The added 0 belongs to the way the text is shown, so it also appears when the text could not
    // be read.
    QTest::newRow("invalid shown with 0")
        << "1.20."
        << "1.2" << 59.9L << dot << "1.20.0 is not a valid number.\rReinstating the previous value 1.2";
    QTest::newRow("lone minus") << "-"
                                << "0" << 99999999999.0L << dot
                                << "- is not a valid number.\rReinstating the previous value 0";
    QTest::newRow("exponent without digits")
        << "1E"
        << "1" << 99999999999.0L << dot << "1E is not a valid number.\rReinstating the previous value 1";
    QTest::newRow("empty") << ""
                           << "0.000" << 99999999999.0L << dot
                           << " is not a valid number.\rReinstating the previous value 0.000";
    QTest::newRow("distance maximum") << "99999999999"
                                      << "0" << 99999999999.0L << dot << "";
    // The maximum has 11 digits and must appear in full, not in exponent form.
    QTest::newRow("above distance maximum") << "100000000000"
                                            << "0" << 99999999999.0L << dot
                                            << "100000000000 is greater than the allowed maximum value "
                                               "99999999999\rReinstating the previous value 0";
    QTest::newRow("fraction above distance maximum")
        << "99999999999.001"
        << "9" << 99999999999.0L << dot
        << "99999999999.001 is greater than the allowed maximum value 99999999999\rReinstating the previous "
           "value 9";
    // 1E11 is 100000000000, one more than the maximum. The message repeats the exponent form as it
    // was typed.
    QTest::newRow("exponent above distance maximum")
        << "1E11"
        << "0" << 99999999999.0L << dot
        << "1E11 is greater than the allowed maximum value 99999999999\rReinstating the previous value 0";
    QTest::newRow("exponent within distance maximum") << "1.5E10"
                                                      << "0" << 99999999999.0L << dot << "";
    // Too large for a long double, so there is no value to compare and the message is the one for
    // an unreadable text.
    QTest::newRow("outside extended range")
        << "1E5000"
        << "0" << 99999999999.0L << dot << "1E5000 is not a valid number.\rReinstating the previous value 0";
    // The maximum is written with the symbol in use, 59,9, while the previous text is repeated as
    // it was passed in.
    QTest::newRow("comma above seconds")
        << "60"
        << "0,0" << 59.9L << comma
        << "60 is greater than the allowed maximum value 59,9\rReinstating the previous value 0,0";
    QTest::newRow("comma 0 before symbol")
        << "100,"
        << "0,0" << 59.9L << comma
        << "100,0 is greater than the allowed maximum value 59,9\rReinstating the previous value 0,0";
    QTest::newRow("comma equal to maximum") << "59,9"
                                            << "0,0" << 59.9L << comma << "";
    QTest::newRow("comma zero seconds text") << "0,0"
                                             << "1" << 59.9L << comma << "";
    QTest::newRow("full stop under comma")
        << "59.9"
        << "0,0" << 59.9L << comma << "59.9 is not a valid number.\rReinstating the previous value 0,0";
}

void TstNumText::floatEntryError()
{
    QFETCH(QString, text);
    QFETCH(QString, prevText);
    QFETCH(long double, maximum);
    QFETCH(QChar, symbol);
    QFETCH(QString, message);
    const auto m = numtext::FloatEntryError(text, prevText, maximum, symbol);
    QCOMPARE(m.value_or(QString()), message);
    QVERIFY(!message.isEmpty() || !m.has_value());
}

// Settled is true in three cases: an empty text is filled with zeros, a text with too many
// characters after the symbol is cut, and a lone 0 or lone symbol is left as it is. The first two
// also write the new text to PrevText; in the remaining rows both strings stay untouched.
void TstNumText::firstFloatOKtoGo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("prevAfter"); // PrevText starts as "prev"

    const QChar dot('.'), comma(',');
    QTest::newRow("empty") << "" << 3 << dot << true << "0.000"
                           << "0.000";
    QTest::newRow("empty one place") << "" << 1 << dot << true << "0.0"
                                     << "0.0";
    QTest::newRow("empty comma two places") << "" << 2 << comma << true << "0,00"
                                            << "0,00";
    // Four characters follow the symbol and three are allowed, so the last one goes. The text is
    // cut and not rounded, which would have given 12.346.
    QTest::newRow("cut one over") << "12.3456" << 3 << dot << true << "12.345"
                                  << "12.345";
    QTest::newRow("cut two over") << "12.34567" << 3 << dot << true << "12.345"
                                  << "12.345";
    QTest::newRow("cut one place") << "12.34" << 1 << dot << true << "12.3"
                                   << "12.3";
    QTest::newRow("cut negative") << "-0.12345" << 3 << dot << true << "-0.123"
                                  << "-0.123";
    QTest::newRow("cut leading symbol") << ".1234" << 3 << dot << true << ".123"
                                        << ".123";
    // Counting starts after the first symbol and takes in every character, further symbols
    // included: of "2.3456" the first three, "2.3", remain. Whether the text is a number plays no
    // part.
    QTest::newRow("cut counts every char") << "1.2.3456" << 3 << dot << true << "1.2.3"
                                           << "1.2.3";
    QTest::newRow("cut counts letters") << "12.3x56" << 3 << dot << true << "12.3x5"
                                        << "12.3x5";
    QTest::newRow("comma cut") << "12,3456" << 3 << comma << true << "12,345"
                               << "12,345";
    // Exactly as many characters as allowed is not too many, so nothing is cut and the text is not
    // settled.
    QTest::newRow("exactly the places") << "12.345" << 3 << dot << false << "12.345"
                                        << "prev";
    QTest::newRow("whole") << "12" << 3 << dot << false << "12"
                           << "prev";
    QTest::newRow("trailing symbol") << "1234." << 3 << dot << false << "1234."
                                     << "prev";
    QTest::newRow("zero seconds like") << "0.0" << 3 << dot << false << "0.0"
                                       << "prev";
    // Settled without a change, unlike "0.0" in the row above, and PrevText keeps its old value.
    QTest::newRow("zero") << "0" << 3 << dot << true << "0"
                          << "prev";
    QTest::newRow("lone symbol") << "." << 3 << dot << true << "."
                                 << "prev";
    QTest::newRow("comma lone symbol") << "," << 3 << comma << true << ","
                                       << "prev";
    // Only the decimal symbol in use counts as the lone symbol; the other one is left unsettled.
    QTest::newRow("lone grouping symbol") << "," << 3 << dot << false << ","
                                          << "prev";
    QTest::newRow("full stop under comma") << "12.3456" << 3 << comma << false << "12.3456"
                                           << "prev";
    // Cutting to three characters would leave "1.5E1" and turn 1.5E16 into 15, so a text with an
    // exponent mark is left whole.
    QTest::newRow("exponent E not cut") << "1.5E16" << 3 << dot << false << "1.5E16"
                                        << "prev";
    QTest::newRow("exponent e not cut") << "1.5e16" << 3 << dot << false << "1.5e16"
                                        << "prev";
    QTest::newRow("long mantissa exponent not cut")
        << "2.06264806247096E17" << 3 << dot << false << "2.06264806247096E17"
        << "prev";
    QTest::newRow("comma exponent not cut") << "1,5E16" << 3 << comma << false << "1,5E16"
                                            << "prev";
}

void TstNumText::firstFloatOKtoGo()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(QChar, symbol);
    QFETCH(bool, settled);
    QFETCH(QString, after);
    QFETCH(QString, prevAfter);
    // A marker that differs from every text the function writes in these rows, so an untouched
    // PrevText can be told from a written one.
    QString prev = QStringLiteral("prev");
    // The function changes text and prev in place, so both are compared after the call. QFETCH
    // made a local copy of text, and the table keeps its own.
    QCOMPARE(numtext::FirstFloatOKtoGo(text, places, symbol, prev), settled);
    QCOMPARE(text, after);
    QCOMPARE(prev, prevAfter);
}

// The grouping symbol is whichever of full stop and comma is not the decimal symbol. It is removed
// by character, with no check that it separates groups of three.
void TstNumText::removeGroupingSymbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("result");

    const QChar dot('.'), comma(',');
    QTest::newRow("thousands") << "7,972" << dot << "7972";
    QTest::newRow("anywhere") << "1,5.5" << dot << "15.5";
    QTest::newRow("millions") << "1,234,567.25" << dot << "1234567.25";
    // With a comma as decimal symbol the full stop goes, and 12.756 becomes twelve thousand odd.
    // Passing the wrong symbol therefore changes the value instead of failing.
    QTest::newRow("comma variant") << "12.756" << comma << "12756";
    QTest::newRow("comma variant keeps comma") << "1.234,5" << comma << "1234,5";
    QTest::newRow("none") << "123.5" << dot << "123.5";
    QTest::newRow("none comma") << "123,5" << comma << "123,5";
    QTest::newRow("blank is no grouping symbol") << "1 234,5" << comma << "1 234,5";
    QTest::newRow("empty") << "" << dot << "";
    // Nothing need remain: the result may be empty, which the readers above refuse.
    QTest::newRow("only grouping") << ",,," << dot << "";
    QTest::newRow("only grouping comma variant") << "..." << comma << "";
}

void TstNumText::removeGroupingSymbols()
{
    QFETCH(QString, text);
    QFETCH(QChar, symbol);
    QFETCH(QString, result);
    QCOMPARE(numtext::RemoveGroupingSymbols(text, symbol), result);
}

// The expected form has at most 15 significant digits and no trailing zeros. Decimal exponents
// from -5 to 14 are written positionally, others as mantissa, E and exponent without a plus sign
// or padding.
void TstNumText::formatGeneral_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("text");

    const QChar dot('.'), comma(',');
    QTest::newRow("zero") << 0.0L << dot << "0";
    // The sign of a negative zero must not reach the text.
    QTest::newRow("negative zero") << -0.0L << dot << "0";
    QTest::newRow("whole") << 12.0L << dot << "12";
    QTest::newRow("half") << 2.5L << dot << "2.5";
    QTest::newRow("seconds maximum") << 59.9L << dot << "59.9";
    QTest::newRow("distance maximum") << 99999999999.0L << dot << "99999999999";
    QTest::newRow("three places") << 1.745L << dot << "1.745";
    QTest::newRow("hundred") << 100.0L << dot << "100";
    QTest::newRow("negative") << -12.5L << dot << "-12.5";
    QTest::newRow("negative whole") << -7.0L << dot << "-7";
    QTest::newRow("exponent 14 positional") << 1E14L << dot << "100000000000000";
    QTest::newRow("15 digits positional") << 999999999999999.0L << dot << "999999999999999";
    QTest::newRow("15 digits with fraction") << 12345678901234.5L << dot << "12345678901234.5";
    QTest::newRow("exponent 15") << 1E15L << dot << "1E15";
    // The form is chosen after rounding: 16 digits round up to 1 followed by 15 zeros, so the
    // exponent becomes 15 and the E form applies. Judged before rounding, the exponent would be
    // 14.
    QTest::newRow("carry into exponent 15") << 999999999999999.5L << dot << "1E15";
    QTest::newRow("negative exponent 15") << -1E15L << dot << "-1E15";
    QTest::newRow("exponent 17") << 206264806247096000.0L << dot << "2.06264806247096E17";
    // The digits after the 15th are 36, so the value rounds down to the same text as in the row
    // above.
    QTest::newRow("exponent 17 rounded") << 206264806247096360.0L << dot << "2.06264806247096E17";
    QTest::newRow("exponent 18 rounded up") << 1234567890123456789.0L << dot << "1.23456789012346E18";
    QTest::newRow("negative exponent 20") << -1E20L << dot << "-1E20";
    // Far above the largest double, so the value must stay a long double all the way to the text.
    QTest::newRow("beyond double") << 1E4000L << dot << "1E4000";
    // printf's %g changes to the exponent form below -4, so its choice of form cannot be used as
    // it is for -5.
    QTest::newRow("exponent -5 positional") << 0.00001L << dot << "0.00001";
    QTest::newRow("exponent -5 digits") << 0.000012345L << dot << "0.000012345";
    QTest::newRow("exponent -4 15 digits") << 0.000123456789012345678L << dot << "0.000123456789012346";
    QTest::newRow("negative exponent -5") << -0.00001L << dot << "-0.00001";
    QTest::newRow("exponent -6") << 1E-6L << dot << "1E-6";
    QTest::newRow("exponent -6 digits") << 0.0000015L << dot << "1.5E-6";
    QTest::newRow("tiny") << 1E-300L << dot << "1E-300";
    QTest::newRow("sum of tenths") << 0.1L + 0.2L << dot << "0.3";
    // The sum in double is about 0.30000000000000004. The error lies beyond the 15th digit, so
    // rounding removes it, and the zeros that remain are dropped.
    QTest::newRow("sum of double tenths") << (long double)(0.1 + 0.2) << dot << "0.3";
    QTest::newRow("third") << 1.0L / 3.0L << dot << "0.333333333333333";
    QTest::newRow("two thirds rounded up") << 2.0L / 3.0L << dot << "0.666666666666667";
    QTest::newRow("16 digits rounded") << 123456.7890123456789L << dot << "123456.789012346";
    // The carry runs through all the nines and adds a digit in front, and the fraction with its
    // symbol disappears.
    QTest::newRow("rounding carries to whole") << 9.9999999999999999L << dot << "10";
    QTest::newRow("comma fraction") << 59.9L << comma << "59,9";
    QTest::newRow("comma three places") << 1.745L << comma << "1,745";
    QTest::newRow("comma small") << 0.00001L << comma << "0,00001";
    QTest::newRow("comma exponent") << 206264806247096000.0L << comma << "2,06264806247096E17";
    QTest::newRow("comma whole") << 12.0L << comma << "12";
}

void TstNumText::formatGeneral()
{
    QFETCH(long double, value);
    QFETCH(QChar, symbol);
    QFETCH(QString, text);
    QCOMPARE(numtext::FormatGeneral(value, symbol), text);
}

// Supplies a main() that creates no application object, which is enough because the slots call
// plain functions and need no event loop.
QTEST_APPLESS_MAIN(TstNumText)
#include "tst_numtext.moc"
