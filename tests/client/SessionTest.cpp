// The real program against a scripted hub on loopback, in plain mode: the
// transcript it prints and the bytes the hub receives.

#include "tests/client/PlainSession.h"
#include "tests/support/FramedServer.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

using testsupport::ChildProcess;
using testsupport::Session;
using testsupport::Velt;

// Takes one session from login to quit. Hub traffic and typed lines reach the program by separate
// routes, so the test waits for a visible effect before it relies on the other side. Checks of
// exact neighbouring lines are left until the program has ended.
TEST_F(Session, LogsInChatsAndListsUsers)
{
    logIn();
    EXPECT_NE(transcript().find("[TS] Connecting...\n[TS] * Found a hub.\n"), std::string::npos) << transcript();
    EXPECT_TRUE(hub.waitFor("$MyINFO $ALL me <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|"));

    // The list holds three nicks, our own included, which is why users later counts 3. Bob's share
    // of 5000000000 is above 4294967296, so a 32-bit value would not come back intact in his
    // details.
    hub.send("$NickList bob$$me$$Alice$$|$MyINFO $ALL bob bob's box$ $10 $$5000000000$|");
    ASSERT_TRUE(shows("* Joins: Alice\n"));
    hub.send("<bob> hi &#124; there|$To: me From: bob $<bob> psst &amp; more|");
    // This is the last command of the send. Once it shows, bob's public line ahead of it has been
    // handled too, so the next check needs no wait.
    ASSERT_TRUE(shows("] [bob -> me] psst & more\n"));
    EXPECT_NE(transcript().find("[TS] <bob> hi | there\n"), std::string::npos);

    type("say");
    type("a|b$c&d");
    // Pipe and dollar sign are protocol delimiters and have to leave as entities. The expected
    // bytes also fix the order of the escaping: were the ampersand replaced last, the pipe would
    // arrive as "&amp;#124;".
    ASSERT_TRUE(hub.waitFor("<me> a&#124;b&#36;c&amp;d|"));
    // The empty line leaves say mode. Without it "users" would go to the hub as chat.
    type("");
    type("users");
    // The names come back sorted, not in the order bob, me, Alice that the hub sent.
    ASSERT_TRUE(shows("Alice, bob, me\n"));
    type("userinfo");
    type("bob");
    ASSERT_TRUE(shows("Description: bob's box\n"));
    type("userinfo");
    type("nobody");
    hub.send("$Quit bob|");
    ASSERT_TRUE(shows("* Parts: bob\n"));
    quit();

    std::string t = transcript();
    EXPECT_NE(t.find("[TS] * 3 users online.\nAlice, bob, me\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[Nick] bob\n[TS] User details:\nNick:        bob\nShare:       5000000000\n"
                     "Description: bob's box\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("[Nick] nobody\n[TS] * No user nobody on this hub.\n"), std::string::npos) << t;
    // Quitting sends nothing; the connection just closes.
    EXPECT_TRUE(hub.waitForClose());
    // The search comes after the wait for the close, since before that a $Quit could still be on
    // its way.
    EXPECT_EQ(hub.received().find("$Quit"), std::string::npos);
}

// Connects by hand instead of through logIn(), because the hub has to ask for the password before
// it accepts the nick.
TEST_F(Session, PasswordIsAskedInAnyModeAndNeverShown)
{
    type("connect");
    type("127.0.0.1:" + std::to_string(hub.port()));
    type("reguser");
    ASSERT_TRUE(hub.waitFor("$ValidateNick reguser|"));
    type("js");
    // JS mode must be on before the hub asks, or the test would not show that the password prompt
    // takes over from another mode. Were it not to, "s3cret" would run as script.
    ASSERT_TRUE(shows(":js\n"));
    hub.send("$GetPass|");
    ASSERT_TRUE(shows("* The username \"reguser\" is passworded.\n"));
    type("s3cret");
    ASSERT_TRUE(hub.waitFor("$MyPass s3cret|")) << transcript();
    ASSERT_TRUE(shows("Sent password.\n"));
    // The same refusal can answer a nick. Coming after a password it has to be reported as a wrong
    // password.
    hub.send("$ValidateDenide reguser|");
    ASSERT_TRUE(shows("* Invalid password!\n"));
    hub.close();
    ASSERT_TRUE(shows("* Disconnected from server.\n"));
    // This is taken as a command, so after the password the input line is back in command mode and
    // not in the JS mode it was in before.
    type("say");
    ASSERT_TRUE(shows("Not connected!\n"));
    quit();
    std::string t = transcript();
    // Six asterisks for the six characters of "s3cret".
    EXPECT_NE(t.find("[Password] ******\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("s3cret"), std::string::npos) << t;
    // The first and the last match are at the same place only if the text occurs at most once. The
    // wait above has already shown that it occurs.
    EXPECT_EQ(t.find("Disconnected from server."), t.rfind("Disconnected from server."));
}

// Compares everything printed after startup as one string, so a stray line or a changed order
// fails too. With no hub involved, the order of the typed lines alone decides the output.
TEST_F(Session, CommandsWithoutAHub)
{
    type("");
    // Command names are case-sensitive. If "Quit" were accepted, the program would end here and
    // the rest of the transcript would be missing.
    type("Quit");
    type("users");
    // Without a hub, say is refused and the mode stays as it is, so the "close" that follows is
    // read as a command.
    type("say");
    type("close");
    type("resetjs");
    type("loadjs");
    type("no-such-file.js");
    type("loadjs");
    // An empty file name cancels the question without a message and returns to command mode.
    type("");
    type("help");
    quit();
    const std::string expected = ":\n[TS] Unknown command \"\"\n"
                                 ":Quit\n[TS] Unknown command \"Quit\"\n"
                                 ":users\n[TS] Not connected!\n"
                                 ":say\n[TS] Not connected!\n"
                                 ":close\n[TS] Closed the hub.\n"
                                 ":resetjs\n[TS] Reset the JS environment.\n"
                                 ":loadjs\n-- File? no-such-file.js\n[TS] Couldn't open \"no-such-file.js\".\n"
                                 ":loadjs\n-- File? \n"
                                 ":help\n[TS] Usage:\n"
                                 " connect      Connect to a new hub\n"
                                 " close        Leave the current hub\n"
                                 " hubs         List the open hubs\n"
                                 " accept       Trust a hub's changed certificate, connect again\n"
                                 " say          Public chat mode\n"
                                 " users        List users\n"
                                 " userinfo     Display details about a user\n"
                                 " js           Interactive JS mode\n"
                                 " loadjs       Load a JS file\n"
                                 " resetjs      Reset the JS environment\n"
                                 " help         Display this text\n"
                                 " quit         Exits Velt\n"
                                 " Forms that take their arguments at once:\n"
                                 " connect HOST[:PORT] [NICK]   Connect at once; without NICK, ask for it\n"
                                 " connect NAME [NICK]          Open the saved hub NAME\n"
                                 " say TEXT                     Send TEXT as public chat\n"
                                 " msg                          Private chat mode; asks for the nick\n"
                                 " msg NICK [TEXT]              Private chat mode with NICK, or send it TEXT\n"
                                 " userinfo NICK                Display details about NICK\n"
                                 " loadjs FILE                  Load the JS file FILE\n"
                                 " hub N [NAME]                 Make hub N the current one; NAME tags it\n"
                                 " accept N                     Trust the changed certificate of hub N\n"
                                 " In say mode, /msg NICK TEXT (or /pm) sends TEXT to NICK privately\n"
                                 " and /r TEXT answers the last private message; /hub N switches hubs.\n"
                                 ":quit\n";
    std::string t = transcript();
    // Has to stop the test: a missing text gives npos, and npos + 8 wraps round to 7, so the
    // comparison would start at an arbitrary place.
    ASSERT_NE(t.find("Loaded.\n"), std::string::npos);
    // "Loaded.\n" is 8 characters long. Cutting there leaves out the banner with its version.
    EXPECT_EQ(t.substr(t.find("Loaded.\n") + 8), expected);
}

TEST_F(Session, HubClosingIsShownOnceThenNotConnected)
{
    logIn();
    type("connect");
    // The refusal comes straight after the address. No nick is asked for, so the next typed line
    // is a command again.
    type("127.0.0.1:" + std::to_string(hub.port()));
    ASSERT_TRUE(shows("Already connected!\n"));
    hub.close();
    ASSERT_TRUE(shows("* Disconnected from server.\n"));
    type("users");
    // The bracket opens the time stamp of the answer, so nothing was printed between the echoed
    // command and its reply.
    ASSERT_TRUE(shows(":users\n[")); 
    ASSERT_TRUE(shows("Not connected!\n"));
    type("connect");
    ASSERT_TRUE(shows("-- Address? "));
    type("127.0.0.1:1");
    type("me");
    // Typed at once, yet expected after the failure in the transcript: in plain mode the line
    // waits until the attempt has ended.
    type("say");
    quit();
    std::string t = transcript();
    // The failed connect must not add a second "Disconnected" line, since no connection was made
    // that could be lost.
    EXPECT_EQ(t.find("Disconnected from server."), t.rfind("Disconnected from server."));
    // A failed connect says why; commands then find no connection.
    EXPECT_NE(t.find("-- Nick?    me\n[TS] Connecting...\n[TS] * Could not connect to 127.0.0.1:1: Connection "
                     "refused.\n:say\n[TS] Not connected!\n"),
        std::string::npos)
        << t;
}

// Runs three kinds of failure through one program, so each failed attempt must also leave it ready
// for the next connect.
TEST_F(Session, FailedConnectsSayWhy)
{
    testsupport::RefusingPort refusing;
    testsupport::UnansweringPort unanswering;
    // A DNS label may have at most 63 characters. With 64 the lookup fails whatever resolver the
    // machine uses.
    const std::string unresolvable = std::string(64, 'a') + ".invalid";
    struct {
        std::string address;
        std::string line;
    } const cases[] = {
        { "127.0.0.1:" + std::to_string(refusing.port()), "Connection refused" },
        { unresolvable, "Host not found" },
        { "127.0.0.1:" + std::to_string(unanswering.port()), "Timed out" },
    };
    for (const auto& c : cases) {
        type("connect");
        type(c.address);
        type("me");
        // Sent without waiting for the result. The second loop expects ":say" below the failure,
        // which shows that plain mode holds typed lines back during an attempt. In a terminal they
        // run meanwhile.
        type("say");
        // The wait for a host that never answers ends well before 10 s.
        EXPECT_TRUE(velt->waitForOutput(
            "Could not connect to " + c.address + ": " + c.line + ".\n", std::chrono::milliseconds(9500)))
            << c.address;
    }
    quit();
    std::string t = transcript();
    // The first loop proves that each reason appears in time, this one that it stands directly
    // between "Connecting..." and the next command.
    for (const auto& c : cases) {
        EXPECT_NE(t.find("-- Nick?    me\n[TS] Connecting...\n[TS] * Could not connect to " + c.address + ": "
                      + c.line + ".\n:say\n[TS] Not connected!\n"),
            std::string::npos)
            << t;
    }
}

// With a live connection, close leads to two messages: its own and the one for the lost
// connection. Without a hub it prints just the first, as CommandsWithoutAHub expects.
TEST_F(Session, CloseReportsTheLostConnectionOnce)
{
    logIn();
    type("close");
    ASSERT_TRUE(shows("Closed the hub.\n"));
    ASSERT_TRUE(shows("* Disconnected from server.\n"));
    type("say");
    ASSERT_TRUE(shows("Not connected!\n"));
    quit();
}

TEST_F(Session, BotHooksAnswerChatAndTick)
{
    // The order of the three public hooks matters. echo answers first, broken then fails, and
    // never must not run, because an error ends the round of hooks for that line.
    dir.write("bot.js",
        "ticks = 0;\n"
        "function echo(nick, message) { sayPublic(nick + \" said \" + message); }\n"
        "function broken(nick, message) { undefinedFunction(); }\n"
        "function never(nick, message) { sayConsole(\"never\"); }\n"
        "function count() { ticks++; if (ticks == 2) sayConsole(\"two ticks\"); }\n"
        "_onPublic.push(echo);\n_onPublic.push(broken);\n_onPublic.push(never);\n"
        "_onTick.push(count);\n"
        "function pm(nick, message) { sayPrivate(nick, \"got \" + message); }\n"
        "_onPrivate.push(pm);\n");
    logIn();
    type("loadjs");
    type("bot.js");
    // Ticks come without hub traffic or typing. The script speaks at the second one, so a single
    // call at load time would not be enough.
    ASSERT_TRUE(shows("two ticks\n"));
    // The hook gets the text decoded, with "$5" for "&#36;5", and sayPublic encodes it again.
    // Quotes and the backslash have to pass through the script unchanged.
    hub.send("<bob> say \"hi\" \\o/ &#36;5|");
    ASSERT_TRUE(hub.waitFor("<me> bob said say \"hi\" \\o/ &#36;5|"));
    ASSERT_TRUE(shows("Script error: Error Expecting 'undefinedFunction' to be a function"));
    // A line break is ordinary text here, as a pipe ends the command. It must reach the hook and
    // come back in the reply.
    hub.send("$To: me From: carol $<carol> x\ny|");
    ASSERT_TRUE(hub.waitFor("$To: carol From: me $<me> got x\ny|"));
    quit();
    std::string t = transcript();
    EXPECT_EQ(t.find("never"), std::string::npos);
    size_t first = t.find("Script error");
    // One public line arrived, so the failing hook may be reported once.
    EXPECT_EQ(first, t.rfind("Script error")) << t;
}

TEST_F(Session, ZeroBytesFromTheHubAreDroppedBeforeTheHooks)
{
    dir.write("echo.js",
        "function echo(nick, message) { sayPublic(nick + \" said \" + message); }\n_onPublic.push(echo);\n"
        "function pm(nick, message) { sayPrivate(nick, \"got \" + message); }\n_onPrivate.push(pm);\n"
        "sayConsole(\"echo loaded\");\n");
    logIn();
    type("loadjs");
    type("echo.js");
    ASSERT_TRUE(shows("echo loaded\n"));
    // The length is given because the constructor would otherwise stop at the first zero byte. The
    // literal has 47 bytes: 18 up to the first pipe and 29 after it. Dropping the zeros joins what
    // they split, so "c\0d" becomes the nick "cd".
    hub.send(std::string("<bob> !hello\0tail|$To: me From: c\0d $<cd> x\0\0y|", 47));
    ASSERT_TRUE(hub.waitFor("<me> bob said !hellotail|"));
    ASSERT_TRUE(hub.waitFor("$To: cd From: me $<me> got xy|"));
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

TEST_F(Session, ExampleBotAnswersHello)
{
    std::ifstream example(std::string(VELT_SOURCE_DIR) + "/examples/greeter.js", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    // An example that cannot be opened reads as empty text. Stopping here names that cause instead
    // of a wait that times out later.
    ASSERT_FALSE(text.empty());
    dir.write("greeter.js", text);
    logIn();
    type("loadjs");
    type("greeter.js");
    // The greeting must wait for this line, or it could reach the client before the hooks are in
    // place.
    ASSERT_TRUE(shows("greeter loaded\n"));
    hub.send("<bob> !hello|");
    ASSERT_TRUE(hub.waitFor("<me> Hello, bob!|"));
    hub.send("$To: me From: bob $<bob> ping|");
    ASSERT_TRUE(hub.waitFor("$To: bob From: me $<me> You said: ping|"));
    quit();
}

TEST_F(Session, ScriptFilesEndAtTheirFirstZeroByte)
{
    // The zero is added as a single character. Inside the literal it would end the string, and
    // "after" would not get into the file.
    dir.write("zero.js", std::string("sayConsole(\"before\");") + '\0' + "sayConsole(\"after\");");
    type("loadjs");
    type("zero.js");
    type("loadjs");
    // This device yields zeros without end, so a loader that read to the end of the file would
    // hang. Stopping at the first byte leaves an empty script.
    type("/dev/zero");
    type("loadjs");
    // A directory can be opened on some systems but not read as a file. It has to be reported like
    // a missing file.
    type(dir.path());
    quit();
    std::string t = transcript();
    EXPECT_NE(t.find("[TS] before\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("after"), std::string::npos) << t;
    EXPECT_NE(t.find("Couldn't open \"" + dir.path() + "\"."), std::string::npos) << t;
}

TEST_F(Session, HttpGetFetchesOverHttps)
{
    testsupport::FramedServer server(dir.path(), "loopback", "DNS:localhost");
    ASSERT_NE(server.port(), 0) << server.output();
    // The program reads its trust from the environment it starts with.
    setenv("SSL_CERT_FILE", (dir.path() + "/loopback.pem").c_str(), 1);
    // Replaces the program the fixture started, which began without the variable. The variable is
    // removed right afterwards so that programs started later do not inherit it.
    velt.reset(new ChildProcess(Velt, {}, dir.path()));
    unsetenv("SSL_CERT_FILE");
    type("js");
    // The brackets make an empty result visible: a refused fetch prints "[]".
    type("sayConsole(\"trusted [\" + httpGet(\"" + server.url("localhost", "/chunked/26.txt") + "\") + \"]\");");
    // The certificate names localhost only, so the address is another host.
    type("sayConsole(\"other host [\" + httpGet(\"" + server.url("127.0.0.1", "/chunked/26.txt") + "\") + \"]\");");
    type("");
    quit();
    std::string t = transcript();
    EXPECT_NE(t.find("[TS] trusted [abcdefghijklmnopqrstuvwxyz]\n"), std::string::npos) << t;
    // A certificate for another host gives the script an empty string and no exception.
    EXPECT_NE(t.find("[TS] other host []\n"), std::string::npos) << t;
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(t.find("rror"), std::string::npos) << t;
}

TEST_F(Session, ScriptsWithoutAHubAndResetjs)
{
    type("js");
    // Sending without a hub prints a message and raises no script error, so the lines after it
    // still run.
    type("sayPublic(\"x\");");
    type("sayPrivate(\"bob\", \"x\");");
    type("v = 5; sayConsole(\"v=\" + v + \" \" + fileGet(\"never-stored\"));");
    type("");
    type("resetjs");
    type("js");
    type("sayConsole(\"after \" + v + \" \" + _onTick.length);");
    type("");
    quit();
    std::string t = transcript();
    EXPECT_NE(t.find("[TS] Error sending public message: Hub not connected.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] Error sending private message: Hub not connected.\n"), std::string::npos);
    EXPECT_NE(t.find("[TS] v=5 undefined\n"), std::string::npos);
    // After the reset v is gone, while _onTick exists again as an empty list. Scripts can
    // therefore push hooks without creating the list first.
    EXPECT_NE(t.find("[TS] after undefined 0\n"), std::string::npos);
}

} // namespace
