// The receiving half fed with exact batches: framing at '|', the command
// table with all its texts, chat and private messages, and the handshake's
// answers.

#include "hub/HubClient.h"
#include "tests/hub/HubDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hubtest;

// Batches of one row go to the same client in turn and their events are gathered in one list, so
// expected says what came out and in which order, not which batch raised it.
struct Row {
    const char* name;
    std::vector<std::string> batches;
    Events expected; // everything but the "RECV" trace
};

// Each row gets a fresh client, because a row may leave an unfinished command behind: "nothing
// complete yet" ends with "<a> b" still pending, which would run into the next row's first piece.
// A mismatch is reported with the row's name and the remaining rows still run.
void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        FedClient fed("me");
        Events events;
        for (const std::string& batch : row.batches)
            for (const HubEvent& e : fed.feed(batch))
                events.push_back(e);
        EXPECT_EQ(withoutReceived(events), row.expected) << row.name;
    }
}

// The piece is quoted whole, with its '$' and parameters but without the closing '|': "$Foo bar
// baz|" gives '$Foo bar baz'.
HubEvent unknown(const std::string& piece) { return status("The server sent an unknown command: '" + piece + "'."); }
// An empty source marks the client's own notes. They stay in the compared events, so a row has to
// list them.
HubEvent info(const std::string& text) { return logged("", text); }
// A malformed message is expected as a log entry alone, with no chat event beside it.
HubEvent error(const std::string& text) { return logged("ERROR", text); }
HubEvent chat(const std::string& nick, const std::string& text) { return event(Kind::Public, nick, text); }
HubEvent pm(const std::string& nick, const std::string& text) { return event(Kind::Private, nick, text); }

// Text without a closing '|' has to wait for later batches. "$Hub" alone shows nothing; after
// "Name Test|<a> b|" the pending text becomes "$HubName Test" and the chat line follows as a piece
// of its own.
TEST(HubFraming, PiecesAcrossBatches)
{
    // An empty piece is dropped before it can become a status line: "|<a> b||" cuts into "", "<a>
    // b" and "", and one chat event remains. A single space is not empty and is shown as it is.
    runRows({
        { "a command in two polls", { "$Hub", "Name Test|<a> b|" }, { status("Now talking on 'Test'."), chat("a", "b") } },
        { "a command in many polls", { "<", "a", ">", " ", "b", "|" }, { chat("a", "b") } },
        { "nothing complete yet", { "<a> b" }, {} },
        // The empty command is a hub's keep-alive: nothing to show.
        { "lone separator is an empty piece", { "|" }, {} },
        { "two separators", { "||" }, {} },
        { "empty pieces between commands", { "|<a> b||" }, { chat("a", "b") } },
        { "separator completes pending", { "bare text", "|" }, { status("bare text") } },
        { "pending then empty piece", { "x", "||" }, { status("x") } },
        { "a blank piece is no empty one", { " |" }, { status(" ") } },
        { "bare lines are status lines", { "* alice waves|hello|" }, { status("* alice waves"), status("hello") } },
        { "bare lines lose the CR before their line ends", { "Rules:\r\n1. none\r|" }, { status("Rules:\n1. none") } },
        { "pieces keep their order", { "<a> 1|$HubName H|<b> 2|" },
            { chat("a", "1"), status("Now talking on 'H'."), chat("b", "2") } },
    });
}

// The trace holds one entry for each batch, not for each piece, and stands before the events
// parsed from it. The table tests filter it out, so its place is checked here.
TEST(HubFraming, ReceiveLogComesFirstAndHoldsTheBatch)
{
    FedClient fed;
    EXPECT_EQ(fed.feed("$Hub"), Events { logged("RECV", "$Hub") });
    // The trace shows the batch as it arrived, "Name Test|<a> b|", and not the command joined with
    // the "$Hub" kept from before.
    EXPECT_EQ(fed.feed("Name Test|<a> b|"),
        (Events { logged("RECV", "Name Test|<a> b|"), status("Now talking on 'Test'."), chat("a", "b") }));
    EXPECT_EQ(fed.feed(""), Events {}); // an empty batch is no batch
}

