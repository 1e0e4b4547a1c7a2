#include "platform/HostLookup.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// What the resolver's thread reads and writes until the request ends. The
// block comes first, so that the resolver's pointer to it is one to the
// whole record.
struct Request {
    gaicb block {};
    std::string host;
    addrinfo hints {};
};

// False when the resolver took no request; it may still call notify then.
bool submit(Request& request, const char* host, sigevent* notify)
{
    request.host = host;
    request.hints.ai_family = AF_INET;
    request.hints.ai_socktype = SOCK_STREAM;
    request.block.ar_name = request.host.c_str();
    request.block.ar_request = &request.hints;
    gaicb* list[] = { &request.block };
    return getaddrinfo_a(GAI_NOWAIT, list, 1, notify) == 0;
}

// Only for a request that has ended.
LookupResult readResult(const gaicb& block, in_addr& address)
{
    const addrinfo* results = block.ar_result;
    if (gai_error(const_cast<gaicb*>(&block)) != 0 || !results)
        return LookupResult::NotFound;
    // Only the first address is ever tried.
    address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
    return LookupResult::Found;
}

// Waits for the request until the deadline, through signals; false when
// it is still running then.
bool waitForRequest(gaicb* block, std::chrono::steady_clock::time_point deadline)
{
    const gaicb* list[] = { block };
    while (gai_error(block) == EAI_INPROGRESS) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec timeout { static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count()) };
        gai_suspend(list, 1, &timeout);
    }
    return true;
}

} // namespace

LookupResult lookUpIpv4(const char* host, int timeLimitMs, in_addr& address)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    auto* request = new Request;
    // No call-back: the plug-ins use this, and a library may be unloaded
    // while a request it gave up on is still running.
    if (!submit(*request, host, nullptr)) {
        delete request;
        return LookupResult::NotFound;
    }
    if (!waitForRequest(&request->block, deadline)) {
        switch (gai_cancel(&request->block)) {
        case EAI_CANCELED:
            delete request;
            return LookupResult::TimedOut;
        case EAI_ALLDONE:
            break; // it ended meanwhile
        default:
            // The resolver is still at work and keeps pointing into the
            // record, which is then left to it for good.
            return LookupResult::TimedOut;
        }
    }
    LookupResult result = readResult(request->block, address);
    if (request->block.ar_result)
        freeaddrinfo(request->block.ar_result);
    delete request;
    return result;
}

// Owned by two: the HostLookup and the resolver's call-back. The last of
// them to let go frees it, so neither waits for the other.
struct HostLookup::Record : Request {
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<int> owners { 2 };
    // The resolver took no request: whether it calls back is unknown.
    bool refused = false;

    void release()
    {
        if (owners.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (block.ar_result)
            freeaddrinfo(block.ar_result);
        ::close(wakeRead);
        ::close(wakeWrite);
        delete this;
    }

    static void ended(sigval value)
    {
        auto* record = static_cast<Record*>(value.sival_ptr);
        const char byte = 1;
        // The pipe stays open until both owners have let go.
        (void)!::write(record->wakeWrite, &byte, 1);
        record->release();
    }
};

HostLookup::HostLookup(const char* host)
{
    int wake[2];
    if (!host || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ended_ = true;
        return;
    }
    record_ = new Record;
    record_->wakeRead = wake[0];
    record_->wakeWrite = wake[1];
    sigevent notify {};
    notify.sigev_notify = SIGEV_THREAD;
    notify.sigev_value.sival_ptr = record_;
    notify.sigev_notify_function = &Record::ended;
    // Refused, the resolver may still call back (it does when it queued
    // nothing) or still run (when it only failed to arrange the call-back):
    // its share is then never given up here, and the request counts as
    // not found.
    record_->refused = !submit(*record_, host, &notify);
    ended_ = record_->refused;
}

HostLookup::~HostLookup()
{
    if (record_)
        record_->release();
}

int HostLookup::descriptor() const { return record_ && !ended_ ? record_->wakeRead : -1; }

bool HostLookup::hasEnded()
{
    if (ended_)
        return true;
    char byte = 0;
    // The byte comes after the resolver wrote its answer: reading it is
    // what makes the answer safe to read here.
    ended_ = ::read(record_->wakeRead, &byte, 1) == 1;
    return ended_;
}

LookupResult HostLookup::result(in_addr& address) const
{
    if (!record_ || !ended_ || record_->refused)
        return LookupResult::NotFound;
    return readResult(record_->block, address);
}

} // namespace platform
