#pragma once
// Name look-up that its caller can stop waiting for. The C library's
// resolver has no time limit of its own (a dead name server can hold it for
// half a minute), so it runs on a helper thread that may outlive the wait.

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
