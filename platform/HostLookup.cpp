#include "platform/HostLookup.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Shared by the waiting caller and the helper thread; whichever lets go
// last frees it, so a caller that gave up leaves nothing dangling.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    in_addr address {};
};

void runLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    bool found = getaddrinfo(host.c_str(), nullptr, &hints, &results) == 0 && results;
    in_addr address {};
    // Only the first address is ever tried.
    if (found)
        address = reinterpret_cast<sockaddr_in*>(results->ai_addr)->sin_addr;
    if (results)
        freeaddrinfo(results);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->done = true;
    lookup->found = found;
    lookup->address = address;
    lookup->finished.notify_all();
}

} // namespace

LookupResult lookUpIpv4(const char* host, int timeLimitMs, in_addr& address)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread(runLookup, lookup, std::string(host)).detach();
    } catch (const std::system_error&) {
        return LookupResult::NotFound;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->finished.wait_for(lock, std::chrono::milliseconds(timeLimitMs), [&] { return lookup->done; }))
        return LookupResult::TimedOut;
    if (!lookup->found)
        return LookupResult::NotFound;
    address = lookup->address;
    return LookupResult::Found;
}

} // namespace platform
