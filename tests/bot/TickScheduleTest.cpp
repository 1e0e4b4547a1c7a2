#include <gtest/gtest.h>

#include "bot/TickSchedule.h"

namespace {

struct TickCase {
    uint32_t lastRun;
    uint32_t now;
    bool due;
    int untilDue;
};

// Counted from the last run's end; the millisecond counter may wrap.
const TickCase tickCases[] = {
    {0, 5000, true, 0},        // a schedule from 0 is due at once
    {5000, 5000, false, 1000}, {5000, 5999, false, 1}, {5000, 6000, true, 0}, {5000, 90000, true, 0},
    {0xFFFFFF00u, 0xFFFFFF00u + 999, false, 1}, {0xFFFFFF00u, 0x000002E8u, true, 0},
};

TEST(TickSchedule, IsDueASecondAfterTheLastRun)
{
    for (const TickCase& c : tickCases) {
        bot::TickSchedule ticks(c.lastRun);
        EXPECT_EQ(c.due, ticks.isDue(c.now)) << c.lastRun << " " << c.now;
        EXPECT_EQ(c.untilDue, ticks.millisecondsUntilDue(c.now)) << c.lastRun << " " << c.now;
    }
    bot::TickSchedule ticks(0);
    ticks.ran(7000);
    EXPECT_FALSE(ticks.isDue(7500));
    EXPECT_TRUE(ticks.isDue(8000));
}

} // namespace
