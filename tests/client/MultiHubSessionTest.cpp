// Several hubs in one client, in plain mode: scripted NMDC hubs on loopback
// (and uhub for ADC) at the same time. Tags only with more than one hub,
// each command on the current hub, a hub closing or redirecting while the
// others stay, hooks that see their hub and answer there, the command line
// with several hubs, and the bridge bot end to end.

#include "tests/client/PlainSession.h"
#include "tests/support/AdcPeer.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/ScriptServer.h"
#include "tests/support/UhubServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testsupport;

// Adds a second scripted hub to Session's one. hub is opened first and is number 1, second is
// number 2. Opening a hub makes it the current one, so after logInBoth() typed commands go to
// second until a hub command says otherwise.
class MultiHub : public Session {
protected:
    // Logs in as me on other, the connection-th connection it has had,
    // once hub is open: the second hub's lines carry its tag.
    void logInSecond(size_t connection = 0)
    {
        // Address and nick on the command's own line skip the two prompts that Session::logIn()
        // answers.
        type("connect " + addressOf(second) + " me");
        // connection counts from 0 and is passed to both waitFor and send, so a test that lets the
        // client connect again has to name the later connection in both.
        ASSERT_TRUE(second.waitFor("$ValidateNick me|", connection));
        second.send("$Hello me|", connection);
        // The tag in this text depends on hub 1 being open already: a hub opened alone prints its
        // join line without one.
        ASSERT_TRUE(shows("[2] * Joined the hub as 'me'.\n")) << velt->output();
    }

    void logInBoth()
    {
        // The order fixes the numbers the tests rely on: hub becomes 1, second becomes 2 and stays
        // current.
        logIn();
        logInSecond();
    }

    ScriptedHub second;
};

// Follows one session through the three forms of a line: no tag with one hub, the number with two,
// and the name once the hub has been given one.
TEST_F(MultiHub, TagsOnlyWhileMoreThanOneHubIsOpen)
{
    logIn();
    hub.send("<bob> alone|");
    // This waits for the line only. A tagged line would match too, since a tag also ends in "] ";
    // the masked transcript at the end of the test shows that no tag stood there.
    ASSERT_TRUE(shows("] <bob> alone\n"));
    logInSecond();
    hub.send("<bob> from one|");
    ASSERT_TRUE(shows("] [1] <bob> from one\n"));
    second.send("<carol> from two|");
    ASSERT_TRUE(shows("] [2] <carol> from two\n"));
    type("hubs");
    // The star marks the current hub and two spaces stand before the others. The second hub was
    // opened last, so the star is on 2.
    ASSERT_TRUE(shows("* 2 hubs open:\n  [1] " + addressOf(hub) + " as me: connected, "));
    ASSERT_TRUE(shows("* [2] " + addressOf(second) + " as me: connected, "));
    // One command does two things: it gives hub 1 the name main and makes it the current hub. From
    // here the name replaces the number in the tag.
    type("hub 1 main");
    ASSERT_TRUE(shows("Current hub: [main] " + addressOf(hub) + ".\n"));
    hub.send("<bob> named|");
    ASSERT_TRUE(shows("] [main] <bob> named\n"));
    quit();
    const std::string t = transcript();
    // With the time masked as [TS], text right after it proves there was no tag, which the waits
    // above can't tell.
    EXPECT_NE(t.find("[TS] * Joined the hub as 'me'.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] <bob> alone\n"), std::string::npos) << t;
}

