// Everything the engine prints reaches the sink its owner set, in order and
// exactly as it would have reached standard output, and nothing else of it
// reaches standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// One row of the table: a script to run and the text it must print through the sink.
struct SinkCase {
    const char* name;
    const char* script;
    const char* printed;  // the whole output, or its end when the case says so
    // Set where other symbols are listed ahead of the expected text, so only the end of the output
    // is compared.
    bool tailOnly;
};

const SinkCase sinkCases[] = {
    {"trace", "x = 1; trace();", "   'replacer' = 'undefined' \n 'x' = '1' INTEGER \n", true},
    {"dump", "o = {a: 2}; o.dump();", "> '' = '' OBJECT \n>  'a' = '2' INTEGER \n", false},
    {"loop_limit", "i = 0; while (1) i = 0;",
     " 'i' = '0' INTEGER \nWHILE Loop exceeded 8192 iterations at (line: 1, col: 23)\n", true},
    {"return_outside_a_function", "return 1;", "RETURN statement, but not in a function.\n", false},
    {"unknown_class", "o = new Nowhere();", "Nowhere is not a valid class name", false},
    {"named_function_literal", "f = function g() {};",
     "Functions not defined at statement-level are not meant to have a name", false},
};

class SinkTable : public testing::TestWithParam<SinkCase> {};

TEST_P(SinkTable, PrintsThroughTheSinkAlone)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    std::string sunk;
    int pieces = 0;
    engine.setOutputSink([&](const char* bytes, size_t length) {
        sunk.append(bytes, length);
        pieces++;
    });
    // Flushed before capturing so that text buffered earlier is not counted as the engine's.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        engine.execute(GetParam().script);
    } catch (CScriptException* e) {
        // The engine throws by pointer, so the handler frees it. A script that ends in an error
        // still has its output checked below.
        delete e;
    }
    std::fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    const std::string printed = GetParam().printed;
    // With less output than expected the start stays 0: 5 - 10 would wrap around in size_t and
    // make substr throw.
    if (GetParam().tailOnly)
        EXPECT_EQ(printed, sunk.substr(sunk.size() > printed.size() ? sunk.size() - printed.size() : 0));
    else
        EXPECT_EQ(printed, sunk);
    // How the text is split over calls is left open; one call is enough.
    EXPECT_GT(pieces, 0);
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engine, SinkTable, testing::ValuesIn(sinkCases),
                         [](const testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

TEST(Engine, AnEmptySinkPrintsOnStandardOutputAgain)
{
    CScriptEngine engine;
    std::string sunk;
    engine.setOutputSink([&](const char* bytes, size_t length) { sunk.append(bytes, length); });
    // Replaces the lambda set just above, which must then receive nothing.
    engine.setOutputSink(nullptr);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    // No try block here: an exception from this script would fail the test.
    engine.execute("return 1;");
    std::fflush(stdout);
    EXPECT_EQ("RETURN statement, but not in a function.\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", sunk);
}

} // namespace

} // namespace veltscript
