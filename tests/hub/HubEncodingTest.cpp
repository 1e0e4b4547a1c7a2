// A hub that speaks windows-1251 or windows-1252: what it sends reaches the
// owner in UTF-8, what the owner sends reaches it in its encoding, and the
// lock stays bytes.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hubtest;
using testsupport::ScriptedHub;

// These tests check the conversion between a hub's single-byte encoding and the UTF-8 its owner
// sees, in both directions. Incoming text is handed to a FedClient as exact batches and compared
// as events or user-list entries. Outgoing text goes through a ScriptedHub, where the raw bytes
// can be compared. Each test that names an encoding does so before the client handles any hub
// text, since the nick in the first answer is converted too.
const std::string Host = "127.0.0.1";

HubEvent chat(const std::string& nick, const std::string& text) { return event(Kind::Public, nick, text); }
HubEvent pm(const std::string& nick, const std::string& text) { return event(Kind::Private, nick, text); }

struct Row {
    const char* name;
    const char* encoding; // "" for none
    std::string batch;
    Events expected; // everything but the "RECV" trace
};

TEST(HubEncoding, EverythingTheHubSaysArrivesInUtf8)
{
    // Both code pages leave some bytes unassigned, such as 0x98 in windows-1251 and 0x81, 0x8D and
    // 0x90 in windows-1252. Each such byte becomes one U+FFFD and its neighbours survive, so
    // "x\x98y" arrives as x, U+FFFD, y.
    const std::vector<Row> rows = {
        { "windows-1251 chat", "CP1251", "<\xC1\xEE\xF0\xE8\xF1> \xCF\xF0\xE8\xE2\xE5\xF2|",
            { chat("Борис", "Привет") } },
        { "windows-1251 private message", "CP1251", "$To: me From: \xC0\xED\xED\xE0 $<\xC0\xED\xED\xE0> \xE4\xE0|",
            { pm("Анна", "да") } },
        { "hub name, bare line, unknown command", "CP1251", "$HubName \xD5\xE0\xE1|\xCF\xF0\xE8|$Foo \xDF|",
            { status("Now talking on 'Хаб'."), status("При"),
                status("The server sent an unknown command: '$Foo Я'.") } },
        { "joins and parts", "CP1251", "$Hello \xC1\xEE\xE1|$Quit \xC1\xEE\xE1|",
            { event(Kind::Join, "Боб"), event(Kind::Quit, "Боб") } },
        { "escapes after conversion", "CP1251", "<\xC1> \xE0&#124;\xE1&#36;\xE2&amp;|", { chat("Б", "а|б$в&") } },
        { "windows-1251 invalid byte", "CP1251", "<b> x\x98y|", { chat("b", "x\uFFFDy") } },
        { "windows-1252 chat", "windows-1252", "<Andr\xE9> \x80 5, na\xEFve|", { chat("André", "€ 5, naïve") } },
        { "windows-1252 invalid bytes", "windows-1252", "<\x81> \x8D\x90|", { chat("\uFFFD", "\uFFFD\uFFFD") } },
        { "no encoding: bytes as they are", "", "<\xC1> \x98\xE0|", { chat("\xC1", "\x98\xE0") } },
    };
    for (const Row& row : rows) {
        // A new client for each row keeps the encoding and user list of one row out of the next.
        FedClient fed("me");
        if (*row.encoding) {
            ASSERT_TRUE(fed.client.setEncoding(row.encoding)) << row.name;
        }
        // Only the "RECV" trace is filtered out, so an unexpected "SEND" or "ERROR" log fails the
        // row as well.
        EXPECT_EQ(withoutReceived(fed.feed(row.batch)), row.expected) << row.name;
    }
}

TEST(HubEncoding, UserListHoldsUtf8)
{
    FedClient fed("me");
    ASSERT_TRUE(fed.client.setEncoding("CP1251"));
    fed.feed("$NickList \xC0\xED\xED\xE0$$|$MyINFO $ALL \xC1\xEE\xE1 \xEF\xF0\xE8\xE2\xE5\xF2$ $10 $$7$|");
    HubUser anna, bob;
    // Lookups take the UTF-8 nick, although the hub listed it in windows-1251 bytes.
    ASSERT_TRUE(fed.client.findUser("Анна", anna));
    ASSERT_TRUE(fed.client.findUser("Боб", bob));
    EXPECT_EQ(bob.description, "привет");
    EXPECT_EQ(bob.share, 7);
}

TEST(HubEncoding, LogInAndSendingUseTheHubsEncodingAndTheLockStaysBytes)
{
    // A lock with bytes that windows-1251 reads as letters, and one it has no
    // character for (0x98): the key must be made of the bytes as sent.
    const std::string lock = "\xE0\xE1\x98\xFFlock";
    ScriptedHub hub(lock + " Pk=\xE4\xE0");
    DialedClient client(Host, hub.port(), "Борис", 0);
    // Nothing has been polled yet, so the lock is still unanswered and the nick in "$ValidateNick"
    // goes out converted.
    ASSERT_TRUE(client.setEncoding("windows-1251"));
    const std::string hubNick = "\xC1\xEE\xF0\xE8\xF1";
    Events events;
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    const std::string answer = "$Supports NoGetINFO UserIP2|$Key " + HubClient::lockToKey(lock) + "|$ValidateNick "
        + hubNick + "|";
    ASSERT_TRUE(hub.waitFor(answer));

    hub.send("$Hello " + hubNick + "|");
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Joined the hub as 'Борис'.")));
    ASSERT_TRUE(hub.waitFor("$MyINFO $ALL " + hubNick + " <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|"));

    client.say("Привет | $5 é😀");
    client.sendPrivate("Анна", "да&");
    client.sendPassword("пароль");
    const std::string sent = "<" + hubNick + "> \xCF\xF0\xE8\xE2\xE5\xF2 &#124; &#36;5 ??|"
        + "$To: \xC0\xED\xED\xE0 From: " + hubNick + " $<" + hubNick + "> \xE4\xE0&amp;|"
        + "$MyPass \xEF\xE0\xF0\xEE\xEB\xFC|";
    EXPECT_TRUE(hub.waitFor(sent)) << hub.received();
}

// A nick the hub's encoding cannot carry goes out with '?', and the hub's
// greeting of that nick is the own one.
TEST(HubEncoding, NickWithoutAPlaceInTheEncoding)
{
    ScriptedHub hub;
    DialedClient client(Host, hub.port(), "Zoë☺", 0);
    ASSERT_TRUE(client.setEncoding("CP1251"));
    Events events;
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Found a hub.")));
    ASSERT_TRUE(hub.waitFor("$ValidateNick Zo??|"));
    hub.send("$Hello Zo??|");
    ASSERT_TRUE(pumpUntilEvent(client, events, status("Joined the hub as 'Zo??" "'.")));
    EXPECT_TRUE(hub.waitFor("$MyINFO $ALL Zo?? "));
    EXPECT_TRUE(ofKind(events, Kind::Join).empty());
}

TEST(HubEncoding, UnknownEncodingChangesNothing)
{
    FedClient fed("Борис");
    EXPECT_FALSE(fed.client.setEncoding("no-such-charset"));
    // After the refused name, bytes pass through unconverted, as they do for a client that was
    // given no encoding.
    EXPECT_EQ(withoutReceived(fed.feed("<\xC1> \xE0|")), Events { chat("\xC1", "\xE0") });
}

} // namespace
