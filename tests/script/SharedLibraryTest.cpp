// Uses the shared veltscript library only through its exported interface,
// the way a plug-in does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "velt/VeltScript.h"

namespace {

// A plug-in style native: reads its arguments by name, answers in "return".
void greet(CScriptVar* scope, void* userdata)
{
    // The last argument given to addNative arrives here unchanged; this native is registered with
    // nullptr.
    EXPECT_EQ(nullptr, userdata);
    std::string name = scope->getParameter("name")->getString();
    int times = scope->getParameter("times")->getInt();
    std::string text;
    for (int i = 0; i < times; i++)
        text += "hi " + name + ";";
    scope->getReturnVar()->setString(text);
}

void length(CScriptVar* scope, void*)
{
    scope->getReturnVar()->setInt(static_cast<int>(scope->getParameter("text")->getString().size()));
}

// Runs script text from inside a native, as the hub plug-in does.
void runLine(CScriptVar* scope, void* userdata)
{
    // Here userdata is the engine that is already running the calling script, so execute() is
    // entered a second time on the same engine. An error of the inner script leaves through this
    // native into the outer run.
    static_cast<CScriptEngine*>(userdata)->execute(scope->getParameter("line")->getString());
}

// The prototype text gives a native its parameter names, and these are what getParameter() looks
// up, so the two must agree. "hi bob;" has 7 characters and is repeated twice, hence 14, which can
// be read from the same value as text or as a number.
TEST(SharedLibrary, NativesRunThroughTheExportedInterface)
{
    CScriptEngine engine;
    engine.addNative("function plug_greet(name, times)", greet, nullptr);
    engine.addNative("function plug_len(text)", length, nullptr);
    engine.execute("g = plug_greet(\"bob\", 2); n = plug_len(g);");
    CScriptValue g = engine.evaluate("g");
    EXPECT_EQ("hi bob;hi bob;", g->getString());
    EXPECT_EQ("14", engine.evaluate("n")->getString());
    EXPECT_EQ(14, engine.evaluate("n")->getInt());
}

// Builds {name, words: [...]} from its arguments, read by position.
void describe(CScriptVar* scope, void* userdata)
{
    CScriptEngine& engine = *static_cast<CScriptEngine*>(userdata);
    CScriptValue record = engine.newObject();
    record->setMember("name", engine.newString(scope->getArgument(0)->getString()));
    CScriptValue words = engine.newArray();
    const std::string text = scope->getArgument(1)->getString();
    int index = 0;
    for (size_t start = 0; start < text.size();) {
        // Without a further space, find() returns npos and min() turns it into the end of the
        // text. For "hi there you" the words are 0 to 2, 3 to 8 and 9 to 12, after which start is
        // 13 and the loop ends. An empty text makes no round at all, and two spaces in a row would
        // give an empty word.
        size_t end = std::min(text.find(' ', start), text.size());
        words->setElement(index++, engine.newString(text.substr(start, end - start)));
        start = end + 1;
    }
    record->setMember("words", words);
    record->setMember("arguments", engine.newInt(scope->getArgumentCount()));
    // Past the last argument getArgument() gives nullptr, which the comparison turns into 1.
    record->setMember("beyond", engine.newInt(scope->getArgument(2) == nullptr));
    scope->setReturnValue(record);
}

TEST(SharedLibrary, NativesBuildAndReturnObjectsAndArrays)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.addNative("function plug_describe(name, text)", describe, &engine);
    engine.execute("r = plug_describe(\"bob\", \"hi there you\"); w = r.words;");
    EXPECT_EQ("bob", engine.evaluate("r.name")->getString());
    EXPECT_EQ(2, engine.evaluate("r.arguments")->getInt());
    EXPECT_EQ(1, engine.evaluate("r.beyond")->getInt());
    EXPECT_EQ(3, engine.evaluate("w.length")->getInt());
    EXPECT_EQ("there", engine.evaluate("w[1]")->getString());

    // The same from C++: the native's result is the value it built.
    CScriptValue record = engine.call(engine.getGlobal("plug_describe"), {engine.newString("ann"), engine.newString("")});
    ASSERT_TRUE(record->isObject());
    EXPECT_EQ("ann", record->findChild("name")->getString());
    EXPECT_EQ(0, record->findChild("words")->getArrayLength());

