#pragma once
// One loaded plug-in as the host drives it: its library, its three entry
// points, and the form of argument its plugin_onLoad takes.

#include "platform/DynamicLibrary.h"

#include <memory>
#include <string>

class CScriptEngine;
struct PluginHostRecord;

class PluginSlot {
public:
    enum class LoadForm {
        HostRecord, // plugin_onLoad(PluginHostRecord*): the hub plug-in
        Engine,     // plugin_onLoad(CScriptEngine*): the HTTP plug-in and others
    };

    // An argument is a path, optionally led by "record:" or "engine:" to name the
    // form; without one, a file whose name contains "chatlink" takes the
    // host record and every other file the engine.
    static LoadForm formFor(const std::string& argument, std::string& path);

    // A path without a folder names a file in pluginFolder when there is
    // one there; any other path, and a name not found there, stays as it is
    // for the loader to look for.
    static std::string locate(const std::string& path, const std::string& pluginFolder);

    explicit PluginSlot(const std::string& argument, const std::string& pluginFolder = std::string());
    bool isUsable() const { return onLoad_ && onTick_ && onExit_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    LoadForm form() const { return form_; }

    void load(CScriptEngine* engine, const PluginHostRecord& record);
    void tick() { onTick_(); }
    void exit() { onExit_(); }

private:
    std::string path_;
    LoadForm form_;
    std::unique_ptr<platform::DynamicLibrary> library_;
    void (*onLoad_)(void*) = nullptr;
    void (*onTick_)() = nullptr;
    void (*onExit_)() = nullptr;
    std::string error_;
};
