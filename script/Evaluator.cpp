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
// Member reads of objects come through here: the names' bits are taken
// once, and a chain of a few prototypes is remembered without allocating.
CScriptVarRef* CScriptEngine::lookupInherited(CScriptVar* value, const std::string& name, CScriptVar*& owner)
{
    static const std::string prototypeName = "prototype";
    static const uint64_t prototypeBit = CScriptVar::nameBit(prototypeName);
    const uint64_t bit = CScriptVar::nameBit(name);
    constexpr size_t Few = 8;
    CScriptVar* few[Few];
    size_t visitedCount = 0;
    std::vector<CScriptVar*> more;
    CScriptVarRef* found = nullptr;
    for (CScriptVarRef* p = value->lookupChild(prototypeName, prototypeBit); p && !found;
         p = p->target->lookupChild(prototypeName, prototypeBit)) {
        CScriptVar* proto = p->target;
        if (proto->onWalkPath)
            break;
        proto->onWalkPath = true;
        if (visitedCount < Few)
            few[visitedCount++] = proto;
        else
            more.push_back(proto);
        found = proto->lookupChild(name, bit);
        if (found)
            owner = proto;
    }
    for (size_t i = 0; i < visitedCount; i++)
        few[i]->onWalkPath = false;
    for (CScriptVar* proto : more)
        proto->onWalkPath = false;
    if (found)
        return found;
    CScriptVar* builtins[] = {value->isString() ? stringProto : nullptr, value->isArray() ? arrayProto : nullptr,
                              objectProto};
    for (CScriptVar* proto : builtins) {
        found = proto ? proto->lookupChild(name, bit) : nullptr;
        if (found) {
            owner = proto;
            return found;
        }
    }
    return nullptr;
}

} // namespace veltscript
