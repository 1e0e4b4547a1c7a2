#pragma once
// The console program's script environment: the interpreter with the
// console's natives, runs that no script error ends, and the hooks that
// ticks and hub events call.

#include "bot/EventHooks.h"
#include "bot/ScriptFiles.h"
#include "bot/ScriptRequests.h"
#include "bot/ScriptTimers.h"
#include "common/FileStore.h"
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
    // scripts' values may hold; files keeps what they store.
    ScriptBridge(ConsoleScreen& screen, HubDirectory& hubs, size_t memoryMB, FileStore& files);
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
    // Between events: the timers that are due, and the callbacks of the
    // web requests that have ended.
    void runDueWork();
    // What the main loop's wait must also watch for them: the requests'
    // descriptors, and a time limit that ends the wait for the next timer
    // or request step (-1: none; 0: work waits now).
    int addWaits(std::vector<int>& readable, std::vector<int>& writable) const;

private:
    void registerNatives();
    void runHooks(const bot::HookLoop& loop);
    void runGuarded(const std::function<void()>& run);
    // Where a script's chat goes: the hub whose event runs the hooks, else
    // the current one.
    OpenHub* speakingHub();
    bool scriptMaySpeak(OpenHub* hub, const char* what);
    bool sayPublicOn(OpenHub* hub, const std::string& text);
    bool sayPrivateOn(OpenHub* hub, const std::string& nick, const std::string& text);

    static void nativeHttpGet(CScriptVar* scope, void* userdata);
    static void nativeSayConsole(CScriptVar* scope, void* userdata);
    static void nativeSayPublic(CScriptVar* scope, void* userdata);
    static void nativeSayPrivate(CScriptVar* scope, void* userdata);
    static void nativeSayPublicTo(CScriptVar* scope, void* userdata);
    static void nativeSayPrivateTo(CScriptVar* scope, void* userdata);
    static void nativeHubList(CScriptVar* scope, void* userdata);

    ConsoleScreen& screen_;
    HubDirectory& hubs_;
    const size_t memoryMB_;
    bot::ScriptFiles scriptFiles_;
    std::unique_ptr<CScriptEngine> interpreter_;
    // They hold functions of the interpreter: dropped before it goes.
    bot::ScriptTimers timers_;
    bot::ScriptRequests requests_;
    // The hub whose event the hooks are running for; null outside them.
    OpenHub* hookHub_ = nullptr;
    const bot::EventHooks eventHooks_;
};
