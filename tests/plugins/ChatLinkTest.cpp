// The hub plug-in loaded into a host, driven against a scripted hub.

#include "hub/LoginList.h"
#include "tests/plugins/PluginHarness.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsFront.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>

namespace {

using testsupport::ScriptedHub;

// PluginHarness gets the bare file name; StaysLoadedWhenTheHostLetsGo joins it to the build's lib
// directory to name the same library by its full path.
const char* const ChatLink = "libchatlink.so";

std::string connectCall(int port, const std::string& nick, const std::string& pass, int share = 0)
{
    return "nmdc_connect(\"127.0.0.1\", " + std::to_string(port) + ", " + getJSString(nick) + ", "
        + getJSString(pass) + ", " + std::to_string(share) + ");";
}

TEST(ChatLink, LoadingCreatesEmptyHookLists)
{
    PluginHarness host(ChatLink);
    EXPECT_EQ(host.eval("_onPublic.length + _onPrivate.length"), "0");
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    host.run("nmdc_say(\"nobody hears\"); nmdc_pm(\"bob\", \"nor this\");");
    host.run("nmdc_disconnect();");
    // The comparison is with the whole list, so it also shows that the say and the private message
    // above printed nothing, while a disconnect prints its line even with no connection open.
    ASSERT_EQ(host.consoleLines, std::vector<std::string> { "Disconnecting from hub." });
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLink, LogsInAnswersThePasswordAndRelaysChat)
{
    // Locals are destroyed in reverse order, so with the hub declared first the host and its
    // plug-in go while the hub still exists. The other tests keep this order too.
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run("heard = \"\";"
             "_onPublic[0] = function(nick, message) { heard = heard + \"pub \" + nick + \"=\" + message + \";\"; };"
             "_onPrivate[0] = function(nick, message) { heard = heard + \"pm \" + nick + \"=\" + message + \";\"; };");
    // The password holds dollar signs and the share is not zero, so that both can be recognised on
    // the wire further down.
    host.run(connectCall(hub.port(), "bot", "pa$$", 4096));
    ASSERT_FALSE(host.consoleLines.empty());
    EXPECT_EQ(host.consoleLines[0], "Trying to open a new hub connection...");
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));

    hub.send("$GetPass|");
    ASSERT_TRUE(host.tickUntilLine("Username locked, sending password.."));
    // The password goes out as typed. Chat text is treated differently: there a dollar sign
    // becomes &#36;, as the private message below shows.
    ASSERT_TRUE(hub.waitFor("$MyPass pa$$|"));
    hub.send("$Hello bot|");
    ASSERT_TRUE(host.tickUntilLine("* Joined the hub as 'bot'."));
    // The 4096 between the last dollar signs is the share given to nmdc_connect. This is awaited
    // before nmdc_connected is asked, which gives 1 only once the hub has said $Hello with our own
    // nick.
    ASSERT_TRUE(hub.waitFor("$MyINFO $ALL bot <velt V:1,M:P,H:1/0/0,S:5>$ $10  $$4096$|"));
    EXPECT_EQ(host.eval("nmdc_connected()"), "1");

    // Four commands in one send. They are handled in order, so once the line for the last one,
    // carol's $Quit, is shown, the chat, the private message and the join before it have been
    // dealt with.
    hub.send("<bob> hi|$To: bot From: bob $<bob> hi|$Hello carol|$Quit carol|");
    ASSERT_TRUE(host.tickUntilLine("* Parts: carol"));
    // A bar ends an NMDC command and a dollar sign starts one, so neither may go out raw inside a
    // text: a|b is sent as a&#124;b and x$y as x&#36;y.
    host.run("nmdc_say(\"a|b\"); nmdc_pm(\"bob\", \"x$y\");");
    ASSERT_TRUE(hub.waitFor("<bot> a&#124;b|$To: bob From: bot $<bot> x&#36;y|"));
    // One string collects what both hooks saw, so the check covers the order of the calls and that
    // each hook ran exactly once, with the nick already split from the message.
    EXPECT_EQ(host.eval("heard"), "pub bob=hi;pm bob=hi;");

    const std::vector<std::string> expected = { "<bob> hi", "<@@bob@@> hi", "* Joins: carol", "* Parts: carol" };
    // std::search wants the four lines next to each other and in this order, but lets other lines
    // stand before or after them.
    auto found = std::search(host.consoleLines.begin(), host.consoleLines.end(), expected.begin(), expected.end());
    EXPECT_NE(found, host.consoleLines.end());

    host.run("nmdc_disconnect();");
    EXPECT_EQ(host.consoleLines.back(), "Disconnecting from hub.");
    EXPECT_TRUE(hub.waitForClose());
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

