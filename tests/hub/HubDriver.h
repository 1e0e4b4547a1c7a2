#pragma once
// Client-side helpers for the hub tests: drive a HubClient's polls until
// something has happened, waiting on its socket instead of sleeping, and a
// client on a silent scripted hub that takes exact batches.

#include "hub/HubAddress.h"
#include "hub/HubClient.h"
#include "hub/HubConnectAttempt.h"
#include "hub/HubDialer.h"
#include "tests/hub/TestSoftware.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <vector>

inline void PrintTo(const HubEvent& event, std::ostream* out)
{
    *out << "{" << static_cast<int>(event.kind) << ", " << testing::PrintToString(event.source) << ", "
         << testing::PrintToString(event.text) << "}";
}

namespace hubtest {

using Events = std::vector<HubEvent>;
using Kind = HubEventKind;

// A plain NMDC connect to host:port run to its end, as an owner that may
// wait does.
inline std::unique_ptr<HubConnectAttempt> endedConnect(const std::string& host, int port)
{
    HubAddress address;
    address.host = host;
    address.port = port;
    address.logName = host;
    std::unique_ptr<HubConnectAttempt> attempt = startHubConnect(address);
    attempt->runToEnd();
    return attempt;
}

// An NMDC client connected through the dialer before it is made: "CONN"
// queued, connected or not.
class DialedClient : public HubClient {
public:
    DialedClient(const std::string& host, int port, const std::string& nick, int64_t share,
        const ClientSoftware& software = TestSoftware)
        : HubClient(*endedConnect(host, port), nick, share, software)
    {
    }
};

// Any address connect takes, dialed and waited for; an address that cannot
// be read fails the test.
inline std::unique_ptr<HubConnection> dialAddress(const std::string& text, const std::string& nick)
{
    HubAddress address;
    std::string error;
    EXPECT_TRUE(parseHubAddress(text, address, error)) << error;
    std::unique_ptr<HubConnectAttempt> attempt = startHubConnect(address);
    attempt->runToEnd();
    return openHubConnection(*attempt, nick, 0, TestSoftware);
}

inline HubEvent event(Kind kind, const std::string& source = std::string(), const std::string& text = std::string())
{
    return HubEvent { kind, source, text };
}
inline HubEvent status(const std::string& text) { return event(Kind::Status, "", text); }
inline HubEvent logged(const std::string& source, const std::string& text) { return event(Kind::Log, source, text); }

inline Events ofKind(const Events& events, Kind kind)
{
    Events out;
    for (const HubEvent& e : events)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

// Everything but the diagnostic trace.
inline Events withoutLogs(const Events& events)
{
    Events out;
    for (const HubEvent& e : events)
        if (e.kind != Kind::Log)
            out.push_back(e);
    return out;
}

inline size_t countOf(const Events& events, const HubEvent& wanted)
{
    size_t n = 0;
    for (const HubEvent& e : events)
        n += e == wanted;
    return n;
}

// Everything but the "RECV" trace of the batches.
inline Events withoutReceived(const Events& events)
{
    Events out;
    for (const HubEvent& e : events)
        if (!(e.kind == Kind::Log && e.source == "RECV"))
            out.push_back(e);
    return out;
}

// Bytes the client has logged as received.
inline size_t receivedBytes(const Events& events)
{
    size_t total = 0;
    for (const HubEvent& e : events)
        if (e.kind == Kind::Log && e.source == "RECV")
            total += e.text.size();
    return total;
}

// Takes events until done(events) holds. Between empty polls it waits for the
// socket to become readable; a client whose link is down and whose queue is
// empty cannot change any more, so that ends the wait at once.
inline bool pumpUntil(HubClient& client, Events& events, const std::function<bool(const Events&)>& done,
    std::chrono::milliseconds timeout = testsupport::Patience)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(events)) {
            // What the same polls queued behind belongs to the same moment.
            while (client.hasQueuedEvents())
                events.push_back(client.nextEvent());
            return true;
        }
        HubEvent next = client.nextEvent();
        if (next.kind != Kind::None) {
            events.push_back(next);
            continue;
        }
        int fd = client.descriptor();
        if (fd < 0 || std::chrono::steady_clock::now() > deadline)
            return done(events);
        pollfd watch { fd, POLLIN, 0 };
        ::poll(&watch, 1, 20);
    }
}

inline bool pumpUntilEvent(HubClient& client, Events& events, const HubEvent& wanted)
{
    size_t checked = 0;
    return pumpUntil(client, events, [&](const Events& got) {
        for (; checked < got.size(); ++checked)
            if (got[checked] == wanted)
                return true;
        return false;
    });
}

inline bool pumpUntilReceived(HubClient& client, Events& events, size_t totalBytes)
{
    // Counted as the events come, so a storm of events stays linear.
    size_t counted = 0, bytes = 0;
    return pumpUntil(client, events, [&](const Events& got) {
        for (; counted < got.size(); ++counted)
            if (got[counted].kind == Kind::Log && got[counted].source == "RECV")
                bytes += got[counted].text.size();
        return bytes >= totalBytes;
    });
}

// Takes what is queued now (each call polls once more).
inline Events drain(HubClient& client)
{
    Events events;
    for (HubEvent next = client.nextEvent(); next.kind != Kind::None; next = client.nextEvent())
        events.push_back(next);
    return events;
}

// A client logged into nothing: connected to a hub that never speaks, so
// that every batch it parses is one a test handed it.
struct FedClient {
    explicit FedClient(const std::string& nick = "me", int64_t share = 0, const ClientSoftware& software = TestSoftware)
        : hub(""), client("127.0.0.1", hub.port(), nick, share, software)
    {
        Events start = drain(client);
        EXPECT_EQ(start.size(), 1u);
        EXPECT_TRUE(client.isConnected());
    }

    Events feed(const std::string& batch)
    {
        client.handleReceived(batch);
        return drain(client);
    }

    testsupport::ScriptedHub hub;
    DialedClient client;
};

} // namespace hubtest
