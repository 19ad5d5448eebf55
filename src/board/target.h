// The few places where vornix64 and vornix32 behave differently, chosen at compile time. Every
// subsystem may read them; they depend on nothing but the compiler.
#pragma once

#include <cmath>

#if defined(__x86_64__)
constexpr bool WIDE_BUILD = true;
#else
constexpr bool WIDE_BUILD = false;
#endif

// Seconds to the integer of a report: rounded to nearest (halves to even) in vornix64,
// truncated toward zero in vornix32. Used for the thinking-line centiseconds and the test total.
inline long secondsToReportInteger(double value) {
    if (WIDE_BUILD) return long(std::nearbyint(value));
    return long(value);
}