// 256 chunks of 4096 bytes make 1048576 bytes of pending text before the first '|'. A limit on the
// pending buffer below that size would cut or drop the line and fail here.
TEST(HubFraming, HugePendingLineArrivesWhole)
{
    FedClient fed;
    const std::string chunk(4096, 'x');
    size_t events = 0;
    for (int i = 0; i < 256; ++i)
        events += fed.feed(chunk).size();
    // One trace entry for each of the 256 feeds; a further event would mean that part of the
    // unfinished line was already shown.
    EXPECT_EQ(events, 256u); // only the "RECV" trace
    Events last = fed.feed("|");
    // Stops the test here on a wrong count, since last[1] would otherwise read past the end.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].kind, Kind::Status);
    EXPECT_EQ(last[1].text.size(), 256u * 4096u);
    // The buffer has to be empty after the long line, or this chat line would be glued to old text
    // and lose its '<' at the front.
    EXPECT_EQ(fed.feed("<a> b|"), (Events { logged("RECV", "<a> b|"), chat("a", "b") }));
}

// The name runs to the first space and the rest is taken as parameters, without a check that there
// are some: "$HubName|" reports an empty name. Name lookup is exact, so "$hubname" and "$HubNameX"
// both fall through to the unknown text.
TEST(HubCommands, TableAndTexts)
{
    // A '$' inside the parameters does not end the command: the '$' in "Kick$<%[mynick]> !kick"
    // comes back unchanged in the log text.
    runRows({
        { "hub name", { "$HubName Ostrel Test Hub - topic|" }, { status("Now talking on 'Ostrel Test Hub - topic'.") } },
        { "hub name without parameters", { "$HubName|" }, { status("Now talking on ''.") } },
        { "supports", { "$Supports NoHello UserIP2|" }, { info("The server supports extensions: NoHello UserIP2") } },
        { "user ip", { "$UserIP me 127.0.0.1|" }, { info("The server detected our IP as me 127.0.0.1.") } },
        { "user command", { "$UserCommand 1 3 Kick$<%[mynick]> !kick|" },
            { info("A usercommand is avaliable: '1 3 Kick$<%[mynick]> !kick'.") } },
        { "user list", { "$UserList a$$b$$|" }, { info("Got a user list.") } },
        { "operator list", { "$OpList PtokaX$$opuser$$|" }, { info("Got an operator list.") } },
        { "password wanted", { "$GetPass|" }, { event(Kind::PasswordRequest) } },
        { "refused without a password sent", { "$ValidateDenide me|" }, { status("This nick is already in use!") } },
        { "unknown command keeps its parameters", { "$Foo bar baz|" }, { unknown("$Foo bar baz") } },
        { "names are case-sensitive", { "$hubname X|" }, { unknown("$hubname X") } },
        { "names match whole", { "$HubNameX|$Lock2 x|" }, { unknown("$HubNameX"), unknown("$Lock2 x") } },
        { "a bare dollar", { "$|" }, { unknown("$") } },
        { "real hub commands the client does not know", { "$LogedIn opuser|" }, { unknown("$LogedIn opuser") } },
        // PtokaX's word for a wrong password, whether or not one was sent.
        { "bad password", { "$BadPass|" }, { status("Invalid password!") } },
        { "a CR at the end of an unknown command", { "$Foo bar\r|" }, { unknown("$Foo bar") } },
    });
}

// A piece that starts with '<' is treated as chat and needs the two characters "> " to end the
// nick. In "<a b> c> d" the first such pair ends the nick "a b" and leaves "c> d". "<nick>hello"
// has no such pair and becomes an error, not a status line.
TEST(HubCommands, PublicChat)
{
    // The order of unescaping matters for "a&amp;#36;b": with &amp; handled last it becomes
    // "a&#36;b" and stays so. Handled first, it would produce a new "&#36;" that then turned into
    // '$'.
    runRows({
        { "plain", { "<alice> hello from alice|" }, { chat("alice", "hello from alice") } },
        { "no space after the nick", { "<nick>hello|" }, { error("Invalid public message") } },
        { "empty nick", { "<> hi|" }, { chat("", "hi") } },
        { "a lone bracket", { "<|" }, { error("Invalid public message") } },
        { "empty message", { "<x> |" }, { chat("x", "") } },
        { "the first \"> \" ends the nick", { "<a b> c> d|" }, { chat("a b", "c> d") } },
        { "extra spaces stay in the message", { "<x>  two |" }, { chat("x", " two ") } },
        { "unescaped", { "<x> a&#124;b&#36;c&amp;d|" }, { chat("x", "a|b$c&d") } },
        { "&amp; is unescaped last", { "<x> a&amp;#36;b|" }, { chat("x", "a&#36;b") } },
        { "nicks are not unescaped", { "<a&amp;b> x|" }, { chat("a&amp;b", "x") } },
        { "line feeds pass through", { "<x> multi line\nsecond line|" }, { chat("x", "multi line\nsecond line") } },
        { "a CR before a line break goes", { "<x> multi line\r\nsecond line\r|" },
            { chat("x", "multi line\nsecond line") } },
        { "a CR inside a line stays", { "<x> a\rb|" }, { chat("x", "a\rb") } },
    });
}