// The chat lines meant for the first hub hold the word "one" and those for the second hold "two",
// so the counts at the end catch a line that went to the wrong hub.
TEST_F(MultiHub, EachCommandActsOnTheCurrentHub)
{
    logInBoth();
    // Puts carol on hub 2's user list only. The same msg carol is then refused on hub 1 and
    // delivered on hub 2.
    second.send("$MyINFO $ALL carol box$ $10 $$0$|");
    ASSERT_TRUE(shows("[2] * Joins: carol\n"));
    type("say to two");
    ASSERT_TRUE(second.waitFor("<me> to two|"));
    type("hub 1");
    ASSERT_TRUE(shows("Current hub: [1] " + addressOf(hub) + ".\n"));
    type("say to one");
    ASSERT_TRUE(hub.waitFor("<me> to one|"));
    type("msg carol hi");
    ASSERT_TRUE(shows("* No user carol on this hub.\n"));
    // say without text turns on chat mode, where typed lines are sent as chat until an empty line.
    // A line such as /hub 2 is still taken as a command there, and the mode outlasts the change of
    // hub.
    type("say");
    type("/hub 2");
    ASSERT_TRUE(shows("Current hub: [2] " + addressOf(second) + ".\n"));
    type("in two");
    ASSERT_TRUE(second.waitFor("<me> in two|"));
    type("/msg carol psst");
    ASSERT_TRUE(second.waitFor("$To: carol From: me $<me> psst|"));
    // Leaves chat mode; without this, "users" would go out as chat instead of running as a
    // command.
    type("");
    type("users");
    ASSERT_TRUE(shows("carol"));
    // Without a message, msg opens a mode that writes to carol, so that /hub is also tried from a
    // private chat.
    type("msg carol");
    type("/hub 1");
    ASSERT_TRUE(shows("Current hub: [1] " + addressOf(hub) + ".\n"));
    type("back in one");
    ASSERT_TRUE(hub.waitFor("<me> back in one|"));
    type("");
    type("hub 7");
    ASSERT_TRUE(shows("* No hub 7 is open.\n"));
    quit();
    const std::string t = transcript();
    // The prompt in front of a typed line shows the state before that line took effect: /hub 2
    // stands behind hub 1's tag, and /hub 1 behind hub 2's and carol's name.
    EXPECT_NE(t.find(": [1] <me> /hub 2\n"), std::string::npos) << t;
    EXPECT_NE(t.find(": [2] <me> in two\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] [2] [me -> carol] psst\n"), std::string::npos) << t;
    EXPECT_NE(t.find(": [2] <me -> carol> /hub 1\n"), std::string::npos) << t;
    EXPECT_EQ(countOf(hub.received(), "two"), 0u) << hub.received();
    EXPECT_EQ(countOf(second.received(), "one"), 0u) << second.received();
}

// Takes one hub through closing, connecting again and outliving the other. After each step a line
// from the hub that stayed shows that its connection wasn't touched.
TEST_F(MultiHub, AHubClosingOrRedirectingLeavesTheOthersOpen)
{
    logInBoth();
    // The hub's side ends the connection here; the close command further down ends one from the
    // client's side.
    hub.close();
    ASSERT_TRUE(shows("[1] * Disconnected from server.\n"));
    second.send("<carol> still here|");
    ASSERT_TRUE(shows("[2] <carol> still here\n"));
    type("hubs");
    // A hub that went away keeps its place and number in the list, only marked as not connected.
    // That entry is what the connect below takes up again.
    ASSERT_TRUE(shows("  [1] " + addressOf(hub) + " as me: not connected\n"));
    // Connected again in its place: the same number.
    type("connect " + addressOf(hub) + " me");
    // Index 1 is hub's second connection. The first is closed, so the later sends and waits on hub
    // pass 1 as well.
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1));
    hub.send("$Hello me|", 1);
    ASSERT_TRUE(shows("[1] * Joined the hub as 'me'.\n"));
    second.send("$ForceMove elsewhere.example:411|");
    ASSERT_TRUE(shows("[2] * The hub redirects you to elsewhere.example:411.\n"));
    // Sent after the redirect of hub 2 was shown, so its arrival proves that the notice left hub 1
    // working.
    hub.send("<bob> after the redirect|", 1);
    ASSERT_TRUE(shows("[1] <bob> after the redirect\n"));
    type("hub 2");
    // close acts on the current hub, hence the switch to 2 first. Hub 1 then becomes current
    // without being asked for, and as the only hub left it loses its tag.
    type("close");
    ASSERT_TRUE(shows("Closed the hub.\n"));
    ASSERT_TRUE(shows("Current hub: [1] " + addressOf(hub) + ".\n"));
    hub.send("<bob> alone again|", 1);
    ASSERT_TRUE(shows("] <bob> alone again\n"));
    type("say still on one");
    ASSERT_TRUE(hub.waitFor("<me> still on one|", 1));
    quit();
    EXPECT_EQ(second.connectionCount(), 1u);
    // The wait for "] <bob> alone again" would accept a tagged line as well, so the tag is ruled
    // out here.
    EXPECT_EQ(transcript().find("[1] <bob> alone again"), std::string::npos) << transcript();
}

