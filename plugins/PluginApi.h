#pragma once
// What crosses between a scripting host and a plug-in: three unmangled entry
// points, and the record the hub plug-in is given at load.

class CScriptEngine;

// Read by the hub plug-in during plugin_onLoad and copied; it need not
// outlive the call. The interpreter must stay valid until plugin_onExit.
struct PluginHostRecord {
    CScriptEngine* interpreter;
    // Receives the text of every script error raised by text the plug-in
    // runs; the text is valid only during the call.
    void (*reportError)(const char* text);
};

extern "C" {
// chatlink takes a PluginHostRecord*, webfetch the CScriptEngine* itself.
void plugin_onLoad(void* argument);
void plugin_onTick();
void plugin_onExit();
}
