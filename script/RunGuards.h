// What every run of script code sets up and takes down: the scopes of a
// call from outside, the safe point at its end and the memory limit.
// Private to the library.
#ifndef VELT_SCRIPT_RUNGUARDS_H
#define VELT_SCRIPT_RUNGUARDS_H

#include <new>
#include <string>
#include <vector>

#include "script/CycleCollector.h"
#include "script/ParseGuards.h"
#include "script/ScriptMemory.h"
#include "script/ScriptInternals.h"

namespace veltscript {

// Saves what a call from outside the script text replaces and puts it back
// on every way out, so that a native may run script text while a script is
// running.
class CallState {
public:
    explicit CallState(CScriptEngine* engine)
        : engine(engine), savedScopes(engine->scopeStack), savedMask(engine->middleScopesMask), held(engine)
    {
        engine->scopeStack.clear();
        engine->scopeStack.push_back(engine->globalObject);
        engine->middleScopesMask = 0;
        CycleCollector::forThisThread().enterScript();
    }
    ~CallState()
    {
        CycleCollector::forThisThread().leaveScript();
        engine->scopeStack = savedScopes;
        engine->middleScopesMask = savedMask;
    }
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

private:
    CScriptEngine* engine;
    std::vector<CScriptVar*> savedScopes;
    uint64_t savedMask;
    HeldTemporariesScope held;
};

// The end of a run, on every way out: once the outermost run is over and
// enough candidates have gathered, their garbage cycles are freed.
class SafePoint {
public:
    SafePoint() = default;
    ~SafePoint()
    {
        CycleCollector& collector = CycleCollector::forThisThread();
        if (collector.isDue())
            collector.collect();
    }
    SafePoint(const SafePoint&) = delete;
    SafePoint& operator=(const SafePoint&) = delete;
};

const char* const OutOfMemory = "Out of memory";

// A run counted against the engine's memory limit. When it ends in "Out of
// memory", what it built goes once the error has left the outermost run,
// with every temporary of it released; the system running out before the
// limit ends the same way.
template <class Body>
void runWithinMemoryLimit(CScriptEngine& engine, Body body)
{
    scriptmemory::Run counted(engine.memoryLimit);
    try {
        body();
    } catch (CScriptException*) {
        if (counted.isOutermost() && scriptmemory::wasExhausted())
            counted.freeWhatItBuilt(engine);
        throw;
    } catch (const std::bad_alloc&) {
        scriptmemory::markExhausted();
        if (counted.isOutermost())
            counted.freeWhatItBuilt(engine);
        throw new CScriptException("Error " + std::string(OutOfMemory));
    }
}

} // namespace veltscript

#endif