// Hub 2 is current throughout. An answer that arrives on hub 1 therefore shows that sayPublic
// inside a hook goes to the hub the message came from, not to the current one.
TEST_F(MultiHub, HooksSeeTheirHubAndAnswerOnIt)
{
    logInBoth();
    // The hook answers "!where" only, so its own answers can't set it off again. runScript()
    // returns once the hook is in place, before either hub speaks.
    runScript("_onPublic.push(function(nick, message) { if (message == \"!where\") sayPublic(\"here is \" + _hub + \" \" "
       "+ _hubAddress); });");
    hub.send("<bob> !where|");
    ASSERT_TRUE(hub.waitFor("<me> here is 1 " + addressOf(hub) + "|")) << velt->output() << hub.received();
    second.send("<carol> !where|");
    ASSERT_TRUE(second.waitFor("<me> here is 2 " + addressOf(second) + "|"));
    // Outside a hook, the current hub; the To forms name theirs.
    runScript("sayPublic(\"current\"); sayPublicTo(1, \"by number\"); sayPublicTo(\"" + addressOf(second)
        + "\", \"by address\"); sayPrivateTo(1, \"bob\", \"psst\"); sayPublicTo(9, \"nowhere\");");
    // The two lines are expected next to each other: sayPublic went to the current hub, which is
    // 2, and sayPublicTo with second's address went to the same hub straight after it.
    ASSERT_TRUE(second.waitFor("<me> current|<me> by address|"));
    ASSERT_TRUE(hub.waitFor("<me> by number|$To: bob From: me $<me> psst|"));
    // No hub 9 exists, so the last call of the script ends in this message on the console.
    ASSERT_TRUE(shows("Error sending public message: Hub not connected.\n"));
    // The list counts from 0 while hubs are numbered from 1, so l[1] is hub 2. The line reads: 2
    // hubs, number 2, its address, nick me, and 1 for connected.
    runScript("var l = hubList(); sayConsole(l.length + \" \" + l[1].number + \" \" + l[1].address + \" \" + l[1].nick + \" \" "
       "+ l[1].connected);");
    ASSERT_TRUE(shows("] 2 2 " + addressOf(second) + " me 1\n"));
    quit();
    EXPECT_EQ(countOf(hub.received(), "here is 2"), 0u);
    EXPECT_EQ(countOf(second.received(), "here is 1"), 0u);
}

// The bridge logs in as me on both hubs, and each hub repeats what me said. The test plays those
// repeats back to see that a relayed line isn't relayed again.
TEST_F(MultiHub, BridgeRelaysBothWaysButNeverItsOwnLines)
{
    logInBoth();
    // Copied into the client's working directory, so that loadjs finds it by its bare name.
    dir.write("bridge.js", readFile(VELT_SOURCE_DIR "/examples/bridge.js"));
    type("loadjs bridge.js");
    ASSERT_TRUE(shows("bridge loaded: hubs 1 and 2\n"));
    hub.send("<bob> hello from one|");
    ASSERT_TRUE(second.waitFor("<me> [relay] <bob> hello from one|"));
    // Each hub sends our own line back, as hubs do.
    second.send("<me> [relay] <bob> hello from one|<carol> hi from two|");
    // The repeated line was sent ahead of carol's, so once carol's has come through, the repeat
    // has been handled too and a loop would show in the counts below.
    ASSERT_TRUE(hub.waitFor("<me> [relay] <carol> hi from two|"));
    hub.send("<me> [relay] <carol> hi from two|<bob> and again|");
    ASSERT_TRUE(second.waitFor("<me> [relay] <bob> and again|"));
    // What the user says is relayed too.
    type("say from the keyboard");
    ASSERT_TRUE(second.waitFor("<me> from the keyboard|"));
    second.send("<me> from the keyboard|");
    // The nick alone can't decide what to drop: this line comes from me like the relayed ones, but
    // lacks the [relay] mark and has to pass.
    ASSERT_TRUE(hub.waitFor("<me> [relay] <me> from the keyboard|"));
    quit();
    // bob speaks on hub 1 only, so his name behind [relay] in what hub 1 received would be his own
    // line coming back. The same goes for carol on hub 2.
    EXPECT_EQ(countOf(hub.received(), "[relay] <bob>"), 0u) << hub.received();
    EXPECT_EQ(countOf(second.received(), "[relay] <carol>"), 0u) << second.received();
    EXPECT_EQ(countOf(hub.received(), "[relay] [relay]") + countOf(second.received(), "[relay] [relay]"), 0u);
}

