// Byte streams recorded from a real hub, replayed through the scripted hub
// in their original TCP chunks and in one write: what the client makes of
// them, and that the way they are cut changes nothing.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hubtest;
using testsupport::RecordedStream;
using testsupport::ScriptedHub;

// Loopback, since the scripted hub listens on this machine and hands out its port.
const std::string Host = "127.0.0.1";

// hubFolder is "real-hub" (PtokaX) or "real-hub-verlihub".
RecordedStream load(const std::string& scenario, int connection, const std::string& hubFolder = "real-hub")
{
    // The macro has to be a string literal, because it is joined with "/" by literal
    // concatenation. The connection number picks one recorded client out of a scenario that may
    // have had several.
    RecordedStream stream
        = testsupport::loadRecordedStream(VELT_FIXTURE_DIR "/" + hubFolder + "/" + scenario, connection);
    // An ASSERT would not compile in a function that returns a value, so a bad recording is
    // reported here and the caller goes on with the stream it gets.
    EXPECT_TRUE(stream.valid) << hubFolder << " " << scenario << " conn" << connection;
    return stream;
}

RecordedStream loadVerlihub(const std::string& scenario, int connection)
{
    return load(scenario, connection, "real-hub-verlihub");
}

// Taken after the connection has ended, because the client and the hub live only inside replay().
// clientSent is what our client sent in this run, not the clientSent stored in the recording.
struct Replay {
    Events events;
    std::string clientSent;
    std::vector<HubUser> users;
    bool redirected = false;
    bool passwordRefused = false;
};

// Plays the stream to a client logging in as nick, answering a password
// request with password, until the client has seen the connection end.
Replay replay(const RecordedStream& stream, const std::string& nick, bool inChunks, const std::string& password = "")
{
    ScriptedHub hub("");
    DialedClient client(Host, hub.port(), nick, 0);
    Replay result;
    // A reference, so the events pumped below land directly in the returned result.
    Events& events = result.events;
    // Position of the first event not yet looked at. The lambda runs after each chunk and again
    // while waiting for the end, and this index keeps a request from being answered twice.
    size_t answered = 0;
    auto answerPasswordRequests = [&] {
        for (; answered < events.size(); ++answered)
            if (events[answered].kind == Kind::PasswordRequest)
                client.sendPassword(password);
    };
    // Running total over all chunks, as the pump waits for the bytes received so far and not for
    // the size of one chunk. It has to grow before the pump is called.
    size_t sent = 0;
    hub.play(stream, inChunks, [&](const std::string& chunk) {
        sent += chunk.size();
        // After a redirect the client has closed the link: the rest is not read.
        EXPECT_TRUE(pumpUntilReceived(client, events, sent) || client.wasRedirected());
        // Answers before the next chunk is played, so a password goes out at about the point where
        // the recorded client sent its own.
        answerPasswordRequests();
    });
    // The end of the link is part of the replay: without it a client that was not redirected would
    // keep its descriptor and the wait below could not succeed.
    hub.close();
    // Both conditions are needed. The descriptor can be gone while events are still queued, and
    // stopping at that moment could lose the final Disconnected.
    EXPECT_TRUE(pumpUntil(client, events, [&](const Events&) {
        answerPasswordRequests();
        return client.descriptor() < 0 && !client.hasQueuedEvents();
    }));
    result.clientSent = hub.received();
    result.redirected = client.wasRedirected();
    result.passwordRefused = client.passwordRefused();
    // copyUsers fills a buffer provided by the caller, so the vector gets its size first. The list
    // outlives the connection: the tests below still find users in it after Disconnected.
    result.users.resize(client.userCount());
    client.copyUsers(result.users.data(), result.users.size());
    return result;
}

// Takes the text between "$Key " (five characters) and the next '|'. In "$Key AB|" the start is 0
// and the '|' is at 7, so the length is 7 - 0 - 5 = 2. With no '|' the length becomes huge and
// substr stops at the end of the string; with no key at all the result is empty.
std::string keyIn(const std::string& sent)
{
    size_t at = sent.find("$Key ");
    return at == std::string::npos ? std::string() : sent.substr(at + 5, sent.find('|', at) - at - 5);
}

