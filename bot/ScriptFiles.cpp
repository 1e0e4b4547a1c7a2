/*
 * Lets scripts read, write, remove and list stored texts through one FileStore. install registers
 * a native for each operation, and the engine calls it with the script's arguments in a scope. The
 * natives that take a name check it first, then the store does the work, and a problem it reports
 * becomes a script exception. Results travel back through the scope's return value.
 */
#include "bot/ScriptFiles.h"

#include "velt/VeltScript.h"

namespace bot {

namespace {

const char NameRule[] =
    "a file name is letters, digits, '.', '-' and '_', at most 100 bytes, not starting with '.'";

// Fits only natives registered with the store as user data; nativeList receives the ScriptFiles
// object, so this cast would be wrong there.
FileStore& storeOf(void* userdata) { return *static_cast<FileStore*>(userdata); }

// The name argument, checked before anything is touched: a path, a NUL or
// anything else that could reach outside the folder is refused here.
std::string nameArgument(CScriptVar* scope, const char* parameter, const char* function)
{
    const std::string name = scope->getParameter(parameter)->getString();
    if (!FileStore::isValidName(name))
        throw new CScriptException(std::string(function) + ": " + NameRule);
    return name;
}

// An empty problem means success. Other text is thrown with the function's name in front, so the
// lines after a call run only on success.
void failIf(const std::string& problem, const char* function)
{
    if (!problem.empty())
        throw new CScriptException(std::string(function) + ": " + problem);
}

} // namespace

void ScriptFiles::install(CScriptEngine& engine, GetAndPut getAndPut)
{
    // nativeList creates its array and strings on this engine, so a later install on another
    // engine redirects it there.
    engine_ = &engine;
    FileStore* store = &store_;
    if (getAndPut == GetAndPut::Listed) {
        engine.addNative("function fileGet(path)", nativeGet, store);
        engine.addNative("function filePut(path,text)", nativePut, store);
    } else {
        engine.addHiddenNative("function fileGet(path)", nativeGet, store);
        engine.addHiddenNative("function filePut(path,text)", nativePut, store);
    }
    engine.addHiddenNative("function fileRemove(path)", nativeRemove, store);
    engine.addHiddenNative("function fileList()", nativeList, this);
}

void ScriptFiles::nativeGet(CScriptVar* scope, void* userdata)
{
    const std::string name = nameArgument(scope, "path", "fileGet");
    std::string text;
    bool found = false;
    failIf(storeOf(userdata).get(name, text, found), "fileGet");
    // A name never stored stays undefined, as fileGet always gave.
    if (found)
        scope->getReturnVar()->setString(text);
}

void ScriptFiles::nativePut(CScriptVar* scope, void* userdata)
{
    const std::string name = nameArgument(scope, "path", "filePut");
    failIf(storeOf(userdata).put(name, scope->getParameter("text")->getString()), "filePut");
}

void ScriptFiles::nativeRemove(CScriptVar* scope, void* userdata)
{
    const std::string name = nameArgument(scope, "path", "fileRemove");
    bool removed = false;
    failIf(storeOf(userdata).remove(name, removed), "fileRemove");
    scope->getReturnVar()->setInt(removed ? 1 : 0);
}

void ScriptFiles::nativeList(CScriptVar* scope, void* userdata)
{
    ScriptFiles* files = static_cast<ScriptFiles*>(userdata);
    std::vector<std::string> names;
    // Throws before an array exists, so a script gets the whole list or an error.
    failIf(files->store_.list(names), "fileList");
    CScriptEngine& engine = *files->engine_;
    CScriptValue list = engine.newArray();
    for (size_t i = 0; i < names.size(); i++)
        list->setElement(static_cast<int>(i), engine.newString(names[i]));
    scope->setReturnValue(list);
}

} // namespace bot
