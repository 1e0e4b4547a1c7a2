// The timers over a real engine and a fake clock: the time is what these
// tests check, so they set it themselves.
#include <gtest/gtest.h>

#include <string>

#include "bot/ScriptTimers.h"
#include "bot/TimerQueue.h"

namespace {

// Sets timers from script code and moves a hand-held clock to see when they fire. Callbacks leave
// their mark through note(), which appends to the script global log, and runUntil makes one runDue
// pass per millisecond, gathering script errors in errors. The clock starts at 1000, so a delay of
// 10 is due at 1010. The last test drives bot::TimerQueue directly, without an engine.
class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        installBuiltins(&engine);
        installConsoleExtras(&engine);
        timers.install(engine);
        engine.execute("var log = ''; function note(text) { log = log + text + ' '; }");
    }
    // The engine is declared after the timers and so is destroyed before them; clearing here
    // leaves no callback waiting when its engine goes.
    void TearDown() override { timers.clear(); }

    // Lets the clock reach `ms` one millisecond at a time, running what is
    // due at each, as the main loop would.
    void runUntil(int64_t ms)
    {
        // The clock moves before the pass, so a timer set with delay 0 at 1000 runs at 1001.
        // Nothing runs when the clock already stands at `ms`.
        while (now < ms) {
            now++;
            timers.runDue([this](const std::function<void()>& run) {
                try {
                    // Caught around a single callback, so that an error in one does not end the
                    // pass for the rest.
                    run();
                } catch (CScriptException* error) {
                    errors += error->errorText + "\n";
                    delete error;
                }
            });
        }
    }
    std::string log() { return engine.getGlobal("log")->getString(); }
    void run(const std::string& code) { engine.execute(code); }

    int64_t now = 1000;
    // The clock is read through the fixture at each call, so a test may also assign now directly
    // to make time jump.
    bot::ScriptTimers timers { [this] { return now; } };
    CScriptEngine engine;
    std::string errors;
};

