// The ADC client on exact batches: what it sends at log-in and for chat,
// how it reads the hub's commands, and what hostile lines do to it.

#include "common/Base32.h"
#include "common/Tiger.h"
#include "hub/AdcClient.h"
#include "hub/AdcCommand.h"
#include "tests/hub/RecordingLink.h"
#include "tests/hub/TestSoftware.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace, next to HubEvent's own, so that GoogleTest finds it by
// argument lookup and prints events readably when a comparison fails.
inline void PrintTo(const HubEvent& event, std::ostream* out)
{
    *out << "{" << static_cast<int>(event.kind) << ", " << testing::PrintToString(event.source) << ", "
         << testing::PrintToString(event.text) << "}";
}

namespace {

using hubtest::RecordingLink;
using Kind = HubEventKind;
using Events = std::vector<HubEvent>;

// Fixed rather than random, so the ids derived from it are the same in every test. 24 bytes is
// also the size of a Tiger digest.
const std::string Pid(24, '\x11');

HubEvent status(const std::string& text) { return HubEvent { Kind::Status, "", text }; }
HubEvent of(Kind kind, const std::string& source, const std::string& text = "") { return HubEvent { kind, source, text }; }

// A client over a recording link, logged in as "me" with SID AAAB.
struct LinkedClient {
    // Declared before `client`, whose link writes into it: members are destroyed in reverse order,
    // so the record outlives the link.
    RecordingLink::Record record;
    AdcClient client { std::unique_ptr<StreamLink>(new RecordingLink(record)), "hub.example", "me", 42,
        adcIdentityOf(Pid), hubtest::TestSoftware };

