#pragma once
// The storage functions a bot calls, over one FileStore: fileGet(name) (the
// text, or undefined when none is stored), filePut(name, text),
// fileRemove(name) (1 when there was a text, else 0) and fileList() (the
// names, sorted). A bad name, a text past a limit or a failing disk is a
// script error, and then nothing stored has changed.

#include "common/FileStore.h"

class CScriptEngine;
class CScriptVar;

namespace bot {

class ScriptFiles {
public:
    // How fileGet and filePut show in trace() and dump(): where scripts have
    // always had them, as before; where they are new, left out like the other
    // two, which always are.
    enum class GetAndPut { Listed, Hidden };

    explicit ScriptFiles(FileStore& store) : store_(store) {}
    ScriptFiles(const ScriptFiles&) = delete;
    ScriptFiles& operator=(const ScriptFiles&) = delete;

    // Registers the four natives on the engine with this object as their
    // user data: it must outlive the engine's use of them.
    void install(CScriptEngine& engine, GetAndPut getAndPut);

private:
    static void nativeGet(CScriptVar* scope, void* userdata);
    static void nativePut(CScriptVar* scope, void* userdata);
    static void nativeRemove(CScriptVar* scope, void* userdata);
    static void nativeList(CScriptVar* scope, void* userdata);

    FileStore& store_;
    CScriptEngine* engine_ = nullptr;
};

} // namespace bot
