/*
 * Numbers requests and moves each from the waiting line into a running exchange when there is
 * room. Both add and advance go through startWaiting, the one place an exchange is created, so
 * waiting requests hold no exchange yet.
 */
#include "http/HttpRequestQueue.h"

#include <climits>

int HttpRequestQueue::add(const HttpRequest& request)
{
    if (size() >= MaxQueued)
        return 0;
    const int ticket = nextTicket_;
    // Wraps to 1, not 0, because 0 is add's refusal.
    nextTicket_ = nextTicket_ == INT_MAX ? 1 : nextTicket_ + 1;
    waiting_.emplace_back(ticket, request);
    startWaiting();
    return ticket;
}

void HttpRequestQueue::clear()
{
    inFlight_.clear();
    waiting_.clear();
}

void HttpRequestQueue::startWaiting()
{
    while (inFlight_.size() < MaxInFlight && !waiting_.empty()) {
        inFlight_.push_back(Running { waiting_.front().first,
            std::unique_ptr<HttpExchange>(new HttpExchange(waiting_.front().second, limitMs_)) });
        waiting_.pop_front();
    }
}

std::vector<HttpRequestQueue::Ended> HttpRequestQueue::advance()
{
    std::vector<Ended> ended;
    for (size_t i = 0; i < inFlight_.size();) {
        HttpExchange& exchange = *inFlight_[i].exchange;
        if (!exchange.advance()) {
            i++;
            continue;
        }
        ended.push_back(Ended { inFlight_[i].ticket, exchange.body(), exchange.status(), exchange.failure() });
        // i stays put, as the erase has moved the next exchange into this slot.
        inFlight_.erase(inFlight_.begin() + long(i));
    }
    startWaiting();
    return ended;
}

void HttpRequestQueue::addWaits(Waits& waits) const
{
    for (const Running& running : inFlight_) {
        const HttpExchange& exchange = *running.exchange;
        const int left = exchange.hasWorkNow() ? 0 : exchange.millisecondsLeft();
        // A negative timeout is still unset, so the first value replaces it; later ones only lower
        // it: 500, then 200 leaves 200.
        if (waits.timeoutMs < 0 || left < waits.timeoutMs)
            waits.timeoutMs = left;
        (exchange.waitsForWritable() ? waits.writable : waits.readable).push_back(exchange.descriptor());
    }
}
