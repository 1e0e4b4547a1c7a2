// How the evaluator finds what a name or a member stands for: the scopes
// of the calls, a value's own members and what it inherits.
#include <string>
#include <vector>

#include "script/EntryOperations.h"
#include "script/ParseGuards.h"
#include "script/ScriptInternals.h"

namespace veltscript {

// A function's children are its parameters, so a missing member there is a
// detached undefined value (assigning to it changes nothing), not a new
// parameter.
CScriptVarRef* memberForWrite(CScriptVar* object, const std::string& name)
{
    CScriptVarRef* child = object->lookupChild(name);
    if (child)
        return child;
    if (object->isFunction())
        return newTemporary(new CScriptVar());
    return object->appendChild(name, nullptr);
}

// Every name an expression reads comes through here; inlined into the
// operand parser, which looks names up most.
inline CScriptVarRef* CScriptEngine::lookupInScopes(const std::string& name, uint64_t bit)
{
    size_t depth = scopeStack.size();
    if (depth > 2 && !(middleScopesMask & bit)) {
        // Only the innermost and the outermost scope may hold the name.
        CScriptVar* innermost = scopeStack[depth - 1];
        CScriptVarRef* r = innermost->mayHaveChild(bit) ? innermost->lookupChild(name, bit) : nullptr;
        if (r)
            return r;
        CScriptVar* outermost = scopeStack[0];
        return outermost->mayHaveChild(bit) ? outermost->lookupChild(name, bit) : nullptr;
    }
    CScriptVar* const* bottom = scopeStack.data();
    for (CScriptVar* const* p = bottom + scopeStack.size(); p != bottom;) {
        CScriptVar* scope = *--p;
        if (!scope->mayHaveChild(bit))
            continue;
        CScriptVarRef* r = scope->lookupChild(name, bit);
        if (r)
            return r;
    }
    return nullptr;
}

CScriptVarRef* CScriptEngine::lookupInScopes(const std::string& name)
{
    return lookupInScopes(name, CScriptVar::nameBit(name));
}

CScriptVarRef* CScriptEngine::lookupInherited(CScriptVar* value, const std::string& name)
{
    CScriptVar* owner = nullptr;
    return lookupInherited(value, name, owner);
}

// A "prototype" chain that loops back on itself is followed once round.
CScriptVarRef* CScriptEngine::lookupInherited(CScriptVar* value, const std::string& name, CScriptVar*& owner)
{
    std::vector<CScriptVar*> visited;
    CScriptVarRef* found = nullptr;
    for (CScriptVarRef* p = value->lookupChild("prototype"); p && !found; p = p->target->lookupChild("prototype")) {
        CScriptVar* proto = p->target;
        if (proto->onWalkPath)
            break;
        proto->onWalkPath = true;
        visited.push_back(proto);
        found = proto->lookupChild(name);
        if (found)
            owner = proto;
    }
    for (CScriptVar* proto : visited)
        proto->onWalkPath = false;
    if (found)
        return found;
    CScriptVar* builtins[] = {value->isString() ? stringProto : nullptr, value->isArray() ? arrayProto : nullptr,
                              objectProto};
    for (CScriptVar* proto : builtins) {
        found = proto ? proto->lookupChild(name) : nullptr;
        if (found) {
            owner = proto;
            return found;
        }
    }
    return nullptr;
}

} // namespace veltscript
