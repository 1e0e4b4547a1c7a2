#include "net/TcpLink.h"

#include "platform/ConnectAttempt.h"
#include "platform/Wait.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <memory>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::LoopbackServer;

// A name no resolver can answer: its first label is longer than DNS allows,
// so the look-up fails without a query leaving the machine.
const std::string UnresolvableHost = std::string(64, 'a') + ".invalid";

// Runs a connect that never waits as a main loop would: wait for what it
// asks, then step. Counts the passes, so that a busy loop shows.
int runToEnd(platform::ConnectAttempt& attempt)
{
    int passes = 0;
    while (!attempt.advance() && passes < 1000) {
        ++passes;
        const int fd = attempt.descriptor();
        if (attempt.waitsForWritable())
            platform::waitForEither({}, fd, attempt.millisecondsLeft());
        else
            platform::waitForEither({ fd }, -1, attempt.millisecondsLeft());
    }
    return passes;
}

int openDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir && readdir(dir))
        ++count;
    if (dir)
        closedir(dir);
    return count;
}

// Waits until the kernel holds at least count unread bytes for the link.
bool waitForUnread(const TcpLink& link, int count)
{
    return testsupport::waitUntil([&] {
        int unread = 0;
        return ioctl(link.descriptor(), FIONREAD, &unread) == 0 && unread >= count;
    });
}

TEST(TcpLink, SendsAndCollectsInChunksOf4096)
{
    LoopbackServer server;
    TcpLink link("127.0.0.1", server.port());
    ASSERT_TRUE(link.isConnected());
    auto peer = server.connection();
    ASSERT_TRUE(peer);

    link.send("hello|");
    EXPECT_TRUE(peer->waitFor("hello|"));

    peer->send(std::string(10000, 'z'));
    ASSERT_TRUE(waitForUnread(link, 10000));
    size_t chunks[3];
    for (size_t& chunk : chunks) {
        link.receive();
        chunk = link.takeReceived().size();
    }
    EXPECT_EQ(chunks[0], 4096u);
    EXPECT_EQ(chunks[1], 4096u);
    EXPECT_EQ(chunks[2], 1808u);
    EXPECT_EQ(link.takeReceived(), "");
    EXPECT_TRUE(link.isConnected());
}

TEST(TcpLink, PeerCloseClosesTheLinkAndKeepsWhatArrived)
{
    LoopbackServer server;
    TcpLink link("127.0.0.1", server.port());
    auto peer = server.connection();
    ASSERT_TRUE(peer);
    peer->send(std::string("last words\0!", 12));
    peer->close();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        link.receive();
        return !link.isConnected();
    }));
    EXPECT_EQ(link.takeReceived(), std::string("last words\0!", 12));
    EXPECT_EQ(link.descriptor(), -1);
    // Closed behaves like never connected.
    link.send("dropped");
    link.receive();
    link.close();
    link.close();
    EXPECT_EQ(link.takeReceived(), "");
}

TEST(TcpLink, FailedConnectionsAreSilentAndInert)
{
    testsupport::RefusingPort refusing;
    struct {
        const char* name;
        std::string host;
        int port;
    } const cases[] = {
        { "refused port", "127.0.0.1", refusing.port() },
        { "unresolvable host", UnresolvableHost, 411 },
        { "empty host", "", 411 },
    };
    for (const auto& c : cases) {
        TcpLink link(c.host.c_str(), c.port);
        EXPECT_FALSE(link.isConnected()) << c.name;
        link.receive();
        link.send("x");
        link.close();
        EXPECT_EQ(link.takeReceived(), "") << c.name;
    }
    TcpLink nullHost(nullptr, 411);
    EXPECT_FALSE(nullHost.isConnected());
}

TEST(TcpLink, FailedConnectionsSayWhy)
{
    testsupport::RefusingPort refusing;
    testsupport::UnansweringPort unanswering;
    struct {
        const char* name;
        const char* host;
        int port;
        const char* failure;
    } const cases[] = {
        { "refused port", "127.0.0.1", refusing.port(), "Connection refused" },
        { "unresolvable host", UnresolvableHost.c_str(), 411, "Host not found" },
        { "empty host", "", 411, "Host not found" },
        { "no host", nullptr, 411, "Host not found" },
        { "host that never answers", "127.0.0.1", unanswering.port(), "Timed out" },
    };
    for (const auto& c : cases) {
        TcpLink link(c.host, c.port, 300);
        EXPECT_FALSE(link.isConnected()) << c.name;
        EXPECT_EQ(link.failure(), c.failure) << c.name;
        // The same ending for a connect that never waits.
        platform::ConnectAttempt attempt(c.host, c.port, 300);
        // Every wait is for something: a handful of passes, never a spin.
        EXPECT_LT(runToEnd(attempt), 20) << c.name;
        EXPECT_TRUE(attempt.hasEnded()) << c.name;
        TcpLink over(attempt);
        EXPECT_FALSE(over.isConnected()) << c.name;
        EXPECT_EQ(over.failure(), c.failure) << c.name;
    }
    LoopbackServer server;
    TcpLink link("127.0.0.1", server.port());
    EXPECT_TRUE(link.isConnected());
    link.close();
    // A link that was made and then closed did not fail to connect.
    EXPECT_EQ(link.failure(), "");
}