// A hub that has accepted us but not yet let us in gets no chat: the calls
// give 0 with one line each, nmdc_connected says 0, and from the log-in on
// both work.
TEST(ChatLink, ChatWaitsForTheLogInOnBothProtocols)
{
    testsupport::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    // One protocol per row. The loop walks both through the same steps: greeting, refused chat,
    // log-in, chat, disconnect. A field left empty means the step does not apply to that protocol.
    struct Row {
        const char* name;
        std::string lock;     // the scripted hub's greeting
        std::string scheme;   // in front of the address
        std::string greeting; // what the hub sends once the client spoke
        std::string spoke;    // what the client said first
        std::string letsIn;   // the hub's welcome
        std::string chat;     // what the chat then looks like on the wire
    };
    // In NMDC the hub speaks first, so that row has a lock and no greeting. In ADC the client
    // does, so the lock is empty and the greeting waits for its HSUP. The ADC welcome names bob as
    // AAAC before our own BINF as AAAB, which completes the log-in; the private message must then
    // turn the nick bob into AAAC.
    const std::vector<Row> rows = {
        { "nmdc", ScriptedHub::DefaultLock, "", "", "$ValidateNick bot|", "$Hello bot|$Hello bob|",
            "<bot> now|$To: bob From: bot $<bot> now|" },
        { "adc", "", "adc://", "ISUP ADBASE ADTIGR\nISID AAAB\nIINF CT32 NIhub\n", "BINF AAAB ",
            "BINF AAAC IDY NIbob\nBINF AAAB IDX NIbot\n", "BMSG AAAB now\nEMSG AAAB AAAC now PMAAAB\n" },
    };
    for (const Row& row : rows) {
        ScriptedHub hub(row.lock);
        PluginHarness host(ChatLink);
        // The port is passed as a separate argument, so the refusal line below quotes this address
        // without one.
        const std::string address = row.scheme + "127.0.0.1";
        host.run("nmdc_connect(\"" + address + "\", " + std::to_string(hub.port()) + ", \"bot\", \"\", 0);");
        // The greeting answers the client's HSUP, so it may not be sent before that has arrived.
        // The NMDC row skips this, its hub having greeted with the lock.
        if (!row.greeting.empty()) {
            ASSERT_TRUE(hub.waitFor("HSUP")) << row.name;
            hub.send(row.greeting);
        }
        ASSERT_TRUE(host.tickUntilLine("* Found a hub.")) << row.name;
        ASSERT_TRUE(hub.waitFor(row.spoke)) << row.name;
        const std::string refused = "* Not logged in to " + address + " yet.";
        // Adding the results checks several calls in one eval: 0 means that both gave 0, and the 2
        // expected after the log-in that both gave 1.
        EXPECT_EQ(host.eval("nmdc_connected() + nmdc_connected_on(1)"), "0") << row.name;
        // Emptied so that the next comparison sees only what the refused calls print: three calls,
        // three equal lines.
        host.consoleLines.clear();
        EXPECT_EQ(host.eval("nmdc_say(\"early\") + nmdc_pm(\"bob\", \"early\") + nmdc_say_on(\"early\", 1)"), "0")
            << row.name;
        EXPECT_EQ(host.consoleLines, std::vector<std::string>(3, refused)) << row.name;

        hub.send(row.letsIn);
        ASSERT_TRUE(host.tickUntilLine("* Joined the hub as 'bot'.")) << row.name;
        EXPECT_EQ(host.eval("nmdc_connected() + nmdc_connected_on(1)"), "2") << row.name;
        EXPECT_EQ(host.eval("nmdc_say(\"now\") + nmdc_pm(\"bob\", \"now\")"), "2") << row.name;
        EXPECT_TRUE(hub.waitFor(row.chat)) << row.name << ": " << hub.received();
        // Asked after the later chat has arrived, this shows that refused texts are dropped and
        // not kept back until the log-in.
        EXPECT_EQ(hub.received().find("early"), std::string::npos) << row.name << ": " << hub.received();
        // Without a connection the calls stay quiet, and give 0.
        host.run("nmdc_disconnect();");
        host.consoleLines.clear();
        EXPECT_EQ(host.eval("nmdc_say(\"gone\") + nmdc_pm(\"bob\", \"gone\") + nmdc_connected()"), "0");
        EXPECT_TRUE(host.consoleLines.empty()) << row.name;
        EXPECT_TRUE(PluginHarness::reportedErrors.empty()) << row.name;
    }
}

