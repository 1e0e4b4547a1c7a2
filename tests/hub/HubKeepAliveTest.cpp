// A hub connection that goes quiet: TCP keepalive on the socket ends a dead
// link as a lost connection, and NMDC's empty command keeps an idle one
// open. The dead link is made by taking loopback down in a network
// namespace of the test's own (unshare), where the probes go unanswered.

#include "hub/HubSession.h"
#include "tests/hub/HubDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace hubtest;

int optionOf(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

void expectKeepAlive(int fd, int idle, int interval, int probes)
{
    EXPECT_EQ(optionOf(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(optionOf(fd, IPPROTO_TCP, TCP_KEEPIDLE), idle);
    EXPECT_EQ(optionOf(fd, IPPROTO_TCP, TCP_KEEPINTVL), interval);
    EXPECT_EQ(optionOf(fd, IPPROTO_TCP, TCP_KEEPCNT), probes);
    EXPECT_EQ(optionOf(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), (idle + interval * probes) * 1000);
}

bool logIn(testsupport::ScriptedHub& hub, HubClient& client, Events& events)
{
    if (!pumpUntil(client, events, [&](const Events&) { return hub.received().find("$ValidateNick me|") != std::string::npos; }))
        return false;
    hub.send("$Hello me|");
    return pumpUntilEvent(client, events, status("Joined the hub as 'me'."));
}

TEST(HubKeepAlive, TheSocketProbesAQuietPeer)
{
    testsupport::ScriptedHub hub;
    DialedClient client("127.0.0.1", hub.port(), "me", 0);
    ASSERT_TRUE(client.isConnected());
    expectKeepAlive(client.descriptor(), 60, 10, 6);
    client.setKeepAlive(HubKeepAlive { 5, 2, 3, 120000 });
    expectKeepAlive(client.descriptor(), 5, 2, 3);
}

TEST(HubKeepAlive, AnEmptyCommandGoesAfterAQuietWhile)
{
    testsupport::ScriptedHub hub;
    DialedClient client("127.0.0.1", hub.port(), "me", 0);
    // A quiet time ten times the pause between the chat lines below, so that
    // a loaded machine does not stretch a pause into a quiet time.
    client.setKeepAlive(HubKeepAlive { 60, 10, 6, 1000 });
    Events events;
    ASSERT_TRUE(logIn(hub, client, events));
    // Chat more often than the quiet time: nothing extra goes.
    for (int i = 0; i < 5; ++i) {
        client.say("hi " + std::to_string(i));
        pumpUntil(client, events, [](const Events&) { return false; }, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(hub.received().find("||"), std::string::npos) << hub.received();
    const std::string lastChat = "<me> hi 4|";
    // Then quiet: "|" follows the last chat line.
    EXPECT_TRUE(pumpUntil(client, events, [&](const Events&) {
        return hub.received().find(lastChat + "|") != std::string::npos;
    })) << hub.received();
}

const char* const InsideNamespace = "VELT_TEST_IN_OWN_NETWORK";

// Nothing the client has sent waits in it or for the peer's acknowledgement.
bool allAcknowledged(HubClient& client)
{
    int queued = -1;
    return !client.hasUnsent() && ::ioctl(client.descriptor(), SIOCOUTQ, &queued) == 0 && queued == 0;
}

// Runs in a network namespace of its own (see the test below). Probes
// 1 s after the last traffic, then 2 a second apart: about 3 s.
void deadLinkInsideNamespace()
{
    const struct {
        const char* name;
        bool acknowledged; // the link goes down once the hub has acknowledged every byte
    } cases[] = {
        // The log-in's last lines perhaps not yet acknowledged.
        { "bytes in flight", false },
        { "everything acknowledged", true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(std::system("ip link set lo up"), 0);
        testsupport::ScriptedHub hub;
        DialedClient client("127.0.0.1", hub.port(), "me", 0);
        client.setKeepAlive(HubKeepAlive { 1, 1, 2, UINT32_MAX });
        Events events;
        ASSERT_TRUE(logIn(hub, client, events));
        if (row.acknowledged) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return allAcknowledged(client); }));
        }
        // Nothing the hub could answer with gets through from now on.
        ASSERT_EQ(std::system("ip link set lo down"), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(pumpUntilEvent(client, events, event(Kind::Disconnected)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(client.isConnected());
    }
}

TEST(HubKeepAlive, ADeadLinkEndsAsALostConnection)
{
    if (std::getenv(InsideNamespace)) {
        deadLinkInsideNamespace();
        return;
    }
    if (std::system("unshare -rn ip link set lo up >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network namespace of our own (unshare, ip)";
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    const std::string command = std::string("unshare -rn env ") + InsideNamespace + "=1 '" + self
        + "' --gtest_filter=HubKeepAlive.ADeadLinkEndsAsALostConnection";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

} // namespace
