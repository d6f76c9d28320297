#pragma once
// Floating-point faults as an exception of the program's own.
//
// There are no hardware traps (they would fire inside the toolkit's drawing).
// Instead the program's own arithmetic runs inside Checked(), which looks at the
// floating-point status flags afterwards and raises ESigFpe for an invalid
// operation, a division by zero or an overflow. Underflow and inexact results
// are not faults.

#include <cstdint>
#include <exception>

class ESigFpe : public std::exception {
public:
    const char *what() const noexcept override { return "SIGFPE"; }
};

namespace fpu {

// Puts the floating-point environment in the state every computation expects:
// round to nearest (halves to even) and no pending flags. Called once at start;
// the faults themselves are caught by Checked(), not by a trap.
void ResetEnvironment();

void ClearFlags();
// Raises ESigFpe when an invalid operation, a division by zero or an overflow
// happened since the last ClearFlags().
void RaiseOnFault();

// The compiler sees no link between arithmetic and the status flags: it may
// move a computation across the flag calls, or drop one whose result goes
// unused. These barriers pin the work between ClearFlags and RaiseOnFault:
// what f reads is read after the flags are cleared, and its result exists
// before they are tested.
namespace detail {
template <class T> inline void ReadAfterHere(T &captures)
{
    asm volatile("" : : "r"(&captures) : "memory");
}
template <class T> inline void DoneBeforeHere(T &result)
{
    asm volatile("" : "+m"(result) : : "memory");
}
} // namespace detail

// Runs f with clean flags and raises ESigFpe if it faulted; nothing is returned then.
template <class F> auto Checked(F &&f)
{
    ClearFlags();
    detail::ReadAfterHere(f);
    auto r = f();
    detail::DoneBeforeHere(r);
    RaiseOnFault();
    return r;
}

// Rounds to the nearest integer, halves to the even neighbour, as a signed
// 64-bit integer. Outside that range (or for NaN) raises ESigFpe.
std::int64_t RoundToInt64(long double v);

// round(v * 10^places) / 10^places, in extended precision, through RoundToInt64.
long double RoundTo(long double v, int places);

} // namespace fpu