TEST(ChatLink, QuotesAndBackslashesReachConsoleAndHooksUnchanged)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run("got = \"\"; _onPublic[0] = function(nick, message) { got = nick + \"|\" + message; };");
    host.run(connectCall(hub.port(), "bot", ""));
    // In the C++ literal \\n is a backslash and an n, while the last \n is a real line break. If
    // the text were pasted into script source unescaped, the quotes would end the string and
    // evil() would run as code. The line break does not end the message; only the bar does.
    hub.send("<b\"o\\b> say \"x\" \\n); evil();//\nline|");
    // Part of the line is enough for tickUntilLine; the exact text is compared afterwards, so a
    // mismatch prints both strings.
    ASSERT_TRUE(host.tickUntilLine("<b\"o\\b>"));
    EXPECT_EQ(host.consoleLines.back(), "<b\"o\\b> say \"x\" \\n); evil();//\nline");
    EXPECT_EQ(host.eval("got"), "b\"o\\b|say \"x\" \\n); evil();//\nline");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLink, ZeroBytesFromTheHubAreDroppedBeforeConsoleAndHooks)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run("got = \"\"; _onPublic[0] = function(nick, message) { got = nick + \"|\" + message; };");
    host.run(connectCall(hub.port(), "bot", ""));
    // The length must be given, since a std::string made from a plain literal stops at the first
    // zero byte. It counts both zeros and the closing bar: 6 bytes for the nick in its brackets, 1
    // space, 6 for !hello, 1 zero, 4 for tail and 1 bar make 19.
    hub.send(std::string("<b\0ob> !hello\0tail|", 19));
    ASSERT_TRUE(host.tickUntilLine("<bob> !hellotail"));
    EXPECT_EQ(host.eval("got"), "bob|!hellotail");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

// PtokaX refuses a wrong password with $BadPass: the same line as a
// refusal after the password from any other hub.
TEST(ChatLink, BadPassShowsAsAWrongPassword)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run(connectCall(hub.port(), "bot", "wrong"));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(host.tickUntilLine("Username locked, sending password.."));
    ASSERT_TRUE(hub.waitFor("$MyPass wrong|"));
    hub.send("$BadPass|");
    ASSERT_TRUE(host.tickUntilLine("* Invalid password!"));
    // tickUntilLine only shows that the line came; this shows that no other line followed it.
    EXPECT_EQ(host.consoleLines.back(), "* Invalid password!");
}

// An adc:// address to an NMDC hub: one line that names the likely cause,
// and no connection.
TEST(ChatLink, AnAdcAddressToAnNmdcHubSaysSo)
{
    testsupport::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    // Built without an argument, the scripted hub greets with an NMDC lock, which is not what a
    // client that speaks ADC expects.
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run("nmdc_connect(\"adc://127.0.0.1\", " + std::to_string(hub.port()) + ", \"bot\", \"\", 0);");
    ASSERT_TRUE(host.tickUntilLine("* The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address."));
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    // A few more ticks give a late second line, such as one for the lost connection, the chance to
    // appear before the last line is compared again.
    for (int i = 0; i < 5; ++i)
        host.tick();
    EXPECT_EQ(host.consoleLines.back(), "* The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address.");
}

