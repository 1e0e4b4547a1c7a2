#pragma once
// When the _onTick hooks run: a second after the last run's hooks finished,
// so ticks drift by the hooks' run time and missed seconds are not made up.

#include <cstdint>

namespace bot {

class TickSchedule {
public:
    static constexpr uint32_t IntervalMs = 1000;

    // lastRun is the millisecond count the first interval is counted from:
    // 0 makes the first tick due at once.
    explicit TickSchedule(uint32_t lastRun) : lastRun_(lastRun) {}

    bool isDue(uint32_t now) const { return now - lastRun_ >= IntervalMs; }
    int millisecondsUntilDue(uint32_t now) const
    {
        uint32_t since = now - lastRun_;
        return since >= IntervalMs ? 0 : static_cast<int>(IntervalMs - since);
    }
    void ran(uint32_t now) { lastRun_ = now; }

private:
    uint32_t lastRun_;
};

} // namespace bot
