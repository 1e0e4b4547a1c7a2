// The hub client over a real socket: construction, the login handshake byte
// for byte, what it sends, the password flow and the Disconnected rule.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

using namespace hubtest;
using testsupport::ScriptedHub;

// These tests run the NMDC client against a scripted hub on loopback and compare the bytes the hub
// receives and the events the owner takes. The client works only when polled, and nextEvent,
// isConnected and the pump helpers all poll, so each test decides when bytes are read. Waiting on
// the hub or the socket before a check replaces sleeping. The later tests cover the end of a link,
// where Disconnected depends on whether data ever arrived, and a burst larger than the client will
// queue.
const std::string Host = "127.0.0.1";

// Waits without reading, so the bytes stay in the socket for the client's next poll. A peer's
// close also makes the socket readable. The fd check matters because poll ignores a negative
// descriptor and would sit out the whole timeout.
bool waitReadable(int fd)
{
    pollfd watch { fd, POLLIN, 0 };
    return fd >= 0 && ::poll(&watch, 1, static_cast<int>(testsupport::Patience.count())) == 1;
}

TEST(HubLogin, AnswersLockAndOwnHelloByteForByte)
{
    ScriptedHub hub;
    DialedClient client(Host, hub.port(), "nick", 0);
    Events events;
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    ASSERT_TRUE(hub.waitFor("$ValidateNick nick|"));
    const std::string lock = "EXTENDEDPROTOCOL_scripted_hub_lock_0123456789";
    const std::string answer = "$Supports NoGetINFO UserIP2|$Key " + HubClient::lockToKey(lock) + "|$ValidateNick nick|";
    // waitFor only shows that the text arrived; the equality also rules out extra bytes around it.
    EXPECT_EQ(hub.received(), answer);

    hub.send("$Hello nick|");
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Joined the hub as 'nick'.")));
    const std::string myInfo = "$MyINFO $ALL nick <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|";
    ASSERT_TRUE(hub.waitFor(myInfo));
    EXPECT_EQ(hub.received(), answer + "$Version 1,0091|$GetNickList|" + myInfo);

    // The order is part of the check: a batch is logged before anything it causes, "Found a hub."
    // comes before the answer to the lock, and "Joined the hub" comes after the three log-in
    // commands. The whole answer to the lock is a single "SEND" entry.
    const Events expected = {
        logged("CONN", Host),
        logged("RECV", "$Lock " + std::string(ScriptedHub::DefaultLock) + "|"),
        status("Found a hub."),
        logged("SEND", answer),
        logged("RECV", "$Hello nick|"),
        logged("SEND", "$Version 1,0091|"),
        logged("SEND", "$GetNickList|"),
        logged("SEND", myInfo),
        status("Joined the hub as 'nick'."),
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(client.isConnected());
    // The own nick enters the list only when the hub lists it.
    EXPECT_EQ(client.userCount(), 0u);
}

// Logged in from our own "$Hello" on, not from the connect or the lock; a
// lost link ends it.
TEST(HubLogin, LoggedInOnlyFromTheOwnHelloUntilTheLinkGoes)
{
    ScriptedHub hub;
    DialedClient client(Host, hub.port(), "me", 0);
    Events events;
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(client.isLoggedIn());
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    EXPECT_FALSE(client.isLoggedIn());
    // Nicks are compared with case, so "Me" is another user to a client named "me" and is reported
    // as a Join. Waiting for that second Join means both greetings have been handled before the
    // check.
    hub.send("$Hello bob|$Hello Me|");
    ASSERT_TRUE(pumpUntilEvent(client, events, event(Kind::Join, "Me")));
    EXPECT_FALSE(client.isLoggedIn());
    hub.send("$Hello me|");
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Joined the hub as 'me'.")));
    EXPECT_TRUE(client.isLoggedIn());
    hub.close();
    ASSERT_TRUE(pumpUntilEvent(client, events, event(Kind::Disconnected)));
    EXPECT_FALSE(client.isLoggedIn());
}

TEST(HubLogin, IsConnectedAnswersALockWaitingInTheSocket)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    hub.send("$Lock abc Pk=more text|");
    // The lock must already be in the socket, because the single isConnected call below has to
    // find it.
    ASSERT_TRUE(waitReadable(client.descriptor()));
    EXPECT_TRUE(client.isConnected());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    EXPECT_EQ(hub.received(), "$Supports NoGetINFO UserIP2|$Key " + HubClient::lockToKey("abc") + "|$ValidateNick me|");
    // The events of that poll stay queued for the owner; isConnected does not hand them out or
    // drop them.
    EXPECT_TRUE(client.hasQueuedEvents());
    EXPECT_EQ(countOf(drain(client), status("Found a hub.")), 1u);
}

