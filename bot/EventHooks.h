#pragma once
// Where a hub's events reach a bot: public and private chat call the
// functions in _onPublic and _onPrivate, joins and parts those in _onJoin
// and _onQuit, with _hub and _hubAddress naming the hub the event came
// from. Every host of bots routes events so; what differs between hosts is
// the loop's spelling and how a loop is run (where its errors go).

#include "bot/HookLoop.h"
#include "hub/HubEvent.h"

#include <functional>
#include <string>

namespace bot {

// The hub an event came from, as its hooks see it.
struct HookHub {
    int number;
    std::string address;
};

class EventHooks {
public:
    // Carries out a loop as the host does, its errors included.
    using Runner = std::function<void(const HookLoop& loop)>;

    EventHooks(LoopSpelling spelling, Runner run);

    // Calls the hooks the event is for; other kinds call none. atLogin: a
    // join that the hub's log-in burst brought.
    void dispatch(CScriptEngine& engine, const HookHub& hub, const HubEvent& event, bool atLogin) const;

private:
    void callChatHooks(CScriptEngine& engine, const HookHub& hub, const char* list, const HubEvent& event) const;
    void callNickHooks(CScriptEngine& engine, const HookHub& hub, const char* list, const char* prologue,
        const std::string& nick) const;
    void runFor(CScriptEngine& engine, const HookHub& hub, const HookLoop& loop) const;

    LoopSpelling spelling_;
    Runner run_;
};

} // namespace bot
