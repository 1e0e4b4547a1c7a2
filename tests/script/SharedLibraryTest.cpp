// Uses the shared veltscript library only through its exported interface,
// the way a plug-in does.
#include <gtest/gtest.h>

#include <string>

#include "velt/VeltScript.h"

namespace {

// A plug-in style native: reads its arguments by name, answers in "return".
void greet(CScriptVar* scope, void* userdata)
{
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
    static_cast<CScriptEngine*>(userdata)->execute(scope->getParameter("line")->getString());
}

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

TEST(SharedLibrary, ExceptionsCrossTheBoundaryByPointer)
{
    CScriptEngine engine;
    engine.addNative("function plug_run(line)", runLine, &engine);
    try {
        engine.execute("plug_run(\"x = 1 y\");");
        FAIL() << "no error";
    } catch (CScriptException* e) {
        EXPECT_EQ("Error Error Got ID expected ';' at (line: 1, col: 7) in 'x = 1 y' at (line: 1, col: 5) at (line: 1, col: 19)",
                  e->errorText);
        delete e;
    }
    try {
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
    EXPECT_EQ(2, a->findChild("1")->getInt());
    EXPECT_EQ(nullptr, a->findChild("2"));
    EXPECT_EQ("v", engine.getGlobalObject()->findChild("o")->findChild("k")->getString());
}

} // namespace