TEST(HubLogin, ConstructionQueuesOnlyTheConnLog)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    EXPECT_TRUE(client.hasQueuedEvents());
    EXPECT_GE(client.descriptor(), 0);
    EXPECT_EQ(client.nextEvent(), logged("CONN", Host));
    // An empty queue gives a default HubEvent, whose kind is what the pump helpers take as nothing
    // to report.
    EXPECT_EQ(client.nextEvent(), HubEvent());
    EXPECT_FALSE(client.hasQueuedEvents());
}

TEST(HubLogin, FailedConnectionIsInertAndOnlyLogsConn)
{
    testsupport::RefusingPort refusing;
    DialedClient client(Host, refusing.port(), "me", 0);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.connectFailure(), "Connection refused");
    EXPECT_EQ(client.descriptor(), -1);
    // With no link these calls do nothing visible: no "SEND" log, and no Disconnected from the
    // close, so the "CONN" entry stays the only event.
    client.say("hi");
    client.sendPrivate("bob", "hi");
    client.sendRaw("$Raw|");
    client.close();
    EXPECT_EQ(drain(client), Events { logged("CONN", Host) });
}

TEST(HubLogin, ConnectAddressReadsHostAndPort)
{
    ScriptedHub hub("");
    const std::string port = std::to_string(hub.port());
    struct Row {
        std::string address;
        bool connects;
    };
    // The port is read leniently: leading blanks and a plus sign are accepted and reading stops at
    // the first other character, so ": +5000junk" would give 5000. For the wrapped row, a hub on
    // port 5000 would be addressed as 70536.
    const std::vector<Row> rows = {
        { Host + ":" + port, true },
        { Host + ": +" + port + "junk", true },
        { Host + ":" + port + ":ignored:pieces", true },
        { Host + ":" + std::to_string(65536 + hub.port()), true }, // only the low 16 bits count
        { Host + ":x", false },                                   // no digits: port 0
        { Host + ":", false },
    };
    for (const Row& row : rows) {
        auto client = dialAddress(row.address, "me");
        ASSERT_TRUE(client);
        EXPECT_EQ(client->isConnected(), row.connects) << row.address;
        EXPECT_EQ(client->connectFailure().empty(), row.connects) << row.address;
        // "CONN" carries the host alone, and it is logged for failed connects too.
        EXPECT_EQ(client->nextEvent(), logged("CONN", Host)) << row.address;
    }
    // Without a colon the whole address is the host (and 411 the port).
    auto client = dialAddress(Host, "me");
    // Whether anything listens on the default port depends on the machine, so only the host in the
    // log is checked.
    EXPECT_EQ(client->nextEvent(), logged("CONN", Host));
}

