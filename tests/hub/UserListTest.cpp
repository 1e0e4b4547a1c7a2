// The user list: what "$MyINFO", "$Hello", "$NickList" and "$Quit" make of
// it, the events they queue, the bytewise order and the queries.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Stands outside the unnamed namespace so that std::vector's comparison and gtest find it through
// the argument's type. All three fields count, so a stale description or share fails a comparison.
bool operator==(const HubUser& a, const HubUser& b)
{
    return a.nick == b.nick && a.description == b.description && a.share == b.share;
}

// gtest calls this for failure messages. PrintToString quotes the texts and escapes unprintable
// bytes, which makes empty nicks and high bytes visible.
void PrintTo(const HubUser& user, std::ostream* out)
{
    *out << "{" << testing::PrintToString(user.nick) << ", " << testing::PrintToString(user.description) << ", "
         << user.share << "}";
}

namespace {

using namespace hubtest;
using Users = std::vector<HubUser>;

// The count sizes the buffer for the copy, which holds because nothing is fed to the client
// between the two calls.
Users listOf(const HubClient& client)
{
    Users users(client.userCount());
    client.copyUsers(users.data(), users.size());
    return users;
}

// A nick that was not listed yet gives a join; news about a listed one gives an update. The rows
// below build their expected events from these helpers.
HubEvent join(const std::string& nick) { return event(Kind::Join, nick); }
HubEvent updated(const std::string& nick) { return event(Kind::UserInfo, nick); }
HubEvent quit(const std::string& nick) { return event(Kind::Quit, nick); }
const HubEvent InvalidMyInfo = logged("ERROR", "Invalid MyInfo");
const HubEvent GotNickList = logged("", "Got a nicklist.");

struct Row {
    const char* name;
    std::string batch;
    Events expected; // without the "RECV" trace
    Users users;     // the whole list afterwards
};

// Each row starts with a fresh client and so with an empty list. Comparing the events as well as
// the final list catches a change that is stored but not announced, or the other way round.
void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        FedClient fed("me");
        EXPECT_EQ(withoutReceived(fed.feed(row.batch)), row.expected) << row.name;
        EXPECT_EQ(listOf(fed.client), row.users) << row.name;
    }
}

// The parameters must split at '$' into exactly seven pieces. For the first row these are "", "ALL
// bob hello world", " ", "10 ", "", "5000000000" and "". The second piece gives the nick and
// description and needs at least two blanks, even if nothing follows the second; the sixth gives
// the share. Anything else queues one error and changes no record.
TEST(UserList, MyInfo)
{
    const std::string bob = "$MyINFO $ALL bob hello world$ $10 $$5000000000$|";
    runRows({
        { "64-bit share, joins first and updates after", bob + bob, { join("bob"), updated("bob") },
            { { "bob", "hello world", 5000000000LL } } },
        { "nothing after the nick", "$MyINFO $ALL bob $ $10 $$0$|", { join("bob") }, { { "bob", "", 0 } } },
        { "share digits up to the first other byte", "$MyINFO $ALL bob $ $10 $$12abc$|", { join("bob") },
            { { "bob", "", 12 } } },
        { "no share digits", "$MyINFO $ALL bob $ $10 $$$|", { join("bob") }, { { "bob", "", 0 } } },
        { "blanks and a sign", "$MyINFO $ALL bob $ $$$ -7$|", { join("bob") }, { { "bob", "", -7 } } },
        { "share beyond 64 bits is clamped", "$MyINFO $ALL bob $ $$$99999999999999999999$|", { join("bob") },
            { { "bob", "", INT64_MAX } } },
        { "an empty third word means no description", "$MyINFO $ALL bob  x$ $$$1$|", { join("bob") },
            { { "bob", "", 1 } } },
        { "the client tag belongs to the description",
            "$MyINFO $ALL opuser Ostrel test peer<Ostrel V:1,M:A,H:1/0/0,S:5>$ $LAN(T3)A$peer@example.invalid$0$|",
            { join("opuser") }, { { "opuser", "Ostrel test peer<Ostrel V:1,M:A,H:1/0/0,S:5>", 0 } } },
        { "a hub bot", std::string("$MyINFO $ALL PtokaX $ $\x0b$$$|"), { join("PtokaX") }, { { "PtokaX", "", 0 } } },
        { "six pieces", "$MyINFO $ALL bob x$ $10 $$0|", { InvalidMyInfo }, {} },
        { "eight pieces", "$MyINFO $ALL bob x$ $10 $$0$$|", { InvalidMyInfo }, {} },
        { "two words", "$MyINFO $ALL bob$ $10 $$0$|", { InvalidMyInfo }, {} },
        { "one word", "$MyINFO $ALLbob$ $10 $$0$|", { InvalidMyInfo }, {} },
        { "no parameters", "$MyINFO|", { InvalidMyInfo }, {} },
        { "a failed parse leaves the known record alone", bob + "$MyINFO $ALL bob$$|", { join("bob"), InvalidMyInfo },
            { { "bob", "hello world", 5000000000LL } } },
    });
}

