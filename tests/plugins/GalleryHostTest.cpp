// The example bots of examples/ as headless bots: velt-host with the
// plug-ins runs them, several in one script, against a scripted hub.

#include "hub/LoginList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptServer.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;

const std::string Host = VELT_BINARY_DIR "/bin/velt-host";
const std::string Lib = VELT_BINARY_DIR "/lib/";

// The examples one after another, then what a host script adds: the
// connection and a way to end the run.
std::string hostScript(const std::vector<std::string>& examples, int port, const std::string& more = "")
{
    std::string text;
    for (const std::string& name : examples)
        text += readFile(VELT_SOURCE_DIR "/examples/" + name) + "\n";
    return text + more + "_onPublic.push(function(nick, message) { if (message == \"!quit\") host_quit(); });\n"
        + "nmdc_connect(\"127.0.0.1\", " + std::to_string(port) + ", \"bot\", \"\", 0);\n";
}

std::string myInfo(const std::string& nick) { return "$MyINFO $ALL " + nick + " box$ $10 $$0$|"; }

// A host script's addition that prints a line at every tick.
const std::string TickLine = "_onTick.push(function() { velt_console(\"tick\"); });\n";

size_t ticksShown(ChildProcess& host)
{
    const std::string output = host.output();
    size_t count = 0;
    for (size_t at = output.find("tick\n"); at != std::string::npos; at = output.find("tick\n", at + 1))
        ++count;
    return count;
}

// Returns once a host that runs TickLine takes the hub's log-in list as
// over, so that the next user to arrive is a newcomer. The list ends when
// the hub has been quiet for LoginList::QuietMs and the plug-in then finds
// nothing waiting. So the quiet time passes first, counted from
// lastEntrySeen (when the list's last entry was shown); then two more
// ticks: every pass of the host drains the hub before it runs the tick
// hooks, so the second tick printed after the quiet time follows a pass that
// found the hub quiet.
void waitForTheLogInListToEnd(ChildProcess& host, std::chrono::steady_clock::time_point lastEntrySeen)
{
    std::this_thread::sleep_until(lastEntrySeen + std::chrono::milliseconds(LoginList::QuietMs));
    const size_t before = ticksShown(host);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticksShown(host) >= before + 2; })) << host.output();
}

TEST(GalleryHost, WelcomeAndCommandsBotsTogether)
{
    ScriptedHub hub;
    TempDir dir;
    const std::string bot = dir.write("bot.js", hostScript({ "welcome.js", "commands.js" }, hub.port(), TickLine));
    ChildProcess host(Host, { Lib + "libchatlink.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|" + myInfo("alice") + myInfo("bob"));
    ASSERT_TRUE(host.waitForOutput("* Joins: bob\n"));
    // After the hub's log-in list, a newcomer.
    waitForTheLogInListToEnd(host, std::chrono::steady_clock::now());
    hub.send("$Hello carol|");
    ASSERT_TRUE(hub.waitFor("<bot> Welcome, carol!|"));
    hub.send("<bob> !seen carol|$Quit carol|<bob> !seen carol|<bob> !help|");
    EXPECT_TRUE(hub.waitFor("<bot> carol was last seen joining at 20"));
    EXPECT_TRUE(hub.waitFor("<bot> carol was last seen leaving at 20"));
    EXPECT_TRUE(hub.waitFor("<bot> Commands: !help, !time, !seen NICK|"));
    hub.send("<bob> !quit|");
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string received = hub.received();
    EXPECT_EQ(received.find("Welcome, alice"), std::string::npos) << received;
    EXPECT_EQ(received.find("Welcome, bob"), std::string::npos) << received;
    EXPECT_EQ(host.output().find("ERROR"), std::string::npos) << host.output();
}

TEST(GalleryHost, LookupAndAnnounceBotsWithBothPlugins)
{
    TempDir served;
    served.write("page.html", "<html><head><title>A page</title></head></html>");
    testsupport::ScriptServer server(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_directory.py", { served.path() });
    ASSERT_NE(server.port(), 0) << server.output();
    ScriptedHub hub;
    TempDir dir;
    // Announcing at once and at every tick.
    const std::string bot = dir.write("bot.js",
        hostScript({ "lookup.js", "announce.js" }, hub.port(), "announceNext = 0; announceEveryMinutes = 0;\n"));
    ChildProcess host(Host, { Lib + "libchatlink.so", Lib + "libwebfetch.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|<bob> !title http://127.0.0.1:" + std::to_string(server.port()) + "/page.html|");
    EXPECT_TRUE(hub.waitFor("<bot> bob: A page|"));
    EXPECT_TRUE(hub.waitFor("<bot> Please read the hub rules: type +rules in the chat.|"));
    hub.send("<bob> !quit|");
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_EQ(host.output().find("ERROR"), std::string::npos) << host.output();
}

} // namespace