TEST(ChatLink, AnEmptyPasswordIsSentEmpty)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run(connectCall(hub.port(), "bot", ""));
    // Nothing is read between ticks: the lock is answered by one.
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(host.tickUntilLine("Username locked"));
    // The space before the bar stays: an empty password is still answered with a complete $MyPass
    // command, so the hub is not left waiting for one.
    EXPECT_TRUE(hub.waitFor("$MyPass |"));
}

TEST(ChatLink, HookErrorsGoToReportErrorAndLaterHooksAreSkipped)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    // The first public hook calls a function that does not exist, so the second, which would set
    // later to 1, must not be reached. The private hook fails in another way, by dividing by zero.
    host.run("later = 0; _onPublic[0] = function(nick, message) { missing(); };"
             "_onPublic[1] = function(nick, message) { later = 1; };"
             "_onPrivate[0] = function(nick, message) { x = 1 / 0; };");
    host.run(connectCall(hub.port(), "bot", ""));
    hub.send("<bob> hi|$To: bot From: bob $<bob> hi|<bob> again|");
    ASSERT_TRUE(host.tickUntilLine("<bob> again"));
    // One tick more, in case the last message's hook reports after its line has been shown.
    host.tick();
    // One error for each of the three messages: hi, the private hi, and again. So a failing hook
    // ends the round for its own message but not the calls for the next ones.
    ASSERT_EQ(PluginHarness::reportedErrors.size(), 3u);
    EXPECT_NE(PluginHarness::reportedErrors[0].find("Expecting 'missing' to be a function"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(PluginHarness::reportedErrors[0].rfind("Error ", 0), 0u);
    EXPECT_EQ(host.eval("later"), "0");
}

TEST(ChatLink, DisconnectsAndReconnects)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run(connectCall(hub.port(), "bot", ""));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    // A new connect ends the old one without a line for it.
    host.consoleLines.clear();
    host.run(connectCall(hub.port(), "bot2", ""));
    // The list was emptied just before, so this being the first line shows that nothing was
    // printed for the connection that was replaced.
    EXPECT_EQ(host.consoleLines.front(), "Trying to open a new hub connection...");
    // The hub numbers its connections from 0 in the order they come: 0 is the replaced one, 1 the
    // one that logs in as bot2.
    EXPECT_TRUE(hub.waitForClose(0));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot2|", 1));
    // Here the hub hangs up, which gives "Disconnected from server."; nmdc_disconnect prints
    // "Disconnecting from hub." instead.
    hub.close(1);
    ASSERT_TRUE(host.tickUntilLine("Disconnected from server."));
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    // The port as a string reads as 0: the connection fails quietly.
    host.consoleLines.clear();
    host.run("nmdc_connect(\"127.0.0.1\", \"" + std::to_string(hub.port()) + "\", \"x\", \"\", 0);");
    EXPECT_EQ(host.consoleLines, std::vector<std::string> { "Trying to open a new hub connection..." });
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
}

// A connect's name look-up ends on the resolver's thread, in a call-back of
// the plug-in's own that may still be running when the host, told of the
// end, lets go of the plug-in: its code stays mapped.
TEST(ChatLink, StaysLoadedWhenTheHostLetsGo)
{
    const std::string path = std::string(VELT_BINARY_DIR) + "/lib/" + ChatLink;
    {
        // The inner block destroys the host, and with it the host's hold on the plug-in, before
        // the check below.
        ScriptedHub hub;
        PluginHarness host(ChatLink);
        host.run(connectCall(hub.port(), "bot", ""));
        ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    }
    // RTLD_NOLOAD loads nothing: it gives a handle if the library is still mapped and null if not.
    // Without that flag dlopen would map the file again and the test could not fail.
    void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << path;
    // A handle obtained with RTLD_NOLOAD counts as one more reference, which has to be given back.
    if (still)
        ::dlclose(still);
}