// Keeps the order in which the client hands out its users, so comparisons also check that order:
// capitals come before small letters, as in "PtokaX", "alice".
std::vector<std::string> nicksOf(const std::vector<HubUser>& users)
{
    std::vector<std::string> nicks;
    for (const HubUser& user : users)
        nicks.push_back(user.nick);
    return nicks;
}

HubEvent chat(const std::string& nick, const std::string& text) { return event(Kind::Public, nick, text); }
HubEvent join(const std::string& nick) { return event(Kind::Join, nick); }
// The event names the user and nothing more; what changed has to be read from the user list.
HubEvent updated(const std::string& nick) { return event(Kind::UserInfo, nick); }

const HubEvent FoundHub = status("Found a hub.");
// Compared as a whole text, so a name followed by a topic does not count as this event.
const HubEvent TalkingOn = status("Now talking on 'Ostrel Test Hub'.");
const HubEvent Disconnected = event(Kind::Disconnected);
const std::string Motd = "Welcome to the Ostrel PtokaX test hub.\nThis is the second MOTD line.";

// The up time is fixed because the line comes from a recording. Just the user count differs: 0 for
// the first connection, 1 for the second.
std::string runningLine(int users)
{
    return "This hub is running PtokaX DC Hub 0.5.2.2 (UpTime: 0 days, 0 hours, 0 minutes / Users: "
        + std::to_string(users) + ")";
}

// Events the user sees are compared as one exact sequence. The log texts are filtered out of it
// and counted separately, so their position among the other events is not fixed.
TEST(HubReplay, LoginChatAndPrivateMessage)
{
    RecordedStream stream = load("login-chat-pm", 1);
    Replay run = replay(stream, "alice", true);
    const Events expected = {
        FoundHub,
        status("Joined the hub as 'alice'."),
        TalkingOn,
        chat("PtokaX", runningLine(0)),
        join("PtokaX"),
        join("alice"),
        chat("PtokaX", Motd), // two lines in one chat message
        join("reguser"),
        chat("alice", "hello from alice"), // the hub echoes our own chat
        event(Kind::Private, "reguser", "private hi from reguser"),
        chat("alice", "multi line\nsecond line"), // the CR before the line break goes
        chat("PtokaX", "The message was too long !"),
        Disconnected,
    };
    EXPECT_EQ(withoutLogs(run.events), expected);
    for (const char* text : { "The server supports extensions: NoHello UserCommand UserIP2", "Got an operator list.",
             "The server detected our IP as alice 127.0.0.1." })
        EXPECT_EQ(countOf(run.events, logged("", text)), 1u) << text;

    // Our key for the real lock is the one the recorded client sent.
    EXPECT_EQ(keyIn(run.clientSent), keyIn(stream.clientSent));
    // The whole output is compared, with the key taken from the recording. The other commands are
    // our client's own and need not equal what the recorded client sent.
    EXPECT_EQ(run.clientSent,
        "$Supports NoGetINFO UserIP2|$Key " + keyIn(stream.clientSent) + "|$ValidateNick alice|"
        "$Version 1,0091|$GetNickList|$MyINFO $ALL alice <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|");
    // Stops the test before the indexed reads below if a user is missing.
    ASSERT_EQ(run.users.size(), 3u);
    EXPECT_EQ(nicksOf(run.users), (std::vector<std::string> { "PtokaX", "alice", "reguser" }));
    EXPECT_EQ(run.users[0].description, "");
    // This text comes from the recorded peer. The hub's bytes are played back whatever our client
    // sends, and our own $MyINFO above has nothing in front of its tag.
    EXPECT_EQ(run.users[1].description, "Ostrel test peer");
}

