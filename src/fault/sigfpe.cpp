/*
 * Turns the floating-point status flags into ESigFpe and builds rounding on that: RoundTo scales
 * under Checked, then goes through RoundToInt64, which tests its range itself instead of reading
 * flags.
 */
#include "fault/sigfpe.h"

#include <cfenv>
#include <cmath>

namespace {
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

namespace fpu {

void ResetEnvironment()
{
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}

void ClearFlags()
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

void RaiseOnFault()
{
    const bool faulted = std::fetestexcept(kFaults) != 0;
    // Cleared before the throw, so a caught fault does not show up in a later test.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (faulted)
        throw ESigFpe();
}

std::int64_t RoundToInt64(long double v)
{
    // 2^63 is exact in extended precision; the valid range is [-2^63, 2^63).
    constexpr long double kLimit = 9223372036854775808.0L;
    // NaN compares false with both limits and would pass the range test below.
    if (std::isnan(v))
        throw ESigFpe();
    const long double r = std::nearbyintl(v); // current mode: to nearest, ties to even
    // Tested before the cast, which is undefined out of range; -2^63 itself passes.
    if (r >= kLimit || r < -kLimit)
        throw ESigFpe();
    return static_cast<std::int64_t>(r);
}

long double RoundTo(long double v, int places)
{
    long double scale = 1.0L;
    for (int i = 0; i < places; ++i)
        scale *= 10.0L;
    // With v = 0.125 and places = 2, 12.5 rounds to 12, giving 0.12.
    const long double scaled = Checked([&] { return v * scale; });
    const std::int64_t n = RoundToInt64(scaled);
    if (places == 0)
        return static_cast<long double>(n);
    return static_cast<long double>(n) / scale;
}

} // namespace fpu
