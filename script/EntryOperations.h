// What both evaluators do with the entries they pass around: temporaries
// made, results stored in place of an operand, operators applied into a
// value nobody else holds. Private to the library.
#ifndef VELT_SCRIPT_ENTRYOPERATIONS_H
#define VELT_SCRIPT_ENTRYOPERATIONS_H

#include <string>

#include "script/ParseGuards.h"
#include "script/ScriptInternals.h"

namespace veltscript {

inline CScriptVarRef* newTemporary(CScriptVar* value)
{
    return new CScriptVarRef(value);
}

inline CScriptVarRef* newTemporary(CScriptVar* value, const std::string& name)
{
    return new CScriptVarRef(value, name);
}

// Puts v, a new value, in place of e's: a temporary is rebound, a tree entry
// is replaced by a new temporary so that the variable stays unchanged.
inline void storeResult(TempRef& e, CScriptVar* v)
{
    if (!e->inTree)
        e->rebind(v);
    else
        e.reset(newTemporary(v));
}

// The value of an entry that nothing else holds: an operator's result may
// take its place, since no one could see the old value go or the new one
// come. Null when the value is shared, has children or is native.
inline CScriptVar* soleValue(CScriptVarRef* entry)
{
    CScriptVar* v = entry->target;
    return v->refCount == 1 && !v->firstRef && !v->isNative() ? v : nullptr;
}

// e = e op r, computed into a temporary's own value where there is one.
inline void combine(TempRef& e, TempRef& r, int op, bool live)
{
    if (!live)
        return;
    if (!r->inTree && r->entryName.empty()) {
        // The right operand's unnamed temporary is done with: it carries the result.
        CScriptVar* into = soleValue(r.get());
        CScriptVar* v = e->target->applyOperatorInto(r->target, op, into);
        if (v != into)
            r->rebind(v);
        if (e->inTree)
            e.reset(r.release());
        else
            e->rebind(v);
        return;
    }
    CScriptVar* into = e->inTree ? nullptr : soleValue(e.get());
    CScriptVar* v = e->target->applyOperatorInto(r->target, op, into);
    if (v != into)
        storeResult(e, v);
}

// e's value becomes e op r: an entry's value that nothing else holds is
// changed in place, otherwise e is rebound to a new value.
inline void assignResult(CScriptVarRef* e, CScriptVar* r, int op)
{
    CScriptVar* into = soleValue(e);
    CScriptVar* v = e->target->applyOperatorInto(r, op, into);
    if (v != into)
        e->rebind(v);
}

// Keeps a value alive until the enclosing statement ends: entries reached
// through it are in use until then, whatever the rest of the statement does.
inline void holdValue(CScriptEngine* engine, CScriptVar* value)
{
    engine->heldTemporaries.push_back(value->incRef());
}

// What reading a member that neither the value nor its prototypes hold
// gives: the length of an array or a string, a detached undefined value on
// a function (its children are its parameters), else a new member.
inline CScriptVarRef* memberNotFound(CScriptVar* object, const std::string& name)
{
    if (object->isArray() && name == "length")
        return newTemporary(new CScriptVar(object->elementCount()));
    if (object->isString() && name == "length")
        return newTemporary(new CScriptVar(static_cast<int>(object->textValue.size())));
    if (object->isFunction())
        return newTemporary(new CScriptVar());
    return object->appendChild(name, nullptr);
}

// Binds an argument to the parameter of that name in a call's scope. Values
// without children are passed as copies, others shared. A temporary's own
// value that nothing else holds is its own copy, and a temporary entry
// becomes the parameter itself.
inline void bindArgument(CScriptVar& scope, TempRef& argument, const std::string& parameterName)
{
    CScriptVar* value = argument->target;
    bool unshared = !argument->inTree && value->refCount == 1 && !value->isNative();
    if (!value->firstRef && !unshared)
        value = value->cloneDeep();
    if (argument->inTree) {
        scope.appendChild(parameterName, value);
    } else {
        if (value != argument->target)
            argument->rebind(value);
        argument->entryName = parameterName;
        scope.adoptChild(argument.release());
    }
}

} // namespace veltscript

#endif
