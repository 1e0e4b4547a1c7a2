#pragma once
// The bots' timers: setTimeout(callback, ms), setInterval(callback, ms),
// clearTimeout(id) and clearInterval(id), over one engine. The owner's main
// loop asks how long it may sleep and runs what is due between events,
// never inside another script's run; a timer that fails is reported as
// the owner reports a failing hook and the others still run.

#include "bot/TimerQueue.h"
#include "velt/VeltScript.h"

#include <cstdint>
#include <functional>
#include <map>

namespace bot {

class ScriptTimers {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;
    // Runs one timer's call, reporting whatever it throws.
    using Guard = std::function<void(const std::function<void()>& run)>;
    // An interval shorter than this would keep the loop from ever sleeping.
    static constexpr int MinIntervalMs = 10;

    static int64_t steadyMilliseconds();

    explicit ScriptTimers(Clock clock = steadyMilliseconds) : clock_(std::move(clock)) {}
    ScriptTimers(const ScriptTimers&) = delete;
    ScriptTimers& operator=(const ScriptTimers&) = delete;

    // Registers the four functions, left out of trace() and dump(), on the
    // engine, which the timers then call. Before the engine ends (or is
    // replaced), clear() must drop the functions held.
    void install(CScriptEngine& engine);
    void clear();

    size_t size() const { return queue_.size(); }
    // How long the owner's loop may sleep before runDue has work: -1 for
    // as long as it likes.
    int millisecondsUntilNext() const { return queue_.millisecondsUntilNext(clock_()); }
    // Calls every timer due now, each through guard; timers set meanwhile
    // wait for the next call.
    void runDue(const Guard& guard);

private:
    static void nativeSetTimeout(CScriptVar* scope, void* userdata);
    static void nativeSetInterval(CScriptVar* scope, void* userdata);
    static void nativeClear(CScriptVar* scope, void* userdata);
    void set(CScriptVar* scope, bool repeats);

    Clock clock_;
    CScriptEngine* engine_ = nullptr;
    TimerQueue queue_;
    std::map<int, CScriptValue> callbacks_;
};

} // namespace bot
