// The reconnect policy on a clock the test moves by hand.

#include "client/Reconnector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The reconnector reads the time through a function that returns now, so time stands still except
// in pass() and no test has to sleep.
class ReconnectorTest : public ::testing::Test {
protected:
    // The counter wraps after 65,536 ms, which falls inside the third wait when the waits are 10,
    // 20 and 40 s.
    uint32_t now = 0xFFFF0000u; // close to the wrap, which must not matter
    Reconnector reconnector { [this] { return now; } };

    void pass(uint32_t milliseconds) { now += milliseconds; }

    // Lets the wait run out to the millisecond: not due a moment before.
    void waitOut(int seconds)
    {
        // Stops 1 ms short of the deadline, then steps onto it, so a wait that is off by a
        // millisecond either way fails.
        pass(static_cast<uint32_t>(seconds) * 1000u - 1u);
        EXPECT_FALSE(reconnector.takeDue());
        EXPECT_EQ(reconnector.millisecondsUntilDue(), 1);
        pass(1);
        EXPECT_TRUE(reconnector.takeDue());
        EXPECT_FALSE(reconnector.takeDue()); // once
        EXPECT_TRUE(reconnector.isWatching());
    }
};

TEST_F(ReconnectorTest, WaitsDoubleUpToFiveMinutes)
{
    reconnector.watch();
    std::vector<int> waits;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int seconds = reconnector.connectionEnded();
        waits.push_back(seconds);
        EXPECT_TRUE(reconnector.isWaiting());
        EXPECT_EQ(reconnector.millisecondsUntilDue(), seconds * 1000);
        waitOut(seconds);
        pass(50); // a failed attempt ends at once
    }
    // 160 doubled would be 320, so the limit of 300 s applies from the sixth wait on.
    EXPECT_EQ(waits, (std::vector<int> { 10, 20, 40, 80, 160, 300, 300, 300 }));
}

TEST_F(ReconnectorTest, AConnectionOfFiveMinutesStartsOverFromTenSeconds)
{
    struct Row {
        const char* name;
        uint32_t lasted;
        int expectedWait;
    };
    const std::vector<Row> rows = {
        { "a moment short of five minutes", 5 * 60 * 1000 - 1, 40 },
        { "five minutes", 5 * 60 * 1000, 10 },
        { "a day", 24u * 3600 * 1000, 10 },
    };
    // Each row starts with watch(), which takes the wait back to 10 s. After the waits of 10 and
    // 20 the next would be 40, so 40 means the count went on and 10 means it started over.
    for (const Row& row : rows) {
        reconnector.watch();
        waitOut(reconnector.connectionEnded()); // 10
        waitOut(reconnector.connectionEnded()); // 20
        // The length of a connection counts from the moment takeDue() released the attempt.
        pass(row.lasted);
        EXPECT_EQ(reconnector.connectionEnded(), row.expectedWait) << row.name;
    }
}

TEST_F(ReconnectorTest, TheUsersConnectStartsOverAndStopEndsIt)
{
    reconnector.watch();
    waitOut(reconnector.connectionEnded());
    EXPECT_EQ(reconnector.connectionEnded(), 20);
    reconnector.stop();
    EXPECT_FALSE(reconnector.isWaiting());
    EXPECT_FALSE(reconnector.isWatching());
    // -1 means that no wait is running, as opposed to 0 or more milliseconds left.
    EXPECT_EQ(reconnector.millisecondsUntilDue(), -1);
    pass(3600 * 1000);
    EXPECT_FALSE(reconnector.takeDue());

    reconnector.watch();
    // Without the restart this third ending would give 40.
    EXPECT_EQ(reconnector.connectionEnded(), 10);
}

TEST_F(ReconnectorTest, ThePasswordIsKeptUntilStopOrANewHub)
{
    EXPECT_FALSE(reconnector.hasPassword());
    reconnector.watch();
    reconnector.rememberPassword("");
    EXPECT_TRUE(reconnector.hasPassword()); // an empty password is a password
    reconnector.rememberPassword("s3cret");
    // The password must outlast a lost connection, since the next log-in needs it again.
    waitOut(reconnector.connectionEnded());
    EXPECT_EQ(reconnector.password(), "s3cret");
    reconnector.watch();
    // A second watch() stands for a new hub, which must not be given the old hub's password.
    EXPECT_FALSE(reconnector.hasPassword());
    reconnector.rememberPassword("s3cret");
    reconnector.stop();
    EXPECT_FALSE(reconnector.hasPassword());
    // An empty result can also be a remembered empty password; hasPassword() tells the two apart.
    EXPECT_EQ(reconnector.password(), "");
}

} // namespace