    CScriptValue list = engine.newArray();
    // Setting element 4 of an empty array makes its length 5 without creating the elements before
    // it: element 0 is nullptr, as is one at a negative index. A named member such as "tag" leaves
    // the length alone, and an empty handle is stored as undefined.
    list->setElement(4, engine.newInt(7));
    list->setMember("tag", CScriptValue());
    EXPECT_EQ(5, list->getArrayLength());
    EXPECT_EQ(7, list->getElement(4)->getInt());
    EXPECT_EQ(nullptr, list->getElement(0));
    EXPECT_EQ(nullptr, list->getElement(-1));
    EXPECT_TRUE(list->findChild("tag")->isUndefined());
}

TEST(SharedLibrary, ExceptionsCrossTheBoundaryByPointer)
{
    CScriptEngine engine;
    engine.addNative("function plug_run(line)", runLine, &engine);
    try {
        engine.execute("plug_run(\"x = 1 y\");");
        FAIL() << "no error";
    } catch (CScriptException* e) {
        // The text grows on its way out. The inner run reports the unexpected "y" at column 7 and
        // its stop at column 5, both within "x = 1 y"; the outer run then adds its own position,
        // column 19, the closing parenthesis of the plug_run call. Each of the two runs also puts
        // one "Error " in front.
        EXPECT_EQ("Error Error Got ID expected ';' at (line: 1, col: 7) in 'x = 1 y' at (line: 1, col: 5) at (line: 1, col: 19)",
                  e->errorText);
        // The exception is thrown as a pointer, so whoever catches it must delete it.
        delete e;
    }
    try {
        // A prototype that does not begin with "function" is refused by addNative itself. No
        // script is running, so the text has no leading "Error " and no outer position.
        engine.addNative("oops", greet, nullptr);
        FAIL() << "no error";
    } catch (CScriptException* e) {
        EXPECT_EQ("Got ID expected function at (line: 1, col: 1) in 'oops'", e->errorText);
        delete e;
    }
}

TEST(SharedLibrary, ScriptStringLiteralsRoundTrip)
{
    CScriptEngine engine;
    const std::string text = "say \"hi\"\\ there\nnext\tline 'q'";
    // Double quotes, backslashes and line feeds are escaped, while the tab and the single quotes
    // pass through as they are. The result includes the surrounding quotes, so it can be pasted
    // into script text directly, as the next step does.
    EXPECT_EQ("\"say \\\"hi\\\"\\\\ there\\nnext\tline 'q'\"", getJSString(text));
    engine.execute("s = " + getJSString(text) + ";");
    EXPECT_EQ(text, engine.evaluate("s")->getString());
}

TEST(SharedLibrary, ValuesAndChildrenAreUsable)
{
    CScriptEngine engine;
    engine.execute("a = [1, 2]; o = {k: \"v\"};");
    CScriptVar* a = engine.getGlobalObject()->findChild("a");
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(a->isArray());
    // Array elements are children named by their index as text; a name that does not exist gives
    // nullptr, so findChild() needs a check before its result is used.
    EXPECT_EQ(2, a->findChild("1")->getInt());
    EXPECT_EQ(nullptr, a->findChild("2"));
    EXPECT_EQ("v", engine.getGlobalObject()->findChild("o")->findChild("k")->getString());
    EXPECT_EQ("{ \n  k : \"v\"\n}", engine.getGlobal("o")->toJson());
}