// The password request arrives between the handshake and the join, and the login goes on only with
// the recorded bytes, so the scripted hub does not judge the password itself.
TEST(HubReplay, RegisteredLoginWithPassword)
{
    Replay run = replay(load("login-chat-pm", 2), "reguser", true, "secret");
    const Events expected = {
        FoundHub,
        event(Kind::PasswordRequest),
        status("Joined the hub as 'reguser'."),
        TalkingOn,
        chat("PtokaX", runningLine(1)),
        join("PtokaX"),
        join("alice"),
        join("reguser"),
        chat("PtokaX", Motd),
        chat("alice", "hello from alice"),
        event(Kind::Private, "alice", "multi\nline private"),
        chat("alice", "multi line\nsecond line"), // the CR before the line break goes
        event(Kind::Quit, "alice"),
        Disconnected,
    };
    EXPECT_EQ(withoutLogs(run.events), expected);
    // The '|' on both sides pins the order: the password goes out after an earlier command and
    // directly before $Version. The socket carries the real word, while the log entry checked next
    // shows asterisks.
    EXPECT_NE(run.clientSent.find("|$MyPass secret|$Version 1,0091|"), std::string::npos);
    EXPECT_EQ(countOf(run.events, logged("SEND", "$MyPass ****|")), 1u);
    // alice has quit by the end of the stream, so she is gone from the list although her join was
    // seen.
    EXPECT_EQ(nicksOf(run.users), (std::vector<std::string> { "PtokaX", "reguser" }));
}

// Each way of being turned away is compared as a full sequence, and the two flags tell the owner
// which kind it was.
TEST(HubReplay, Refusals)
{
    struct Row {
        int connection;
        const char* nick;
        const char* password;
        Events expected;
    };
    // Row 5 and row 6 show the same status text, but the second hub answer explains itself in a
    // chat line first. Row 8 ends in a redirect, without the text about a nick in use.
    const std::vector<Row> rows = {
        { 5, "alice", "", { FoundHub, status("This nick is already in use!"), Disconnected } },
        { 6, "PtokaX", "",
            { FoundHub,
                chat("PtokaX", "The nick you are using is reserved for someone other. Change your nick and get back again."),
                status("This nick is already in use!"), Disconnected } },
        { 8, "a", "",
            { FoundHub, chat("PtokaX", "Your nick length is outside the limit. Allowed min is 2 and max 64."),
                status("The hub redirects you to 127.0.0.1:4113."), Disconnected } },
        { 10, "reguser", "wrong",
            { FoundHub, event(Kind::PasswordRequest), status("Invalid password!"),
                chat("PtokaX", "Incorrect password!"), Disconnected } },
        // The hub closes without a word on a wrong key.
        { 3, "badkey2", "", { FoundHub, Disconnected } },
    };
    for (const Row& row : rows) {
        Replay run = replay(load("refusals", row.connection), row.nick, true, row.password);
        EXPECT_EQ(withoutLogs(run.events), row.expected) << "conn" << row.connection;
        // Connection 8 is the one row with a redirect, so the flag must be false for the others,
        // also where the hub simply hung up.
        EXPECT_EQ(run.redirected, row.connection == 8) << "conn" << row.connection;
        // Connection 10 alone gets "Invalid password!". The denials in 5 and 6 came with no
        // password sent and must not set the flag.
        EXPECT_EQ(run.passwordRefused, row.connection == 10) << "conn" << row.connection;
    }
}

