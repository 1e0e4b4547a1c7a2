#pragma once
// A scripted HTTP peer on loopback: every connection gets one canned
// response once its request is complete, and is then closed, unless the
// script says to leave it open (a server that never finishes).

#include "tests/support/LoopbackServer.h"

#include <string>

namespace testsupport {

struct HttpPeerScript {
    // Sent as soon as the request is complete; nothing when empty.
    std::string response;
    // The request counts as complete once the received bytes contain this,
    // e.g. the blank line plus the posted body.
    std::string requestEnd = "\r\n\r\n";
    bool closeAfterResponse = true;
};

class HttpTestServer {
public:
    explicit HttpTestServer(HttpPeerScript script);

    int port() const { return server_.port(); }
    // The bytes that the index-th connection received: the complete request,
    // or, for a peer that stays open, all that came until the client closed.
    // Empty when no such connection came.
    std::string request(size_t index = 0);

private:
    bool closesItself_;
    LoopbackServer server_;
};

} // namespace testsupport