TEST_F(Timers, FireInOrderNoEarlierThanTheirTime)
{
    // Due at 1030, 1010 and 1030; the negative delay counts as due at once.
    run("setTimeout(function () { note('b' + 30); }, 30);"
        "setTimeout(function () { note('a' + 10); }, 10);"
        "setTimeout(function () { note('c' + 30); }, 30);"
        "setTimeout(function () { note('z' + 0); }, -5);");
    EXPECT_EQ(timers.millisecondsUntilNext(), 0);
    runUntil(1009);
    EXPECT_EQ(log(), "z0 ");
    // At 1009 the next timer, due at 1010, is 1 ms away. With nothing waiting the answer is -1, as
    // checked at the end.
    EXPECT_EQ(timers.millisecondsUntilNext(), 1);
    runUntil(1010);
    EXPECT_EQ(log(), "z0 a10 ");
    runUntil(1029);
    EXPECT_EQ(log(), "z0 a10 ");
    runUntil(1030);
    EXPECT_EQ(log(), "z0 a10 b30 c30 ") << "equal times run in the order they were set";
    EXPECT_EQ(timers.millisecondsUntilNext(), -1);
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(Timers, IntervalsRepeatUntilCleared)
{
    // The callback reads id when it fires, long after the assignment. It runs at 1100, 1200 and
    // 1300 and clears itself on the third round.
    run("var n = 0; var id = setInterval(function () { n++; note('i' + n); if (n == 3) clearInterval(id); }, 100);");
    runUntil(1099);
    EXPECT_EQ(log(), "");
    runUntil(1100);
    EXPECT_EQ(log(), "i1 ");
    runUntil(1350);
    EXPECT_EQ(log(), "i1 i2 i3 ");
    runUntil(2000);
    EXPECT_EQ(log(), "i1 i2 i3 ") << "cleared from inside itself";
    // Shorter than the least interval: every 10 ms.
    run("n = 0; log = ''; id = setInterval(function () { n++; }, 0);");
    // From 2000 to 2100 there are 100 ms, which makes 10 rounds, at 2010, 2020 and so on up to
    // 2100.
    runUntil(2100);
    EXPECT_EQ(engine.getGlobal("n")->getInt(), 10);
}

TEST_F(Timers, ALateIntervalIsNotMadeUpInABurst)
{
    run("var n = 0; setInterval(function () { n++; }, 100);");
    now = 1550;  // the loop was held for half a second
    // The rounds due at 1100 to 1500 were missed, yet the pass at 1551 runs the callback once. The
    // next round counts from that pass, so it comes at 1651 and not at 1600.
    runUntil(1551);
    EXPECT_EQ(engine.getGlobal("n")->getInt(), 1);
    runUntil(1650);
    EXPECT_EQ(engine.getGlobal("n")->getInt(), 1);
    runUntil(1651);
    EXPECT_EQ(engine.getGlobal("n")->getInt(), 2);
}

TEST_F(Timers, ClearingStopsATimerEvenInTheSamePass)
{
    // Both a and b are due at 1010, and a clears b before its turn comes. c shows that
    // clearInterval also takes the id of a timeout, and the last two calls that an unknown id or a
    // string is ignored without an error.
    run("var a = setTimeout(function () { note('a'); clearTimeout(b); }, 10);"
        "var b = setTimeout(function () { note('b'); }, 10);"
        "var c = setTimeout(function () { note('c'); }, 10);"
        "clearInterval(c); clearTimeout(12345); clearTimeout('x');");
    runUntil(1100);
    EXPECT_EQ(log(), "a ");
    EXPECT_EQ(errors, "");
}

TEST_F(Timers, TimersSetByATimerWaitForTheNextPass)
{
    // The function sets itself again with delay 0 from inside a pass. The passes at 1001, 1002 and
    // 1003 run it once each; if a pass also took timers set during it, this one would never end.
    run("function again() { note('t'); setTimeout(again, 0); } setTimeout(again, 0);");
    runUntil(1003);
    EXPECT_EQ(log(), "t t t ");
}

TEST_F(Timers, AFailingTimerIsReportedAndTheOthersRun)
{
    // All three are due in the same pass at 1005, with the failing one in the middle.
    run("setTimeout(function () { note('first'); }, 5);"
        "setTimeout(function () { missing(); }, 5);"
        "setTimeout(function () { note('third'); }, 5);");
    runUntil(1005);
    EXPECT_EQ(log(), "first third ");
    EXPECT_NE(errors.find("missing"), std::string::npos) << errors;
}

TEST_F(Timers, BadArgumentsAndTheLimitAreScriptErrors)
{
    struct Row {
        const char* code;
        const char* error;
    };
    const Row rows[] = {
        { "setTimeout(5, 10);", "setTimeout: the first argument is not a function" },
        { "setInterval('note(1)', 10);", "setInterval: the first argument is not a function" },
    };
    for (const Row& row : rows) {
        try {
            run(row.code);
            ADD_FAILURE() << row.code;
        } catch (CScriptException* error) {
            EXPECT_NE(error->errorText.find(row.error), std::string::npos) << error->errorText;
            delete error;
        }
    }
    // Timeouts and intervals count towards one limit: 5000 of each fill it. last ends up with the
    // id of an interval.
    run("function f() {} var i = 0; var last = 0;"
        "for (var k = 0; k < 5000; k++) last = setTimeout(f, 1000);"
        "for (var k = 0; k < 5000; k++) last = setInterval(f, 1000);");
    EXPECT_EQ(timers.size(), bot::TimerQueue::MaxTimers);
    try {
        run("setTimeout(f, 1);");
        ADD_FAILURE() << "the 10001st timer";
    } catch (CScriptException* error) {
        EXPECT_NE(error->errorText.find("setTimeout: 10000 timers are waiting already"), std::string::npos)
            << error->errorText;
        delete error;
    }
    // Clearing one timer frees one place, so the count drops to 9999 and the new timer brings it
    // back to the limit.
    run("clearTimeout(last); setTimeout(f, 1);");
    EXPECT_EQ(timers.size(), bot::TimerQueue::MaxTimers);
}

TEST_F(Timers, ClearDropsEveryTimer)
{
    run("setTimeout(function () { note('x'); }, 1); setInterval(function () { note('y'); }, 10);");
    timers.clear();
    runUntil(1100);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(timers.millisecondsUntilNext(), -1);
}

TEST_F(Timers, StayOutOfTraceAndDump)
{
    // Set up like the fixture's engine but without the timers. Both run the same code, so any
    // difference in the output comes from the timers.
    CScriptEngine plain;
    installBuiltins(&plain);
    installConsoleExtras(&plain);
    std::string withTimers, without;
    engine.setOutputSink([&](const char* bytes, size_t length) { withTimers.append(bytes, length); });
    plain.setOutputSink([&](const char* bytes, size_t length) { without.append(bytes, length); });
    const char* code = "var log = ''; function note(text) { log = log + text + ' '; } trace(); this.dump();";
    plain.execute(code);
    engine.execute(code);
    // The loop-limit report dumps the globals too.
    for (CScriptEngine* each : { &plain, &engine }) {
        try {
            each->execute("var i = 0; while (1) i++;");
        } catch (CScriptException* error) {
            delete error;
        }
    }
    // Makes sure that the loop-limit report was printed; without it the comparison below would not
    // cover that dump.
    EXPECT_NE(withTimers.find("'i' = '8193' INTEGER"), std::string::npos) << withTimers;
    EXPECT_EQ(withTimers, without);
    EXPECT_EQ(withTimers.find("setTimeout"), std::string::npos);
}

TEST(TimerQueue, IdsCountUpAndAreNotReusedSoon)
{
    bot::TimerQueue queue;
    EXPECT_EQ(queue.add(0, 5, 0), 1);
    EXPECT_EQ(queue.add(0, 5, 0), 2);
    // A cancelled id is gone, so a second cancel returns false, and the next timer gets 3 rather
    // than 1 again. takeDue then hands over the ids left, in the order they were added, and
    // empties the queue.
    EXPECT_TRUE(queue.cancel(1));
    EXPECT_FALSE(queue.cancel(1));
    EXPECT_EQ(queue.add(0, 5, 0), 3);
    EXPECT_EQ(queue.takeDue(5), (std::vector<int> { 2, 3 }));
    EXPECT_EQ(queue.size(), 0u);
}

} // namespace
