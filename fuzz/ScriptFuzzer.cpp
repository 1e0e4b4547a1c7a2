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

// A script that doubles a text thirty times asks for gigabytes: its own
// work, not a fault. Past the first mark its run ends at the next statement;
// past the second (one statement can still multiply what it has) every
// allocation fails, and the run ends with std::bad_alloc.
constexpr size_t SoftAllocationMark = size_t(64) << 20;
constexpr size_t HardAllocationMark = size_t(256) << 20;

// What the running script has allocated so far, counted by operator new.
struct AllocationWatch {
    CScriptEngine* engine = nullptr;
    size_t allocated = 0;
};
AllocationWatch watch;

void* countedAllocation(size_t size)
{
    if (watch.engine) {
        watch.allocated += size;
        if (watch.allocated > HardAllocationMark)
            throw std::bad_alloc();
        if (watch.allocated > SoftAllocationMark)
            watch.engine->statementBudget = 0;
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void ignore(CScriptVar*, void*) {}

// The same value every time, so that two runs of one script can be compared.
void fixedZero(CScriptVar* scope, void*) { scope->getReturnVar()->setInt(0); }

void replaceNative(CScriptEngine& engine, const char* object, const char* name, NativeFunction fn)
{
    CScriptVarRef* holder = engine.getGlobalObject()->lookupChild(object);
    CScriptVarRef* function = holder ? holder->target->lookupChild(name) : nullptr;
    if (function)
        function->target->nativeFn = fn;
}

// What a bot finds in the client, without a screen, a hub or the network
// behind it.
void installClientFace(CScriptEngine& engine)
{
    installConsoleExtras(&engine);
    installClock(&engine);
    engine.addNative("function sayConsole(text)", asNative<ignore>, nullptr);
    engine.addNative("function sayPublic(text)", asNative<ignore>, nullptr);
    engine.addNative("function sayPrivate(user,text)", asNative<ignore>, nullptr);
    engine.addNative("function fileGet(path)", asNative<ignore>, nullptr);
    engine.addNative("function filePut(path,text)", asNative<ignore>, nullptr);
    engine.execute("_onTick = []; _onPublic = []; _onPrivate = [];");
    replaceNative(engine, "Math", "rand", asNative<fixedZero>);
    replaceNative(engine, "Math", "randInt", asNative<fixedZero>);
    replaceNative(engine, "Clock", "seconds", asNative<fixedZero>);
}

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
    installBuiltins(&engine);
    installClientFace(engine);
    engine.statementBudget = StatementBudget;
    engine.jumpSkippedStatements = mode.jump;
    engine.collectEveryStatement = mode.collectEveryStatement;
    watch.engine = &engine;
    watch.allocated = 0;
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
    outcome.boundHit = outcome.boundHit || watch.allocated > SoftAllocationMark
        || outcome.error.find("Too much work") != std::string::npos;
    watch.engine = nullptr;
    if (!outcome.boundHit) {
        std::ostringstream json;
        engine.getGlobalObject()->writeJson(json, "");
        outcome.globals = json.str();
    }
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

// The whole family is replaced, so that every block is taken and given back
// the same way (the sanitizers check that pairs match).
void* operator new(size_t size) { return countedAllocation(size); }
void* operator new[](size_t size) { return countedAllocation(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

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
