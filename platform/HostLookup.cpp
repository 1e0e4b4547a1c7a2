#include "platform/HostLookup.h"

#include <chrono>
#include <netdb.h>
#include <string>

namespace platform {

namespace {

// What the resolver's thread reads and writes until the request ends.
struct Request {
    std::string host;
    addrinfo hints {};
    gaicb block {};
};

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
    request->host = host;
    request->hints.ai_family = AF_INET;
    request->hints.ai_socktype = SOCK_STREAM;
    request->block.ar_name = request->host.c_str();
    request->block.ar_request = &request->hints;
    gaicb* list[] = { &request->block };
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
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
    addrinfo* results = request->block.ar_result;
    bool found = gai_error(&request->block) == 0 && results;
    // Only the first address is ever tried.
    if (found)
        address = reinterpret_cast<sockaddr_in*>(results->ai_addr)->sin_addr;
    if (results)
        freeaddrinfo(results);
    delete request;
    return found ? LookupResult::Found : LookupResult::NotFound;
}

} // namespace platform
