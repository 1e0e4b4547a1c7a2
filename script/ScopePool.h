// The scopes of script function calls, kept from one call to the next so
// that a call makes no scope and, when its parameters are the last call's,
// no entries. Private to the library.
#ifndef VELT_SCRIPT_SCOPEPOOL_H
#define VELT_SCRIPT_SCOPEPOOL_H

#include <string>
#include <vector>

#include "script/ScriptInternals.h"

namespace veltscript {

// A call's scope holds an entry for "this" (a method call) and one per
// parameter, in that order, then what its body adds. Handed back, it keeps
// the first ones with their names; a value among them that is a plain
// integer stays too: once nothing else holds it (a result that shared it
// has been used), the next call writes its argument into it. Every other
// value is let go as the call ends, as it was when the scope went with the
// call.
class ScopePool {
public:
    ScopePool();
    ~ScopePool();
    ScopePool(const ScopePool&) = delete;
    ScopePool& operator=(const ScopePool&) = delete;

    // A scope for a call of a function whose parameters start with
    // firstParameter (null: it has none), with "this" before them or not,
    // counted once for the call.
    CScriptVar* take(const CScriptVarRef* firstParameter, bool withThis);
    // The scope's first `bound` entries are the call's "this" and parameters.
    void giveBack(CScriptVar* scope, int bound);

    // The scope's entry after `previous` (null: its first) if it has the
    // name, else a new one there, the entries from it on dropped. Bound to
    // the idle value when new.
    CScriptVarRef* entryAfter(CScriptVar& scope, CScriptVarRef* previous, const std::string& name);
    // Drops the scope's entries after last (null: all of them).
    static void dropAfter(CScriptVar& scope, CScriptVarRef* last);

    // Whether the entry holds a plain integer nothing else holds, which a
    // new integer can overwrite unseen.
    static bool holdsOwnInteger(const CScriptVarRef* entry)
    {
        return holdsInteger(entry) && entry->target->refCount == 1;
    }

private:
    static bool holdsInteger(const CScriptVarRef* entry)
    {
        const CScriptVar* v = entry->target;
        return v->kindFlags == VK_INTEGER && !v->firstRef;
    }


    void bringForward(const CScriptVarRef* firstParameter, bool withThis);
    static bool startsAs(const CScriptVar* scope, const CScriptVarRef* firstParameter, bool withThis);

    // Deep recursions go back to making scopes past this many.
    static constexpr size_t Kept = 64;
    static constexpr size_t Searched = 8;
    std::vector<CScriptVar*> kept;
    CScriptVar* idle;  // what a kept entry holds between calls
};

} // namespace veltscript

#endif