// Topic texts are counted without regard to order. The operator part covers a command missing from
// the client's table, a $UserIP with several users and one very long chat message.
TEST(HubReplay, TopicChangesAndOperatorLogin)
{
    Events topic = withoutLogs(replay(load("topic", 1), "alice", true).events);
    EXPECT_EQ(countOf(topic, status("Now talking on 'Ostrel Test Hub - Testing topic line'.")), 2u);
    EXPECT_EQ(countOf(topic, TalkingOn), 3u);

    Replay op = replay(load("op-login", 2), "opuser", true, "secret");
    EXPECT_EQ(countOf(op.events, status("The server sent an unknown command: '$LogedIn opuser'.")), 1u);
    // The parameters are copied into the text as they came, with the "$$" after each user, and are
    // not split into single addresses.
    EXPECT_EQ(countOf(op.events, logged("", "The server detected our IP as alice 127.0.0.1$$opuser 127.0.0.1$$.")), 1u);
    EXPECT_EQ(nicksOf(op.users), (std::vector<std::string> { "OpChat", "PtokaX", "alice", "opuser" }));
    // A tag that reaches the client stays in the description; it is not cut off at the '<'.
    EXPECT_EQ(op.users[2].description, "Ostrel test peer<Ostrel V:1,M:A,H:1/0/0,S:5>");
    Events help = ofKind(op.events, Kind::Public);
    ASSERT_FALSE(help.empty());
    // The recorded piece has 2307 bytes. "<PtokaX> " takes 9 and the '|' takes 1, which leaves
    // 2297 for the text, so nothing of the long message was cut.
    EXPECT_EQ(help.back().text.size(), 2307u - 10u); // "<PtokaX> " and the '|'
}

TEST(HubReplay, ShutdownUpdatesAndTheOldLogin)
{
    Events shutdown = withoutLogs(replay(load("hub-shutdown", 1), "alice", true).events);
    ASSERT_FALSE(shutdown.empty());
    EXPECT_EQ(shutdown.back(), Disconnected);
    // The shutdown adds no line of its own: the last thing shown before the disconnect is still
    // the welcome text.
    EXPECT_EQ(shutdown[shutdown.size() - 2], chat("PtokaX", Motd));

    Replay update = replay(load("myinfo-update", 1), "alice", true);
    // The first details of a user arrive as a Join, as the login test shows, so the single
    // UserInfo is the later change.
    EXPECT_EQ(countOf(update.events, updated("alice")), 1u);
    ASSERT_EQ(nicksOf(update.users), (std::vector<std::string> { "PtokaX", "alice", "bob" }));
    // The event carries just the nick, so the new value is looked up in the list.
    EXPECT_EQ(update.users[1].share, 1234567);

    Replay old = replay(load("no-supports", 2), "oldclient", true);
    // With this login the nick list comes first and raises the joins, and the details follow as
    // updates for the same users. bob arrives later and gets both events in a row.
    const Events users = { logged("", "Got a nicklist."), join("PtokaX"), join("alice"), join("oldclient"),
        updated("PtokaX"), updated("alice"), updated("oldclient"), logged("", "Got an operator list."),
        join("bob"), updated("bob") };
    Events seen;
    // Joins, updates and the client's own notes are kept in one list, which checks how they
    // interleave. The empty source leaves out the RECV and SEND entries.
    for (const HubEvent& e : old.events)
        if (e.kind == Kind::Join || e.kind == Kind::UserInfo || (e.kind == Kind::Log && e.source.empty()))
            seen.push_back(e);
    EXPECT_EQ(seen, users);
}

// What a user reads of a hub's multi-line texts carries no CR before its
// line ends, and nothing else of it changes.
void expectNoLineEndCRs(const Events& events)
{
    for (const HubEvent& e : events) {
        // Log entries are skipped, since the RECV trace holds the raw bytes and may well contain a
        // CR.
        if (e.kind != Kind::Public && e.kind != Kind::Private && e.kind != Kind::Status)
            continue;
        EXPECT_EQ(e.text.find("\r\n"), std::string::npos) << e.text;
        // The empty check comes first because back() on an empty string is undefined. A CR in the
        // middle of a line is allowed by both checks.
        EXPECT_TRUE(e.text.empty() || e.text.back() != '\r') << e.text;
    }
}

// Plain text, to be wrapped in status() where it is used, unlike the ready-made event below.
const std::string VerlihubName = "Now talking on 'Ostrel Verlihub Test Hub'.";
const HubEvent RedirectedAway = status("The hub redirects you to 127.0.0.1:4113.");

