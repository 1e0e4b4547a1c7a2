// The interpreter's built-in functions and the console program's extras,
// driven through scripts: the value a script leaves in r, the errors it
// raises and what it prints.

#include "common/StringUtil.h"
#include "script/ScriptInternals.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace veltscript {

namespace {

// Bundles one engine with both sets of functions installed and turns a script exception into
// returned text. Globals last from one run() to the next on the same object, so a test that wants
// a clean start builds a new Interpreter.
class Interpreter {
public:
    Interpreter()
    {
        // The trace row in PrintedOutput compares the complete list of globals in order, so a
        // change to what either call registers, or to their order, has to be matched there.
        installBuiltins(&engine_);
        installConsoleExtras(&engine_);
    }

    // Runs the code; the error text that ended it, or "" when none.
    std::string run(const std::string& code)
    {
        // Scripts throw the exception by pointer, so this handler owns it. The text has to be
        // copied out before the delete, as it lives inside the exception.
        try {
            engine_.execute(code);
        } catch (CScriptException* e) {
            std::string text = e->errorText;
            delete e;
            return text;
        }
        return std::string();
    }

    // Runs the code with standard output captured.
    std::string output(const std::string& code, std::string* error = nullptr)
    {
        // Since run() turns a script exception into text, the capture is also ended when the
        // script fails. That matters because GoogleTest allows one capture of standard output at a
        // time.
        testing::internal::CaptureStdout();
        std::string text = run(code);
        // Both streams are flushed before the capture ends, so that text still buffered in either
        // one counts as output of this script and not of a later one.
        std::cout.flush();
        std::fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        if (error)
            *error = text;
        return printed;
    }

    // Gives null when the global was never assigned. The pointer is borrowed and no reference is
    // taken here, so read it before running more code that could rebind the name, and before the
    // Interpreter goes.
    CScriptVar* global(const std::string& name)
    {
        CScriptVarRef* entry = engine_.getGlobalObject()->lookupChild(name);
        return entry ? entry->target : nullptr;
    }

    std::string globalText(const std::string& name)
    {
        CScriptVar* value = global(name);
        return value ? value->getString() : "<none>";
    }

private:
    CScriptEngine engine_;
};

// Script text to put in front of other code, hence the closing semicolon and space. It reaches the
// lowest int in steps that each fit into 32 bits: 0 - 2147483647 is -2147483647, and one less is
// -2147483648.
const std::string IntMin = "lo = 0 - 2147483647 - 1; ";

} // namespace

