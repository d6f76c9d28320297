/*
 * Checks that floating-point faults become ESigFpe exceptions and that rounding goes to even at a
 * tie. Run performs one operation on operands the compiler can't see through, and fpu::Checked
 * receives it as a lambda: overflow, invalid operations and division by zero must throw, while
 * underflow and inexact results must pass. The tables for fpu::RoundToInt64 and fpu::RoundTo probe
 * ties, precision and the ends of the 64-bit range. The processor's exception flags are state
 * shared by all these computations, so the tests also check that none leak from one to the next.
 */
#include "fault/sigfpe.h"
#include "regional.h"

#include "longdouble.h"

#include <QTest>
#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Operands go through volatiles so the compiler cannot fold the faulting
// operation away at build time.
enum class Op {
    // From here to LogZero each operation raises the overflow, invalid or divide-by-zero flag, so
    // its row expects a throw.
    Overflow,
    NegativeOverflow,
    ZeroByZero,
    InfMinusInf,
    AsinAboveOne,
    SqrtNegative,
    OneByZero,
    LogZero,
    // From here on the results are finite and usable, if tiny or rounded, so their rows expect no
    // throw.
    Underflow,
    Subnormal,
    Inexact,
    Plain
};

long double Run(Op op)
{
    // The values need the 80-bit long double: 1E4000 is still finite there, and only its square,
    // 1E8000, overflows. As a double it would be infinite from the start, and multiplying it would
    // raise nothing.
    volatile long double big = 1E4000L, tiny = 1E-4000L, zero = 0.0L, one = 1.0L, three = 3.0L, ratio = 1.25L;
    volatile long double inf = std::numeric_limits<long double>::infinity();
    switch (op) {
    case Op::Overflow:
        return big * big;
    case Op::NegativeOverflow:
        return -big * big;
    case Op::ZeroByZero:
        return zero / zero;
    case Op::InfMinusInf:
        return inf - inf;
    case Op::AsinAboveOne:
        return ::asinl(ratio);
    case Op::SqrtNegative:
        return ::sqrtl(-one);
    case Op::OneByZero:
        return one / zero;
    case Op::LogZero:
        return ::logl(zero);
    case Op::Underflow:
        return tiny * tiny;
    case Op::Subnormal:
        // 1E-4940 lies below the smallest normal long double, about 3.4E-4932, but above the
        // smallest subnormal one, so the result is tiny and not zero.
        return tiny * 1E-940L;
    case Op::Inexact:
        return one / three;
    case Op::Plain:
        return three * three;
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TstFault : public QObject {
    Q_OBJECT
private slots:
    void sigFpeMessage();
    void roundToInt64_data();
    void roundToInt64();
    void roundTo_data();
    void roundTo();
    void checked_data();
    void checked();
    void checkedTrapsAgain();
    void checkedIgnoresEarlierFlags();
};

void TstFault::sigFpeMessage()
{
    const ESigFpe e;
    QCOMPARE(QByteArray(e.what()), QByteArray("SIGFPE"));
    // Calling through the base shows that what() is overridden, so a handler for std::exception
    // gets the same text.
    const std::exception &base = e;
    QCOMPARE(QByteArray(base.what()), QByteArray("SIGFPE"));
}

void TstFault::roundToInt64_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<bool>("faults");
    QTest::addColumn<qint64>("result");

    QTest::newRow("2.5 to even 2") << 2.5L << false << qint64(2);
    QTest::newRow("3.5 to even 4") << 3.5L << false << qint64(4);
    QTest::newRow("-2.5 to even -2") << -2.5L << false << qint64(-2);
    QTest::newRow("-3.5 to even -4") << -3.5L << false << qint64(-4);
    QTest::newRow("0.5 to even 0") << 0.5L << false << qint64(0);
    QTest::newRow("1.5 to even 2") << 1.5L << false << qint64(2);
    QTest::newRow("just below half") << std::nextafter(2.5L, 0.0L) << false << qint64(2);
    // The next long double above 2.5. Passed through a double it would fall back to exactly 2.5
    // and round to 2, so this row catches lost precision.
    QTest::newRow("just above half") << std::nextafter(2.5L, 3.0L) << false << qint64(3);
    QTest::newRow("negative above half") << -2.6L << false << qint64(-3);
    QTest::newRow("zero") << 0.0L << false << qint64(0);
    // This is 2^62 - 0.5, a tie between an odd and an even integer. It goes to the even one, 2^62.
    QTest::newRow("half at 2^62") << 4611686018427387903.5L << false << qint64(4611686018427387904LL);
    QTest::newRow("largest") << 9223372036854775807.0L << false << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << -9223372036854775808.0L << false << std::numeric_limits<qint64>::min();

    // One past the largest result. 2^63 - 1 just above fits only because a long double has 64
    // significant bits; a double would round it to this value and fault.
    QTest::newRow("2^63") << 9223372036854775808.0L << true << qint64(0);
    QTest::newRow("below -2^63") << -9223372036854775810.0L << true << qint64(0);
    QTest::newRow("1E19") << 1E19L << true << qint64(0);
    QTest::newRow("-1E19") << -1E19L << true << qint64(0);
    QTest::newRow("beyond double") << 1E4000L << true << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<long double>::infinity() << true << qint64(0);
    QTest::newRow("minus infinity") << -std::numeric_limits<long double>::infinity() << true << qint64(0);
    QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN() << true << qint64(0);
}

void TstFault::roundToInt64()
{
    QFETCH(long double, value);
    QFETCH(bool, faults);
    QFETCH(qint64, result);
    if (faults) {
        QVERIFY_THROWS_EXCEPTION(ESigFpe, fpu::RoundToInt64(value));
        return;
    }
    QCOMPARE(qint64(fpu::RoundToInt64(value)), result);
}

void TstFault::roundTo_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("faults");
    QTest::addColumn<long double>("result");

    const long double size = 1.7453070996747869929776L;    // 200 sin 0.5°
    const long double distance = 114.5919226372331152522L; // 0.5 / sin 0.25°
    QTest::newRow("2.5 none") << 2.5L << 0 << false << 2.0L;
    QTest::newRow("3.5 none") << 3.5L << 0 << false << 4.0L;
    QTest::newRow("-2.5 none") << -2.5L << 0 << false << -2.0L;
    // Scaled by 100 this is 12.5, a tie that goes to 12 and gives 0.12. In the next row 37.5 goes
    // up to 38.
    QTest::newRow("0.125 two") << 0.125L << 2 << false << 0.12L;
    QTest::newRow("0.375 two") << 0.375L << 2 << false << 0.38L;
    QTest::newRow("0.0625 three") << 0.0625L << 3 << false << 0.062L;
    QTest::newRow("size none") << size << 0 << false << 2.0L;
    QTest::newRow("size one") << size << 1 << false << 1.7L;
    QTest::newRow("size two") << size << 2 << false << 1.75L;
    QTest::newRow("size three") << size << 3 << false << 1.745L;
    QTest::newRow("distance none") << distance << 0 << false << 115.0L;
    QTest::newRow("distance three") << distance << 3 << false << 114.592L;
    QTest::newRow("negative three") << -distance << 3 << false << -114.592L;
    QTest::newRow("whole three") << 12.0L << 3 << false << 12.0L;
    QTest::newRow("1E15 three") << 1E15L << 3 << false << 1E15L;
    QTest::newRow("9.2E15 three") << 9.2E15L << 3 << false << 9.2E15L;

    // Times 1000 this is 1E19, above the 64-bit limit of about 9.223E18, so it faults. 9.2E15 in
    // the row above becomes 9.2E18 and still fits.
    QTest::newRow("1E16 three") << 1E16L << 3 << true << 0.0L;
    QTest::newRow("2.06E16 three") << 2.0626480624709636E16L << 3 << true << 0.0L;
    QTest::newRow("-9.3E15 three") << -9.3E15L << 3 << true << 0.0L;
    QTest::newRow("1E19 none") << 1E19L << 0 << true << 0.0L;
    QTest::newRow("overflow in scaling") << 1E4932L << 3 << true << 0.0L;
    QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN() << 2 << true << 0.0L;
    QTest::newRow("infinity") << std::numeric_limits<long double>::infinity() << 0 << true << 0.0L;
}

