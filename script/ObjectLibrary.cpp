// Object.keys and hasOwnProperty: a value's own members, as enumeration
// sees them (the library's hidden members left out).
#include "script/ObjectLibrary.h"

#include <string>
#include <unordered_set>

#include "script/LibrarySupport.h"

namespace veltscript {

using namespace library;

namespace {

// The names of the members in the order they were added, each once (a
// lookup finds the first of a name); an array's indexes in ascending order.
void nativeKeys(CScriptVar* scope, void*)
{
    CScriptVar* object = argument(scope, "obj");
    CScriptVarRef keys(new CScriptVar("", VK_ARRAY));
    int count = 0;
    auto add = [&](const std::string& name) {
        checkMemory();
        keys.target->appendChild(std::to_string(count++), new CScriptVar(name));
    };
    if (object->isArray()) {
        const int length = object->elementCount();
        for (int i = 0; i < length; i++) {
            if (object->lookupChild(std::to_string(i)))
                add(std::to_string(i));
        }
    }
    std::unordered_set<std::string> seen;
    for (CScriptVarRef* r = object->firstRef; r; r = r->nextRef) {
        // "prototype" is the link to what the object inherits, as for-in reads it.
        const bool link = r->entryName == "prototype";
        if (!r->listed || link || (object->isArray() && arrayIndexOf(r->entryName) >= 0) ||
            !seen.insert(r->entryName).second)
            continue;
        add(r->entryName);
    }
    scope->lookupOrAddChild("return")->rebind(keys.target);
}

void nativeHasOwnProperty(CScriptVar* scope, void*)
{
    CScriptVar* object = thisValue(scope);
    const std::string name = argument(scope, "name")->getString();
    const bool stringLength = object->isString() && name == "length";
    scope->getReturnVar()->setInt(object->lookupChild(name) != nullptr || stringLength);
}

} // namespace

void installObjectLibrary(CScriptEngine* engine)
{
    addHidden(engine, "function Object.keys(obj)", asNative<nativeKeys>, nullptr);
    addHidden(engine, "function Object.hasOwnProperty(name)", asNative<nativeHasOwnProperty>, nullptr);
}

} // namespace veltscript
