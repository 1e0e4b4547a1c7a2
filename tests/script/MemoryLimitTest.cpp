// The engine's limit on what script values hold: a script that builds past
// it fails with "Out of memory", what that run built is let go, and the
// engine goes on with everything older intact.

#include "script/ScriptMemory.h"
#include "script/ScriptInternals.h"

#include <gtest/gtest.h>

#include <string>

namespace veltscript {

namespace {

constexpr size_t Limit = size_t(16) << 20;

// The error text a run ended with, or "" when none.
std::string run(CScriptEngine& engine, const std::string& code)
{
    try {
        engine.execute(code);
    } catch (CScriptException* e) {
        std::string text = e->errorText;
        delete e;
        return text;
    }
    return std::string();
}

std::string valueOf(CScriptEngine& engine, const std::string& expression)
{
    return engine.evalExpressions(expression).target->getString();
}

TEST(ScriptMemory, TheDefaultLimitIs256MiB)
{
    CScriptEngine engine;
    EXPECT_EQ(engine.memoryLimit, size_t(256) << 20);
}

TEST(ScriptMemory, BuildingPastTheLimitFailsAndWhatTheRunBuiltIsFreed)
{
    const struct {
        const char* name;
        std::string script;
    } rows[] = {
        // Loops stop at 8192 rounds, so the big ones are nested.
        { "array elements", "a = []; for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) a[i * 8000 + j] = j;" },
        { "a string doubled", "a = \"0123456789abcdef\"; for (i = 0; i < 40; i++) a = a + a;" },
        { "a string appended to in place", "a = \"0123456789abcdef\"; for (i = 0; i < 40; i++) a += a;" },
        { "objects in objects",
            "a = {}; for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) a[\"k\" + i + \"_\" + j] = { x: i, y: j };" },
        { "elements of an older array",
            "for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) kept[i * 8000 + j + 3] = j;" },
        { "in a function",
            "function grow() { var b = []; for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) b[i * 8000 + j] = j;"
            " return b; } a = grow();" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptEngine engine;
        engine.setMemoryLimit(Limit);
        ASSERT_EQ(run(engine, "kept = [1, 2, 3]; note = \"older\";"), "");
        const size_t before = scriptmemory::bytesInUse();
        const std::string error = run(engine, row.script);
        EXPECT_EQ(error.rfind("Error Out of memory at ", 0), 0u) << error;
        EXPECT_LT(scriptmemory::bytesInUse(), before + (size_t(1) << 20));
        EXPECT_EQ(engine.getGlobalObject()->lookupChild("a"), nullptr);
        EXPECT_EQ(valueOf(engine, "kept.length + \" \" + note"), "3 older");
        // The engine goes on, with room again.
        EXPECT_EQ(run(engine, "c = []; for (i = 0; i < 1000; i++) c[i] = i;"), "");
        EXPECT_EQ(valueOf(engine, "c.length"), "1000");
    }
}

// A value shared along many paths is written once per path: 2^26 of them
// here. Writing it out fails at the limit instead of taking gigabytes.
TEST(ScriptMemory, WritingOutValuesSharedAlongManyPathsStopsAtTheLimit)
{
    const char* dag = "a = {}; for (i = 0; i < 26; i++) { b = {}; b.l = a; b.r = a; a = b; }";
    for (const char* writer : {"s = JSON.stringify(a, 0);", "a.dump();", "trace();"}) {
        SCOPED_TRACE(writer);
        CScriptEngine engine;
        installBuiltins(&engine);
        engine.setOutputSink([](const char*, size_t) {});
        engine.setMemoryLimit(Limit);
        ASSERT_EQ(run(engine, dag), "");
        EXPECT_EQ(run(engine, writer), "Error Out of memory");  // as a failed allocation ends a run
        EXPECT_EQ(run(engine, "t = JSON.stringify({k: [1, 2]}, 0);"), "");
        EXPECT_EQ(valueOf(engine, "t.length > 0"), "1");
    }
}

TEST(ScriptMemory, WithoutALimitNothingFails)
{
    CScriptEngine engine;
    engine.setMemoryLimit(0);
    EXPECT_EQ(run(engine, "a = []; for (i = 0; i < 400; i++) for (j = 0; j < 500; j++) a[i * 500 + j] = j;"), "");
    EXPECT_EQ(valueOf(engine, "a.length"), "200000");
}

} // namespace

} // namespace veltscript