TEST(HubLogin, SendsChatPrivateMessagesAndPasswordExactly)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    client.say("a|b$c&d");
    client.sendPrivate("bob", "hi $there|");
    client.sendPassword("pw|$&");
    client.sendRaw("$Anything goes");
    // Chat and private text are escaped, but the password goes out as typed, and sendRaw adds no
    // closing '|'.
    const std::string sent = "<me> a&#124;b&#36;c&amp;d|"
                             "$To: bob From: me $<me> hi &#36;there&#124;|"
                             "$MyPass pw|$&|"
                             "$Anything goes";
    ASSERT_TRUE(hub.waitFor(sent));
    EXPECT_EQ(hub.received(), sent);
    const Events expected = {
        logged("CONN", Host),
        logged("SEND", "<me> a&#124;b&#36;c&amp;d|"),
        logged("SEND", "$To: bob From: me $<me> hi &#36;there&#124;|"),
        logged("SEND", "$MyPass ****|"), // never the password itself
        logged("SEND", "$Anything goes"),
    };
    EXPECT_EQ(drain(client), expected);
}

// The hub refuses with the same "$ValidateDenide" in both halves. The client tells the cases apart
// by whether it has sent a password: after one it reports a wrong password, otherwise a nick in
// use.
TEST(HubLogin, PasswordRequestAndTheTwoRefusals)
{
    ScriptedHub hub;
    DialedClient client(Host, hub.port(), "reguser", 0);
    Events events;
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    hub.send("$GetPass|");
    ASSERT_TRUE(pumpUntilEvent(client, events, event(Kind::PasswordRequest)));
    client.sendPassword("secret");
    ASSERT_TRUE(hub.waitFor("$MyPass secret|"));
    hub.send("$ValidateDenide reguser|");
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Invalid password!")));
    // Refused, but the client leaves closing to the hub.
    EXPECT_TRUE(client.isConnected());

    ScriptedHub other;
    DialedClient second(Host, other.port(), "alice", 0);
    Events more;
    ASSERT_TRUE(pumpUntilEvent(second, more, status("Found a hub.")));
    other.send("$ValidateDenide alice|");
    ASSERT_TRUE(pumpUntilEvent(second, more, status("This nick is already in use!")));
}

TEST(HubLogin, PasswordSentWhileDownStillCountsForTheRefusal)
{
    testsupport::RefusingPort refusing;
    DialedClient client(Host, refusing.port(), "me", 0);
    client.sendPassword("secret");
    EXPECT_EQ(drain(client), Events { logged("CONN", Host) });
    // handleReceived parses a batch without a link, so the refusal can be delivered to a client
    // that never connected.
    client.handleReceived("$ValidateDenide me|");
    EXPECT_EQ(countOf(drain(client), status("Invalid password!")), 1u);
}

TEST(HubLogin, CommandSplitOverWritesAcrossPolls)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    Events events;
    size_t sent = 0;
    hub.sendPieces({ "$Hub", "Name Te", "st|<a> b|" }, [&](const std::string& piece) {
        // Each piece is waited for before the next, so TCP cannot merge them into one batch. The
        // running totals are 4, 11 and 20 bytes, with cuts inside the command word and inside the
        // hub name.
        sent += piece.size();
        ASSERT_TRUE(pumpUntilReceived(client, events, sent));
    });
    EXPECT_EQ(withoutLogs(events), (Events { status("Now talking on 'Test'."), event(Kind::Public, "a", "b") }));
    EXPECT_EQ(ofKind(events, Kind::Log).size(), 4u); // CONN and three batches
}

// --- Disconnected: once per lost connection, and only after data.

bool linkDown(const Events&, HubClient& client) { return client.descriptor() < 0 && !client.hasQueuedEvents(); }

TEST(HubDisconnect, NeverForAConnectionThatDeliveredNothing)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    hub.close();
    Events events;
    // No event marks this end, so the wait watches the descriptor go negative. It also needs an
    // empty queue, which ensures the "CONN" entry has been taken into events.
    ASSERT_TRUE(pumpUntil(client, events, [&](const Events& e) { return linkDown(e, client); }));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(drain(client), Events {});
    EXPECT_EQ(events, Events { logged("CONN", Host) });
}

