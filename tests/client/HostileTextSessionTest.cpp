// The program shown text from a hostile hub and HTTP server: control
// characters reach neither the screen (a real terminal and plain mode) nor
// the chat log except in caret form, hooks still get the text as it came,
// and one endless hub line is cut.

#include "tests/client/PlainSession.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;
using testsupport::TmuxSession;

const std::string Attack = "\x1b]2;PWNED\x07\x1b[2J\x1b[H\x1b[31m";
const std::string AttackShown = "^[]2;PWNED^G^[[2J^[[H^[[31m";

std::string address(const ScriptedHub& hub) { return "127.0.0.1:" + std::to_string(hub.port()); }

// Lines of text, each without what comes before its first "] " (the stamp).
std::vector<std::string> unstampedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t stamp = line.find("] ");
        lines.push_back(line[0] == '[' && stamp != std::string::npos ? line.substr(stamp + 2) : line);
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& each : lines)
        if (each == line)
            return true;
    return false;
}

struct HubTextCase {
    const char* name;
    std::string hubSends;
    std::vector<std::string> shown;
};

TEST(HostileText, ControlCharactersFromTheHubAreShownAndLoggedInCaretForm)
{
    const std::vector<HubTextCase> cases = {
        { "chat", "<evil> hello " + Attack + "red|", { "<evil> hello " + AttackShown + "red" } },
        { "private message", "$To: me From: evil $<evil> psst " + Attack + "|",
            { "[evil -> me] psst " + AttackShown } },
        { "nick", "<ev\x1b[8mil> hi|", { "<ev^[[8mil> hi" } },
        { "joining nick", "$Hello e\x1b" "c|", { "* Joins: e^[c" } },
        { "hub name with a CR at its end", "$HubName Test " + Attack + "hub\r|",
            { "* Now talking on 'Test " + AttackShown + "hub'." } },
        { "multi-line text keeps its breaks and tabs", "MOTD\r\n\tline \x1b[5mtwo\x7f\r\n|",
            { "* MOTD", "\tline ^[[5mtwo^?" } },
        { "CR inside a line, C1 controls in UTF-8", "<bob> a\rb \xc2\x9b" "2J \xc2\x85 caf\xc3\xa9|",
            { "<bob> a^Mb M-^[2J M-^E caf\xc3\xa9" } },
    };
    ScriptedHub hub;
    TempDir dir;
    const std::string logs = dir.path() + "/logs";
    dir.write("echo.js", "function echo(nick, message) { sayPublic(\"echo \" + message); }\n_onPublic.push(echo);\n");
    ChildProcess velt(testsupport::Velt, { "--log", logs, "-l", "echo.js", address(hub), "me" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(velt.waitForOutput("Joined the hub as 'me'."));
    for (const HubTextCase& row : cases) {
        hub.send(row.hubSends);
        EXPECT_TRUE(velt.waitForOutput(row.shown.back() + "\n")) << row.name << "\n" << velt.output();
    }
    // A hook still gets the bytes as they came.
    EXPECT_TRUE(hub.waitFor("<me> echo hello " + Attack + "red|"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);

    const std::vector<std::string> screen = unstampedLines(velt.output());
    const std::vector<std::string> log = unstampedLines(readFile(logs + "/127.0.0.1_" + std::to_string(hub.port()) + ".log"));
    for (const HubTextCase& row : cases) {
        for (const std::string& line : row.shown) {
            EXPECT_TRUE(contains(screen, line)) << row.name << ": " << line;
            EXPECT_TRUE(contains(log, line)) << row.name << ": " << line;
        }
    }
    EXPECT_EQ(velt.output().find('\x1b'), std::string::npos);
    EXPECT_EQ(velt.output().find('\x07'), std::string::npos);
}

TEST(HostileText, AnHttpBodyShownBySayConsoleIsInCaretForm)
{
    testsupport::HttpPeerScript script;
    const std::string body = "page " + Attack + "end";
    script.response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    testsupport::HttpTestServer server(script);
    ChildProcess velt(testsupport::Velt, { "-n" });
    velt.write("js\nsayConsole(\"[\" + httpGet(\"http://127.0.0.1:" + std::to_string(server.port())
        + "/\") + \"]\");\n\nquit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    EXPECT_NE(velt.output().find("] [page " + AttackShown + "end]\n"), std::string::npos) << velt.output();
    EXPECT_EQ(velt.output().find('\x1b'), std::string::npos);
    // The console reads URLs by its own rules: the whole URL is the target.
    EXPECT_EQ(server.request().rfind("GET http://127.0.0.1:" + std::to_string(server.port()) + "/ HTTP/1.1\r\n", 0), 0u)
        << server.request();
}

// One line of 256 KiB: what is shown and logged of it stops at 64 KiB,
// with a mark, and the next line is whole.
TEST(HostileText, AnEndlessHubLineIsCutWhereItIsShown)
{
    ScriptedHub hub;
    TempDir dir;
    ChildProcess velt(testsupport::Velt, { "--log", dir.path(), address(hub), "me" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|" + std::string(256 * 1024, 'x') + "|<bob> after|");
    ASSERT_TRUE(velt.waitForOutput("<bob> after\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    const std::string cut = "* " + std::string(64 * 1024 - 2, 'x') + "(...)";
    EXPECT_TRUE(contains(unstampedLines(velt.output()), cut));
    EXPECT_TRUE(contains(unstampedLines(readFile(dir.path() + "/127.0.0.1_" + std::to_string(hub.port()) + ".log")), cut));
}

// A real terminal: the title stays and the screen is not cleared.
TEST(HostileText, ATerminalKeepsItsTitleAndScreen)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    ScriptedHub hub;
    TmuxSession tty(testsupport::Velt + " -n " + address(hub) + " me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(tty.waitForText("Joined the hub as 'me'."));
    const std::string title = tty.paneTitle();
    hub.send("<evil> hello " + Attack + "red|$HubName " + Attack + "|");
    ASSERT_TRUE(tty.waitForText("* Now talking on '" + AttackShown + "'."));
    EXPECT_TRUE(tty.waitForText("<evil> hello " + AttackShown + "red"));
    // Cleared, the screen would have lost the lines before the attack.
    EXPECT_TRUE(tty.waitForText("Joined the hub as 'me'.", std::chrono::milliseconds(0)));
    EXPECT_EQ(tty.paneTitle(), title);
    EXPECT_EQ(tty.paneTitle().find("PWNED"), std::string::npos);
}

} // namespace
