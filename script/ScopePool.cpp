#include "script/ScopePool.h"

#include <utility>

namespace veltscript {

namespace {
const std::string thisName = "this";
}

ScopePool::ScopePool() : idle((new CScriptVar())->incRef()) { kept.reserve(Kept); }

ScopePool::~ScopePool()
{
    for (CScriptVar* scope : kept)
        delete scope;
    idle->decRef();
}

CScriptVar* ScopePool::take(const CScriptVarRef* firstParameter, bool withThis)
{
    if (kept.empty()) {
        CScriptVar* scope = new CScriptVar();
        scope->kindFlags = VK_FUNCTION;
        scope->incRef();
        return scope;
    }
    if (!startsAs(kept.back(), firstParameter, withThis))
        bringForward(firstParameter, withThis);
    CScriptVar* scope = kept.back();
    kept.pop_back();
    scope->kindFlags = VK_FUNCTION;
    scope->incRef();
    return scope;
}

// Calls of a few functions take turns (a helper called from another): the
// latest kept scopes are looked through for one of the same start.
void ScopePool::bringForward(const CScriptVarRef* firstParameter, bool withThis)
{
    size_t oldest = kept.size() > Searched ? kept.size() - Searched : 0;
    for (size_t i = kept.size() - 1; i-- > oldest;) {
        if (startsAs(kept[i], firstParameter, withThis)) {
            std::swap(kept[i], kept.back());
            return;
        }
    }
}

bool ScopePool::startsAs(const CScriptVar* scope, const CScriptVarRef* firstParameter, bool withThis)
{
    const CScriptVarRef* r = scope->firstRef;
    if (withThis) {
        if (!r || !sameName(r->entryName, thisName))
            return false;
        r = r->nextRef;
    }
    if (!firstParameter)
        return !r;
    return r && sameName(r->entryName, firstParameter->entryName);
}

void ScopePool::giveBack(CScriptVar* scope, int bound)
{
    // A function made in the call keeps the scope: it is theirs now.
    if (scope->refCount > 1) {
        scope->decRef();
        return;
    }
    scope->refCount = 0;
    // A scope that grew an index by name is let go, not kept: such bodies are
    // rare, and an index would outlive the entries it was made for.
    if (scope->childIndex || kept.size() >= Kept) {
        delete scope;
        return;
    }
    CScriptVarRef* last = nullptr;
    for (CScriptVarRef* r = scope->firstRef; r && bound > 0; bound--, r = r->nextRef) {
        if (!holdsInteger(r))
            r->rebind(idle);
        last = r;
    }
    dropAfter(*scope, last);
    kept.push_back(scope);
}

CScriptVarRef* ScopePool::entryAfter(CScriptVar& scope, CScriptVarRef* previous, const std::string& name)
{
    CScriptVarRef* r = previous ? previous->nextRef : scope.firstRef;
    if (r && sameName(r->entryName, name))
        return r;
    dropAfter(scope, previous);
    return scope.appendChild(name, idle);
}

void ScopePool::dropAfter(CScriptVar& scope, CScriptVarRef* last)
{
    CScriptVarRef* r = last ? last->nextRef : scope.firstRef;
    while (r) {
        CScriptVarRef* next = r->nextRef;
        scope.dropChild(r);
        r = next;
    }
}

} // namespace veltscript
