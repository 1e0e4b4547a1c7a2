#pragma once
// Time for the main loop and the HTTP exchange: a monotonic millisecond
// counter that wraps like a 32-bit tick count, a short sleep, local time.

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, truncated to 32 bits; callers compare
// readings by unsigned difference, so the wrap is harmless.
uint32_t tickCount();

void sleepMilliseconds(unsigned milliseconds);

struct LocalClock {
    int hour;   // 0 to 23
    int minute; // 0 to 59
    int second; // 0 to 60 (a leap second)
    int year;   // as written, e.g. 2026
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// The calendar time of the system clock in the local time zone.
LocalClock localClock();

} // namespace platform
