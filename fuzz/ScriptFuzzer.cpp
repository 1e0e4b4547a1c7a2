// The interpreter on arbitrary text: run as statements, then evaluated as
// expressions, each in a fresh interpreter with the built-ins and the
// hooks and functions a bot finds in the client. A script error is a normal
// outcome; a sanitizer report or an abort is a finding. The statements run
// twice, the second time with a collection of cycles after every
// statement: both runs must end alike and leave the same globals, and no
// value may outlive its interpreter.
// Also checks that any text without zero bytes survives the way hub text
// enters the hooks: as a string literal read back unchanged.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ScriptHarness.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <memory>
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

// How a run goes: as statements or expressions, and whether cycles are
// collected after every statement.
struct RunMode {
    bool asExpressions;
    bool collectEveryStatement;
};

Outcome runIn(CScriptEngine& engine, const std::string& text, RunMode mode)
{
    Outcome outcome;
    installClientFace(engine);
    engine.statementBudget = StatementBudget;
    engine.collectEveryStatement = mode.collectEveryStatement;
    watchAllocations(&engine);
    try {
        if (mode.asExpressions)
            engine.evalExpressions(text);
        else
            engine.execute(text);
    } catch (CScriptException* error) {
        std::unique_ptr<CScriptException> owned(error);
        try {
            outcome.error = error->errorText;  // copying it may pass the allocation bound too
        } catch (const std::bad_alloc&) {
            outcome.boundHit = true;
        }
    } catch (const std::bad_alloc&) {
        outcome.boundHit = true;
    }
    // A run stopped by a bound is not compared: the allocations counted
    // differ with the collections.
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

void compareRuns(const Outcome& plain, const Outcome& collecting)
{
    if (plain.boundHit || collecting.boundHit)
        return;
    if (plain.error != collecting.error) {
        std::fprintf(stderr, "errors differ:\n  plain: %s\n  collecting: %s\n", plain.error.c_str(),
            collecting.error.c_str());
        std::abort();
    }
    if (plain.globals != collecting.globals) {
        std::fprintf(stderr, "globals differ:\n  plain: %s\n  collecting: %s\n", plain.globals.c_str(),
            collecting.globals.c_str());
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
    compareRuns(runOne(text, {false, false}), runOne(text, {false, true}));
    runOne(text, {true, true});
    checkLiteralRoundTrip(text);
    return 0;
}
