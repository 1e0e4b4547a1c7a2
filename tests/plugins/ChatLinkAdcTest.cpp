// The hub plug-in on a real ADC hub (uhub on loopback), with a second
// client the test drives: the address is a URL, the port argument stands in
// for a port the URL leaves out.

#include "tests/plugins/PluginHarness.h"
#include "tests/support/AdcPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UhubServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testsupport;

const char* const ChatLink = "libchatlink.so";

TEST(ChatLinkAdc, LogsInWithThePasswordAndRelaysChat)
{
    // Declared first, so that the folder is removed only after the host, which runs with
    // XDG_DATA_HOME pointing there, is gone.
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    UhubOptions options;
    // The entry for the nick makes the hub ask for a password; without it the line about the
    // locked username would not come.
    options.users = { "user bot s3cret" };
    UhubServer hub(options);
    ASSERT_TRUE(hub.isRunning()) << hub.log();
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());

    PluginHarness host(ChatLink);
    host.run("heard = \"\";"
             "_onPublic[0] = function(nick, message) { heard = heard + \"pub \" + nick + \"=\" + message + \";\"; };"
             "_onPrivate[0] = function(nick, message) { heard = heard + \"pm \" + nick + \"=\" + message + \";\"; };");
    host.run("nmdc_connect(\"adc://127.0.0.1\", " + std::to_string(hub.port()) + ", \"bot\", \"s3cret\", 0);");
    ASSERT_TRUE(host.tickUntilLine("Username locked, sending password.."));
    ASSERT_TRUE(host.tickUntilLine("* Joined the hub as 'bot'."));
    EXPECT_EQ(host.eval("nmdc_connected()"), "1");
    // Bob has to know the bot before he can address a private message to it by nick.
    ASSERT_TRUE(bob.sees("JOIN bot"));

    bob.say("hi bot");
    bob.sendPrivate("bot", "psst");
    // The private message was sent last, so one wait covers the public one as well, and heard then
    // holds both in the order sent.
    ASSERT_TRUE(host.tickUntilLine("<@@bob@@> psst"));
    EXPECT_EQ(host.eval("heard"), "pub bob=hi bot;pm bob=psst;");
    host.run("nmdc_say(\"hello bob\"); nmdc_pm(\"bob\", \"only you\");");
    EXPECT_TRUE(bob.sees("PUBLIC bot hello bob"));
    EXPECT_TRUE(bob.sees("PRIVATE bot only you"));

    host.run("nmdc_disconnect();");
    EXPECT_TRUE(bob.sees("PART bot"));
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
}

TEST(ChatLinkAdc, AnUnknownSchemeIsOneLineAndNoConnection)
{
    PluginHarness host(ChatLink);
    host.run("nmdc_connect(\"irc://127.0.0.1:6667\", 0, \"bot\", \"\", 0);");
    // The refusal is complete when nmdc_connect returns: no tick runs before both lines are there.
    // The count is asserted, not just expected, because the lines are indexed next.
    ASSERT_EQ(host.consoleLines.size(), 2u);
    EXPECT_EQ(host.consoleLines[0], "Trying to open a new hub connection...");
    EXPECT_NE(host.consoleLines[1].find("Unknown hub address scheme \"irc"), std::string::npos) << host.consoleLines[1];
    EXPECT_EQ(host.eval("nmdc_connected()"), "0");
}

} // namespace
