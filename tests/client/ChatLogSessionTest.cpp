// The program with --log: what it shows from the hub lands in the hub's
// file, a line at a time, even when the client is killed; a log that cannot
// be written is said once. In plain mode and in a terminal.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

std::string address(const ScriptedHub& hub) { return "127.0.0.1:" + std::to_string(hub.port()); }
std::string logName(const ScriptedHub& hub) { return "127.0.0.1_" + std::to_string(hub.port()) + ".log"; }

int modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The log's lines without their stamps; a line without a full date and
// time in front stays whole, so that it fails the comparison.
std::vector<std::string> unstamped(const std::string& log)
{
    static const std::regex stamp("^\\[[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\] ");
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(std::regex_replace(line, stamp, "", std::regex_constants::format_first_only));
    return lines;
}

TEST(ChatLogSession, AKilledClientsLogHoldsEveryLineItShowedButNeverThePassword)
{
    ScriptedHub hub;
    TempDir dir;
    const std::string logs = dir.path() + "/logs/velt";
    ChildProcess velt(Velt, { "--log", logs, "-e", "CP1251", address(hub), "reguser" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick reguser|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(velt.waitForOutput("is passworded.\n"));
    velt.write("secret\n");
    ASSERT_TRUE(hub.waitFor("$MyPass secret|"));
    hub.send("$Hello reguser|$HubName \xD5\xE0\xE1|<\xC0\xED\xED\xE0> \xCF\xF0\xE8\x98|"
             "$MyINFO $ALL bob $ $10 $$0$|$To: reguser From: bob $<bob> psst &#124; secret-free|"
             "<bob> two\nlines|$Quit bob|");
    ASSERT_TRUE(velt.waitForOutput("* Parts: bob\n")) << velt.output();
    // Killed at once: nothing gets the chance to flush.
    ASSERT_EQ(::kill(velt.pid(), SIGKILL), 0);
    EXPECT_EQ(velt.waitForExit(), -1);

    const std::string file = logs + "/" + logName(hub);
    const std::vector<std::string> expected = {
        "* Found a hub.",
        "* The username \"reguser\" is passworded.",
        "* Joined the hub as 'reguser'.",
        "* Now talking on 'Хаб'.",
        "<Анна> При\uFFFD",
        "* Joins: bob",
        "[bob -> reguser] psst | secret-free",
        "<bob> two",
        "lines",
        "* Parts: bob",
    };
    const std::string log = readFile(file);
    EXPECT_EQ(unstamped(log), expected) << log;
    // Each of them is a line the client showed.
    for (const std::string& line : expected)
        EXPECT_NE(velt.output().find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(log.find("secret\n"), std::string::npos);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(logs), 0700);
}

TEST(ChatLogSession, AppendsToTheHubsFileAcrossSessions)
{
    ScriptedHub hub;
    TempDir dir;
    const std::string file = dir.write(logName(hub), "[2026-01-01 00:00:00] * earlier\n");
    ChildProcess velt(Velt, { "--log=" + dir.path(), address(hub), "me" });
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|<bob> hi|");
    ASSERT_TRUE(velt.waitForOutput("<bob> hi\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    EXPECT_EQ(unstamped(readFile(file)),
        (std::vector<std::string> { "* earlier", "* Found a hub.", "* Joined the hub as 'me'.", "<bob> hi" }));
}

// A log that cannot be opened, or whose writes fail: one line says so, and
// the session goes on without it.
TEST(ChatLogSession, ALogThatCannotBeWrittenIsSaidOnce)
{
    struct {
        const char* name;
        bool diskIsFull; // otherwise the directory is a file
        const char* problem;
    } const cases[] = {
        { "the directory is a file", false, "Not a directory" },
        { "the disk is full", true, "No space left on device" },
    };
    for (const auto& c : cases) {
        ScriptedHub hub;
        TempDir dir;
        const std::string logs = dir.path() + "/logs";
        if (c.diskIsFull) {
            ASSERT_EQ(::mkdir(logs.c_str(), 0700), 0);
            ASSERT_EQ(::symlink("/dev/full", (logs + "/" + logName(hub)).c_str()), 0);
        } else {
            dir.write("logs", "");
        }
        ChildProcess velt(Velt, { "--log", logs, address(hub), "me" });
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << c.name;
        hub.send("$Hello me|<bob> one|<bob> two|");
        ASSERT_TRUE(velt.waitForOutput("<bob> two\n")) << c.name;
        velt.write("quit\n");
        EXPECT_EQ(velt.waitForExit(), 0) << c.name;
        const std::string out = velt.output();
        const std::string said = "] * Couldn't write the chat log \"" + logs + "/" + logName(hub) + "\": " + c.problem
            + ".\n";
        size_t first = out.find(said);
        EXPECT_NE(first, std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(out.find(said, first + said.size()), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(out.find("Couldn't write", first + said.size()), std::string::npos) << c.name << "\n" << out;
    }
}

TEST(ChatLogSession, TerminalSessionIsLoggedAsShown)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    ScriptedHub hub;
    TempDir dir;
    const std::string file = dir.path() + "/" + logName(hub);
    {
        TmuxSession tty(Velt + " --log " + dir.path() + " " + address(hub) + " me");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
        hub.send("$Hello me|<bob> hello there|");
        ASSERT_TRUE(tty.waitForText("] <bob> hello there"));
        tty.type("say");
        tty.sendKeys("Enter");
        tty.type("my own line");
        tty.sendKeys("Enter");
        ASSERT_TRUE(hub.waitFor("<me> my own line|"));
        // The hub echoes public chat back, and that is what the window shows.
        hub.send("<me> my own line|");
        ASSERT_TRUE(tty.waitForText("] <me> my own line"));
    }
    EXPECT_EQ(unstamped(readFile(file)),
        (std::vector<std::string> { "* Found a hub.", "* Joined the hub as 'me'.", "<bob> hello there",
            "<me> my own line" }));
}

} // namespace