TEST(ChatLink, JoinAndPartHooksTellTheLogInListFromNewcomers)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    // The join hook records _joinAtLogin next to each nick. Of the three part hooks the second
    // fails, so the first must run and the third must not.
    host.run("seen = \"\";"
             "_onJoin = [function(nick) { seen = seen + \"join \" + nick + \"=\" + _joinAtLogin + \";\"; }];"
             "_onQuit = [function(nick) { seen = seen + \"part \" + nick + \";\"; }, function(nick) { missing(); },"
             "           function(nick) { seen = seen + \"never;\"; }];");
    host.run(connectCall(hub.port(), "bot", ""));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    // The users of the log-in list arrive by $MyINFO alone, and that counts as a join. Our own
    // $Hello does not: no "join bot" is expected below.
    hub.send("$Hello bot|$MyINFO $ALL alice box$ $10 $$0$|$MyINFO $ALL bob box$ $10 $$0$|");
    ASSERT_TRUE(host.tickUntilLine("* Joins: bob"));
    // A quiet time of ticks with nothing from the hub ends the list.
    host.tickThrough(std::chrono::milliseconds(LoginList::QuietMs));
    // Length given because of the zero byte in z\0ed: 15 bytes for the first command, 12 for the
    // second and 10 for the last make 37. One nick carries a quote and a backslash that must reach
    // the hook unchanged; the other must arrive as zed.
    hub.send(std::string("$Hello c\"a\\rol|$Hello z\0ed|$Quit bob|", 37));
    ASSERT_TRUE(host.tickUntilLine("* Parts: bob"));
    // alice and bob came before the quiet time and have 1; the two after it have 0.
    EXPECT_EQ(host.eval("seen"), "join alice=1;join bob=1;join c\"a\\rol=0;join zed=0;part bob;");
    ASSERT_EQ(PluginHarness::reportedErrors.size(), 1u);
    EXPECT_NE(PluginHarness::reportedErrors[0].find("Expecting 'missing' to be a function"), std::string::npos);
}

TEST(ChatLink, WithoutJoinHooksNothingIsCreated)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    host.run(connectCall(hub.port(), "bot", ""));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|$Hello alice|$Quit alice|");
    ASSERT_TRUE(host.tickUntilLine("* Parts: alice"));
    // Looks at the engine's global object directly, so that no script of the test mentions the
    // names and no variable can come from that.
    CScriptVar* globals = host.engine.getGlobalObject();
    for (const char* name : { "_onJoin", "_onQuit", "_joinAtLogin", "_jsti" })
        EXPECT_EQ(globals->findChild(name), nullptr) << name;
    // Empty lists count as no hooks. The second loop leaves out _onJoin and _onQuit because this
    // script has just created them itself.
    host.run("_onJoin = []; _onQuit = [];");
    hub.send("$Hello carol|$Quit carol|");
    ASSERT_TRUE(host.tickUntilLine("* Parts: carol"));
    for (const char* name : { "_joinAtLogin", "_jsti" })
        EXPECT_EQ(globals->findChild(name), nullptr) << name;
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLink, EncodingConvertsTheNextConnection)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    // 1 means the charset was taken and 0 that it was refused. A refusal leaves the earlier choice
    // in place, which is why the connection below still speaks windows-1251 after UTF-16 was
    // turned down.
    EXPECT_EQ(host.eval("nmdc_encoding(\"no-such-charset\")"), "0");
    EXPECT_EQ(host.eval("nmdc_encoding(\"windows-1251\")"), "1");
    EXPECT_EQ(host.eval("nmdc_encoding(\"UTF-16\")"), "0"); // keeps windows-1251
    host.run("got = \"\"; _onPublic[0] = function(nick, message) { got = nick + \"=\" + message; };");
    host.run(connectCall(hub.port(), "бот", ""));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    // The nick is converted as well: the script's UTF-8 бот goes out as the three bytes E1 EE F2.
    ASSERT_TRUE(hub.waitFor("$ValidateNick \xE1\xEE\xF2|"));
    // Byte 98 stands for no character in windows-1251, so it must arrive as U+FFFD and not cost
    // the rest of the message.
    hub.send("$Hello \xE1\xEE\xF2|<\xC1\xEE\xE1> \xEF\xF0\xE8\x98|");
    ASSERT_TRUE(host.tickUntilLine("<Боб> при\uFFFD"));
    EXPECT_EQ(host.eval("got"), "Боб=при\uFFFD");
    // windows-1251 has no é, so a question mark goes out in its place. The bar is still escaped to
    // &#124;, and the private message's recipient is converted like the text.
    host.run("nmdc_say(\"да é|\"); nmdc_pm(\"Боб\", \"нет\");");
    EXPECT_TRUE(hub.waitFor("<\xE1\xEE\xF2> \xE4\xE0 ?&#124;|$To: \xC1\xEE\xE1 From: \xE1\xEE\xF2 "
                            "$<\xE1\xEE\xF2> \xED\xE5\xF2|"))
        << hub.received();
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLink, WithoutVeltConsoleEveryLineIsReported)
{
    // With false the host has no velt_console. Each disconnect wants to print one line and each
    // attempt ends as a reported error, so two calls give two: the first failure does not silence
    // the second.
    PluginHarness host(ChatLink, false);
    host.run("nmdc_disconnect(); nmdc_disconnect();");
    ASSERT_EQ(PluginHarness::reportedErrors.size(), 2u);
    EXPECT_NE(PluginHarness::reportedErrors[0].find("velt_console"), std::string::npos);
}