    // Feeds the batch and returns every event but the traces.
    Events feed(const std::string& batch)
    {
        client.handleReceived(batch);
        return drain();
    }
    // Reads until Kind::None, which marks the empty queue. Traces are left out so that tests can
    // compare exact lists; a test that cares about traces calls nextEvent() itself.
    Events drain()
    {
        Events out;
        for (HubEvent e = client.nextEvent(); e.kind != Kind::None; e = client.nextEvent())
            if (e.kind != Kind::Log)
                out.push_back(e);
        return out;
    }
    // Everything sent since the last call.
    std::string sent()
    {
        std::string out;
        // The swap leaves the record empty, so each call gives only what is new.
        out.swap(record.sent);
        return out;
    }
    void logIn()
    {
        // The line about our own SID, AAAB, completes the log-in. What the client sent on the way
        // is then thrown away, so a test starts with an empty record and the user "me" already
        // listed.
        feed("ISUP ADBASE ADTIGR\nISID AAAB\nIINF CT32 NIhub\nBINF AAAB IDX NIme\n");
        sent();
    }
};

TEST(AdcCommand, ReadsHeadersSidsAndEscapedParameters)
{
    // `from` and `to` are empty where the type of the command carries no SID. For rejected lines
    // only `ok` counts.
    struct Row {
        const char* line;
        bool ok;
        const char* from;
        const char* to;
        std::vector<std::string> parameters;
    };
    const Row rows[] = {
        { "ISID AAAB", true, "", "", { "AAAB" } },
        { "BMSG AAAB hello\\sworld\\n\\\\", true, "AAAB", "", { "hello world\n\\" } },
        { "EMSG AAAB AAAC hi PMAAAB", true, "AAAB", "AAAC", { "hi", "PMAAAB" } },
        { "DMSG AAAB AAAC x", true, "AAAB", "AAAC", { "x" } },
        { "FSCH AAAB +TCP4 TRABC", true, "AAAB", "", { "+TCP4", "TRABC" } },
        { "HSUP ADBASE", true, "", "", { "ADBASE" } },
        { "IQUI", true, "", "", {} },
        { "BINF", false, "", "", {} },          // no SID
        { "BINF aaab NIx", false, "", "", {} }, // not base32
        { "BINF AAA NIx", false, "", "", {} },
        { "EMSG AAAB", false, "", "", {} },
        { "XMSG AAAB x", false, "", "", {} }, // no such type
        { "IMS", false, "", "", {} },
        { "imsg x", false, "", "", {} },
        { "BMSG AAAB a\\x", false, "", "", {} }, // unknown escape
        { "BMSG AAAB a\\", false, "", "", {} },  // escape cut off
        { "", false, "", "", {} },
    };
    for (const Row& row : rows) {
        // Fresh objects for each row, so nothing parsed from an earlier line can make a later one
        // pass.
        AdcCommand command;
        std::string error;
        ASSERT_EQ(parseAdcCommand(row.line, command, error), row.ok) << row.line;
        if (!row.ok) {
            // A rejected line must come with a reason.
            EXPECT_FALSE(error.empty()) << row.line;
            continue;
        }
        EXPECT_EQ(command.from, row.from) << row.line;
        EXPECT_EQ(command.to, row.to) << row.line;
        EXPECT_EQ(command.parameters, row.parameters) << row.line;
    }
}

TEST(AdcCommand, EscapingRoundTrips)
{
    // "\\s literally" is the telling case: a backslash followed by an s in the text must not come
    // back as a space.
    for (const std::string text : { "", "plain", "two words", "a\nb", "back\\slash", "\\s literally", "  \n\\\\ " }) {
        std::string back;
        ASSERT_TRUE(adcUnescape(adcEscape(text), back)) << text;
        EXPECT_EQ(back, text);
        // An escaped text may hold no bare space or newline, since these separate parameters and
        // commands on the wire.
        EXPECT_EQ(adcEscape(text).find_first_of(" \n"), std::string::npos) << text;
    }
}

TEST(Tiger, KnownDigests)
{
    // The original Tiger's test vectors, as Direct Connect's hashes use them.
    EXPECT_EQ(base32Encode(tigerHash("")), base32Encode(std::string("\x32\x93\xAC\x63\x0C\x13\xF0\x24\x5F\x92\xBB\xB1"
                                                                    "\x76\x6E\x16\x16\x7A\x4E\x58\x49\x2D\xDE\x73\xF3",
                                                24)));
    // Compared in base32 so that a mismatch prints as readable text instead of raw bytes.
    EXPECT_EQ(base32Encode(tigerHash("abc")), base32Encode(std::string("\x2A\xAB\x14\x84\xE8\xC1\x58\xF2\xBF\xB8\xC5\xFF"
                                                                       "\x41\xB5\x7A\x52\x51\x29\x13\x1C\x95\x7B\x5F\x93",
                                                   24)));
    EXPECT_EQ(randomBytes(24).size(), 24u);
    // Two honest draws of 24 bytes are equal once in 2^192 times, so a failure means the source
    // repeats itself.
    EXPECT_NE(randomBytes(24), randomBytes(24));
}

TEST(AdcClient, LogsInWithItsIdsAndNeverTracesThePid)
{
    LinkedClient linked;
    // The client speaks first: this is sent on construction, before anything has been received.
    EXPECT_EQ(linked.sent(), "HSUP ADBASE ADTIGR\n");
    // The hub's name arrives escaped as "The\\shub" and is shown with its space.
    EXPECT_EQ(linked.feed("ISUP ADBASE ADTIGR\nISID AAAB\nIINF CT32 NIThe\\shub DEwelcome\n"),
        (Events { status("Found a hub."), status("Now talking on 'The hub'.") }));
    // The public id is the Tiger hash of the private one, so others can be shown the first without
    // learning the second.
    const std::string cid = base32Encode(tigerHash(Pid));
    // The exact line matters, order of fields included. SS42 is the share of 42 given to the
    // constructor, and the space in the software's name goes out as "\\s".
    EXPECT_EQ(linked.sent(),
        "BINF AAAB ID" + cid + " PD" + base32Encode(Pid) + " NIme DE SL5 SS42 SF0 HN1 HR0 HO0 VEOstrel\\s1 SU\n");
    // The hub lets us in with the list of users, ours last.
    EXPECT_EQ(linked.feed("BINF AAAC IDX NIbob SS5 DEhi\nBINF AAAB ID" + cid + " NIme\n"),
        (Events { status("Joined the hub as 'me'."), of(Kind::Join, "bob"), of(Kind::Join, "me") }));

    // A client without a link, fed by hand. ISID alone is enough to bring it to the point where it
    // would send its ids.
    AdcClient fresh("me", 0, adcIdentityOf(Pid), hubtest::TestSoftware);
    fresh.handleReceived("ISID AAAB\n");
    // Reads the queue directly because drain() leaves out the traces, and the traces are what
    // could give the private id away.
    for (HubEvent e = fresh.nextEvent(); e.kind != Kind::None; e = fresh.nextEvent())
        EXPECT_EQ(e.text.find(base32Encode(Pid)), std::string::npos) << e.text;
}

TEST(AdcClient, AnswersThePasswordRequestWithTheSaltedHash)
{
    LinkedClient linked;
    linked.feed("ISID AAAB\n");
    linked.sent();
    const std::string salt = "0123456789abcdefghijklmn";
    // The request only raises an event. Nothing is answered until sendPassword() is called, and
    // the salt is kept until then.
    EXPECT_EQ(linked.feed("IGPA " + base32Encode(salt) + "\n"), (Events { of(Kind::PasswordRequest, "") }));
    linked.client.sendPassword("pässword");
    // The hash covers the password's bytes followed by the decoded salt, in that order; hashing
    // the salt in its base32 form would give another answer.
    EXPECT_EQ(linked.sent(), "HPAS " + base32Encode(tigerHash("pässword" + salt)) + "\n");
    // A salt that cannot be decoded must not make the user type a password, so no request is
    // raised.
    EXPECT_EQ(linked.feed("IGPA not*base32\n"), Events());
    // uhub follows the status with our own quit, with the same reason.
    EXPECT_EQ(linked.feed("ISTA 223 Password\\sis\\swrong\nIQUI AAAB MSPassword\\sis\\swrong\n"),
        (Events { status("Invalid password!"), of(Kind::Disconnected, "") }));
    // Tells a refused password from other ends of a session; a fatal status of another kind leaves
    // it false, as a later test checks.
    EXPECT_TRUE(linked.client.passwordRefused());
    EXPECT_TRUE(linked.record.closed);
}

TEST(AdcClient, CountsTheHubByTheRankItGivesUs)
{
    LinkedClient linked;
    linked.logIn();
    // The rows run in order on one client, so each expectation depends on the counts the row
    // before left behind. From HN1 HR0 HO0, CT2 moves the one to HR; the same line again changes
    // nothing and sends nothing.
    const struct {
        const char* info;
        const char* sent;
    } rows[] = {
        { "BINF AAAB CT2", "BINF AAAB HN0 HR1 HO0\n" },
        { "BINF AAAB CT2", "" }, // no change, nothing sent
        { "BINF AAAB CT4", "BINF AAAB HN0 HR0 HO1\n" },
        { "BINF AAAB CT0", "BINF AAAB HN1 HR0 HO0\n" },
        { "BINF AAAC IDX NIbob CT4", "" }, // another user's rank
        { "BINF AAAB CTx", "" },
    };
    for (const auto& row : rows) {
        linked.feed(std::string(row.info) + "\n");
        // Only the changed counts are sent, not the whole info. sent() also empties the record for
        // the next row.
        EXPECT_EQ(linked.sent(), row.sent) << row.info;
    }
}

TEST(AdcClient, MergesPartialInfoAndReportsRenamesAndQuits)
{
    LinkedClient linked;
    linked.logIn();
    EXPECT_EQ(linked.feed("BINF AAAC IDX NIbob SS100 DEfirst\n"), (Events { of(Kind::Join, "bob") }));
    // This line carries only SS, so the share becomes 200 while the description given at the join
    // stays "first".
    EXPECT_EQ(linked.feed("BINF AAAC SS200\n"), (Events { of(Kind::UserInfo, "bob") }));
    HubUser bob;
    ASSERT_TRUE(linked.client.findUser("bob", bob));
    EXPECT_EQ(bob.share, 200);
    EXPECT_EQ(bob.description, "first");
    // A rename shows up as the old name leaving and the new one joining, and the old name can no
    // longer be looked up although the SID is the same.
    EXPECT_EQ(linked.feed("BINF AAAC NIrobert\n"), (Events { of(Kind::Quit, "bob"), of(Kind::Join, "robert") }));
    EXPECT_FALSE(linked.client.findUser("bob", bob));
    // Only the first quit names a user still on the list. The repeated one and the unknown SID
    // pass without an event.
    EXPECT_EQ(linked.feed("IQUI AAAC\nIQUI AAAC\nIQUI ZZZZ\n"), (Events { of(Kind::Quit, "robert") }));
    // A first INF without a nick enters no one.
    EXPECT_EQ(linked.feed("BINF AAAD SS5\n"), Events());
    // The one left is "me" from logIn().
    EXPECT_EQ(linked.client.userCount(), 1u);
}

TEST(AdcClient, ChatPrivateMessagesActionsAndHubText)
{
    LinkedClient linked;
    linked.logIn();
    linked.feed("BINF AAAC IDX NIbob\n");
    // `expected` leaves out traces, so an empty list means that the user sees nothing, not that
    // the line was ignored without a trace.
    struct Row {
        const char* line;
        Events expected;
    };
    // The echo of our own public message is shown, as that is how it reaches the chat window,
    // while the hub's copy of a private one is not. An unknown SID stands in for the nick, so the
    // message is not lost.
    const Row rows[] = {
        { "BMSG AAAC hello\\sall", { of(Kind::Public, "bob", "hello all") } },
        { "BMSG AAAB my\\sown\\secho", { of(Kind::Public, "me", "my own echo") } },
        { "BMSG AAAC waves ME1", { status("bob waves") } },
        { "EMSG AAAC AAAB psst PMAAAC", { of(Kind::Private, "bob", "psst") } },
        { "DMSG AAAC AAAB psst PMAAAC", { of(Kind::Private, "bob", "psst") } },
        { "EMSG AAAB AAAC mine PMAAAB", {} }, // the hub's copy of what we sent
        { "IMSG Welcome\\nto\\sthe\\shub", { status("Welcome\nto the hub") } },
        { "BMSG ZZZZ from\\sa\\sstranger", { of(Kind::Public, "ZZZZ", "from a stranger") } },
        { "BMSG AAAC line\\r\\nend", {} }, // "\r" is no escape
        { "BMSG AAAC", {} },
        { "ISTA 000 Just\\sso\\syou\\sknow", { status("Just so you know") } },
        { "ISTA 122 Nick\\staken", { status("This nick is already in use!") } },
        { "ISTA 1x2 odd", {} },
        { "BSCH AAAC TRABC", {} },
        { "ICMD Some\\scommand", {} },
    };
    for (const Row& row : rows)
        EXPECT_EQ(linked.feed(std::string(row.line) + "\n"), row.expected) << row.line;
    // None of these lines may end the session, not even the broken ones or the status about the
    // nick.
    EXPECT_FALSE(linked.record.closed);
}

// The hub's own info and its SID are still the log-in; its user list (ours
// among them) is the hub letting us in.
TEST(AdcClient, LoggedInOnceTheHubListsItsUsers)
{
    LinkedClient linked;
    EXPECT_FALSE(linked.client.isLoggedIn());
    // Ends with the request for a password: being asked for one is still part of the log-in.
    linked.feed("ISUP ADBASE ADTIGR\nISID AAAB\nIINF CT32 NIhub\nIGPA AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n");
    EXPECT_FALSE(linked.client.isLoggedIn());
    // Here our own line is the first of the user list, and it is enough.
    linked.feed("BINF AAAB IDX NIme\n");
    EXPECT_TRUE(linked.client.isLoggedIn());
    linked.client.close();
    EXPECT_FALSE(linked.client.isLoggedIn());
}

// An NMDC hub greets with its lock before we said a word: from those first
// bytes on, the client knows it is at the wrong hub, says so once and ends
// the session; once the hub has answered as ADC nothing like it counts.
TEST(AdcClient, AnNmdcHubIsToldFromItsFirstBytes)
{
    const HubEvent notAdc = status("The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address.");
    {
        LinkedClient linked;
        // The batch holds no newline, as NMDC ends its commands with "|". A client that waited for
        // a full ADC line would sit here without a word.
        EXPECT_EQ(linked.feed("$Lock EXTENDEDPROTOCOL_abc Pk=x|$HubName h|"), Events { notAdc });
        EXPECT_TRUE(linked.record.closed);
        // The message comes once, although a second NMDC command followed in the same batch.
        EXPECT_EQ(linked.drain(), Events {});
        // Neither flag may be set, so that the end is taken neither for a redirect nor for a wrong
        // password.
        EXPECT_FALSE(linked.client.wasRedirected());
        EXPECT_FALSE(linked.client.passwordRefused());
    }
    {
        LinkedClient linked;
        linked.logIn();
        // The same leading "$" after a log-in is just a bad line and must leave the link open.
        linked.feed("$weird\n");
        EXPECT_FALSE(linked.record.closed);
    }
}

TEST(AdcClient, SendsChatAndPrivateMessagesBySid)
{
    LinkedClient linked;
    linked.logIn();
    linked.feed("BINF AAAC IDX NIbob\n");
    // Covers the three characters that need escaping: the space, the backslash and the newline,
    // which becomes "\\n" so that the message stays one command.
    linked.client.say("hi all \\o/\nbye");
    EXPECT_EQ(linked.sent(), "BMSG AAAB hi\\sall\\s\\\\o/\\nbye\n");
    // "/me" is ADC's action flag; only with text after it.
    for (const auto& row : std::vector<std::pair<std::string, std::string>> {
             { "/me waves at all", "BMSG AAAB waves\\sat\\sall ME1\n" },
             { "/me ", "BMSG AAAB /me\\s\n" },
             { "/me", "BMSG AAAB /me\n" },
             { "/mew", "BMSG AAAB /mew\n" },
             { " /me x", "BMSG AAAB \\s/me\\sx\n" } }) {
        // The flag needs "/me", a space and some text at the very start. In the other rows, such
        // as "/mew" or one with a leading space, the words go out as they were typed.
        linked.client.say(row.first);
        EXPECT_EQ(linked.sent(), row.second) << row.first;
    }
    linked.client.sendPrivate("bob", "just you");
    // The nick is turned into the SID AAAC. PM carries our own SID, which marks the message as
    // private and says where replies go.
    EXPECT_EQ(linked.sent(), "EMSG AAAB AAAC just\\syou PMAAAB\n");
    // There is no SID for this nick, so nothing is sent and the user is told instead.
    linked.client.sendPrivate("carol", "lost");
    EXPECT_EQ(linked.sent(), "");
    EXPECT_EQ(linked.drain(), (Events { status("There is no user 'carol' on the hub.") }));
}

TEST(AdcClient, RedirectsKicksAndFatalStatusesEndTheSession)
{
    {
        LinkedClient linked;
        linked.logIn();
        // A quit with our own SID ends the session. The hub's reason is shown first, then the new
        // address, and Disconnected comes last.
        EXPECT_EQ(linked.feed("IQUI AAAB MSHub\\sis\\sfull RDadcs://other.example:1511\n"),
            (Events { status("Hub is full"), status("The hub redirects you to adcs://other.example:1511."),
                of(Kind::Disconnected, "") }));
        EXPECT_TRUE(linked.client.wasRedirected());
        EXPECT_TRUE(linked.record.closed);
    }
    {
        LinkedClient linked;
        linked.logIn();
        // ID names who did the kicking. The reason is shown, and without RD this is no redirect.
        EXPECT_EQ(linked.feed("IQUI AAAB IDAAAC MSYou\\swere\\skicked\n"), (Events { status("You were kicked") }));
        EXPECT_FALSE(linked.client.wasRedirected());
    }
    {
        LinkedClient linked;
        linked.logIn();
        // The first digit of the code is the severity: 2 is fatal and closes the link, whereas 122
        // and 000 in the chat test only show a text.
        EXPECT_EQ(linked.feed("ISTA 240 Protocol\\serror\n"), (Events { status("Protocol error"), of(Kind::Disconnected, "") }));
        EXPECT_TRUE(linked.record.closed);
        EXPECT_FALSE(linked.client.passwordRefused());
    }
}

TEST(AdcClient, EncodingDoesNotApply)
{
    AdcClient client("me", 0, adcIdentityOf(Pid), hubtest::TestSoftware);
    EXPECT_FALSE(client.setEncoding("no-such-encoding"));
    EXPECT_TRUE(client.setEncoding("CP1251"));
    // Read directly and not through drain(). That this is the first event also shows that the
    // unknown name above queued nothing.
    EXPECT_EQ(client.nextEvent(), status("ADC hubs speak UTF-8: the encoding CP1251 does not apply."));
}

TEST(AdcClient, HostileLinesAreDroppedOrTraced)
{
    AdcClient client("me", 0, adcIdentityOf(Pid), hubtest::TestSoftware);
    // All batches go to one client in turn, and the first has no newline, so it is still
    // unfinished when the second arrives. The batch with a zero byte passes its length, 14, or the
    // text would end at that byte.
    const std::vector<std::string> batches = { "BINF AAAB NIa\\", "BMSG AAAB \\q\n", "\n\n\n", "ISID\n", "ISID zzzz\n",
        "IQUI\n", "EMSG AAAC\n", "BINF AAAC NI\n", "IGPA\n", "ISTA\n", "ISTA 2\n", std::string("BMSG AAAC a\0b\n", 14),
        "UINF X\n", "CMSG x\n", "HPAS x\n" };
    for (const std::string& batch : batches)
        client.handleReceived(batch);
    // An endless line is dropped once it grows past any real command.
    client.handleReceived("BMSG AAAC " + std::string(1024 * 1024 + 1, 'x'));
    size_t errors = 0;
    bool tooLong = false;
    for (HubEvent e = client.nextEvent(); e.kind != Kind::None; e = client.nextEvent()) {
        // Adds 1 for each trace marked as an error. The loop reads the queue directly because
        // drain() would drop these.
        errors += e.kind == Kind::Log && e.source == "ERROR";
        tooLong = tooLong || e.text == "Command too long";
        EXPECT_NE(e.kind, Kind::Join) << e.text;
    }
    EXPECT_TRUE(tooLong);
    // A lower bound only: some of the lines are dropped without an error, and which ones is left
    // open.
    EXPECT_GE(errors, 8u);
    // No log-in was completed and no line gave a usable nick, so nobody may have entered the list.
    EXPECT_EQ(client.userCount(), 0u);
}

} // namespace