// An embedder's values: made, bound to globals, read back; a handle keeps
// its value alive after the script let go of it.
TEST(SharedLibrary, GlobalsAreReadAndSet)
{
    CScriptEngine engine;
    // A global that does not exist gives an empty handle, which tests false; this differs from a
    // handle to the value undefined.
    EXPECT_FALSE(engine.getGlobal("nothing"));
    engine.setGlobal("n", engine.newInt(41));
    engine.setGlobal("s", engine.newString("text"));
    engine.setGlobal("r", engine.newReal(0.5));
    CScriptValue list = engine.newArray();
    engine.setGlobal("list", list);
    // The handle list and the global refer to one array, so the element the script writes is seen
    // from C++ without fetching the global again.
    engine.execute("n = n + 1; s += \"!\"; r = r * 3; list[0] = 7; o = {}; keep = o;");
    EXPECT_EQ(42, engine.getGlobal("n")->getInt());
    EXPECT_EQ("text!", engine.getGlobal("s")->getString());
    EXPECT_DOUBLE_EQ(1.5, engine.getGlobal("r")->getReal());
    EXPECT_EQ(7, list->findChild("0")->getInt());
    CScriptValue kept = engine.getGlobal("keep");
    engine.execute("keep = 0; o = 0;");
    EXPECT_TRUE(kept->isObject());
    CScriptValue copy = kept;
    // A moved-from handle is empty, while the new one still holds the object.
    CScriptValue moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(moved->isObject());
}

TEST(SharedLibrary, EvaluateGivesTheLastExpressionsValue)
{
    CScriptEngine engine;
    CScriptValue v = engine.evaluate("1 + 2; \"a\" + \"b\"");
    EXPECT_TRUE(v->isString());
    EXPECT_EQ("ab", v->getString());
    // Reading an unknown name gives undefined and raises no error; only calling one does, as the
    // tests of errors below rely on.
    EXPECT_TRUE(engine.evaluate("undefinedName")->isUndefined());
    EXPECT_TRUE(engine.evaluate("null")->isNull());
    EXPECT_TRUE(engine.evaluate("2.5")->isDouble());
}

// A script function called from C++: arguments by position, "this", the
// returned value; a native the same way.
TEST(SharedLibrary, ScriptFunctionsAreCalledFromCpp)
{
    CScriptEngine engine;
    engine.addNative("function plug_len(text)", length, nullptr);
    engine.execute("function add(a, b) { return a + b; }\n"
                   "function bump(o) { o.count = o.count + 1; }\n"
                   "function noReturn() { x = 1; }\n"
                   "obj = {count: 1, name: \"obj\", who: function() { return this.name; }};");
    CScriptValue add = engine.getGlobal("add");
    EXPECT_EQ(5, engine.call(add, {engine.newInt(2), engine.newInt(3)})->getInt());
    EXPECT_EQ("x1", engine.call(add, {engine.newString("x"), engine.newInt(1)})->getString());
    CScriptValue obj = engine.getGlobal("obj");
    // An object is passed by reference, so the count raised inside bump() shows through the handle
    // obj, going from 1 to 2.
    engine.call(engine.getGlobal("bump"), {obj});
    EXPECT_EQ(2, obj->findChild("count")->getInt());
    // A function taken out of an object does not remember it: the third argument of call()
    // supplies "this", without which who() would not find obj's name.
    EXPECT_EQ("obj", engine.call(CScriptValue(obj->findChild("who")), {}, obj)->getString());
    EXPECT_TRUE(engine.call(engine.getGlobal("noReturn"), {})->isUndefined());
    EXPECT_EQ(1, engine.getGlobal("x")->getInt());
    EXPECT_EQ(3, engine.call(engine.getGlobal("plug_len"), {engine.newString("abc")})->getInt());
}

// A native that calls back into the script while the script runs: the
// call's scope comes and goes, the running script's scopes stay.
void callBack(CScriptVar* scope, void* userdata)
{
    CScriptEngine* engine = static_cast<CScriptEngine*>(userdata);
    CScriptValue f(scope->getParameter("f"));
    // With twice() as f, 20 becomes 40 and 1 is added; outer() then adds its local 100, which
    // gives 141. That sum needs outer's local to be still in place after the nested call.
    scope->getReturnVar()->setInt(engine->call(f, {engine->newInt(20)})->getInt() + 1);
}

TEST(SharedLibrary, ACallFromANativeLeavesTheRunningScriptAlone)
{
    CScriptEngine engine;
    engine.addNative("function plug_callBack(f)", callBack, &engine);
    engine.execute("function twice(n) { return n * 2; }\n"
                   "function outer(local) { var r = plug_callBack(twice); return r + local; }\n"
                   "result = outer(100);");
    EXPECT_EQ(141, engine.getGlobal("result")->getInt());
    // Neither outer's parameter nor that of twice() may be left behind as a global once the calls
    // have ended.
    EXPECT_FALSE(engine.getGlobal("local"));
    EXPECT_FALSE(engine.getGlobal("n"));
}

