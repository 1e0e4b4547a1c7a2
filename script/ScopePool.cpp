#include "script/ScopePool.h"

namespace veltscript {

ScopePool::ScopePool() : idle((new CScriptVar())->incRef()) { kept.reserve(Kept); }

ScopePool::~ScopePool()
{
    for (CScriptVar* scope : kept)
        delete scope;
    idle->decRef();
}

CScriptVar* ScopePool::take()
{
    CScriptVar* scope;
    if (kept.empty()) {
        scope = new CScriptVar();
    } else {
        scope = kept.back();
        kept.pop_back();
    }
    scope->kindFlags = VK_FUNCTION;
    return scope;
}

void ScopePool::giveBack(CScriptVar* scope, int bound)
{
    // A scope that grew an index by name keeps it: such a body is rare.
    if (scope->childIndex || kept.size() >= Kept) {
        delete scope;
        return;
    }
    CScriptVarRef* r = scope->firstRef;
    for (int i = 0; r && i < bound; i++, r = r->nextRef) {
        if (!holdsOwnInteger(r))
            r->rebind(idle);
    }
    while (r) {
        CScriptVarRef* next = r->nextRef;
        scope->dropChild(r);
        r = next;
    }
    kept.push_back(scope);
}

CScriptVarRef* ScopePool::entryAfter(CScriptVar& scope, CScriptVarRef* previous, const std::string& name)
{
    CScriptVarRef* r = previous ? previous->nextRef : scope.firstRef;
    if (r && sameName(r->entryName, name))
        return r;
    while (r) {
        CScriptVarRef* next = r->nextRef;
        scope.dropChild(r);
        r = next;
    }
    return scope.appendChild(name, idle);
}

} // namespace veltscript
