// The script clock: whole seconds of the calendar time and local
// date-and-time text, and how it shows in a trace.

#include "tests/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace veltscript {

namespace {

using scripttest::eval;
using scripttest::run;

// GoogleTest builds a new fixture for each test, so each one gets its own engine with the clock
// installed.
class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local time is UTC here, so that the texts are the same everywhere.
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; otherwise a zone it had already loaded could stay in
        // use.
        tzset();
        // Needed for trace(), which one of the tests calls.
        installBuiltins(&engine);
        installClock(&engine);
    }

    CScriptEngine engine;
};

TEST_F(Clock, SecondsAreTheCalendarTimeAsAnInteger)
{
    // Reading the time on both sides gives bounds that hold even if the second changes during the
    // call.
    const long before = static_cast<long>(std::time(nullptr));
    scripttest::EvalResult now = eval(engine, "Clock.seconds()");
    const long after = static_cast<long>(std::time(nullptr));
    EXPECT_EQ(now.kinds, "INTEGER ");
    EXPECT_GE(std::atol(now.text.c_str()), before);
    EXPECT_LE(std::atol(now.text.c_str()), after);
}

TEST_F(Clock, LocalTextOfATime)
{
    // For 1798000000, 20810 full days leave 16000 seconds, which is 04:26:40. A text that is no
    // number counts as 0. The length is 10 for the date, 1 for the space and 8 for the time.
    const struct {
        const char* call;
        const char* text;
    } rows[] = {
        { "Clock.localText(0)", "1970-01-01 00:00:00" },
        { "Clock.localText(1798000000)", "2026-12-23 04:26:40" },
        { "Clock.localText(-1)", "1969-12-31 23:59:59" },
        { "Clock.localText(2147483647)", "2038-01-19 03:14:07" },
        { "Clock.localText(\"soon\")", "1970-01-01 00:00:00" },
        { "Clock.localText(Clock.seconds()).length", "19" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        scripttest::EvalResult result = eval(engine, row.call);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.text, row.text);
    }
}

TEST_F(Clock, ShowsInATraceAsAnObjectOfNatives)
{
    const std::string trace = run(engine, "trace();").output;
    // The single space after the line break pins Clock to the top level, among the globals.
    EXPECT_NE(trace.find("\n 'Clock' = '' OBJECT \n"
                         "  'seconds' = '' FUNCTION NATIVE \n"
                         "  'localText' = '' FUNCTION NATIVE \n"
                         "   'seconds' = 'undefined' \n"),
        std::string::npos)
        << trace;
}

TEST_F(Clock, TakesExactlyTheDeclaredArguments)
{
    EXPECT_NE(run(engine, "Clock.localText();").error, "");
    EXPECT_NE(run(engine, "Clock.seconds(1);").error, "");
}

} // namespace

} // namespace veltscript
