#pragma once
// The console program's script environment: the interpreter with the
// console's natives, runs that no script error ends, and the hooks that
// ticks and hub events call.

#include "bot/EventHooks.h"
#include "hub/HubEvent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CScriptEngine;
class CScriptVar;
class ConsoleScreen;
class OpenHub;

namespace bot {
class HookLoop;
}

// What the console's natives reach of the program's open hubs.
class HubDirectory {
public:
    // The hub the console talks to; null when none is open.
    virtual OpenHub* currentOpenHub() = 0;
    // By number, short name or address, as a script names it.
    virtual OpenHub* findHub(const std::string& which) = 0;
    // Every open hub, by number.
    virtual std::vector<OpenHub*> openHubs() = 0;

protected:
    ~HubDirectory() = default;
};

class ScriptBridge {
public:
    // Script output and errors go to the screen; memoryMB bounds what the
    // scripts' values may hold.
    ScriptBridge(ConsoleScreen& screen, HubDirectory& hubs, size_t memoryMB);
    ~ScriptBridge();
    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

    // A fresh interpreter with the console's natives and empty hook lists.
    void reset();
    // Runs script text; an error is one "Script error" line.
    void run(const std::string& text);
    // The tick hooks, then a collection of the cycles nobody holds.
    void tick();
    // The hooks a hub's event is for, with that hub as the one they speak to.
    void callHooks(OpenHub& hub, const HubEvent& event, bool atLogin);

private:
    void registerNatives();
    void runHooks(const bot::HookLoop& loop);
    void runGuarded(const std::function<void()>& run);
    // Where a script's chat goes: the hub whose event runs the hooks, else
    // the current one.
    OpenHub* speakingHub();
    void sayPublicOn(OpenHub* hub, const std::string& text);
    void sayPrivateOn(OpenHub* hub, const std::string& nick, const std::string& text);

    static void nativeHttpGet(CScriptVar* scope, void* userdata);
    static void nativeFileGet(CScriptVar* scope, void* userdata);
    static void nativeFilePut(CScriptVar* scope, void* userdata);
    static void nativeSayConsole(CScriptVar* scope, void* userdata);
    static void nativeSayPublic(CScriptVar* scope, void* userdata);
    static void nativeSayPrivate(CScriptVar* scope, void* userdata);
    static void nativeSayPublicTo(CScriptVar* scope, void* userdata);
    static void nativeSayPrivateTo(CScriptVar* scope, void* userdata);
    static void nativeHubList(CScriptVar* scope, void* userdata);

    ConsoleScreen& screen_;
    HubDirectory& hubs_;
    const size_t memoryMB_;
    std::unique_ptr<CScriptEngine> interpreter_;
    // The hub whose event the hooks are running for; null outside them.
    OpenHub* hookHub_ = nullptr;
    const bot::EventHooks eventHooks_;
};
