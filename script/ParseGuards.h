// Scope guards shared by the parser and the evaluator: they keep every
// temporary and count released or restored on every way out, errors
// included. Private to the library.
#ifndef VELT_SCRIPT_PARSEGUARDS_H
#define VELT_SCRIPT_PARSEGUARDS_H

#include <cstddef>

#include "script/Tokenizer.h"
#include "script/ScriptInternals.h"

namespace veltscript {

// GCC says so with __SANITIZE_ADDRESS__, clang (the fuzz build) only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELT_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELT_ADDRESS_SANITIZER
#define VELT_ADDRESS_SANITIZER 0
#endif

// Nesting of statements and expressions, counted across calls, and nested
// calls (MAX_CALL_DEPTH): deep enough for any real script, shallow enough
// that the native stack (8 MiB, also in the sanitizer build with its larger
// frames) holds.
constexpr int MAX_NESTING_DEPTH = 1000;

// The named member of a value for reading or assigning: created when
// missing, except on a function, which gets a temporary instead.
CScriptVarRef* memberForWrite(CScriptVar* object, const std::string& name);

// Owns an evaluator result when it is a temporary; tree entries belong to
// their parent value and are left alone.
class TempRef {
public:
    explicit TempRef(CScriptVarRef* ref = nullptr) : ref(ref) {}
    __attribute__((always_inline)) ~TempRef() { dispose(ref); }
    TempRef(const TempRef&) = delete;
    TempRef& operator=(const TempRef&) = delete;

    CScriptVarRef* get() const { return ref; }
    CScriptVarRef* operator->() const { return ref; }
    CScriptVarRef* release()
    {
        CScriptVarRef* r = ref;
        ref = nullptr;
        return r;
    }
    void reset(CScriptVarRef* r)
    {
        if (r != ref)
            dispose(ref);
        ref = r;
    }

    __attribute__((always_inline)) static void dispose(CScriptVarRef* r)
    {
        if (r && !r->inTree)
            delete r;
    }

private:
    CScriptVarRef* ref;
};

// Counts one level of nesting; too many levels are a script error.
class NestingGuard {
public:
    NestingGuard(int& depth, int limit, const char* message) : depth(depth)
    {
        if (__builtin_expect(depth >= limit, false))
            refuse(message);
        depth++;
    }
    ~NestingGuard() { depth--; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth;

    // Out of line, so that entering a level stays a few instructions.
    [[noreturn]] __attribute__((noinline, cold)) static void refuse(const char* message)
    {
        throw new CScriptException(message);
    }
};

// Releases the temporaries that a postfix chain set aside while this guard
// was alive.
class HeldTemporariesScope {
public:
    explicit HeldTemporariesScope(CScriptEngine* engine)
        : engine(engine), mark(engine->heldTemporaries.size()) {}
    ~HeldTemporariesScope()
    {
        while (engine->heldTemporaries.size() > mark) {
            CScriptVar* v = engine->heldTemporaries.back();
            engine->heldTemporaries.pop_back();
            v->decRef();
        }
        // No statement outside this one holds an entry any more.
        if (mark == 0)
            engine->releaseRetiredEntries();
    }
    HeldTemporariesScope(const HeldTemporariesScope&) = delete;
    HeldTemporariesScope& operator=(const HeldTemporariesScope&) = delete;

private:
    CScriptEngine* engine;
    size_t mark;
};

} // namespace veltscript

#endif
