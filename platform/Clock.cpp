/*
 * Wraps the POSIX clock calls: a monotonic reading cut to 32 bits, a sleep that outlasts signals,
 * and the system time broken into local calendar fields.
 */
#include "platform/Clock.h"

#include <ctime>
#include <time.h>

namespace platform {

uint32_t tickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so after 4294967295 ms, about 49.7 days, the count starts again at 0.
    return static_cast<uint32_t>(ms);
}

void sleepMilliseconds(unsigned milliseconds)
{
    timespec pause {};
    pause.tv_sec = milliseconds / 1000;
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a full second
    // or more.
    pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&pause, &pause) != 0) {
        // Interrupted by a signal: sleep the rest.
    }
}

LocalClock localClock()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return LocalClock {
        local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday
    };
}

} // namespace platform
