#pragma once
// When the bots' timers are due: each has an id, a due time and, for an
// interval, its period; the owner supplies the time (milliseconds of a
// monotonic clock), so that a test can supply its own. Nothing here runs
// anything.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace bot {

class TimerQueue {
public:
    static constexpr size_t MaxTimers = 10000;

    // A timer due delayMs after now, then every intervalMs after that when
    // intervalMs is positive. Its id (1 or more), or 0 when MaxTimers wait
    // already.
    int add(int64_t now, int64_t delayMs, int64_t intervalMs);
    // False when no timer has that id.
    bool cancel(int id);
    void clear();
    size_t size() const { return timers_.size(); }
    bool contains(int id) const { return timers_.count(id) != 0; }

    // Until the first timer is due: 0 when one is, -1 when there is none.
    int millisecondsUntilNext(int64_t now) const;
    // The timers due at now, the earliest first (by id among equals). A
    // single one leaves the queue; an interval is due again a period after
    // it was due, or a period after now when it fell further behind, so a
    // late interval is not made up in a burst.
    std::vector<int> takeDue(int64_t now);

private:
    struct Timer {
        int64_t due;
        int64_t intervalMs;
    };

    int freeId();

    std::map<int, Timer> timers_;
    std::set<std::pair<int64_t, int>> byDue_;
    int nextId_ = 1;
};

} // namespace bot
