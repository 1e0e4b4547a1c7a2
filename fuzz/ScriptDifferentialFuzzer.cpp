// The running parser and the tree evaluator on the same text, each in a
// fresh interpreter with the built-ins and the client's face: run as
// statements, then evaluated as expressions. Both must print the same, fail
// with the same error at the same line and column, leave the same globals
// (dump and JSON) and, for expressions, the same result. A run that reached
// the statement budget or the allocation bound, which the two count
// differently, is skipped. VELT_TREE_REPORT=1 says on stderr for each text
// whether it was compared.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ScriptHarness.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <memory>
#include <sstream>
#include <string>

#include "script/CycleCollector.h"
#include "script/ScriptInternals.h"
#include "script/TreeEvaluator.h"

namespace veltscript {

namespace {

constexpr long StatementBudget = 20000;

struct Outcome {
    std::string output;
    std::string error;
    int line = 0;
    int column = 0;
    std::string dump;
    std::string json;
    std::string result;
    bool boundHit = false;
};

std::string describeValue(CScriptVar* value, const std::string& name)
{
    std::string text;
    value->printTree("", name, text);
    std::ostringstream json;
    value->writeJson(json, "");
    return text + json.str();
}

void runIn(CScriptEngine& evaluator, const std::string& text, bool asExpressions, Outcome& outcome)
{
    try {
        if (asExpressions) {
            CScriptVarRef result = evaluator.evalExpressions(text);
            outcome.result = describeValue(result.target, result.entryName);
        } else {
            evaluator.execute(text);
        }
    } catch (CScriptException* error) {
        std::unique_ptr<CScriptException> owned(error);
        try {
            outcome.error = error->errorText;  // copying it may pass the allocation bound too
        } catch (const std::bad_alloc&) {
            outcome.boundHit = true;
        }
        outcome.line = error->line;
        outcome.column = error->column;
    } catch (const std::bad_alloc&) {
        outcome.boundHit = true;
    }
}

Outcome runOne(const std::string& text, bool tree, bool asExpressions)
{
    size_t before = liveScriptValues();
    Outcome outcome;
    {
        CScriptEngine engine;
        installClientFace(engine);
        engine.statementBudget = StatementBudget;
        engine.setOutputSink([&outcome](const char* bytes, size_t length) { outcome.output.append(bytes, length); });
        engine.runningParser = !tree;
        watchAllocations(&engine);
        runIn(engine, text, asExpressions, outcome);
        outcome.boundHit = outcome.boundHit || allocationsWatched() > SoftAllocationMark ||
                           outcome.error.find("Too much work") != std::string::npos;
        // Values shared along many paths print once per path: a dump past
        // the allocation bound is a bound reached as well.
        watchAllocations(&engine);
        try {
            if (!outcome.boundHit)
                outcome.dump = describeValue(engine.getGlobalObject(), "");
        } catch (const std::bad_alloc&) {
            outcome.boundHit = true;
            outcome.dump.clear();
        }
        outcome.boundHit = outcome.boundHit || allocationsWatched() > SoftAllocationMark;
        watchAllocations(nullptr);
    }
    if (liveScriptValues() != before) {
        std::fprintf(stderr, "%zu values outlived their interpreter\n", liveScriptValues() - before);
        std::abort();
    }
    return outcome;
}

void differ(const char* what, const std::string& running, const std::string& tree)
{
    std::fprintf(stderr, "%s differ:\n  running parser: %s\n  tree evaluator: %s\n", what, running.c_str(),
                 tree.c_str());
    std::abort();
}

void compareOn(const std::string& text, bool asExpressions)
{
    Outcome tree = runOne(text, true, asExpressions);
    const char* mode = asExpressions ? "expressions" : "statements";
    Outcome running = runOne(text, false, asExpressions);
    if (running.boundHit || tree.boundHit) {
        if (std::getenv("VELT_TREE_REPORT"))
            std::fprintf(stderr, "tree evaluator skips (%s): a bound was reached\n", mode);
        return;
    }
    if (std::getenv("VELT_TREE_REPORT"))
        std::fprintf(stderr, "tree evaluator compared (%s)\n", mode);
    if (running.error != tree.error)
        differ("errors", running.error, tree.error);
    if (running.line != tree.line || running.column != tree.column)
        differ("error positions", std::to_string(running.line) + ":" + std::to_string(running.column),
               std::to_string(tree.line) + ":" + std::to_string(tree.column));
    if (running.output != tree.output)
        differ("outputs", running.output, tree.output);
    if (running.dump != tree.dump)
        differ("globals", running.dump, tree.dump);
    if (running.result != tree.result)
        differ("results", running.result, tree.result);
}

} // namespace

} // namespace veltscript

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    veltscript::compareOn(text, false);
    veltscript::compareOn(text, true);
    return 0;
}