// "$Hello" and "$NickList" carry nothing but nicks, yet they replace the whole record, so a known
// description and share fall back to "" and 0. In a nick list "$$" ends each nick and the text
// after the last one is dropped: "a$$b" lists only "a". The event for the list itself comes before
// those for its nicks, and a quit is reported even for a nick that is not listed.
TEST(UserList, HelloNickListAndQuit)
{
    const std::string bob = "$MyINFO $ALL bob hello world$ $10 $$5000000000$|";
    runRows({
        { "another nick's hello", "$Hello bob|", { join("bob") }, { { "bob", "", 0 } } },
        { "hello replaces a full record", bob + "$Hello bob|", { join("bob"), updated("bob") }, { { "bob", "", 0 } } },
        { "nick list as hubs send it", "$NickList a$$b$$|", { GotNickList, join("a"), join("b") },
            { { "a", "", 0 }, { "b", "", 0 } } },
        { "the last piece is not a nick", "$NickList a$$b|", { GotNickList, join("a") }, { { "a", "", 0 } } },
        { "an empty piece is the empty nick", "$NickList a$$$$b$$|", { GotNickList, join("a"), join(""), join("b") },
            { { "", "", 0 }, { "a", "", 0 }, { "b", "", 0 } } },
        { "an empty nick list", "$NickList|", { GotNickList }, {} },
        { "nick list over a full record", bob + "$NickList bob$$|", { join("bob"), GotNickList, updated("bob") },
            { { "bob", "", 0 } } },
        { "quit of an unlisted nick", "$Hello bob|$Quit carol|", { join("bob"), quit("carol") }, { { "bob", "", 0 } } },
        { "quit removes", bob + "$Hello ann|$Quit bob|", { join("bob"), join("ann"), quit("bob") },
            { { "ann", "", 0 } } },
        { "the operator list leaves the list alone", "$OpList a$$b$$|", { logged("", "Got an operator list.") }, {} },
    });
}

// Bytes must compare as unsigned: where char is signed, a plain char comparison would put 0xE9
// before the letters. 'B' is 0x42, '_' is 0x5F and 'a' is 0x61, which places "_x" between "Bob"
// and "a". The "$$$$" in the input makes the empty nick that sorts first.
TEST(UserList, BytewiseOrder)
{
    FedClient fed;
    fed.feed("$NickList alice$$bob$$Bob$$\xe9t\xe9$$z$$ab$$a$$$$_x$$|");
    Users users = listOf(fed.client);
    std::vector<std::string> nicks;
    for (const HubUser& user : users)
        nicks.push_back(user.nick);
    // Shorter before longer with the same start, upper case before lower
    // case, bytes above 0x7F after 'z'.
    EXPECT_EQ(nicks, (std::vector<std::string> { "", "Bob", "_x", "a", "ab", "alice", "bob", "z", "\xe9t\xe9" }));
}

