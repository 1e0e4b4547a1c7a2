// Scripts written to break the interpreter: they end in a script error or
// run normally, and the interpreter goes on working afterwards. The
// sanitizer build turns any memory fault here into a failure.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

namespace veltscript {

namespace {

std::string repeated(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; i++)
        s += piece;
    return s;
}

// The interpreter still runs a function call and a member call.
void expectUsable(CScriptEngine& engine)
{
    scripttest::RunResult result =
        scripttest::run(engine, "function usable(a) { return a + 1; } p = {k: 1}; u = usable(1) + p.clone().k;");
    EXPECT_EQ("", result.error);
    EXPECT_EQ("3", scripttest::global(engine, "u"));
}

TEST(HostileScript, NestingThroughIndexesIsAScriptError)
{
    struct Row {
        const char* name;
        std::string script;
        const char* error;
    } rows[] = {
        {"indexes", "a = 0; x = " + repeated("a[", 100000) + "0" + repeated("]", 100000) + ";",
         "Error Too much nesting at (line: 1, col: "},
        {"indexes_through_eval",
         "a = 0; o = \"a[\"; c = \"]\"; for (i = 0; i < 15; i++) { o = o + o; c = c + c; } eval(o + \"0\" + c);",
         "Error Error Too much nesting at (line: 1, col: "},
        {"indexes_of_calls", "function f(a) { return a; } x = " + repeated("f(a[", 50000) + "0",
         "Error Too much nesting at (line: 1, col: "},
        {"skipped_indexes", "if (0) x = " + repeated("a[", 100000) + "0" + repeated("]", 100000) + ";",
         "Error Too much nesting at (line: 1, col: "},
    };
    for (const Row& row : rows) {
        CScriptEngine engine;
        installBuiltins(&engine);
        scripttest::RunResult result = scripttest::run(engine, row.script);
        EXPECT_EQ(row.error, result.error.substr(0, std::string(row.error).size())) << row.name;
        EXPECT_EQ(0, engine.nestingDepth) << row.name;
        expectUsable(engine);
    }
    CScriptEngine engine;
    EXPECT_EQ("", scripttest::run(engine, "a = [[[7]]]; x = a[0][0][0];").error);
    EXPECT_EQ("7", scripttest::global(engine, "x"));
    std::string nested = "b = [0]; y = " + repeated("b[", 300) + "0" + repeated("]", 300) + ";";
    EXPECT_EQ("", scripttest::run(engine, nested).error);
    EXPECT_EQ("0", scripttest::global(engine, "y"));
}

// A function's children are its parameters: reading or assigning a member
// that it does not have changes nothing, neither for this function nor for
// a native shared by every value.
TEST(HostileScript, MembersOfFunctionsLeaveTheParametersAlone)
{
    struct Row {
        const char* name;
        const char* script;
    } rows[] = {
        {"read_by_dot", "o = {}; n = o.clone.length; m = o.clone.prototype;"},
        {"read_by_index", "o = {}; n = o.clone[\"return\"]; m = o.clone[0];"},
        {"assign_by_dot", "o = {}; f = o.clone; f.x = 1; f.this = 2;"},
        {"assign_by_index", "o = {}; f = o.clone; f[\"return\"] = 0; f[\"this\"] = 0;"},
        {"declare_by_var", "o = {}; f = o.clone; var f.x = 1; var eval.y = 2;"},
        {"script_function", "function g(a) { return a; } g.b = 1; g[\"c\"] = 2; n = g.d; var g.e = 3;"},
    };
    for (const Row& row : rows) {
        CScriptEngine engine;
        installBuiltins(&engine);
        EXPECT_EQ("", scripttest::run(engine, row.script).error) << row.name;
        // Every native still takes exactly its declared arguments.
        scripttest::RunResult calls = scripttest::run(engine,
            "p = {v: 4}; q = p.clone(); r = eval(\"q.v\"); w = \"abc\"; s = w.length; function h(a) { return a; } t = h(9);");
        EXPECT_EQ("", calls.error) << row.name;
        EXPECT_EQ("4", scripttest::global(engine, "r")) << row.name;
        EXPECT_EQ("9", scripttest::global(engine, "t")) << row.name;
        expectUsable(engine);
    }
    CScriptEngine engine;
    installBuiltins(&engine);
    scripttest::RunResult result = scripttest::run(engine, "function g(a) { return a; } g.b = 1; r = g(2);");
    EXPECT_EQ("Trying to assign to an un-named type\n", result.output);
    EXPECT_EQ("2", scripttest::global(engine, "r"));
    // A parameter the function has is its own member, as before.
    EXPECT_EQ("", scripttest::run(engine, "n = g.a;").error);
    EXPECT_EQ("undefined", scripttest::global(engine, "n"));
}

// Scripts that try to make a native write into values the evaluator is
// still holding on to. Each breaks the cycles it builds before it ends, so
// that the leak checker sees only what the interpreter lost.
TEST(HostileScript, NativesCannotBeTurnedAgainstTheEvaluator)
{
    const char* scripts[] = {
        "o = {}; f = o.clone; f[\"return\"] = 0; x = {a: {b: 1}}; x.a = x.a.clone(x);",
        "o = {}; f = o.clone; f.return = 0; x = {a: {b: 1}}; x.a = x.a.clone();",
        "x = {a: {b: 1}}; x.a = x.a.clone();",
        "c = Object.clone.clone(); x = {a: 1}; y = x.clone(); z = c();",
        "o = {clone: 5}; x = o.clone; y = o.dump; o.dump = o.clone; o.dump();",
        "P = {f: function() { return 1; }}; o = new P(); o.f = o.f(P = 0); z = o.f;",
        "a = [1, [2]]; a[1] = a[1].clone(a = 0); b = a;",
        "x = {}; x.x = x; y = x.clone(); s = JSON.stringify(x, 0); x.dump(); x.x = 0; y.x = 0;",
        "Object.prototype = Object; o = {}; o.zz = 1; t = o.nothere; Object.prototype = 0;",
        "p = {}; p.prototype = p; q = new p(); r = q.missing; p.prototype = 0;",
    };
    for (const char* script : scripts) {
        CScriptEngine engine;
        installBuiltins(&engine);
        scripttest::run(engine, script);
        EXPECT_EQ(0, engine.nestingDepth) << script;
        EXPECT_TRUE(engine.heldTemporaries.empty()) << script;
        expectUsable(engine);
    }
}


// A bounded engine stops a script's own endless work with a script error and
// stays usable once the bound is lifted.
TEST(HostileScript, AStatementBudgetEndsRecursiveWork)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.statementBudget = 1000;
    scripttest::RunResult result =
        scripttest::run(engine, "function f(n) { if (n < 30) { f(n + 1); f(n + 1); } } f(0);");
    EXPECT_EQ("Error Too much work at (line: 1, col: ", result.error.substr(0, 38));
    EXPECT_EQ(0, engine.statementBudget);
    EXPECT_EQ(0, engine.callDepth);
    engine.statementBudget = -1;
    expectUsable(engine);
}