TEST(Builtins, ResultsOfScripts)
{
    const struct {
        const char* name;
        std::string code;
        std::string text;
        std::string kinds;
    } rows[] = {
        { "substring inside", "s = \"hello\"; r = s.substring(1, 3);", "el", "STRING " },
        { "substring whole", "s = \"hello\"; r = s.substring(0, 5);", "hello", "STRING " },
        { "substring hi past the end", "s = \"hello\"; r = s.substring(1, 10);", "", "STRING " },
        { "substring empty range", "s = \"hello\"; r = s.substring(3, 3);", "", "STRING " },
        { "substring negative lo", "s = \"hello\"; r = s.substring(-1, 2);", "", "STRING " },
        { "substring swapped", "s = \"hello\"; r = s.substring(3, 1);", "", "STRING " },
        { "substring extreme bounds", IntMin + "s = \"hello\"; r = s.substring(lo, 2147483647);", "", "STRING " },
        { "substring extreme swapped", IntMin + "s = \"hello\"; r = s.substring(2147483647, lo);", "", "STRING " },
        { "charAt last", "s = \"hello\"; r = s.charAt(4);", "o", "STRING " },
        { "charAt past the end", "s = \"hello\"; r = s.charAt(5);", "", "STRING " },
        { "charAt negative", "s = \"hello\"; r = s.charAt(-1);", "", "STRING " },
        { "indexOf found", "s = \"hello\"; r = s.indexOf(\"l\");", "2", "INTEGER " },
        { "indexOf longer", "s = \"hello\"; r = s.indexOf(\"lo\");", "3", "INTEGER " },
        { "indexOf missing", "s = \"hello\"; r = s.indexOf(\"z\");", "-1", "INTEGER " },
        { "indexOf empty", "s = \"hello\"; r = s.indexOf(\"\");", "0", "INTEGER " },
        { "charToInt first byte", "r = charToInt(\"AB\");", "65", "INTEGER " },
        { "charToInt empty", "r = charToInt(\"\");", "0", "INTEGER " },
        { "charToInt high byte is signed", "r = charToInt(\"\xE9\");", "-23", "INTEGER " },
        { "charToInt of a number reads its text", "r = charToInt(65);", "54", "INTEGER " },
        { "valueOf one byte", "r = Integer.valueOf(\"7\");", "55", "INTEGER " },
        { "valueOf two bytes", "r = Integer.valueOf(\"77\");", "0", "INTEGER " },
        { "valueOf empty", "r = Integer.valueOf(\"\");", "0", "INTEGER " },
        { "valueOf high byte", "r = Integer.valueOf(\"\xFF\");", "-1", "INTEGER " },
        { "parseInt hexadecimal", "r = Integer.parseInt(\"0x1F\");", "31", "INTEGER " },
        { "parseInt octal", "r = Integer.parseInt(\"010\");", "8", "INTEGER " },
        { "parseInt leading space, trailing junk", "r = Integer.parseInt(\" 42abc\");", "42", "INTEGER " },
        { "parseInt no digits", "r = Integer.parseInt(\"abc\");", "0", "INTEGER " },
        { "parseInt signs", "r = Integer.parseInt(\"-0x10\") + Integer.parseInt(\"+7\");", "-9", "INTEGER " },
        { "parseInt clamps high", "r = Integer.parseInt(\"99999999999\");", "2147483647", "INTEGER " },
        { "parseInt clamps low", "r = Integer.parseInt(\"-99999999999\");", "-2147483648", "INTEGER " },
        { "parseInt limit itself", "r = Integer.parseInt(\"-2147483648\");", "-2147483648", "INTEGER " },
        { "randInt of strings works on 0 and 0", "r = Math.randInt(\"3\", \"9\");", "0", "INTEGER " },
        { "randInt single value",
            "ok = 1; for (i = 0; i < 300; i++) { if (Math.randInt(5, 5) != 5) ok = 0; } r = ok;", "1", "INTEGER " },
        { "randInt min above max gives max",
            "ok = 1; for (i = 0; i < 300; i++) { if (Math.randInt(5, 3) != 3) ok = 0; } r = ok;", "1", "INTEGER " },
        { "randInt die",
            "ok = 1; for (i = 0; i < 300; i++) { v = Math.randInt(1, 6); if (v < 1) ok = 0; if (v > 6) ok = 0; } r = ok;",
            "1", "INTEGER " },
        { "randInt range wider than the 32-bit product",
            "lo = 2147483647 - 100000; ok = 1; for (i = 0; i < 300; i++) { if (Math.randInt(lo, 2147483647) < lo) ok = 0; } r = ok;",
            "1", "INTEGER " },
        { "randInt whole int range",
            IntMin + "ok = 1; for (i = 0; i < 300; i++) { v = Math.randInt(lo, 2147483647); } r = ok;", "1", "INTEGER " },
        { "rand in [0, 1]",
            "ok = 1; for (i = 0; i < 300; i++) { v = Math.rand(); if (v < 0) ok = 0; if (v > 1) ok = 0; } r = ok;", "1",
            "INTEGER " },
        { "rand is a double", "r = Math.rand();", "", "DOUBLE " },
        { "JSON of a double", "r = JSON.stringify(0.5, 0);", "0.500000", "STRING " },
        { "JSON of an object", "r = JSON.stringify({a: 1}, 0);", "{ \n  a : 1\n}", "STRING " },
        { "JSON nested", "r = JSON.stringify({a: 1, b: [10, \"x\"]}, 0);", "{ \n  a : 1,\n  b : [\n10,\n\"x\"\n  ]\n}",
            "STRING " },
        { "JSON nested objects", "r = JSON.stringify({o: {p: 2}}, 0);", "{ \n  o : { \n    p : 2\n  }\n}", "STRING " },
        { "JSON quoted member name", "r = JSON.stringify({\"a b\": 1}, 0);", "{ \n  \"a b\" : 1\n}", "STRING " },
        { "JSON empty object", "r = JSON.stringify({}, 0);", "{ \n\n}", "STRING " },
        { "JSON empty array", "r = JSON.stringify([], 0);", "[\n\n]", "STRING " },
        { "JSON array with holes", "a = []; a[2] = 1; r = JSON.stringify(a, 0);", "[\nnull,\nnull,\n1\n]", "STRING " },
        { "JSON string escaped", "r = JSON.stringify(\"a\\\"b\", 0);", "\"a\\\"b\"", "STRING " },
        { "JSON null and undefined", "r = JSON.stringify(null, 0) + JSON.stringify(undefined, 0);", "nullundefined",
            "STRING " },
        { "JSON function", "f = function(a, b) { return a; }; r = JSON.stringify(f, 0);", "function (a,b) { return a; }",
            "STRING " },
        { "join", "a = [1, 2, 3]; r = a.join(\"-\");", "1-2-3", "STRING " },
        { "join of no entries is undefined", "a = []; r = a.join(\"-\");", "undefined", "" },
        { "join of one entry", "a = [7]; r = a.join(\",\");", "7", "STRING " },
        { "join with empty delimiter", "a = [\"x\", \"y\"]; r = a.join(\"\");", "xy", "STRING " },
        { "join texts of every kind", "a = [1, 2.5, \"s\", null]; r = a.join(\"|\");", "1|2.500000|s|null", "STRING " },
        { "join in insertion order", "a = []; a[2] = \"c\"; a[0] = \"a\"; r = a.join(\",\");", "c,a", "STRING " },
        { "push returns undefined", "a = [0, 1, 2]; r = a.push(9);", "undefined", "" },
        { "push adds the next index", "a = [0, 1, 2]; a.push(9); r = a[3] + \":\" + a.length;", "9:4", "STRING " },
        { "push after a hole", "a = []; a[5] = 1; a.push(2); r = a[6];", "2", "INTEGER " },
        { "push shares a value with members", "o = {v: 1}; a = []; a.push(o); o.v = 2; r = a[0].v;", "2", "INTEGER " },
        { "split", "t = \"a,,b\"; p = t.split(\",\"); r = p.length + \":\" + p[0] + \"|\" + p[1] + \"|\" + p[2];",
            "3:a||b", "STRING " },
        { "split names the entries", "t = \"a,,b\"; r = JSON.stringify(t.split(\",\"), 0);", "[\n\"a\",\n\"\",\n\"b\"\n]",
            "STRING " },
        { "split gives an array", "t = \"a\"; r = t.split(\",\");", "", "ARRAY " },
        { "split of the empty text", "t = \"\"; p = t.split(\",\"); r = p.length + \":\" + p[0];", "1:", "STRING " },
        { "split without the delimiter", "t = \"abc\"; p = t.split(\"x\"); r = p.length + \":\" + p[0];", "1:abc",
            "STRING " },
        { "split on the empty text gives the bytes", "t = \"abc\"; p = t.split(\"\"); r = p.length + \":\" + p[0];", "3:a",
            "STRING " },
        { "split on a longer delimiter",
            "t = \"a--b--\"; p = t.split(\"--\"); r = p.length + \":\" + p[0] + \"|\" + p[1] + \"|\" + p[2];", "3:a|b|",
            "STRING " },
        { "eval", "r = eval(\"x = 3; x + 1\") + \",\" + x;", "4,3", "STRING " },
        { "eval inside a function with a local of the same name",
            "x = 0; function f() { var x = 10; e = eval(\"x = 3; x + 1\"); return x; } r = f() + \",\" + e + \",\" + x;",
            "10,4,3", "STRING " },
        { "eval sees no locals", "function g() { var loc = 5; return eval(\"loc\"); } r = g();", "undefined", "" },
        { "eval of the empty text", "r = eval(\"\");", "undefined", "" },
        { "eval of a dangling operator adds undefined", "r = eval(\"1 +\");", "1", "INTEGER " },
        { "eval gives the very value", "o = {a: 1}; p = eval(\"o\"); p.a = 2; r = o.a;", "2", "INTEGER " },
        { "clone is deep", "o = {a: 1, b: {c: 2}}; p = o.clone(); p.b.c = 5; r = o.b.c + \",\" + p.b.c;", "2,5",
            "STRING " },
        { "clone of a number", "x = 5; r = x.clone();", "5", "INTEGER " },
        { "clone shares the prototype", "P = {f: 1}; o = new P(); c = o.clone(); P.f = 7; r = c.f;", "7", "INTEGER " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Interpreter interpreter;
        ASSERT_EQ(interpreter.run(row.code), "");
        CScriptVar* r = interpreter.global("r");
        ASSERT_NE(r, nullptr);
        if (row.kinds != "DOUBLE ") {
            EXPECT_EQ(r->getString(), row.text);
        }
        EXPECT_EQ(r->kindNames(), row.kinds);
    }
}

// Scripts that must fail, matched by how the error text begins. The statements and malformed
// expressions are handed to eval as text, so they are parsed when the call runs.
TEST(Builtins, ErrorsOfScripts)
{
    const struct {
        const char* name;
        std::string code;
        std::string errorStart;
    } rows[] = {
        { "stringify without its replacer", "r = JSON.stringify(5);", "Error Got ')' expected" },
        { "eval of a statement", "r = eval(\"var y = 1\");", "Error Error " },
        { "eval of two semicolons", "r = eval(\"1;;2\");", "Error Error " },
        { "eval of a broken expression", "r = eval(\"1 + * 2\");", "Error Error " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Interpreter interpreter;
        const std::string error = interpreter.run(row.code);
        // With a start position of 0, rfind can match only at the very beginning: it gives 0 for a
        // matching prefix and npos otherwise. A script that unexpectedly succeeds returns "",
        // which gives npos and fails too.
        EXPECT_EQ(error.rfind(row.errorStart, 0), 0u) << error;
    }
}

TEST(Builtins, ErrorInEvalLeavesTheCallerAbleToGoOn)
{
    // One interpreter is used for both runs on purpose, as the point is the state the failed run
    // leaves behind.
    Interpreter interpreter;
    // The error inside eval ends the calling script as well, so "a = 2" is not reached and a keeps
    // the 1 assigned before the call.
    EXPECT_NE(interpreter.run("a = 1; r = eval(\"var y\"); a = 2;"), "");
    EXPECT_EQ(interpreter.globalText("a"), "1");
    // A second run on the same engine must parse and execute as usual, which shows that the error
    // did not leave it stuck in the text given to eval.
    EXPECT_EQ(interpreter.run("a = 3;"), "");
    EXPECT_EQ(interpreter.globalText("a"), "3");
}

TEST(Builtins, PrintedOutput)
{
    // A printed line holds the quoted name, the quoted value and the kind names, with one more
    // space of indent per level. The starting value has an empty name. Lines of dump begin with
    // ">", those of trace do not: member a of {a: 1} prints as ">  'a' = '1' INTEGER ". The
    // parameters of a native appear as its children, undefined and so without a kind name.
    const struct {
        const char* name;
        std::string code;
        std::string printed;
    } rows[] = {
        { "dump of a number", "x = 5; x.dump();", "> '' = '5' INTEGER \n" },
        { "dump of an object", "o = {a: 1}; o.dump();", "> '' = '' OBJECT \n>  'a' = '1' INTEGER \n" },
        { "dump of a string", "s = \"hi\"; s.dump();", "> '' = 'hi' STRING \n" },
        { "trace of a fresh interpreter", "trace();",
            "'' = '' OBJECT \n"
            " 'String' = '' OBJECT \n"
            "  'indexOf' = '' FUNCTION NATIVE \n"
            "   'search' = 'undefined' \n"
            "  'substring' = '' FUNCTION NATIVE \n"
            "   'lo' = 'undefined' \n"
            "   'hi' = 'undefined' \n"
            "  'charAt' = '' FUNCTION NATIVE \n"
            "   'pos' = 'undefined' \n"
            "  'split' = '' FUNCTION NATIVE \n"
            "   'delim' = 'undefined' \n"
            " 'Array' = '' OBJECT \n"
            "  'join' = '' FUNCTION NATIVE \n"
            "   'delim' = 'undefined' \n"
            "  'push' = '' FUNCTION NATIVE \n"
            "   'el' = 'undefined' \n"
            " 'Object' = '' OBJECT \n"
            "  'dump' = '' FUNCTION NATIVE \n"
            "  'clone' = '' FUNCTION NATIVE \n"
            " 'eval' = '' FUNCTION NATIVE \n"
            "  'jsCode' = 'undefined' \n"
            " 'trace' = '' FUNCTION NATIVE \n"
            " 'Math' = '' OBJECT \n"
            "  'rand' = '' FUNCTION NATIVE \n"
            "  'randInt' = '' FUNCTION NATIVE \n"
            "   'min' = 'undefined' \n"
            "   'max' = 'undefined' \n"
            " 'charToInt' = '' FUNCTION NATIVE \n"
            "  'ch' = 'undefined' \n"
            " 'Integer' = '' OBJECT \n"
            "  'parseInt' = '' FUNCTION NATIVE \n"
            "   'str' = 'undefined' \n"
            "  'valueOf' = '' FUNCTION NATIVE \n"
            "   'str' = 'undefined' \n"
            " 'JSON' = '' OBJECT \n"
            "  'stringify' = '' FUNCTION NATIVE \n"
            "   'obj' = 'undefined' \n"
            "   'replacer' = 'undefined' \n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Interpreter interpreter;
        std::string error;
        EXPECT_EQ(interpreter.output(row.code, &error), row.printed);
        // Checked apart from the output, so that a script which prints the right text and then
        // fails does not pass.
        EXPECT_EQ(error, "");
    }
}

// Uses a bare CScriptEngine, because the Interpreter constructor would install the functions. A
// new engine has neither name among its globals.
TEST(Builtins, WithoutInstallationThereAreNone)
{
    CScriptEngine engine;
    EXPECT_EQ(engine.getGlobalObject()->lookupChild("eval"), nullptr);
    EXPECT_EQ(engine.getGlobalObject()->lookupChild("Math"), nullptr);
}

// Dumps, copies and JSON of values that contain themselves end; the script
// breaks the cycles afterwards, as cycles are never reclaimed.
TEST(Builtins, ValuesThatContainThemselves)
{
    Interpreter interpreter;
    std::string error;
    // The object a holds itself as a member and the array l holds itself as its second entry. Both
    // go through dump, trace, clone, JSON.stringify and join, and merely getting past this call
    // shows that each of these ends. The copies c and d have their own links overwritten as well
    // as the originals.
    const std::string printed = interpreter.output(
        "a = {n: 1}; a.self = a; l = [1]; l.push(l);"
        "a.dump(); l.dump(); trace();"
        "c = a.clone(); d = l.clone(); j = JSON.stringify(a, 0); k = JSON.stringify(l, 0); s = l.join(\",\");"
        "a.self = 0; l[1] = 0; c.self = 0; d[1] = 0;",
        &error);
    EXPECT_EQ(error, "");
    // Only the start of the output is compared, so the test does not fix how far a cycle is
    // followed before printing stops.
    EXPECT_EQ(printed.rfind("> '' = '' OBJECT \n>  'n' = '1' INTEGER \n", 0), 0u) << printed;
    EXPECT_NE(interpreter.globalText("j").find("n : 1"), std::string::npos);
    EXPECT_NE(interpreter.globalText("k").find("1,\n"), std::string::npos);
    // The entry 1 gives "1", the delimiter follows, and the array inside itself adds an empty
    // text.
    EXPECT_EQ(interpreter.globalText("s"), "1,");
}

namespace {

// The generator as defined, computed apart from the interpreter.
class ReferenceGenerator {
public:
    // Advances the state modulo 2^32 by unsigned wraparound and returns bits 16 to 30, a number
    // from 0 to 32767. From state 1 the new state is 214013 + 2531011 = 2745024, and shifted right
    // by 16 that gives 41 as the first draw.
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    // The starting state is part of what is tested: with another value every later draw would
    // differ.
    uint32_t state_ = 1;
};

// Maps a draw r from 0 to 32767 onto min to max. The 64-bit parameters matter for the full int
// range, where max - min + 1 is 2^32 and its product with r would not fit into 32 bits.
int expectedRandInt(int r, int64_t min, int64_t max)
{
    // For 1 to 6, a draw of 41 gives 1 + 246 / 32767 = 1. The top draw 32767 gives 1 + 6 = 7, one
    // too many, which the next line brings back to 6. With min 5 and max 3 the value is 5 or 4, so
    // the same clamp gives 3.
    const int64_t value = min + (r * (max - min + 1)) / 32767;
    return static_cast<int>(value > max ? max : value);
}

// Computes the expected draws first, then lets scripts draw and compares the two as one line of
// text. It reports through its return value because the caller turns that into the exit code of a
// separate process. The calls to next() must stay in the same order as the draws in the scripts.
bool firstDrawsFollowTheSequence()
{
    ReferenceGenerator reference;
    const int die = expectedRandInt(reference.next(), 1, 6);
    // Formatted with six decimals, as the script's double is also compared by its text.
    const std::string real = formatString("%f", reference.next() / 32767.0);
    // A range of 32767 values makes the result equal to the draw itself, except that 32767 becomes
    // 32766. This exposes the raw sequence almost unchanged.
    const int wide = expectedRandInt(reference.next(), 0, 32766);
    // Stands for Math.randInt(5, 3): its result is 3 whatever is drawn, but it still uses up one
    // number. Without this call the two values below would be one draw behind.
    reference.next();
    const int whole = expectedRandInt(reference.next(), INT_MIN, INT_MAX);
    const int next = expectedRandInt(reference.next(), 0, 32766);

    std::string got;
    {
        Interpreter first;
        first.run(IntMin + "a = Math.randInt(1, 6); b = Math.rand(); c = Math.randInt(0, 32766);"
                           "d = Math.randInt(5, 3); w = Math.randInt(lo, 2147483647);");
        got = first.globalText("a") + " " + first.globalText("b") + " " + first.globalText("c") + " "
            + first.globalText("d") + " " + first.globalText("w");
    }
    // A new interpreter goes on with the same sequence.
    Interpreter second;
    second.run("e = Math.randInt(0, 32766);");
    got += " " + second.globalText("e");

    const std::string expected = formatString("%d %s %d 3 %d %d", die, real.c_str(), wide, whole, next);
    if (got != expected)
        std::fprintf(stderr, "drew %s, expected %s\n", got.c_str(), expected.c_str());
    return got == expected;
}

} // namespace

// The generator is shared by the whole process, so the check runs in a
// process of its own, where no other test has drawn yet.
TEST(Builtins, RandomNumbersFollowTheFixedSequence)
{
    // In this style the child process starts the test program afresh and runs only this test,
    // instead of continuing from a copy of the current memory, which would carry along draws
    // already made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement has to end the process itself, so the result is passed on as exit code 0 for a
    // match and 1 otherwise.
    EXPECT_EXIT(std::exit(firstDrawsFollowTheSequence() ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace veltscript
