/*
 * Backs the scripts' timer functions with a queue that knows when each id is due and a map that
 * holds what to call for it. The natives get this object back as userdata, so it must stay alive
 * and in place while the engine can call them. Queue and map share ids and are changed together:
 * set fills both, nativeClear empties both, and runDue drops a finished timer's function.
 */
#include "bot/ScriptTimers.h"

#include <chrono>

namespace bot {

int64_t ScriptTimers::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ScriptTimers::install(CScriptEngine& engine)
{
    // Functions held from an earlier engine go before the pointer moves to the new one.
    clear();
    engine_ = &engine;
    engine.addHiddenNative("function setTimeout(callback, ms)", nativeSetTimeout, this);
    engine.addHiddenNative("function setInterval(callback, ms)", nativeSetInterval, this);
    engine.addHiddenNative("function clearTimeout(id)", nativeClear, this);
    engine.addHiddenNative("function clearInterval(id)", nativeClear, this);
}

void ScriptTimers::clear()
{
    queue_.clear();
    callbacks_.clear();
}

void ScriptTimers::set(CScriptVar* scope, bool repeats)
{
    const char* name = repeats ? "setInterval" : "setTimeout";
    CScriptVar* callback = scope->getParameter("callback");
    if (!callback->isFunction())
        throw new CScriptException(std::string(name) + ": the first argument is not a function");
    int ms = scope->getParameter("ms")->getInt();
    // An interval of 0 would reach the queue as a single timer; here it becomes 10, while
    // setTimeout keeps its 0.
    if (repeats && ms < MinIntervalMs)
        ms = MinIntervalMs;
    const int id = queue_.add(clock_(), ms, repeats ? ms : 0);
    // Ids start at 1, so 0 can only mean a full queue; no callback has been stored yet.
    if (id == 0)
        throw new CScriptException(std::string(name) + ": " + std::to_string(TimerQueue::MaxTimers)
            + " timers are waiting already");
    callbacks_[id] = CScriptValue(callback);
    scope->getReturnVar()->setInt(id);
}

void ScriptTimers::nativeSetTimeout(CScriptVar* scope, void* userdata)
{
    static_cast<ScriptTimers*>(userdata)->set(scope, false);
}

void ScriptTimers::nativeSetInterval(CScriptVar* scope, void* userdata)
{
    static_cast<ScriptTimers*>(userdata)->set(scope, true);
}

// Either clears either kind, as in a browser; an id that names no timer
// (one that has run, or never was) is no error.
void ScriptTimers::nativeClear(CScriptVar* scope, void* userdata)
{
    ScriptTimers* timers = static_cast<ScriptTimers*>(userdata);
    const int id = scope->getParameter("id")->getInt();
    timers->queue_.cancel(id);
    timers->callbacks_.erase(id);
}

void ScriptTimers::runDue(const Guard& guard)
{
    if (!engine_)
        return;
    for (int id : queue_.takeDue(clock_())) {
        auto found = callbacks_.find(id);
        // Cleared by a timer that ran before it in this pass.
        if (found == callbacks_.end())
            continue;
        // The copy keeps the function for the call after its map entry goes, whether erased below
        // or by the callback clearing its own interval.
        const CScriptValue callback = found->second;
        if (!queue_.contains(id))
            callbacks_.erase(found);  // a single timer is done once it runs
        CScriptEngine* engine = engine_;
        guard([engine, &callback] { engine->call(callback, {}); });
    }
}

} // namespace bot