TEST(UserList, CopyUsersAndFindUser)
{
    FedClient fed;
    fed.feed("$MyINFO $ALL bob desc$ $$$42$|$Hello alice|$Hello carol|");
    ASSERT_EQ(fed.client.userCount(), 3u);

    // A value no fed user has, so a slot or result that was not written can be told from one that
    // was.
    const HubUser marker { "untouched", "marker", -1 };
    std::vector<HubUser> slots(5, marker);
    fed.client.copyUsers(slots.data(), 0);
    EXPECT_EQ(slots, std::vector<HubUser>(5, marker));
    // Fewer slots than users: the first two in list order are copied, and the rest of the buffer
    // is left alone.
    fed.client.copyUsers(slots.data(), 2);
    EXPECT_EQ(slots, (std::vector<HubUser> { { "alice", "", 0 }, { "bob", "desc", 42 }, marker, marker, marker }));
    // More slots than users: only three are written and the last two keep the marker.
    fed.client.copyUsers(slots.data(), 5);
    EXPECT_EQ(slots,
        (std::vector<HubUser> { { "alice", "", 0 }, { "bob", "desc", 42 }, { "carol", "", 0 }, marker, marker }));

    HubUser found = marker;
    EXPECT_TRUE(fed.client.findUser("bob", found));
    EXPECT_EQ(found, (HubUser { "bob", "desc", 42 }));
    fed.feed("$Quit bob|");
    EXPECT_EQ(found, (HubUser { "bob", "desc", 42 })); // a copy, not a view
    // A failed search must leave the caller's record as it was.
    HubUser missing = marker;
    EXPECT_FALSE(fed.client.findUser("bob", missing));
    EXPECT_FALSE(fed.client.findUser("Alice", missing)); // exact and case-sensitive
    EXPECT_EQ(missing, marker);

    FedClient empty;
    empty.client.copyUsers(slots.data(), 5);
    EXPECT_EQ(slots[4], marker);
    EXPECT_EQ(empty.client.userCount(), 0u);
}

TEST(UserList, SurvivesCloseAndStaysLargeAndOrdered)
{
    FedClient fed;
    const int count = 100000;
    std::string list = "$NickList ";
    std::string infos;
    // Counting down feeds the nicks in an order far from the sorted one. Each share equals the
    // number in its nick, so a record that ended up with the wrong user would show.
    for (int i = count - 1; i >= 0; --i) {
        std::string nick = "user" + std::to_string(i);
        list += nick + "$$";
        infos += "$MyINFO $ALL " + nick + " d$ $$$" + std::to_string(i) + "$|";
    }
    list += "|";
    size_t joins = 0, updates = 0;
    auto tally = [&](const Events& events) {
        joins += ofKind(events, Kind::Join).size();
        updates += ofKind(events, Kind::UserInfo).size();
    };
    tally(fed.feed(list));
    // Cutting every 4096 bytes splits commands in the middle, so the client has to keep an
    // unfinished command until the next piece arrives. A lost or doubled one would upset the
    // update count.
    for (size_t at = 0; at < infos.size(); at += 4096)
        tally(fed.feed(infos.substr(at, 4096)));
    // The nick list accounts for all the joins. Every "$MyINFO" after it meets a listed nick and
    // so counts as an update.
    EXPECT_EQ(joins, size_t(count));
    EXPECT_EQ(updates, size_t(count));
    ASSERT_EQ(fed.client.userCount(), size_t(count));
    Users users = listOf(fed.client);
    // std::string compares its bytes as unsigned, the same order the list keeps; "user10"
    // therefore comes before "user2".
    EXPECT_TRUE(std::is_sorted(users.begin(), users.end(),
        [](const HubUser& a, const HubUser& b) { return a.nick < b.nick; }));
    HubUser found;
    ASSERT_TRUE(fed.client.findUser("user12345", found));
    EXPECT_EQ(found, (HubUser { "user12345", "d", 12345 }));

    // Neither closing nor losing the link empties the list.
    fed.client.close();
    // Takes the events still queued after closing, so the count is read once they have been
    // handled.
    drain(fed.client);
    EXPECT_EQ(fed.client.userCount(), size_t(count));
}

} // namespace
