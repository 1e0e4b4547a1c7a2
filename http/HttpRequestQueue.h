#pragma once
// Requests that run while their owner's main loop goes on: at most
// MaxInFlight exchanges at once, the others waiting their turn in order,
// each ended within the limit of a whole exchange counted from its start.
// The owner waits with poll(2) for what waits() names and then calls
// advance, which hands back the exchanges that have ended.

#include "http/HttpExchange.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HttpRequestQueue {
public:
    static constexpr size_t MaxInFlight = 16;
    // Past this many in flight and waiting, add refuses: a script cannot
    // pile up requests without bound.
    static constexpr size_t MaxQueued = 10000;

    struct Ended {
        int ticket;
        std::string body;
        int status;
        // Empty when a response came; otherwise why none did.
        std::string failure;
    };
    struct Waits {
        std::vector<int> readable;
        std::vector<int> writable;
        // -1: no exchange has a time limit running; 0: work waits now.
        int timeoutMs = -1;
    };

    explicit HttpRequestQueue(unsigned limitMs = HttpReadLimitMs) : limitMs_(limitMs) {}

    // The request's ticket (1 or more), or 0 when MaxQueued are queued.
    int add(const HttpRequest& request);
    // Drops every request, ending those in flight.
    void clear();
    size_t size() const { return inFlight_.size() + waiting_.size(); }
    size_t inFlight() const { return inFlight_.size(); }

    // Takes every step that can be taken now and starts waiting requests
    // in the room that frees; the exchanges ended, in the order they ended.
    std::vector<Ended> advance();
    void addWaits(Waits& waits) const;

private:
    struct Running {
        int ticket;
        std::unique_ptr<HttpExchange> exchange;
    };

    void startWaiting();

    unsigned limitMs_;
    std::vector<Running> inFlight_;
    std::deque<std::pair<int, HttpRequest>> waiting_;
    int nextTicket_ = 1;
};
