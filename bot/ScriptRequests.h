#pragma once
// Web requests a bot makes with a callback: the native starts the request
// and returns at once; the owner's main loop waits for the requests with
// the rest of its work and calls each callback once, from the loop, with
// the body and the status code, or an empty body and why there was none.
// At most 16 requests of one engine are in flight; the others wait.

#include "http/HttpRequestQueue.h"
#include "velt/VeltScript.h"

#include <functional>
#include <map>

namespace bot {

class ScriptRequests {
public:
    // Runs one callback, reporting whatever it throws.
    using Guard = std::function<void(const std::function<void()>& run)>;

    ScriptRequests() = default;
    ScriptRequests(const ScriptRequests&) = delete;
    ScriptRequests& operator=(const ScriptRequests&) = delete;

    // The engine whose functions the callbacks are; clear() must drop them
    // before it ends or is replaced.
    void attach(CScriptEngine& engine) { engine_ = &engine; }
    // Drops every request, ending those in flight: no callback of them runs.
    void clear();

    // Whether the native was given a callback: a function, or a script
    // error naming the function; false when it was left out.
    static bool hasCallback(CScriptVar* callback, const char* function);
    // Starts the request for callback; a script error past the queue's bound.
    void start(const HttpRequest& request, CScriptVar* callback, const char* function);

    bool isEmpty() const { return queue_.size() == 0; }
    void addWaits(HttpRequestQueue::Waits& waits) const { queue_.addWaits(waits); }
    // Advances the requests and calls the callbacks of those that ended.
    void runEnded(const Guard& guard);

private:
    CScriptEngine* engine_ = nullptr;
    HttpRequestQueue queue_;
    std::map<int, CScriptValue> callbacks_;
};

} // namespace bot
