/*
 * Ties each queued HTTP request to the script function waiting for it, by the ticket the queue
 * hands out. start files the callback under its ticket; runEnded advances the queue, takes out the
 * callback of each ended request and calls it through the guard.
 */
#include "bot/ScriptRequests.h"

namespace bot {

void ScriptRequests::clear()
{
    queue_.clear();
    callbacks_.clear();
}

bool ScriptRequests::hasCallback(CScriptVar* callback, const char* function)
{
    if (callback->isUndefined())
        return false;
    if (!callback->isFunction())
        throw new CScriptException(std::string(function) + ": the callback is not a function");
    return true;
}

void ScriptRequests::start(const HttpRequest& request, CScriptVar* callback, const char* function)
{
    const int ticket = queue_.add(request);
    if (ticket == 0)
        throw new CScriptException(std::string(function) + ": " + std::to_string(HttpRequestQueue::MaxQueued)
            + " requests are waiting already");
    callbacks_[ticket] = CScriptValue(callback);
}

void ScriptRequests::runEnded(const Guard& guard)
{
    if (!engine_ || queue_.size() == 0)
        return;
    for (HttpRequestQueue::Ended& ended : queue_.advance()) {
        auto found = callbacks_.find(ended.ticket);
        // Without an entry, as after clear() in an earlier callback, nothing is called.
        if (found == callbacks_.end())
            continue;
        const CScriptValue callback = found->second;
        // Erased before the call, so a callback that starts another request finds the map
        // consistent; the copy above keeps the function.
        callbacks_.erase(found);
        CScriptEngine* engine = engine_;
        guard([engine, &callback, &ended] {
            CScriptValue second = ended.failure.empty() ? engine->newInt(ended.status) : engine->newString(ended.failure);
            engine->call(callback, { engine->newString(ended.body), second });
        });
    }
}

} // namespace bot