// Starts the client with both hubs as arguments instead of typing connect, so it needs its own
// process rather than the Session fixture.
TEST(MultiHubCommandLine, EachHubHasItsNickEncodingAndLog)
{
    TempDir dir;
    ScriptedHub one;
    ScriptedHub two;
    // Each -e stands before the hub it applies to: CP1251 for one, ISO-8859-2 for two.
    ChildProcess velt(Velt,
        { "-r", "--log", dir.path() + "/logs", "-e", "CP1251", addressOf(one), "alice", "-e", "ISO-8859-2",
            addressOf(two) },
        dir.path());
    ASSERT_TRUE(one.waitFor("$ValidateNick alice|"));
    // A hub without its nick takes the one before it.
    ASSERT_TRUE(two.waitFor("$ValidateNick alice|"));
    // Both hubs send the same byte, E0. Read as CP1251 it is U+0430, printed in UTF-8 as D0 B0;
    // read as ISO-8859-2 it is U+0155, printed as C5 95. One encoding used for both hubs would
    // fail one of the waits.
    one.send("$Hello alice|<bob> \xe0|");
    two.send("$Hello alice|<carol> \xe0|");
    ASSERT_TRUE(velt.waitForOutput("[1] <bob> \xd0\xb0\n")) << velt.output();
    ASSERT_TRUE(velt.waitForOutput("[2] <carol> \xc5\x95\n")) << velt.output();
    one.close();
    // Comes from -r. The test quits during the 10 seconds, so a pending reconnect must not keep
    // the client from ending with 0.
    ASSERT_TRUE(velt.waitForOutput("* Reconnecting to " + addressOf(one) + " in 10 s.\n")) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    // Each hub has a log of its own, named after host and port with an underscore between them.
    // The port differs on each run, so the name is built here.
    const std::string logOne = readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(one.port()) + ".log");
    const std::string logTwo = readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(two.port()) + ".log");
    EXPECT_NE(logOne.find("] <bob> \xd0\xb0\n"), std::string::npos) << logOne;
    EXPECT_EQ(logOne.find("carol"), std::string::npos) << logOne;
    EXPECT_NE(logTwo.find("] <carol> \xc5\x95\n"), std::string::npos) << logTwo;
    // The file already says which hub it belongs to, so its lines carry no tag even though the
    // console's do.
    EXPECT_EQ(logTwo.find("[2]"), std::string::npos) << logTwo;
}

