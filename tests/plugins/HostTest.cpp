// velt-host as a user runs it: a headless bot with the hub plug-in.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::ChildProcess;
using testsupport::ScriptedHub;
using testsupport::TempDir;

const std::string Host = VELT_BINARY_DIR "/bin/velt-host";
const std::string Lib = VELT_BINARY_DIR "/lib/";


TEST(Host, RunsABotUntilItQuits)
{
    ScriptedHub hub;
    TempDir dir;
    std::string bot = dir.write("bot.js",
        "function onChat(nick, message) {\n"
        "  if (message == \"!ping\") nmdc_say(nick + \": pong \" + http_escape(\"a b\"));\n"
        "  if (message == \"!quit\") host_quit();\n"
        "}\n"
        "_onPublic.push(onChat);\n"
        "nmdc_connect(\"127.0.0.1\", " + std::to_string(hub.port()) + ", \"bot\", \"\", 0);\n"
        "oops(;\n");
    ChildProcess host(Host, { Lib + "libchatlink.so", Lib + "libwebfetch.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|<bob> !ping|");
    ASSERT_TRUE(hub.waitFor("<bot> bob: pong a%20b|"));
    hub.send("<bob> !quit|");
    EXPECT_EQ(host.waitForExit(), 0);
    std::string output = host.output();
    EXPECT_NE(output.find("Trying to open a new hub connection...\n"), std::string::npos) << output;
    EXPECT_NE(output.find("* Joined the hub as 'bot'.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("<bob> !ping\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ERROR: Error "), std::string::npos) << output;
    // plugin_onExit ended the connection.
    EXPECT_TRUE(hub.waitForClose());
}

TEST(Host, EndsOnSigterm)
{
    TempDir dir;
    std::string bot = dir.write("bot.js", "velt_console(\"ready\");");
    ChildProcess host(Host, { Lib + "libwebfetch.so", bot });
    ASSERT_TRUE(host.waitForOutput("ready\n"));
    kill(host.pid(), SIGTERM);
    EXPECT_EQ(host.waitForExit(), 0);
}

TEST(Host, RefusesWhatItCannotLoad)
{
    TempDir dir;
    std::string bot = dir.write("bot.js", "");
    ChildProcess missing(Host, { Lib + "no-such-plugin.so", bot });
    EXPECT_EQ(missing.waitForExit(), 1);
    ChildProcess usage(Host, {});
    EXPECT_EQ(usage.waitForExit(), 2);
    EXPECT_NE(usage.output().find("usage: velt-host"), std::string::npos);
}

} // namespace