// The library given what a hub or a web page may send: a 10 MB text, a
// JSON text nested 100,000 deep, a repeat far past any memory, a sort of
// many entries with a comparison that takes its time. Each ends within the
// engine's limits, as a script error where it passes one.
TEST(HostileScript, TheLibraryStaysWithinTheLimits)
{
    struct Row {
        const char* name;
        std::string script;
        std::string errorStart;  // "" when it runs through
        long statements;         // the engine's statement budget (-1: none)
    } rows[] = {
        {"a 10 MB text lowercased, trimmed, split and replaced",
         "t = big.toUpperCase().trim(); p = t.split(\"HELLO WORLD\", 3); q = t.replace(\"HELLO\", \"bye\");"
         "n = p.length + t.lastIndexOf(\"zz\") + JSON.stringify(t, null, 0).length;", "", -1},
        {"a 10 MB text split into words passes the memory limit", "p = big.split(\" \");", "Error Out of memory", -1},
        {"a 10 MB text split into bytes passes the memory limit", "p = big.split(\"\");", "Error Out of memory", -1},
        {"a JSON text 100,000 deep", "v = JSON.parse(deep);", "Error JSON.parse: too deeply nested at line 1", -1},
        {"a repeat of two billion", "s = \"x\"; t = s.repeat(2e9);", "Error String too long", -1},
        {"a repeat within the length but past the memory limit", "s = \"xxxxxxxx\"; t = s.repeat(8000000);",
         "Error Out of memory", -1},
        {"a sort with a slow comparison against the statement budget",
         "a = []; for (i = 0; i < 5000; i++) a.push((i * 7919) % 5003);"
         "a.sort(function(x, y) { for (k = 0; k < 20; k++) { } return x - y; });",
         "Error Too much work", 200000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptEngine engine;
        installBuiltins(&engine);
        installConsoleExtras(&engine);
        engine.setMemoryLimit(size_t(64) << 20);
        engine.getGlobalObject()->setChild("big", new CScriptVar(repeated("hello world ", (10 << 20) / 12)));
        engine.getGlobalObject()->setChild("deep", new CScriptVar(repeated("[", 100000) + repeated("]", 100000)));
        engine.statementBudget = row.statements;
        scripttest::RunResult result = scripttest::run(engine, row.script);
        EXPECT_EQ(row.errorStart, result.error.substr(0, row.errorStart.size())) << result.error;
        if (row.errorStart.empty()) {
            EXPECT_EQ("", result.error);
        }
        engine.statementBudget = -1;
        EXPECT_TRUE(engine.heldTemporaries.empty());
        expectUsable(engine);
    }
}

} // namespace

} // namespace veltscript
