#include "bot/EventHooks.h"

namespace bot {

EventHooks::EventHooks(LoopSpelling spelling, Runner run) : spelling_(spelling), run_(std::move(run))
{
}

void EventHooks::dispatch(CScriptEngine& engine, const HookHub& hub, const HubEvent& event, bool atLogin) const
{
    switch (event.kind) {
    case HubEventKind::Public:
        callChatHooks(engine, hub, "_onPublic", event);
        break;
    case HubEventKind::Private:
        callChatHooks(engine, hub, "_onPrivate", event);
        break;
    case HubEventKind::Join:
        callNickHooks(engine, hub, "_onJoin", atLogin ? "_joinAtLogin = 1; " : "_joinAtLogin = 0; ", event.source);
        break;
    case HubEventKind::Quit:
        callNickHooks(engine, hub, "_onQuit", "", event.source);
        break;
    default:
        break;
    }
}

void EventHooks::callChatHooks(CScriptEngine& engine, const HookHub& hub, const char* list,
    const HubEvent& event) const
{
    runFor(engine, hub, HookLoop(spelling_, list, { event.source, event.text }));
}

// The join and part hooks exist only for scripts that make the lists: a
// script that never names _onJoin or _onQuit sees no new variable, and a
// big hub's log-in burst costs no script run per user. The guard on the
// length keeps _jsti and _joinAtLogin untouched while a list is empty.
void EventHooks::callNickHooks(CScriptEngine& engine, const HookHub& hub, const char* list, const char* prologue,
    const std::string& nick) const
{
    if (!engine.getGlobalObject()->findChild(list))
        return;
    HookLoop loop(spelling_, list, { nick });
    loop.setPrologue(prologue);
    loop.setOnlyWhenNotEmpty(true);
    runFor(engine, hub, loop);
}

void EventHooks::runFor(CScriptEngine& engine, const HookHub& hub, const HookLoop& loop) const
{
    engine.setGlobal("_hub", engine.newInt(hub.number));
    engine.setGlobal("_hubAddress", engine.newString(hub.address));
    run_(loop);
}

} // namespace bot