TEST(TcpLink, CarriesBytesOverAConnectThatNeverWaited)
{
    LoopbackServer server;
    for (const char* host : { "127.0.0.1", "localhost" }) {
        platform::ConnectAttempt attempt(host, server.port(), 2000);
        EXPECT_LT(runToEnd(attempt), 20) << host;
        TcpLink link(attempt);
        ASSERT_TRUE(link.isConnected()) << host;
        EXPECT_EQ(link.failure(), "") << host;
        link.send("hello|");
    }
    for (size_t i = 0; i < 2; ++i) {
        auto peer = server.connection(i);
        ASSERT_TRUE(peer);
        EXPECT_TRUE(peer->waitFor("hello|"));
    }
}

TEST(TcpLink, DroppedConnectAttemptsLeaveNoDescriptorBehind)
{
    testsupport::UnansweringPort unanswering;
    const int before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        // Dropped during the look-up, or once the connect is under way.
        std::unique_ptr<platform::ConnectAttempt> attempt(
            new platform::ConnectAttempt("127.0.0.1", unanswering.port(), 8000));
        if (i % 2 == 0)
            continue;
        while (!attempt->advance() && !attempt->waitsForWritable())
            platform::waitForEither({ attempt->descriptor() }, -1, attempt->millisecondsLeft());
        EXPECT_FALSE(attempt->hasEnded());
    }
    // A look-up dropped while it ran is freed by the resolver's thread once
    // it ends, a moment later.
    testsupport::waitUntil([&] { return openDescriptors() <= before; });
    EXPECT_EQ(openDescriptors(), before);
}

TEST(TcpLink, PortAbove65535UsesItsLow16Bits)
{
    LoopbackServer server;
    TcpLink link("127.0.0.1", 65536 + server.port());
    EXPECT_TRUE(link.isConnected());
    EXPECT_TRUE(server.connection());
}

TEST(TcpLink, LocalhostResolves)
{
    LoopbackServer server;
    TcpLink link("localhost", server.port());
    EXPECT_TRUE(link.isConnected());
}

TEST(TcpLink, SendToAVanishedPeerNeverRaisesSigpipe)
{
    LoopbackServer server;
    TcpLink link("127.0.0.1", server.port());
    auto peer = server.connection();
    ASSERT_TRUE(peer);
    peer->close();
    std::string big(65536, 'q');
    // Writes into a reset connection fail with EPIPE instead of a signal,
    // and the failure closes the link.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        link.send(big.c_str());
        return !link.isConnected();
    }));
}

} // namespace

namespace {

// A peer that accepts and never reads: everything sent piles up.
class NonReadingPeer {
public:
    NonReadingPeer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener_, 1) == 0
            && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~NonReadingPeer()
    {
        if (accepted_ >= 0)
            ::close(accepted_);
        ::close(listener_);
    }
    int port() const { return port_; }
    void accept() { accepted_ = ::accept(listener_, nullptr, nullptr); }

private:
    int listener_ = -1;
    int accepted_ = -1;
    int port_ = 0;
};

} // namespace

// What the socket does not take is kept, up to a limit: a peer that leaves
// more than that unread ends the link rather than the memory.
TEST(TcpLink, KeepsWhatTheSocketDidNotTakeUpToALimit)
{
    NonReadingPeer peer;
    ASSERT_NE(peer.port(), 0);
    TcpLink link("127.0.0.1", peer.port());
    peer.accept();
    ASSERT_TRUE(link.isConnected());
    const std::string piece(1 << 20, 'x');
    size_t sent = 0;
    while (link.isConnected() && !link.hasUnsent()) {
        link.send(piece.c_str());
        sent += piece.size();
    }
    ASSERT_TRUE(link.isConnected());
    // The kernel is full: what follows is kept.
    while (link.isConnected() && sent < TcpLink::UnsentLimit + (size_t(64) << 20)) {
        link.send(piece.c_str());
        sent += piece.size();
        link.flush();
    }
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(link.hasUnsent());
}
