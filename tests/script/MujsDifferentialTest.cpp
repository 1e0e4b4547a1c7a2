// The seeds of the script fuzzer that use none of the language's own
// differences (their names start with "common-") print the same here as in
// mujs, run from the outside as a separate program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptInternals.h"
#include "tests/support/ChildProcess.h"

namespace veltscript {

namespace {

const char* const Mujs = "/usr/bin/mujs";

// Runs while gtest registers the tests, before a test body starts, so a missing corpus directory
// throws there instead of failing one test.
std::vector<std::string> commonSeeds()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELT_SOURCE_DIR "/fuzz/corpus/script")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("common-", 0) == 0)
            names.push_back(name);
    }
    // Directory iteration has no specified order; sorting keeps the test order the same between
    // runs.
    std::sort(names.begin(), names.end());
    return names;
}

// The userdata is the string registered with addNative, so the script's output gathers there, one
// line per call, for comparison with what mujs printed.
void printLine(CScriptVar* scope, void* userdata)
{
    *static_cast<std::string*>(userdata) += scope->getParameter("text")->getString() + "\n";
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AgainstMujs : public testing::TestWithParam<std::string> {};

TEST_P(AgainstMujs, PrintsTheSame)
{
    if (!std::filesystem::exists(Mujs))
        GTEST_SKIP() << "mujs is not installed";
    const std::string path = VELT_SOURCE_DIR "/fuzz/corpus/script/" + GetParam();
    // Declared before the engine, which holds its address through print, so it is destroyed after
    // it.
    std::string ours;
    CScriptEngine engine;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    engine.addNative("function print(text)", asNative<printLine>, &ours);
    try {
        engine.execute(readWhole(path));
    } catch (CScriptException* e) {
        // Kept after the lines already printed, so a script that fails here shows up in the
        // comparison with its error text.
        ours += "error: " + e->errorText + "\n";
        delete e;
    }
    testsupport::ChildProcess mujs(Mujs, { path });
    ASSERT_EQ(0, mujs.waitForExit()) << mujs.output();
    EXPECT_EQ(mujs.output(), ours);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AgainstMujs, testing::ValuesIn(commonSeeds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Drops the seven characters of "common-" and the last three, then
                             // swaps dashes, which gtest does not allow in names: "common-a-b.js"
                             // becomes "a_b". Results must stay unique.
                             std::string name = info.param.substr(7, info.param.size() - 7 - 3);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

} // namespace veltscript
