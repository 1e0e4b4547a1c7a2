// The statements, operators, calls and closures of the language, a table per
// construct. Every row runs three ways: as top-level statements (output and
// error with its position), as the body of a function (the same output), and
// inside a branch that is never taken (nothing printed, no error, as long as
// the row fits the grammar).
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

struct Row {
    const char* name;
    const char* code;
    const char* output;  // what print() wrote, a line per call
    const char* error;   // the run's error text, or ""
};

void printNative(CScriptVar* scope, void* userdata)
{
    *static_cast<std::string*>(userdata) += scope->getParameter("text")->getString() + "\n";
}

// optional(a, b?, c?): prints its arguments, "-" for one left out.
void optionalNative(CScriptVar* scope, void* userdata)
{
    std::string& out = *static_cast<std::string*>(userdata);
    for (const char* name : {"a", "b", "c"}) {
        CScriptVar* v = scope->getParameter(name);
        out += v->isUndefined() ? std::string("-") : v->getString();
        out += name[0] == 'c' ? "\n" : " ";
    }
}

struct Outcome {
    std::string output;
    std::string error;
};

Outcome runText(const std::string& code)
{
    Outcome outcome;
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.setOutputSink([&outcome](const char* bytes, size_t length) { outcome.output.append(bytes, length); });
    engine.addNative("function print(text)", asNative<printNative>, &outcome.output);
    engine.addNative("function optional(a, b?, c?)", asNative<optionalNative>, &outcome.output);
    try {
        engine.execute(code);
    } catch (CScriptException* e) {
        outcome.error = e->errorText;
        delete e;
    }
    return outcome;
}

class LanguageRows : public testing::TestWithParam<Row> {};

TEST_P(LanguageRows, AsStatements)
{
    Outcome got = runText(GetParam().code);
    EXPECT_EQ(GetParam().output, got.output);
    EXPECT_EQ(GetParam().error, got.error);
}

TEST_P(LanguageRows, InsideAFunction)
{
    Outcome got = runText(std::string("function wrapped() {\n") + GetParam().code + "\n}\nwrapped();");
    EXPECT_EQ(GetParam().output, got.output);
    EXPECT_EQ(std::string(GetParam().error).empty(), got.error.empty()) << got.error;
}

TEST_P(LanguageRows, OnlyParsed)
{
    if (std::string(GetParam().error).find(" expected ") != std::string::npos)
        return;  // a syntax error fails where it is only parsed too
    Outcome got = runText(std::string("if (0) {\n") + GetParam().code + "\n}\nprint(\"end\");");
    EXPECT_EQ("end\n", got.output);
    EXPECT_EQ("", got.error);
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

const Row callRows[] = {
    {"native_optional_left_out", "optional(1);", "1 - -\n", ""},
    {"native_optional_given", "optional(1, \"x\");", "1 x -\n", ""},
    {"native_all_given", "optional(1, 2, 3);", "1 2 3\n", ""},
    {"native_required_left_out", "optional();", "",
     "Error Got ')' expected EOF at (line: 1, col: 10) in 'optional();' at (line: 1, col: 9)"},
    {"native_too_many", "optional(1, 2, 3, 4);", "",
     "Error Got INT expected ')' at (line: 1, col: 19) in 'optional(1, 2, 3, 4);' at (line: 1, col: 17)"},
    {"script_function_fewer_arguments", "function f(a, b) { print(a); print(b); } f(1);", "1\nundefined\n", ""},
    {"script_function_no_arguments", "function f(a) { a.x = 1; print(a.x); } f(); f();", "1\n1\n", ""},
    {"script_function_more_arguments_run", "function f(a) { print(a); } n = 0; f(1, n = 5); print(n);", "1\n5\n", ""},
    {"arguments_hold_every_argument",
     "function f(a) { print(arguments.length); print(arguments[0] + arguments[2]); } f(1, 2, 3);", "3\n4\n", ""},
    {"arguments_of_a_call_with_none", "function f() { print(arguments.length); } f();", "0\n", ""},
    {"parameter_named_arguments_wins", "function f(arguments) { print(arguments); } f(7, 8);", "7\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Calls, LanguageRows, testing::ValuesIn(callRows), rowName);

// An optional parameter is not shown where a native's parameters would be.
TEST(OptionalParameters, DoNotShowInDumps)
{
    CScriptEngine engine;
    std::string out;
    engine.setOutputSink([&out](const char* bytes, size_t length) { out.append(bytes, length); });
    engine.addNative("function two(a, b?)", asNative<optionalNative>, &out);
    std::string dump;
    engine.getGlobalObject()->lookupChild("two")->target->printTree("", "two", dump);
    EXPECT_EQ("'two' = '' FUNCTION NATIVE \n 'a' = 'undefined' \n", dump);
    EXPECT_EQ("function (a) ", engine.getGlobalObject()->lookupChild("two")->target->toSourceText());
}

TEST(OptionalParameters, OnlyTrailing)
{
    CScriptEngine engine;
    try {
        engine.addNative("function bad(a?, b)", asNative<optionalNative>, nullptr);
        FAIL() << "a required parameter after an optional one was taken";
    } catch (CScriptException* e) {
        EXPECT_EQ("Got ')' expected '?' at (line: 1, col: 19) in 'function bad(a?, b)'", e->errorText);
        delete e;
    }
}

} // namespace

} // namespace veltscript