// The parameters are cut at single spaces: in "me From: him $<him> hello there" the third word is
// the sender and the text starts after the fourth word. With fewer than four words the message is
// an error. The nick inside "$<...>" is not compared with the sender.
TEST(HubCommands, PrivateMessages)
{
    // Two spaces in a row enclose an empty word, so "$To:  From: him x" has the words "", "From:",
    // "him" and "x": sender "him", empty text. A second space after the fourth word belongs to the
    // message.
    runRows({
        { "plain", { "$To: me From: him $<him> hello there|" }, { pm("him", "hello there") } },
        { "empty message", { "$To: me From: him $<him>|" }, { pm("him", "") } },
        { "three words", { "$To: me From: him|" }, { error("Invalid private message") } },
        { "no parameters", { "$To:|" }, { error("Invalid private message") } },
        { "one space", { "$To: |" }, { error("Invalid private message") } },
        { "unescaped", { "$To: me From: him $<him> a&#124;b&amp;&#36;|" }, { pm("him", "a|b&$") } },
        { "spaces inside the message stay", { "$To: me From: him $<him> hi  there |" }, { pm("him", "hi  there ") } },
        { "the message starts after the fourth space", { "$To: me From: him $<him>  lead|" }, { pm("him", " lead") } },
        { "empty words count", { "$To:  From: him x|" }, { pm("him", "") } },
        { "only the third word names the sender", { "$To: x y sender $<other> text|" }, { pm("sender", "text") } },
        { "line feed inside", { "$To: alice From: bob $<bob> multi\nline private|" }, { pm("bob", "multi\nline private") } },
        { "CR LF inside", { "$To: alice From: bob $<bob> rules:\r\n1. none\r\n|" }, { pm("bob", "rules:\n1. none\n") } },
    });
}

// The status line appears where the redirect stood in the batch, but Disconnected is held back
// until the whole batch has been read, so chat behind the redirect comes before it.
TEST(HubCommands, ARedirectEndsTheSession)
{
    struct RedirectRow {
        const char* name;
        std::string batch;
        Events expected;
    };
    // The last row uses the two events apart, with movedOn[0] in the middle, because a chat line
    // falls between them.
    const Events movedOn = { status("The hub redirects you to 127.0.0.1:4113."), event(Kind::Disconnected) };
    const std::vector<RedirectRow> rows = {
        { "address as sent", "$ForceMove 127.0.0.1:4113|", movedOn },
        { "address unescaped as chat is", "$ForceMove other&#36;hub&amp;co:411\r|",
            { status("The hub redirects you to other$hub&co:411."), event(Kind::Disconnected) } },
        // Verlihub: a chat line, the refusal and the redirect in one batch.
        { "the rest of the batch is still read", "<Verlihub> Your nick is already taken.|$ValidateDenide me|"
            "$ForceMove 127.0.0.1:4113|<Verlihub> after|",
            { chat("Verlihub", "Your nick is already taken."), status("This nick is already in use!"), movedOn[0],
                chat("Verlihub", "after"), event(Kind::Disconnected) } },
    };
    for (const RedirectRow& row : rows) {
        FedClient fed("me");
        // Checked before feeding, so that the true further down can only come from the batch.
        EXPECT_FALSE(fed.client.wasRedirected());
        EXPECT_EQ(withoutReceived(fed.feed(row.batch)), row.expected) << row.name;
        EXPECT_TRUE(fed.client.wasRedirected()) << row.name;
        // The last row also carries $ValidateDenide. No password was sent, so it counts as a taken
        // nick and leaves this flag alone.
        EXPECT_FALSE(fed.client.passwordRefused()) << row.name;
        // Closed as after close(), also when the hub keeps its socket open.
        EXPECT_EQ(fed.client.descriptor(), -1) << row.name;
        // Talking after the redirect must do no harm and put nothing on the wire.
        fed.client.say("still here?");
        // Waiting for the close first means that whatever say() might have sent has arrived before
        // received() is compared with the empty string.
        EXPECT_TRUE(fed.hub.waitForClose()) << row.name;
        EXPECT_EQ(fed.hub.received(), "") << row.name;
    }
}

