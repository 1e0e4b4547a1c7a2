// velt-host as a user runs it: a headless bot with the hub plug-in.

#include "host/PluginSlot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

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

// Hub text reaches the host's output with its control characters in caret
// form, the hub name without its CR and one long line cut; the hook still
// gets the text as it came.
TEST(Host, HubTextCannotDriveTheTerminal)
{
    ScriptedHub hub;
    TempDir dir;
    std::string bot = dir.write("bot.js",
        "function onChat(nick, message) { if (message == \"!quit\") host_quit(); else nmdc_say(\"echo \" + message); }\n"
        "_onPublic.push(onChat);\n"
        "nmdc_connect(\"127.0.0.1\", " + std::to_string(hub.port()) + ", \"bot\", \"\", 0);\n");
    ChildProcess host(Host, { Lib + "libchatlink.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|$HubName Test \x1b]2;PWNED\x07hub\r|<evil> hi \x1b[2J|" + std::string(100000, 'x') + "|");
    ASSERT_TRUE(hub.waitFor("<bot> echo hi \x1b[2J|"));
    hub.send("<bob> !quit|");
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string output = host.output();
    EXPECT_NE(output.find("* Now talking on 'Test ^[]2;PWNED^Ghub'.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("<evil> hi ^[[2J\n"), std::string::npos) << output;
    EXPECT_NE(output.find("* " + std::string(64 * 1024 - 2, 'x') + "(...)\n"), std::string::npos);
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
}

// The example bot as a user would run it, with the test hub's port and waits
// of a second: the hub closes, refuses a while, and the bot comes back.
TEST(Host, HeadlessBotExampleReconnectsItself)
{
    std::ifstream file(VELT_SOURCE_DIR "/examples/headless-bot.js", std::ios::binary);
    std::stringstream example;
    example << file.rdbuf();
    std::string text = example.str();
    ScriptedHub hub;
    for (auto edit : { std::make_pair(std::string("var hubPort = 411;"), "var hubPort = " + std::to_string(hub.port()) + ";"),
             std::make_pair(std::string("var firstWait = 10;"), std::string("var firstWait = 1;")) }) {
        size_t at = text.find(edit.first);
        ASSERT_NE(at, std::string::npos) << edit.first;
        text.replace(at, edit.first.size(), edit.second);
    }
    TempDir dir;
    ChildProcess host(Host, { Lib + "libchatlink.so", dir.write("headless-bot.js", text) });
    ASSERT_TRUE(hub.waitFor("$ValidateNick velt-bot|"));
    hub.send("$Hello velt-bot|<bob> !ping|");
    ASSERT_TRUE(hub.waitFor("<velt-bot> bob: pong|"));

    hub.refuse();
    hub.close();
    ASSERT_TRUE(host.waitForOutput("Disconnected from server.\nNot connected; trying again in 1 s.\n")) << host.output();
    // The try after a second is refused; the next wait is twice as long.
    ASSERT_TRUE(host.waitForOutput("Not connected; trying again in 2 s.\n")) << host.output();
    hub.listen();
    ASSERT_TRUE(hub.waitFor("$ValidateNick velt-bot|", 1)) << host.output();
    hub.send("$Hello velt-bot|<bob> !ping|", 1);
    EXPECT_TRUE(hub.waitFor("<velt-bot> bob: pong|", 1));
    kill(host.pid(), SIGTERM);
    EXPECT_EQ(host.waitForExit(), 0);
    EXPECT_EQ(hub.connectionCount(), 2u);
}

// A hub that sends chat faster than the hooks take it never empties the
// queue: the host still gets its tick (and so its quit) between the plug-in's
// turns at the events.
TEST(Host, AHubThatNeverPausesDoesNotHoldTheHost)
{
    ScriptedHub hub;
    TempDir dir;
    std::string bot = dir.write("bot.js",
        "function onChat(nick, message) { seen = 1; }\n"
        "function onTick() { if (seen == 1) host_quit(); }\n"
        "seen = 0;\n"
        "_onPublic.push(onChat);\n"
        "_onTick.push(onTick);\n"
        "nmdc_connect(\"127.0.0.1\", " + std::to_string(hub.port()) + ", \"bot\", \"\", 0);\n");
    ChildProcess host(Host, { Lib + "libchatlink.so", bot });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|"));
    hub.send("$Hello bot|");
    std::string burst;
    for (int i = 0; i < 2000; i++)
        burst += "<bob> flood " + std::to_string(i) + "|";
    std::atomic<bool> flooding { true };
    std::thread flood([&] {
        while (flooding)
            hub.send(burst);
    });
    const int status = host.waitForExit(std::chrono::milliseconds(10000));
    flooding = false;
    hub.connection()->close();
    flood.join();
    EXPECT_EQ(status, 0) << host.output().substr(0, 2000);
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

// Runs velt-host with the arguments through the shell; standard output
// only, standard error dropped.
struct Printed {
    int status;
    std::string out;
};

Printed runHostQuietly(const std::string& arguments)
{
    TempDir dir;
    ChildProcess shell("/bin/sh", { "-c", Host + " " + arguments + " >" + dir.path() + "/out 2>/dev/null" });
    shell.closeInput();
    int status = shell.waitForExit();
    return { status, testsupport::readFile(dir.path() + "/out") };
}

TEST(Host, HelpAndVersionPrintOnStandardOutputAndExit)
{
    for (const char* option : { "--help", "-h" }) {
        Printed help = runHostQuietly(option);
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.out.rfind("usage: velt-host [--tick MS] [--run-for SECONDS] [--data DIR] [--file-limit MB] "
                                 "[--folder-limit MB]\n                 PLUGIN... SCRIPT\n", 0), 0u)
            << help.out;
        for (const char* row : { "  PLUGIN ", "  --tick MS ", "  --run-for SECONDS ", "  --data DIR", "  --file-limit MB",
                 "  --folder-limit MB", "  -h, --help ", "  -V, --version " })
            EXPECT_NE(help.out.find(row), std::string::npos) << row << "\n" << help.out;
    }
    for (const char* option : { "--version", "-V" }) {
        Printed version = runHostQuietly(option);
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out.rfind("velt-host 1.", 0), 0u) << version.out;
        EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;
    }
    // Asking for help is no mistake, and a bot file that happens to follow
    // is not run.
    TempDir dir;
    std::string bot = dir.write("bot.js", "velt_console(\"ran\");");
    EXPECT_EQ(runHostQuietly("--help " + bot).out.find("ran"), std::string::npos);
}

TEST(Host, ManualPageDocumentsEveryOption)
{
    std::string page = testsupport::readFile(VELT_SOURCE_DIR "/host/velt-host.1");
    ASSERT_FALSE(page.empty());
    std::istringstream rows(runHostQuietly("--help").out);
    std::string row;
    while (std::getline(rows, row)) {
        size_t dashes = row.find("--");
        if (dashes == std::string::npos || row.compare(0, 2, "  ") != 0)
            continue;
        // The page writes every dash of an option as \-.
        std::string roff;
        for (char c : row.substr(dashes, row.find(' ', dashes) - dashes))
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find("\\fB" + roff + "\\fR"), std::string::npos) << roff;
    }
    std::string cmake = testsupport::readFile(VELT_SOURCE_DIR "/host/CMakeLists.txt");
    EXPECT_NE(cmake.find("install(FILES velt-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)"), std::string::npos);
}

TEST(PluginSlot, LooksForANameWithoutAFolderInThePluginFolder)
{
    TempDir folder;
    folder.write("libfound.so", "");
    mkdir((folder.path() + "/libfolder.so").c_str(), 0700);
    const std::string in = folder.path() + "/";
    struct Case {
        const char* name;
        std::string path;
        std::string pluginFolder;
        std::string located;
    } const cases[] = {
        { "a file of the folder", "libfound.so", folder.path(), in + "libfound.so" },
        { "not there: the loader looks", "libmissing.so", folder.path(), "libmissing.so" },
        { "a folder of that name is no plug-in", "libfolder.so", folder.path(), "libfolder.so" },
        { "no plug-in folder known", "libfound.so", "", "libfound.so" },
        { "a relative path stays", "./libfound.so", folder.path(), "./libfound.so" },
        { "an absolute path stays", "/elsewhere/libfound.so", folder.path(), "/elsewhere/libfound.so" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluginSlot::locate(c.path, c.pluginFolder), c.located) << c.name;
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
