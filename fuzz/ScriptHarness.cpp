#include "fuzz/ScriptHarness.h"

#include <cstdlib>
#include <new>

namespace veltscript {

namespace {

// What the running script has allocated so far, counted by operator new.
struct AllocationWatch {
    CScriptEngine* engine = nullptr;
    // Sizes requested, never lowered by delete: 65 blocks of 1 MiB pass the 64 MiB soft mark even
    // if each is freed at once.
    size_t allocated = 0;
};
AllocationWatch watch;

void ignore(CScriptVar*, void*) {}

// The same value every time, so that two runs of one script can be compared.
void fixedZero(CScriptVar* scope, void*) { scope->getReturnVar()->setInt(0); }

// Changes a native already installed, so it must run after the built-ins; a name not found is
// passed over silently.
void replaceNative(CScriptEngine& engine, const char* object, const char* name, NativeFunction fn)
{
    CScriptVarRef* holder = engine.getGlobalObject()->lookupChild(object);
    CScriptVarRef* function = holder ? holder->target->lookupChild(name) : nullptr;
    if (function)
        function->target->nativeFn = fn;
}

} // namespace

void* countedAllocation(size_t size);

void* countedAllocation(size_t size)
{
    if (watch.engine) {
        watch.allocated += size;
        // The refused size stays counted, so later throwing allocations fail too until the watch
        // is reset.
        if (watch.allocated > HardAllocationMark)
            throw std::bad_alloc();
        if (watch.allocated > SoftAllocationMark)
            watch.engine->statementBudget = 0;
    }
    // malloc(0) may return null, which would pass for exhaustion here.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void watchAllocations(CScriptEngine* engine)
{
    // The pointer is not owned: pass null before the engine is destroyed, or the next large
    // allocation may write to a dead object.
    watch.engine = engine;
    watch.allocated = 0;
}

size_t allocationsWatched() { return watch.allocated; }

void installClientFace(CScriptEngine& engine)
{
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    installClock(&engine);
    engine.addNative("function sayConsole(text)", asNative<ignore>, nullptr);
    engine.addNative("function sayPublic(text)", asNative<ignore>, nullptr);
    engine.addNative("function sayPrivate(user,text)", asNative<ignore>, nullptr);
    engine.addNative("function fileGet(path)", asNative<ignore>, nullptr);
    engine.addNative("function filePut(path,text)", asNative<ignore>, nullptr);
    // Left out of dumps, as the client leaves them; they do nothing here.
    for (const char* hidden : { "function fileRemove(path)", "function fileList()", "function setTimeout(callback, ms)",
             "function setInterval(callback, ms)", "function clearTimeout(id)", "function clearInterval(id)" })
        engine.addNative(hidden, asNative<ignore>, nullptr, false);
    engine.execute("_onTick = []; _onPublic = []; _onPrivate = [];");
    replaceNative(engine, "Math", "rand", asNative<fixedZero>);
    replaceNative(engine, "Math", "randInt", asNative<fixedZero>);
    replaceNative(engine, "Clock", "seconds", asNative<fixedZero>);
}

} // namespace veltscript

using veltscript::countedAllocation;

// The whole family is replaced, so that every block is taken and given back
// the same way (the sanitizers check that pairs match).
void* operator new(size_t size) { return countedAllocation(size); }
void* operator new[](size_t size) { return countedAllocation(size); }
// The nothrow forms must return null instead of throwing, so they bypass the count.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
