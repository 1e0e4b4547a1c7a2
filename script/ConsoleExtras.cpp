// Array.join, Array.push and String.split: beside the built-ins, what every
// host gives its scripts.
#include "script/Builtins.h"

#include <string>

#include "script/LibrarySupport.h"
#include "script/RegExpLibrary.h"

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

// limit, when given, is the most pieces kept. An empty delimiter gives the
// bytes one by one (none for the empty text), as ES5 gives characters.
void nativeStringSplit(CScriptVar* scope, void* userdata)
{
    CScriptVar* separator = scope->getParameter("delim");
    if (isRegExp(separator)) {
        splitByRegExp(static_cast<CScriptEngine*>(userdata), scope, separator, scope->getParameter("limit"));
        return;
    }
    const std::string& text = scope->getParameter("this")->getString();
    const std::string delimiter = separator->getString();
    const long long limit = library::splitLimit(scope->getParameter("limit"));
    CScriptVarRef pieces(new CScriptVar("", VK_ARRAY));
    int count = 0;
    auto add = [&](size_t from, size_t length) {
        library::checkMemory();
        pieces.target->appendChild(std::to_string(count++), new CScriptVar(text.substr(from, length)));
    };
    if (delimiter.empty()) {
        for (size_t i = 0; i < text.size() && count < limit; i++)
            add(i, 1);
    } else {
        size_t start = 0;
        for (size_t at = text.find(delimiter); at != std::string::npos && count < limit;
             at = text.find(delimiter, start)) {
            add(start, at - start);
            start = at + delimiter.size();
        }
        if (count < limit)
            add(start, std::string::npos);
    }
    scope->lookupOrAddChild("return")->rebind(pieces.target);
}

} // namespace

void installConsoleExtras(CScriptEngine* engine)
{
    engine->addNative("function Array.join(delim)", asNative<nativeArrayJoin>, nullptr);
    engine->addNative("function Array.push(el)", asNative<nativeArrayPush>, nullptr);
    engine->addNative("function String.split(delim, limit?)", asNative<nativeStringSplit>, engine);
}

} // namespace veltscript