void TstFault::roundTo()
{
    QFETCH(long double, value);
    QFETCH(int, places);
    QFETCH(bool, faults);
    QFETCH(long double, result);
    if (faults) {
        QVERIFY_THROWS_EXCEPTION(ESigFpe, fpu::RoundTo(value, places));
        return;
    }
    const long double r = fpu::RoundTo(value, places);
    // Compared exactly, so the result has to be the very long double that the decimal literal
    // gives, with no tolerance for a last-bit error.
    QVERIFY2(r == result, qPrintable(Show(r) + " != " + Show(result)));
}

void TstFault::checked_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("faults");

    QTest::newRow("overflow") << Op::Overflow << true;
    QTest::newRow("negative overflow") << Op::NegativeOverflow << true;
    QTest::newRow("zero by zero") << Op::ZeroByZero << true;
    QTest::newRow("inf minus inf") << Op::InfMinusInf << true;
    QTest::newRow("arcsine above one") << Op::AsinAboveOne << true;
    QTest::newRow("root of negative") << Op::SqrtNegative << true;
    QTest::newRow("one by zero") << Op::OneByZero << true;
    QTest::newRow("log of zero") << Op::LogZero << true;
    QTest::newRow("underflow to zero") << Op::Underflow << false;
    QTest::newRow("subnormal result") << Op::Subnormal << false;
    QTest::newRow("inexact") << Op::Inexact << false;
    QTest::newRow("plain") << Op::Plain << false;
}

void TstFault::checked()
{
    QFETCH(Op, op);
    QFETCH(bool, faults);
    // A marker: when the computation throws, the assignment must not happen and 42 has to survive.
    long double stored = 42.0L;
    if (faults) {
        QVERIFY_THROWS_EXCEPTION(ESigFpe, stored = fpu::Checked([&] { return Run(op); }));
        QCOMPARE(double(stored), 42.0);
    } else {
        stored = fpu::Checked([&] { return Run(op); });
        QVERIFY(std::isfinite(stored));
    }
    // Whatever happened, no fault flag is left behind for the next computation.
    QCOMPARE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}

void TstFault::checkedTrapsAgain()
{
    // Faults and plain results take turns, so a trap that works only once, or a fault that spoils
    // the next computation, shows up.
    for (int i = 0; i < 3; ++i) {
        QVERIFY_THROWS_EXCEPTION(ESigFpe, fpu::Checked([] { return Run(Op::Overflow); }));
        QCOMPARE(double(fpu::Checked([] { return Run(Op::Plain); })), 9.0);
        QVERIFY_THROWS_EXCEPTION(ESigFpe, fpu::Checked([] { return Run(Op::AsinAboveOne); }));
    }
}

void TstFault::checkedIgnoresEarlierFlags()
{
    // A flag raised by arithmetic outside the program's checked computations
    // (the toolkit's drawing, say) is not blamed on the next one.
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    // With the flags already raised, 3 × 3 would throw if Checked looked at them without clearing
    // them first.
    QCOMPARE(double(fpu::Checked([] { return Run(Op::Plain); })), 9.0);
}

QTEST_APPLESS_MAIN(TstFault)
#include "tst_fault.moc"