// The opening four events must match exactly. Later texts are counted, so other lines between them
// do not disturb the test, and the CR check then runs over everything shown.
TEST(VerlihubReplay, LoginWithCrLfTexts)
{
    Replay run = replay(loadVerlihub("login-chat-pm", 1), "alice", true);
    Events shown = withoutLogs(run.events);
    // Guards the iterator range below, which takes four events from the front.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ((Events(shown.begin(), shown.begin() + 4)),
        (Events { FoundHub, status(VerlihubName), status("Joined the hub as 'alice'."), join("alice") }));
    EXPECT_EQ(countOf(shown, chat("Verlihub", "Welcome to the Ostrel Verlihub test hub.\nThis is the second MOTD line.")),
        1u);
    EXPECT_EQ(countOf(shown,
                  chat("Verlihub", "Your information:\n\n [*] Nick: alice\n [*] IP: 127.0.0.1\n"
                                   " [*] Country: L1=Local Network\n [*] City: Local Network\n [*] Hub TLS: No\n"
                                   " [*] Client TLS: No\n [*] Client NAT: No\n")),
        1u);
    EXPECT_EQ(countOf(shown, chat("alice", "multi line\nsecond line")), 1u);
    expectNoLineEndCRs(shown);
    EXPECT_EQ(shown.back(), Disconnected);
    EXPECT_FALSE(run.redirected);
    EXPECT_EQ(nicksOf(run.users), (std::vector<std::string> { "OpChat", "Verlihub", "alice", "reguser" }));
}

// About a minute after log-in the hub sends a bare '|' to keep the link
// open: nothing of it reaches the owner.
TEST(VerlihubReplay, TheKeepAliveShowsNothing)
{
    for (int connection : { 1, 2 }) {
        const RecordedStream stream = loadVerlihub("myinfo-update", connection);
        ASSERT_NE(stream.hubSent.find("$|"), std::string::npos);
        // The nick has to be the one in the recording. With another one the hub's $Hello would
        // count as somebody else's join, and the "Joined" status would be missing from the three
        // counted below.
        const std::string nick = connection == 1 ? "alice" : "bob";
        // Runs the recorded chunks and the single write, as a lone '|' may arrive alone or stuck
        // to its neighbours.
        for (bool inChunks : { true, false }) {
            Replay run = replay(stream, nick, inChunks);
            const Events shown = withoutLogs(run.events);
            // An empty piece mistaken for a bare line would show up as exactly this event. The
            // count of three below also rules out a status with any other text.
            EXPECT_EQ(countOf(shown, status("")), 0u) << "conn" << connection;
            EXPECT_EQ(ofKind(shown, Kind::Status).size(), 3u) << "conn" << connection; // found, name, joined
            EXPECT_EQ(shown.back(), Disconnected) << "conn" << connection;
        }
    }
}

// On this hub a refusal ends in a redirect, also for a wrong password, so the texts before it are
// what tells the cases apart.
TEST(VerlihubReplay, RefusalsEndWithARedirect)
{
    struct Row {
        int connection;
        std::string nick;
        const char* password;
        Events expected;
        // False in all three rows, even for the wrong password: that hub sends neither $BadPass
        // nor a denial, so the client has nothing to conclude it from.
        bool passwordRefused;
    };
    // The 65 letters in row 7 are one more than the 64 the hub names as its limit.
    const std::vector<Row> rows = {
        // A taken nick: let in first, refused after its $MyINFO.
        { 4, "alice", "",
            { FoundHub, status(VerlihubName), status("Joined the hub as 'alice'."),
                chat("Verlihub", "Your nick is already taken by another user."), status("This nick is already in use!"),
                RedirectedAway, Disconnected },
            false },
        { 7, std::string(65, 'n'), "",
            { FoundHub, chat("Verlihub", "Your nick is too long, maximum allowed length is 64 characters."),
                RedirectedAway, Disconnected },
            false },
        // No $BadPass from this hub: a chat line and the redirect.
        { 9, "reguser", "wrong",
            { FoundHub, status(VerlihubName), event(Kind::PasswordRequest),
                chat("Verlihub", "You've been temporarily banned due to incorrect password."), RedirectedAway,
                Disconnected },
            false },
    };
    for (const Row& row : rows) {
        Replay run = replay(loadVerlihub("refusals", row.connection), row.nick, true, row.password);
        EXPECT_EQ(withoutLogs(run.events), row.expected) << "conn" << row.connection;
        EXPECT_TRUE(run.redirected) << "conn" << row.connection;
        EXPECT_EQ(run.passwordRefused, row.passwordRefused) << "conn" << row.connection;
    }
}

