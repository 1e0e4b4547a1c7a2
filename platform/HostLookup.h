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

// The same look-up for a caller that never waits in it: started by the
// constructor, it ends on the resolver's thread, which then makes
// descriptor() readable. A look-up dropped while it runs is the resolver's
// to free when it ends, so dropping one never waits. Only for code that is
// never unloaded: the resolver calls back into it after the drop.
class HostLookup {
public:
    explicit HostLookup(const char* host);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Readable once the look-up has ended; -1 when it never started.
    int descriptor() const;
    // Never waits. Once it is true, result() holds the answer.
    bool hasEnded();
    // Found, with the first IPv4 address, or NotFound.
    LookupResult result(in_addr& address) const;

private:
    struct Record;
    Record* record_ = nullptr;
    bool ended_ = false;
};

} // namespace platform
