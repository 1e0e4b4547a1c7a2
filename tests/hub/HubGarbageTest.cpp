// Hostile bytes from a hub: nothing may crash the client, read outside what
// it received or leave it in a state it cannot report on.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace hubtest;

// Checks that the client still answers every query sensibly.
void expectSane(HubClient& client)
{
    std::vector<HubUser> users(client.userCount());
    client.copyUsers(users.data(), users.size());
    for (size_t i = 1; i < users.size(); ++i)
        EXPECT_LT(users[i - 1].nick, users[i].nick);
    for (const HubUser& user : users) {
        HubUser found;
        EXPECT_TRUE(client.findUser(user.nick, found));
    }
}

TEST(HubGarbage, EveryWrongMyInfoPieceCount)
{
    for (int dollars = 0; dollars <= 12; ++dollars) {
        // The first '$' opens "$ALL"; the share goes in the sixth piece.
        std::string parameters = dollars > 0 ? "$ALL bob desc" : "ALL bob desc";
        for (int i = 1; i < dollars; ++i)
            parameters += i == 4 ? "$5" : "$";
        FedClient fed;
        Events events = fed.feed("$MyINFO " + parameters + "|");
        bool valid = dollars == 6;
        EXPECT_EQ(countOf(events, logged("ERROR", "Invalid MyInfo")), valid ? 0u : 1u) << dollars;
        EXPECT_EQ(fed.client.userCount(), valid ? 1u : 0u) << dollars;
    }
}

TEST(HubGarbage, ShortPrivateMessagesAndChat)
{
    const std::vector<std::string> pieces = { "$To:", "$To: ", "$To: a", "$To: a ", "$To: a b", "$To: a b ",
        "$To:   ", "<", "<>", "< >", "<x>", "<x>>", "<x> ", "$", "$ ", "$MyINFO", "$MyINFO ", "$Quit", "$Hello",
        "$NickList", "$NickList $$", "$Lock", "$Lock ", "$Lock  Pk=", "$Lock Pk=", "$Lock \x01" };
    for (const std::string& piece : pieces) {
        FedClient fed;
        Events events = fed.feed(piece + "|");
        EXPECT_GE(events.size(), 2u) << piece; // the "RECV" trace and at least one reaction
        expectSane(fed.client);
    }
}

TEST(HubGarbage, BinaryBytesAndNulsStayIntact)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i == '|' ? 0 : i);
    FedClient fed;
    Events events = fed.feed(std::string("<n\0ck> ", 7) + bytes + "|" + bytes + "|");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text.size(), 2u * 256u + 9u);
    EXPECT_EQ(events[1], event(Kind::Public, std::string("n\0ck", 4), bytes));
    EXPECT_EQ(events[2], status(bytes));
}

TEST(HubGarbage, SeparatorStormAndHugeLineOverTheSocket)
{
    testsupport::ScriptedHub hub("");
    DialedClient client("127.0.0.1", hub.port(), "me", 0);
    Events events;
    const std::string storm(100000, '|');
    hub.send(storm);
    ASSERT_TRUE(pumpUntilReceived(client, events, storm.size()));
    // Every one an empty command, a keep-alive: nothing for the owner.
    EXPECT_EQ(withoutReceived(events), Events { logged("CONN", "127.0.0.1") });

    const std::string line = "<x> " + std::string(1 << 20, 'y');
    hub.send(line);
    ASSERT_TRUE(pumpUntilReceived(client, events, storm.size() + line.size()));
    hub.send("|");
    ASSERT_TRUE(pumpUntilEvent(client, events, event(Kind::Public, "x", line.substr(4))));
    EXPECT_TRUE(client.isConnected());
}

// Streams stitched from protocol fragments, control and high bytes, cut
// into batches of random sizes. The generator is std::mt19937 with a fixed
// seed, so every run sees the same streams.
TEST(HubGarbage, RandomStreamsNeverBreakTheClient)
{
    const std::vector<std::string> fragments = { "|", "$", "$$", " ", "<", ">", "> ", "$Lock ", " Pk=", "$Hello ",
        "$Hello me", "$MyINFO $ALL ", "$ $", "$Quit ", "$NickList ", "$To: ", " From: ", "$<", "$GetPass",
        "$ValidateDenide", "$HubName ", "$UserIP ", "&amp;", "&#124;", "&#36;", "&", "me", "bob", "\xe9",
        std::string(1, '\0'), "\r\n", "123", "-9", "99999999999999999999999" };
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        FedClient fed;
        std::string stream;
        int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i)
            stream += random() % 8 == 0 ? std::string(1, static_cast<char>(random() % 256)) : fragments[random() % fragments.size()];
        size_t at = 0;
        while (at < stream.size()) {
            size_t size = 1 + random() % 64;
            fed.feed(stream.substr(at, size));
            at += size;
        }
        fed.client.say(stream);
        fed.client.sendPrivate(stream, stream);
        expectSane(fed.client);
        EXPECT_TRUE(fed.client.isConnected());
    }
}

} // namespace

namespace {

TEST(HubGarbage, ACommandThatNeverEndsIsDroppedAtItsLimit)
{
    FedClient fed;
    const std::string chunk(1 << 20, 'z');
    Events events;
    for (int i = 0; i < 33; ++i) {
        Events batch = fed.feed(chunk);
        events.insert(events.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(countOf(events, logged("ERROR", "Command too long")), 1u);
    Events after = withoutLogs(fed.feed("tail|<a> b|"));
    EXPECT_EQ(after, (Events { status("tail"), event(Kind::Public, "a", "b") }));
}

} // namespace

// The seam the fuzzer feeds: without a connection the client reacts to a
// batch as a connected one does, sends nothing, and counts as disconnected.
TEST(HubGarbage, AClientWithoutAConnectionReactsAlike)
{
    const std::string batch = "$Lock EXTENDEDPROTOCOLabc Pk=x|$Hello me|<bob> hi|$MyINFO $ALL bob d$ $1\x01$e$5$|"
                              "$To: me From: bob $<bob> psst|$Quit bob|";
    FedClient fed;
    Events linked = withoutLogs(fed.feed(batch));
    HubClient unlinked("me", 0, TestSoftware);
    unlinked.handleReceived(batch);
    Events fedAlone = drain(unlinked);
    linked.push_back(event(Kind::Disconnected));
    EXPECT_EQ(withoutLogs(fedAlone), linked);
    EXPECT_EQ(ofKind(fedAlone, Kind::Log), Events { logged("RECV", batch) });
    EXPECT_FALSE(unlinked.isConnected());
    EXPECT_EQ(unlinked.descriptor(), -1);
}