TEST(VerlihubReplay, ARedirectEndsAConnectionTheHubKeepsOpen)
{
    // The watcher pushed out by a reconnect of the same user: the hub sends
    // the redirect and leaves the socket open until the new one leaves.
    RecordedStream stream = loadVerlihub("refusals", 1);
    ASSERT_TRUE(stream.hubClosed);
    // The recording ends with the hub closing. Clearing the flag keeps the scripted hub's side
    // open, so the Disconnected awaited below has to come from the client itself.
    stream.hubClosed = false;
    ScriptedHub hub("");
    // Dialled by hand instead of through replay(), which closes the hub's side after playing and
    // would hide what is tested here.
    DialedClient client(Host, hub.port(), "alice", 0);
    Events events;
    // Nothing is pumped while the stream is played; the client reads what has piled up in the wait
    // that follows.
    hub.play(stream, true, [&](const std::string&) {});
    ASSERT_TRUE(pumpUntilEvent(client, events, Disconnected));
    Events shown = withoutLogs(events);
    // The reads below count back from the end, the farthest by three.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 3], chat("Verlihub", "Another user has logged in with same nick and IP address."));
    EXPECT_EQ(shown[shown.size() - 2], RedirectedAway);
    EXPECT_TRUE(client.wasRedirected());
    EXPECT_EQ(client.descriptor(), -1);
    // The client hung up; the hub did not.
    EXPECT_TRUE(hub.waitForClose());
    expectNoLineEndCRs(shown);
}

// However the stream is cut, the client makes the same of it; fed straight
// into the parser it makes the same again, short of the lost connection.
TEST(HubReplay, ChunkedWholeAndFedAgree)
{
    struct Row {
        const char* scenario;
        int connection;
        const char* nick;
        const char* password;
    };
    // A nick and password must fit their recorded connection. A new row should not hold a
    // redirect, because a fed client then reports Disconnected by itself and the one added by hand
    // below would be a second.
    const std::vector<Row> rows = {
        { "login-chat-pm", 1, "alice", "" }, { "login-chat-pm", 2, "reguser", "secret" },
        { "hub-commands", 1, "alice", "" }, { "hub-commands", 2, "bob", "" }, { "op-login", 2, "opuser", "secret" },
        { "refusals", 1, "alice", "" }, { "refusals", 17, "late6", "" }, { "topic", 2, "bob", "" },
        { "no-supports", 3, "bob", "" },
    };
    for (const Row& row : rows) {
        RecordedStream stream = load(row.scenario, row.connection);
        // Logs have to go before comparing: the RECV trace has one entry for each batch read, so
        // it changes with the way the stream is cut.
        Events chunked = withoutLogs(replay(stream, row.nick, true, row.password).events);
        Events whole = withoutLogs(replay(stream, row.nick, false, row.password).events);
        EXPECT_EQ(whole, chunked) << row.scenario << row.connection;
        ASSERT_FALSE(chunked.empty());
        EXPECT_EQ(chunked.back(), Disconnected);
        // Together with the check above this means that the disconnect is reported once, at the
        // very end.
        EXPECT_EQ(countOf(chunked, Disconnected), 1u);

        // No password is sent here, even for the rows that have one. Sending it leaves just a log
        // entry, which is filtered out anyway, so the visible events still agree.
        FedClient fed(row.nick);
        Events parsed = withoutLogs(fed.feed(stream.hubSent));
        // feed() passes on bytes but not the end of the hub's connection, so the closing event is
        // added to make the lists comparable.
        parsed.push_back(Disconnected);
        EXPECT_EQ(parsed, chunked) << row.scenario << row.connection;
    }
}

} // namespace
