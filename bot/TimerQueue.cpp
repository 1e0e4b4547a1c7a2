/*
 * Holds each timer twice: in a map by id, and in a set of due time and id pairs whose first entry
 * is the next one due. The two must change together, because cancel rebuilds the set's pair from
 * the due time stored in the map.
 */
#include "bot/TimerQueue.h"

#include <climits>

namespace bot {

// The search ends because add turns a full queue away first, leaving at most 9999 ids taken.
int TimerQueue::freeId()
{
    // Ids count up; after the largest they start again at 1, past the ones
    // still waiting, so a script's old id never names a new timer soon.
    while (timers_.count(nextId_))
        nextId_ = nextId_ == INT_MAX ? 1 : nextId_ + 1;
    const int id = nextId_;
    nextId_ = nextId_ == INT_MAX ? 1 : nextId_ + 1;
    return id;
}

int TimerQueue::add(int64_t now, int64_t delayMs, int64_t intervalMs)
{
    if (timers_.size() >= MaxTimers)
        return 0;
    const int id = freeId();
    const Timer timer { now + (delayMs < 0 ? 0 : delayMs), intervalMs < 0 ? 0 : intervalMs };
    timers_[id] = timer;
    byDue_.insert({ timer.due, id });
    return id;
}

bool TimerQueue::cancel(int id)
{
    auto found = timers_.find(id);
    if (found == timers_.end())
        return false;
    byDue_.erase({ found->second.due, id });
    timers_.erase(found);
    return true;
}

void TimerQueue::clear()
{
    timers_.clear();
    byDue_.clear();
}

int TimerQueue::millisecondsUntilNext(int64_t now) const
{
    if (byDue_.empty())
        return -1;
    const int64_t wait = byDue_.begin()->first - now;
    return wait <= 0 ? 0 : wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

std::vector<int> TimerQueue::takeDue(int64_t now)
{
    std::vector<int> due;
    while (!byDue_.empty() && byDue_.begin()->first <= now) {
        const int id = byDue_.begin()->second;
        byDue_.erase(byDue_.begin());
        due.push_back(id);
    }
    for (int id : due) {
        Timer& timer = timers_[id];
        if (timer.intervalMs == 0) {
            timers_.erase(id);
            continue;
        }
        // With a period of 100 and due at 1000, a call at 1030 gives 1100; a call at 1250 finds
        // 1100 past and gives 1350.
        timer.due += timer.intervalMs;
        if (timer.due <= now)
            timer.due = now + timer.intervalMs;
        byDue_.insert({ timer.due, id });
    }
    return due;
}

} // namespace bot
