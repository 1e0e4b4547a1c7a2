// Per-event cost of the bot hooks: the chat hook loop run as script text
// (what every host did before) against the same hooks called directly.
//
//   hook_dispatch [EVENTS]
#include "bot/HookLoop.h"
#include "velt/VeltScript.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Only the first hook counts for the benchmark's line, which is not "!ping", so count rises by
// exactly one per event; the check after the timing relies on that.
const char* const Hooks = "count = 0; _onPublic = [];"
                          "_onPublic.push(function(nick, message) { count++; });"
                          "_onPublic.push(function(nick, message) { if (message == \"!ping\") count += 2; });";

// Each call gets a fresh engine, so count starts at 0 for both ways. Engine setup and the building
// of the loop object stay outside the timed span.
double microsecondsPerEvent(int events, const std::function<void(CScriptEngine&, const bot::HookLoop&)>& dispatch)
{
    CScriptEngine engine;
    installBuiltins(&engine);
    installConsoleExtras(&engine);
    engine.execute(Hooks);
    const bot::HookLoop loop(bot::LoopSpelling::Console, "_onPublic", {"somebody", "a line of chat from the hub"});
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < events; i++)
        dispatch(engine, loop);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    // A dispatch that skipped or repeated a hook ends the program here instead of yielding a time:
    // 200000 events must leave count at 200000.
    if (engine.getGlobal("count")->getInt() != events) {
        std::fprintf(stderr, "hooks ran %d times, expected %d\n", engine.getGlobal("count")->getInt(), events);
        std::exit(1);
    }
    return spent.count() / events;
}

} // namespace

int main(int argc, char** argv)
{
    const int events = argc > 1 ? std::atoi(argv[1]) : 200000;
    // The text is built anew for every event, so its cost is part of this figure.
    double text = microsecondsPerEvent(events, [](CScriptEngine& e, const bot::HookLoop& l) { e.execute(l.text()); });
    // Both hooks take exactly the two arguments given, which run requires before it calls them
    // directly.
    double direct = microsecondsPerEvent(events, [](CScriptEngine& e, const bot::HookLoop& l) { l.run(e); });
    std::printf("hook dispatch, 2 hooks, %d events: as loop text %.2f us/event, called directly %.2f us/event\n",
                events, text, direct);
    return 0;
}
