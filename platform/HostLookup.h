#pragma once
// Name look-up that its caller can stop waiting for. The C library's
// resolver has no time limit of its own (a dead name server can hold it for
// half a minute), so the look-up is the C library's asynchronous one, on
// its own thread, and the wait for it has a limit.

#include <netinet/in.h>

namespace platform {

enum class LookupResult {
    Found,
    NotFound, // no such host, or no IPv4 address for it
    TimedOut,
};

// The first IPv4 address of host, waiting at most timeLimitMs.
LookupResult lookUpIpv4(const char* host, int timeLimitMs, in_addr& address);

} // namespace platform
