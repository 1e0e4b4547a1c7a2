// The interpreter on arbitrary text: run as statements, then evaluated as
// expressions, each in a fresh interpreter with the built-ins and the
// hooks and functions a bot finds in the client. A script error is a normal
// outcome; a sanitizer report or an abort is a finding. The statements run
// twice, jumping over skipped statements by their remembered end and
// parsing each again with a collection of cycles after every statement:
// both runs must end alike and leave the same globals, and no value may
// outlive its interpreter.
// Also checks that any text without zero bytes survives the way hub text
// enters the hooks: as a string literal read back unchanged.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ScriptHarness.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/CycleCollector.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Enough for every feature a short script can show, few enough that an
// endless loop or a runaway recursion ends in a few milliseconds.
constexpr long StatementBudget = 20000;

// How a run ended: its error, and the globals it left, as JSON.
struct Outcome {
    std::string error;
    std::string globals;
    bool boundHit = false;
};

// How a run goes: jumping over skipped statements or parsing each again,
// and whether cycles are collected after every statement.
struct RunMode {
    bool asExpressions;
    bool jump;
    bool collectEveryStatement;
};

Outcome runIn(CScriptEngine& engine, const std::string& text, RunMode mode)
{
    Outcome outcome;
    installClientFace(engine);
    engine.statementBudget = StatementBudget;
    engine.jumpSkippedStatements = mode.jump;
    engine.collectEveryStatement = mode.collectEveryStatement;
    watchAllocations(&engine);
    try {
        if (mode.asExpressions)
            engine.evalExpressions(text);
        else
            engine.execute(text);
    } catch (CScriptException* error) {
        outcome.error = error->errorText;
        delete error;
    } catch (const std::bad_alloc&) {
        outcome.boundHit = true;
    }
    // The budget counts only statements parsed, so where it runs out
    // depends on the jumps; such runs are not compared.
    outcome.boundHit = outcome.boundHit || allocationsWatched() > SoftAllocationMark
        || outcome.error.find("Too much work") != std::string::npos;
    // Values shared along many paths are written once per path: globals
    // whose JSON passes the allocation bound are a bound reached as well.
    watchAllocations(&engine);
    try {
        if (!outcome.boundHit) {
            std::ostringstream json;
            engine.getGlobalObject()->writeJson(json, "");
            outcome.globals = json.str();
        }
    } catch (const std::bad_alloc&) {
        outcome.boundHit = true;
        outcome.globals.clear();
    }
    outcome.boundHit = outcome.boundHit || allocationsWatched() > SoftAllocationMark;
    watchAllocations(nullptr);
    return outcome;
}

Outcome runOne(const std::string& text, RunMode mode)
{
    size_t before = liveScriptValues();
    Outcome outcome;
    {
        CScriptEngine engine;
        outcome = runIn(engine, text, mode);
    }
    if (liveScriptValues() != before) {
        std::fprintf(stderr, "%zu values outlived their interpreter\n", liveScriptValues() - before);
        std::abort();
    }
    return outcome;
}

void compareRuns(const Outcome& jumping, const Outcome& parsing)
{
    if (jumping.boundHit || parsing.boundHit)
        return;
    if (jumping.error != parsing.error) {
        std::fprintf(stderr, "errors differ:\n  jumping: %s\n  parsing: %s\n", jumping.error.c_str(),
            parsing.error.c_str());
        std::abort();
    }
    if (jumping.globals != parsing.globals) {
        std::fprintf(stderr, "globals differ:\n  jumping: %s\n  parsing: %s\n", jumping.globals.c_str(),
            parsing.globals.c_str());
        std::abort();
    }
}

void checkLiteralRoundTrip(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '\0')
            plain += c;
    CScriptEngine engine;
    std::string back;
    try {
        back = engine.evalExpressions(getJSString(plain)).target->getString();
    } catch (CScriptException* error) {
        std::fprintf(stderr, "literal fails: %s\n", error->errorText.c_str());
        delete error;
        std::abort();
    }
    if (back != plain) {
        std::fprintf(stderr, "literal reads back changed\n");
        std::abort();
    }
}

} // namespace

} // namespace veltscript

using namespace veltscript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Scripts print (dump, trace, warnings); none of it is the finding.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    compareRuns(runOne(text, {false, true, false}), runOne(text, {false, false, true}));
    runOne(text, {true, true, true});
    checkLiteralRoundTrip(text);
    return 0;
}
