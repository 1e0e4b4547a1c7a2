// Array.join, Array.push and String.split: beside the built-ins, what every
// host gives its scripts.
#include "script/Builtins.h"

#include <string>

namespace veltscript {

namespace {

void nativeArrayJoin(CScriptVar* scope, void*)
{
    CScriptVar* array = scope->getParameter("this");
    const std::string delimiter = scope->getParameter("delim")->getString();
    // Entries in the order they were added, whatever their names.
    std::string joined;
    bool any = false;
    for (CScriptVarRef* entry = array->firstRef; entry; entry = entry->nextRef) {
        if (any)
            joined += delimiter;
        joined += entry->target->getString();
        any = true;
    }
    // An array without entries gives undefined, not "".
    if (any)
        scope->getReturnVar()->setString(joined);
}

void nativeArrayPush(CScriptVar* scope, void*)
{
    CScriptVar* array = scope->getParameter("this");
    CScriptVar* element = scope->getParameter("el");
    array->appendChild(std::to_string(array->elementCount()), element);
}

void nativeStringSplit(CScriptVar* scope, void*)
{
    const std::string text = scope->getParameter("this")->getString();
    const std::string delimiter = scope->getParameter("delim")->getString();
    CScriptVar* pieces = new CScriptVar("", VK_ARRAY);
    int count = 0;
    size_t start = 0;
    // An empty delimiter would be found at start forever: it gives the
    // whole text as the one piece.
    if (!delimiter.empty()) {
        for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start)) {
            pieces->appendChild(std::to_string(count++), new CScriptVar(text.substr(start, at - start)));
            start = at + delimiter.size();
        }
    }
    pieces->appendChild(std::to_string(count), new CScriptVar(text.substr(start)));
    scope->getReturnVar()->assignFrom(pieces);
    // No entry ever pointed at it, so it is still ours to delete.
    delete pieces;
}

} // namespace

void installConsoleExtras(CScriptEngine* engine)
{
    engine->addNative("function Array.join(delim)", asNative<nativeArrayJoin>, nullptr);
    engine->addNative("function Array.push(el)", asNative<nativeArrayPush>, nullptr);
    engine->addNative("function String.split(delim)", asNative<nativeStringSplit>, nullptr);
}

} // namespace veltscript