// $BadPass sets the flag by itself, while $ValidateDenide sets it only if the client has sent a
// password before. The same "$ValidateDenide me|" therefore appears twice with opposite results.
TEST(HubCommands, ARefusedPasswordIsNoted)
{
    struct RefusalRow {
        const char* name;
        bool sendPassword;
        std::string batch;
        bool refused;
    };
    const std::vector<RefusalRow> rows = {
        { "$BadPass", true, "$BadPass|", true },
        { "$BadPass without a password sent", false, "$BadPass|", true },
        { "denied after a password", true, "$ValidateDenide me|", true },
        { "a taken nick is no password refusal", false, "$ValidateDenide me|", false },
        { "a password asked for is not refused yet", true, "$GetPass|", false },
    };
    for (const RefusalRow& row : rows) {
        FedClient fed("me");
        // Sent before the batch is fed, so the client already knows of the password when it reads
        // the denial. No $GetPass has to come first.
        if (row.sendPassword)
            fed.client.sendPassword("secret");
        fed.feed(row.batch);
        EXPECT_EQ(fed.client.passwordRefused(), row.refused) << row.name;
        EXPECT_FALSE(fed.client.wasRedirected()) << row.name;
    }
}

// A lock is answered with three commands in one SEND entry, an own $Hello with three separate
// entries followed by the status line. Whether a $Hello is our own depends on an exact match with
// the nick.
TEST(HubHandshake, LockAndHelloAnswers)
{
    const std::string tag = "<Ostrel V:1,M:A,H:1/0/0,S:5>";
    auto lockAnswer = [](const std::string& key) {
        return logged("SEND", "$Supports NoGetINFO UserIP2|$Key " + key + "|$ValidateNick me|");
    };
    // The order is part of the check: the three commands are logged before the user is told of the
    // join.
    const Events joined = {
        logged("SEND", "$Version 1,0091|"),
        logged("SEND", "$GetNickList|"),
        logged("SEND", "$MyINFO $ALL me " + tag + "$ $10  $$0$|"),
        status("Joined the hub as 'me'."),
    };
    Events twice = joined;
    twice.insert(twice.end(), joined.begin(), joined.end());
    // The "abc" rows compute their key with lockToKey, so they test which part of the parameters
    // is the lock: the text before " Pk=". The one-byte row names its key outright and so checks
    // the calculation too.
    runRows({
        { "lock with Pk", { "$Lock abc Pk=more text|" }, { status("Found a hub."), lockAnswer(HubClient::lockToKey("abc")) } },
        { "lock without Pk", { "$Lock abc|" }, { status("Found a hub."), lockAnswer(HubClient::lockToKey("abc")) } },
        { "empty lock", { "$Lock|" }, { status("Found a hub."), lockAnswer("") } },
        { "only Pk", { "$Lock  Pk=x|" }, { status("Found a hub."), lockAnswer("") } },
        { "one-byte lock", { "$Lock a|" }, { status("Found a hub."), lockAnswer("P") } },
        { "own hello", { "$Hello me|" }, joined },
        { "own hello again is answered again", { "$Hello me|$Hello me|" }, twice },
        { "own nick in other case is another user", { "$Hello Me|" }, { event(Kind::Join, "Me") } },
    });
}

// The table above looks at logged events; here the bytes that arrive at the other end of the
// socket are compared.
TEST(HubHandshake, AnswersReachTheHub)
{
    FedClient fed("me");
    // Repeated locks are answered each time, so the lock answer is expected twice in front of the
    // join commands.
    fed.feed("$Lock abc Pk=x|$Lock abc Pk=x|$Hello me|");
    const std::string lock = "$Supports NoGetINFO UserIP2|$Key " + HubClient::lockToKey("abc") + "|$ValidateNick me|";
    const std::string all = lock + lock + "$Version 1,0091|$GetNickList|$MyINFO $ALL me <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|";
    // The wait gives the bytes time to cross the socket. The exact comparison after it shows that
    // nothing else was sent among them.
    ASSERT_TRUE(fed.hub.waitFor(all));
    EXPECT_EQ(fed.hub.received(), all);
}

} // namespace