// nmdc_connect takes a hub URL too; the port argument counts only when the
// URL has none.
TEST(ChatLink, JoinsATlsHubByUrlWithThePortArgumentAsDefault)
{
    // A data directory of its own makes the hub's certificate new on every run. With one
    // remembered from an earlier run, the "New hub certificate" line expected below would not be
    // printed.
    testsupport::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    ScriptedHub hub;
    // The front takes TLS connections on a port of its own and passes them on to the plain
    // scripted hub, so the script must connect to front.port() and not to hub.port().
    testsupport::TlsFront front(dir.path(), "hub", hub.port());
    ASSERT_NE(front.port(), 0) << front.output();
    PluginHarness host(ChatLink);
    host.run("got = \"\"; _onPublic[0] = function(nick, message) { got = nick + \"|\" + message; };");
    host.run("nmdc_connect(\"nmdcs://127.0.0.1/\", " + std::to_string(front.port()) + ", \"bot\", \"\", 0);");
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|<bob> hi|");
    ASSERT_TRUE(host.tickUntilLine("<bob> hi"));
    EXPECT_EQ(host.eval("got"), "bob|hi");
    // Only the lines with a fixed text are listed. The one between them names the TLS version
    // agreed on, so it is compared by its beginning alone.
    const std::vector<std::string> opening = { "Trying to open a new hub connection...",
        "* New hub certificate " + front.keyprint() + ", remembered." };
    ASSERT_GE(host.consoleLines.size(), 3u);
    EXPECT_EQ(host.consoleLines[0], opening[0]);
    EXPECT_EQ(host.consoleLines[1].rfind("* Connected over TLSv1.", 0), 0u) << host.consoleLines[1];
    EXPECT_EQ(host.consoleLines[2], opening[1]);

    // A pin the hub does not match: one line, and nothing is sent.
    const std::string pinned = "nmdcs://127.0.0.1:" + std::to_string(front.port())
        + "?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";
    // This URL has its own port, so the argument 1 is not used. The refusal is the last line as
    // soon as the call returns, without a tick.
    host.run("nmdc_connect(" + getJSString(pinned) + ", 1, \"bot\", \"\", 0);");
    EXPECT_EQ(host.consoleLines.back(), "* Could not connect to " + pinned + ": Hub certificate " + front.keyprint()
            + " is not the pinned SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ.");
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    // The hub does see a second connection, because the front reaches it before the client gives
    // up over the certificate. What counts is that it closes with nothing received: no nick or
    // password went out.
    ASSERT_TRUE(hub.connection(1));
    EXPECT_TRUE(hub.waitForClose(1));
    EXPECT_EQ(hub.received(1), "");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

// A bare address goes through the same dialer as a URL: its own port wins
// over the port argument, and the client is the plug-in's.
TEST(ChatLink, JoinsABareHostAndPortThroughTheDialer)
{
    ScriptedHub hub;
    PluginHarness host(ChatLink);
    // Port 1 is a decoy: finding the hub shows that the port in the address was used. The share of
    // 7 comes back in the $MyINFO below.
    host.run("nmdc_connect(\"127.0.0.1:" + std::to_string(hub.port()) + "\", 1, \"bot\", \"\", 7);");
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|");
    ASSERT_TRUE(host.tickUntilLine("* Joined the hub as 'bot'."));
    ASSERT_TRUE(hub.waitFor("$MyINFO $ALL bot <velt V:1,M:P,H:1/0/0,S:5>$ $10  $$7$|"));
    EXPECT_EQ(host.eval("nmdc_connected()"), "1");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLink, AUrlThatNamesNoHubIsOneLineAndNoConnection)
{
    PluginHarness host(ChatLink);
    host.run("nmdc_connect(\"irc://127.0.0.1\", 411, \"bot\", \"\", 0);");
    const std::vector<std::string> expected = { "Trying to open a new hub connection...",
        "* Unknown hub address scheme \"irc://\": use dchub://, nmdcs://, adc:// or adcs://." };
    EXPECT_EQ(host.consoleLines, expected);
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
    // Another tick must add nothing, neither a retry nor a line about a lost connection.
    host.tick();
    EXPECT_EQ(host.consoleLines, expected);
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

} // namespace

namespace {

// Unlike connectCall this leaves out the semicolon, since the call is an expression for host.eval,
// which hands back the number of the connection. Password and share are fixed to empty and 0. A
// connection of 0 asks for a new one: with 1 in use the result is 2.
std::string connectOnCall(int port, const std::string& nick, int connection)
{
    return "nmdc_connect_on(\"127.0.0.1\", " + std::to_string(port) + ", " + getJSString(nick) + ", \"\", 0, "
        + std::to_string(connection) + ")";
}

} // namespace

TEST(ChatLink, SeveralConnectionsEachWithItsNumberHooksAndAnswers)
{
    ScriptedHub one;
    ScriptedHub two;
    PluginHarness host(ChatLink);
    host.run(connectCall(one.port(), "bot", ""));
    ASSERT_TRUE(host.tickUntilLine("* Found a hub."));
    ASSERT_TRUE(one.waitFor("$ValidateNick bot|"));
    EXPECT_EQ(host.eval(connectOnCall(two.port(), "bot", 0)), "2");
    // From the second connection on, console lines carry their connection's number in front; with
    // just one open they have none.
    ASSERT_TRUE(host.tickUntilLine("[2] * Found a hub."));
    ASSERT_TRUE(two.waitFor("$ValidateNick bot|"));
    // The hook calls nmdc_say without a number, and the answer must go to the hub whose message is
    // being handled. _hub and _hubAddress tell the hook which one that is.
    host.run("_onPublic[0] = function(nick, message) { nmdc_say(\"heard on \" + _hub + \" \" + _hubAddress); };");
    one.send("$Hello bot|<bob> hi|");
    two.send("$Hello bot|<carol> hi|");
    ASSERT_TRUE(host.tickUntilLine("[2] <carol> hi"));
    ASSERT_TRUE(one.waitFor("<bot> heard on 1 127.0.0.1|")) << one.received();
    ASSERT_TRUE(two.waitFor("<bot> heard on 2 127.0.0.1|")) << two.received();
    EXPECT_NE(std::find(host.consoleLines.begin(), host.consoleLines.end(), "[1] <bob> hi"), host.consoleLines.end());
    // Outside a hook: connection 1, or the one named last.
    host.run("nmdc_say(\"to one\"); nmdc_say_on(\"to two\", 2); nmdc_pm_on(\"carol\", \"psst\", 2);");
    ASSERT_TRUE(one.waitFor("<bot> to one|"));
    ASSERT_TRUE(two.waitFor("<bot> to two|$To: carol From: bot $<bot> psst|"));
    // Connections 1 and 2 give 1 each and the number 3, which was not opened, gives 0 without an
    // error.
    EXPECT_EQ(host.eval("nmdc_connected() + nmdc_connected_on(2) + nmdc_connected_on(3)"), "2");
    host.run("nmdc_disconnect_on(2);");
    EXPECT_TRUE(two.waitForClose(0));
    EXPECT_EQ(host.eval("nmdc_connected() + nmdc_connected_on(2)"), "1");
    // One connection again: no tags.
    one.send("<bob> alone|");
    ASSERT_TRUE(host.tickUntilLine("<bob> alone"));
    // Neither hub may have seen a text meant for the other.
    EXPECT_EQ(one.received().find("to two"), std::string::npos);
    EXPECT_EQ(two.received().find("to one"), std::string::npos);
}