TEST(HubDisconnect, ExactlyOnceAfterOneByte)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    Events events;
    // One byte without a closing '|' is no command, yet it counts as data, so the loss of this
    // link must be reported.
    hub.send("x");
    ASSERT_TRUE(pumpUntilReceived(client, events, 1));
    hub.close();
    ASSERT_TRUE(pumpUntilEvent(client, events, event(Kind::Disconnected)));
    // Closing a link that is already lost and polling it again must not queue a second
    // Disconnected. The count covers both event lists so that a repeat in either would show.
    client.close();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(client.isConnected());
    Events later = drain(client);
    EXPECT_EQ(countOf(events, event(Kind::Disconnected)) + countOf(later, event(Kind::Disconnected)), 1u);
}

TEST(HubDisconnect, LastWordsBufferedBeforeTheCloseAreStillHandled)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    hub.send("$ValidateDenide me|<hub> go away|");
    ASSERT_TRUE(waitReadable(client.descriptor()));
    // Its receive takes the hub's bytes into the link, where the next poll
    // finds them only after it has seen the close.
    client.sendRaw("$Ping|");
    hub.close();
    // sendRaw has already emptied the socket, so it can only turn readable again through the hub's
    // close.
    ASSERT_TRUE(waitReadable(client.descriptor()));
    Events events = drain(client);
    // Disconnected comes last, after the commands that arrived before the close, so an owner who
    // stops at it has missed nothing.
    EXPECT_EQ(withoutLogs(events), (Events { status("This nick is already in use!"),
                                       event(Kind::Public, "hub", "go away"), event(Kind::Disconnected) }));
    EXPECT_FALSE(client.isConnected());
}

TEST(HubDisconnect, OwnerCloseIsReportedOnceWhenDataHadArrived)
{
    ScriptedHub hub;
    DialedClient client(Host, hub.port(), "me", 0);
    Events events;
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    client.close();
    EXPECT_EQ(client.descriptor(), -1);
    // The pump above also took the events queued behind "Found a hub.", so Disconnected is the
    // only one left.
    EXPECT_EQ(drain(client), Events { event(Kind::Disconnected) });
    EXPECT_EQ(drain(client), Events {});
    client.say("dropped");
    EXPECT_EQ(drain(client), Events {});

    ScriptedHub silent("");
    DialedClient quiet(Host, silent.port(), "me", 0);
    // This hub never spoke, so even the owner's own close goes unreported.
    quiet.close();
    EXPECT_EQ(drain(quiet), Events { logged("CONN", Host) });
}

} // namespace

// --- A burst the owner has not caught up with waits in the socket.

TEST(HubBurst, ReadingPausesWhileTheOwnerIsBehindAndNothingIsLost)
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), "me", 0);
    const int users = 5000;
    std::string burst;
    // Starting at 100000 gives every nick the same width, user100000 to user104999. At 18 bytes a
    // command the burst is 90000 bytes.
    for (int i = 0; i < users; ++i)
        burst += "$Hello user" + std::to_string(100000 + i) + "|";
    hub.send(burst);
    // Polls that hand nothing out stop reading once a thousand-odd events wait.
    for (int i = 0; i < 2000; ++i)
        client.isConnected();
    // Users enter the list as their commands are parsed, so a count below 5000 shows that part of
    // the burst has not been handled.
    EXPECT_LT(client.userCount(), static_cast<size_t>(users));
    Events events;
    const HubEvent lastJoin = event(Kind::Join, "user" + std::to_string(100000 + users - 1));
    // done runs after each event taken, so looking at the newest one is enough and keeps the wait
    // linear.
    ASSERT_TRUE(pumpUntil(client, events, [&](const Events& got) { return !got.empty() && got.back() == lastJoin; }));
    Events joins = ofKind(events, Kind::Join);
    // The joins must come out in the order sent, with none skipped or doubled where reading paused
    // and resumed.
    for (int i = 0; i < users; ++i)
        ASSERT_EQ(joins[static_cast<size_t>(i)].source, "user" + std::to_string(100000 + i));
    EXPECT_EQ(client.userCount(), static_cast<size_t>(users));
}