// The same hook has to answer over two protocols. The ADC hub comes first on the command line and
// is 1, the NMDC hub is 2.
TEST(MultiHubAdc, AnAdcAndAnNmdcHubSideBySide)
{
    UhubServer adc;
    ASSERT_TRUE(adc.isRunning()) << adc.log();
    TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    ScriptedHub nmdc;
    // bob logs in before the client starts, so that he is there to see it join.
    AdcPeer bob(adc.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    ChildProcess velt(Velt, { adc.url(), "me", addressOf(nmdc), "me" }, dir.path());
    ASSERT_TRUE(nmdc.waitFor("$ValidateNick me|"));
    nmdc.send("$Hello me|");
    ASSERT_TRUE(velt.waitForOutput("[1] * Joined the hub as 'me'.\n")) << velt.output();
    ASSERT_TRUE(velt.waitForOutput("[2] * Joined the hub as 'me'.\n")) << velt.output();
    ASSERT_TRUE(bob.sees("JOIN me"));
    // Does by hand what Session::runScript() does: the line printed after the hook is waited for,
    // so bob can't speak before the hook exists. The empty line at the end leaves js mode.
    velt.write("js\n_onPublic.push(function(nick, message) { sayPublic(\"seen on \" + _hub); });\n"
               "sayConsole(\"hook in place\");\n\n");
    ASSERT_TRUE(velt.waitForOutput("] hook in place\n")) << velt.output();
    bob.say("hello");
    ASSERT_TRUE(velt.waitForOutput("[1] <bob> hello\n")) << velt.output();
    EXPECT_TRUE(bob.sees("PUBLIC me seen on 1")) << bob.output();
    nmdc.send("<carol> hi|");
    ASSERT_TRUE(nmdc.waitFor("<me> seen on 2|"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    EXPECT_EQ(countOf(nmdc.received(), "seen on 1"), 0u);
}

} // namespace

namespace {

using testsupport::TmuxSession;

// For what shows only on a real terminal: the prompt in the last row and completion with Tab. tty
// is empty until the test starts a session, and both helpers need it set.
class MultiHubTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so tty is never used without tmux.
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
    }

    // Types a whole line. Tests that need an unfinished line, such as a word to complete, call
    // type on tty themselves and send the key after it.
    void enter(const std::string& line)
    {
        tty->type(line);
        tty->sendKeys("Enter");
    }

    void logIn(ScriptedHub& hub, const std::string& joined)
    {
        enter("connect " + addressOf(hub) + " me");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
        // The list names alice besides me, so that her join line marks the end of the log-in. The
        // caller passes that line as joined, because it has a tag for the second hub but none for
        // the first.
        hub.send("$Hello me|$NickList alice$$me$$|");
        ASSERT_TRUE(tty->waitForText(joined));
    }

    ScriptedHub one;
    ScriptedHub two;
    // Declared last and so destroyed first: the terminal session goes before the hubs it is
    // connected to.
    std::unique_ptr<TmuxSession> tty;
};

TEST_F(MultiHubTerminal, TagsThePromptAndTabFollowTheCurrentHub)
{
    // NO_COLOR keeps colour codes out, so that rows can be compared as plain text.
    tty.reset(new TmuxSession("env NO_COLOR=1 " + Velt + " -n"));
    ASSERT_TRUE(tty->waitForLastRow(":"));
    logIn(one, "* Joins: alice");
    logIn(two, "[2] * Joins: alice");
    // bobby's entry and his chat line go out together. Once the chat line is on the screen, the
    // entry before it has been read and Tab can know him.
    one.send("$MyINFO $ALL bobby box$ $10 $$0$|<bobby> hello from one|");
    ASSERT_TRUE(tty->waitForText("] [1] <bobby> hello from one"));
    enter("say");
    ASSERT_TRUE(tty->waitForLastRow(": [2] <me>"));
    // bobby is on hub 1 only: Tab finds nothing here, then there.
    tty->type("bob");
    tty->sendKeys("Tab");
    ASSERT_TRUE(tty->waitForLastRow(": [2] <me> bob"));
    // Takes back the three letters of "bob", as /hub has to stand at the start of the line to be a
    // command.
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    enter("/hub 1");
    ASSERT_TRUE(tty->waitForLastRow(": [1] <me>"));
    tty->type("bob");
    tty->sendKeys("Tab");
    ASSERT_TRUE(tty->waitForLastRow(": [1] <me> bobby:"));
    tty->sendKeys("Enter");
    // Completing the first word of a line adds a colon and a space, and both are sent.
    ASSERT_TRUE(one.waitFor("<me> bobby: |"));
    EXPECT_EQ(two.received().find("bobby"), std::string::npos);
    // Leaves chat mode, or "quit" would be sent to the hub as chat.
    enter("");
    enter("quit");
}

} // namespace
