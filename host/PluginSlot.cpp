/*
 * Turns one plug-in argument into callable entry points: the argument yields a form and a path,
 * the path is resolved against the plug-in folder, and the library's symbols are looked up.
 * Failures end up in error_, so callers check isUsable() before load(), which calls onLoad_
 * unchecked.
 */
#include "host/PluginSlot.h"

#include "plugins/PluginApi.h"

#include <sys/stat.h>

PluginSlot::LoadForm PluginSlot::formFor(const std::string& argument, std::string& path)
{
    const std::string recordPrefix = "record:";
    const std::string enginePrefix = "engine:";
    // An argument shorter than the prefix compares unequal, so no length check is needed.
    if (argument.compare(0, recordPrefix.size(), recordPrefix) == 0) {
        path = argument.substr(recordPrefix.size());
        return LoadForm::HostRecord;
    }
    if (argument.compare(0, enginePrefix.size(), enginePrefix) == 0) {
        path = argument.substr(enginePrefix.size());
        return LoadForm::Engine;
    }
    path = argument;
    size_t slash = argument.find_last_of('/');
    // Folders do not count: "chatlink/http.so" takes the engine, "lib/chatlink.so" the host
    // record.
    std::string file = slash == std::string::npos ? argument : argument.substr(slash + 1);
    return file.find("chatlink") != std::string::npos ? LoadForm::HostRecord : LoadForm::Engine;
}

std::string PluginSlot::locate(const std::string& path, const std::string& pluginFolder)
{
    if (path.find('/') != std::string::npos || pluginFolder.empty())
        return path;
    std::string candidate = pluginFolder + "/" + path;
    struct stat info;
    return stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? candidate : path;
}

// Initialising form_ also fills path_, so path_ must stay declared before form_.
PluginSlot::PluginSlot(const std::string& argument, const std::string& pluginFolder)
    : form_(formFor(argument, path_))
{
    path_ = locate(path_, pluginFolder);
    library_.reset(new platform::DynamicLibrary(path_));
    if (!library_->isLoaded()) {
        error_ = library_->error();
        return;
    }
    onLoad_ = reinterpret_cast<void (*)(void*)>(library_->symbol("plugin_onLoad"));
    onTick_ = reinterpret_cast<void (*)()>(library_->symbol("plugin_onTick"));
    onExit_ = reinterpret_cast<void (*)()>(library_->symbol("plugin_onExit"));
    if (!isUsable())
        error_ = path_ + " lacks plugin_onLoad, plugin_onTick or plugin_onExit";
}

// The plug-in gets an untyped pointer, so form_ must match what its plugin_onLoad expects.
void PluginSlot::load(CScriptEngine* engine, const PluginHostRecord& record)
{
    if (form_ == LoadForm::HostRecord)
        onLoad_(const_cast<PluginHostRecord*>(&record));
    else
        onLoad_(engine);
}