TEST(SharedLibrary, ErrorsOfACallReachTheCaller)
{
    CScriptEngine engine;
    engine.execute("function bad() { return nothing(); }\nnotAFunction = 3;");
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"bad", "Expecting 'nothing' to be a function"}, {"notAFunction", "Expecting a function"},
                 {"missing", "Expecting a function"}};
    for (const Case& c : cases) {
        try {
            engine.call(engine.getGlobal(c.name), {});
            ADD_FAILURE() << c.name << ": no error";
        } catch (CScriptException* e) {
            EXPECT_EQ(c.expected, e->errorText) << c.name;
            EXPECT_EQ(0, e->line);
            delete e;
        }
    }
    // The engine goes on as before.
    EXPECT_EQ(2, engine.evaluate("1 + 1")->getInt());
}

TEST(SharedLibrary, ErrorsCarryLineAndColumn)
{
    CScriptEngine engine;
    struct Case {
        const char* code;
        int line;
        int column;
    } cases[] = {{"x = 1;\ny = (;", 2, 4}, {"a = 1 b", 1, 5}, {"\n\n  f();", 3, 2}};
    for (const Case& c : cases) {
        try {
            engine.execute(c.code);
            ADD_FAILURE() << c.code << ": no error";
        } catch (CScriptException* e) {
            EXPECT_EQ(c.line, e->line) << e->errorText;
            EXPECT_EQ(c.column, e->column) << e->errorText;
            // The position the text ends with, where the run stopped.
            const std::string tail = " at (line: " + std::to_string(c.line) + ", col: " + std::to_string(c.column) + ")";
            EXPECT_EQ(tail, e->errorText.substr(e->errorText.size() - tail.size()));
            delete e;
        }
    }
    try {
        engine.evaluate("1;\nnothing()");
        ADD_FAILURE() << "no error";
    } catch (CScriptException* e) {
        EXPECT_EQ(2, e->line) << e->errorText;
        delete e;
    }
}

TEST(SharedLibrary, LimitsBoundTheScriptsWork)
{
    CScriptEngine engine;
    engine.setOutputSink([](const char*, size_t) {});
    CScriptLimits defaults = engine.limits();
    EXPECT_EQ(-1, defaults.statements);
    EXPECT_EQ(8192, defaults.loopRounds);
    EXPECT_EQ(250, defaults.callDepth);
    CScriptLimits limits;
    limits.loopRounds = 10;
    limits.callDepth = 5;
    engine.setLimits(limits);
    // Nine rounds fit within the limit of 10. This runs outside errorOf, so an error here would
    // end the test.
    engine.execute("i = 0; while (i < 9) i++;");
    // Gives the text of the error a script raises, or an empty string when it runs through. The
    // checks below ask for find() to return 0, so the text must begin with the given words.
    auto errorOf = [&engine](const char* code) {
        try {
            engine.execute(code);
        } catch (CScriptException* e) {
            std::string text = e->errorText;
            delete e;
            return text;
        }
        return std::string();
    };
    EXPECT_EQ(0u, errorOf("i = 0; while (i < 20) i++;").find("Error LOOP_ERROR"));
    // r(10) nests 11 calls, from n = 10 down to 0, and passes the depth of 5; r(3) nests only 4.
    // The function stays defined after the failed run, which the next line uses.
    EXPECT_EQ(0u, errorOf("function r(n) { if (n > 0) r(n - 1); } r(10);").find("Error Too much recursion"));
    EXPECT_EQ("", errorOf("r(3);"));
    // More depth than the native stack is sure to hold is not given.
    limits.callDepth = 100000;
    limits.statements = 50;
    engine.setLimits(limits);
    EXPECT_EQ(250, engine.limits().callDepth);
    // Five rounds of ten assignments use up the 50 statements, while the loop stays under its own
    // limit of 10 rounds, so the error can only come from the statement count.
    EXPECT_EQ(0u, errorOf("for (i = 0; i < 5; i++) { a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8; j = 9; k = 0; }")
                      .find("Error Too much work"));
}

} // namespace
