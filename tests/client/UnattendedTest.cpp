// The program left to itself against a scripted hub, in plain mode and in a
// terminal: input that ends, a hub that redirects, hub texts with CR LF, and
// a hub that closes the connection or refuses it for a while (velt -r).

#include "tests/client/PlainSession.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using testsupport::addressOf;
using testsupport::ChildProcess;
using testsupport::countOf;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::stamped;
using testsupport::TempDir;
using testsupport::TmuxSession;
using testsupport::Velt;

// The first reconnect comes after 10 s; this leaves room for a loaded machine.
constexpr std::chrono::milliseconds PastFirstWait(20000);

bool waitForFile(const std::string& path)
{
    return testsupport::waitUntil([&] { return !readFile(path).empty(); });
}

// What a Verlihub sends: multi-line texts with CR LF, a status line with a
// CR at its end, then a redirect to the hub itself, the socket left open.
std::string crLfTextsAndARedirect(int port)
{
    return "<Verlihub> Welcome.\r\nSecond line.|Rules:\r\n1. none\r|$ForceMove 127.0.0.1:" + std::to_string(port) + "|";
}

const char* const LengthHook = "function lengthHook(nick, message) { sayConsole(\"hook \" + message.length); }";

TEST(UnattendedPlain, ARedirectEndsTheConnectionWithCleanText)
{
    ScriptedHub hub;
    ChildProcess velt(Velt);
    velt.write(std::string("js\n") + LengthHook + "\n_onPublic.push(lengthHook);\n\n");
    velt.write("connect\n127.0.0.1:" + std::to_string(hub.port()) + "\nme\n");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|" + crLfTextsAndARedirect(hub.port()));
    ASSERT_TRUE(velt.waitForOutput("* Disconnected from server.\n")) << velt.output();
    // The client hung up although the hub did not, and went nowhere by itself.
    EXPECT_TRUE(hub.waitForClose());
    velt.write("say\n");
    ASSERT_TRUE(velt.waitForOutput(":say\n"));
    ASSERT_TRUE(velt.waitForOutput("Not connected!\n"));
    EXPECT_EQ(hub.connectionCount(), 1u);

    const std::string t = stamped(velt.output());
    EXPECT_NE(t.find("[TS] <Verlihub> Welcome.\nSecond line.\n[TS] hook 21\n[TS] * Rules:\n1. none\n"
                     "[TS] * The hub redirects you to 127.0.0.1:"
                + std::to_string(hub.port()) + ".\n[TS] * Disconnected from server.\n"),
        std::string::npos)
        << t;
    EXPECT_EQ(t.find('\r'), std::string::npos) << t;
    EXPECT_EQ(t.find("unknown command"), std::string::npos) << t;

    // The user may go there, or anywhere.
    velt.write("connect\n127.0.0.1:" + std::to_string(hub.port()) + "\nme\n");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1));
    velt.closeInput();
    EXPECT_EQ(velt.waitForExit(), 0);
}

// A hub that is down at first, comes up, then closes the connection: the
// client keeps trying with the same nick, the waits double, the scripts and
// what they hold stay, and the input is read all the while.
TEST(UnattendedPlain, ReconnectsThroughRefusalsAndKeepsTheScripts)
{
    ScriptedHub hub;
    hub.refuse();
    TempDir dir;
    std::string bot = dir.write("bot.js",
        "heard = 0;\n"
        "function count(nick, message) { heard = heard + 1; sayConsole(\"heard \" + heard + \" \" + mark); }\n"
        "_onPublic.push(count);\n");
    ChildProcess velt(Velt, { "-r", "-l", bot, addressOf(hub), "me" });
    const std::string waitLine = "* Reconnecting to " + addressOf(hub) + " in ";
    ASSERT_TRUE(velt.waitForOutput(waitLine + "10 s.\n")) << velt.output();
    velt.write("js\nmark = \"kept\";\nsayConsole(\"typed while waiting\");\n\n");
    ASSERT_TRUE(velt.waitForOutput("] typed while waiting\n")) << velt.output();
    EXPECT_EQ(hub.connectionCount(), 0u);

    hub.listen();
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 0, PastFirstWait)) << velt.output();
    hub.send("$Hello me|<bob> one|Rules:\r\n1. none\r\n|");
    ASSERT_TRUE(velt.waitForOutput("] heard 1 kept\n")) << velt.output();
    hub.close();
    ASSERT_TRUE(velt.waitForOutput(waitLine + "20 s.\n")) << velt.output();

    // connect ends the retrying and starts over at 10 s with the new hub.
    ScriptedHub other;
    velt.write("connect\n" + addressOf(other) + "\nyou\n");
    ASSERT_TRUE(other.waitFor("$ValidateNick you|"));
    other.send("$Hello you|<bob> two|");
    ASSERT_TRUE(velt.waitForOutput("] heard 2 kept\n")) << velt.output();
    other.close();
    ASSERT_TRUE(velt.waitForOutput("* Reconnecting to " + addressOf(other) + " in 10 s.\n")) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);

    const std::string t = stamped(velt.output());
    EXPECT_NE(t.find("[TS] Connecting...\n[TS] * Could not connect to " + addressOf(hub)
                  + ": Connection refused.\n[TS] * " + waitLine.substr(2) + "10 s.\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("[TS] * Rules:\n1. none\n\n[TS] * Disconnected from server.\n[TS] * " + waitLine.substr(2)
                  + "20 s.\n"),
        std::string::npos)
        << t;
    EXPECT_EQ(countOf(t, "Connecting...\n"), 3u) << t;
    EXPECT_EQ(t.find('\r'), std::string::npos) << t;
    EXPECT_EQ(hub.connectionCount(), 1u);
}

// What ends a connection decides whether the client tries again: only the
// hub's own close does; a redirect, a refused password and close need the
// user. The line typed after the end is answered after any wait line.
TEST(UnattendedPlain, RedirectsRefusedPasswordsAndCloseStopTheRetrying)
{
    struct Row {
        const char* name;
        std::string hubSends; // after the nick arrived
        std::string typed;    // then, once the log-in is shown
        std::string password; // sent, when the hub asks for one
        std::string hubAnswer; // to the password
        bool hubCloses;
        bool retries;
    };
    const std::vector<Row> rows = {
        { "the hub closes", "$Hello me|", "", "", "", true, true },
        { "a redirect, the socket left open", "$Hello me|$ForceMove other.example:411|", "", "", "", false, false },
        { "$BadPass", "$GetPass|", "", "wrong", "$BadPass|", true, false },
        { "$ValidateDenide after the password", "$GetPass|", "", "wrong", "$ValidateDenide me|", true, false },
        { "close", "$Hello me|", "close\n", "", "", false, false },
        { "a good password, then the hub closes", "$GetPass|", "", "right", "$Hello me|", true, true },
    };
    for (const Row& row : rows) {
        ScriptedHub hub;
        ChildProcess velt(Velt, { "--reconnect", addressOf(hub), "me" });
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << row.name;
        hub.send(row.hubSends);
        if (!row.password.empty()) {
            ASSERT_TRUE(velt.waitForOutput("is passworded.\n")) << row.name;
            velt.write(row.password + "\n");
            ASSERT_TRUE(hub.waitFor("$MyPass " + row.password + "|")) << row.name;
            hub.send(row.hubAnswer);
        }
        if (row.hubCloses)
            hub.close();
        if (!row.typed.empty()) {
            ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << row.name << "\n" << velt.output();
            velt.write(row.typed);
        }
        ASSERT_TRUE(velt.waitForOutput("* Disconnected from server.\n")) << row.name << "\n" << velt.output();
        velt.write("help\n");
        ASSERT_TRUE(velt.waitForOutput(" quit         Exits Velt\n")) << row.name;
        velt.closeInput();
        EXPECT_EQ(velt.waitForExit(), 0) << row.name;
        const std::string t = stamped(velt.output());
        const std::string waitLine = "[TS] * Reconnecting to " + addressOf(hub) + " in 10 s.\n";
        EXPECT_EQ(t.find("[TS] * Disconnected from server.\n" + waitLine) != std::string::npos, row.retries)
            << row.name << "\n" << t;
        EXPECT_EQ(countOf(t, "Reconnecting"), row.retries ? 1u : 0u) << row.name << "\n" << t;
        EXPECT_EQ(hub.connectionCount(), 1u) << row.name;
    }
}

class UnattendedTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(dir.path().empty());
    }

    void enter(TmuxSession& tty, const std::string& line)
    {
        tty.type(line);
        tty.sendKeys("Enter");
    }

    TempDir dir;
};

TEST_F(UnattendedTerminal, PipedInputEndsTheProgram)
{
    std::string finished = dir.path() + "/finished";
    TmuxSession tty("sh -c 'printf \"help\\njs\\nsayConsole(123);\" | " + Velt + "; echo done > " + finished
        + "; sleep 30'");
    ASSERT_TRUE(waitForFile(finished));
    EXPECT_EQ(readFile(finished), "done\n");
    EXPECT_TRUE(tty.waitForText(" quit         Exits Velt"));
    EXPECT_TRUE(tty.waitForText("] 123"));
}

TEST_F(UnattendedTerminal, ARedirectLeavesAHalfTypedLineAlone)
{
    ScriptedHub hub;
    TmuxSession tty(Velt);
    ASSERT_TRUE(tty.waitForLastRow(":"));
    enter(tty, "connect");
    enter(tty, "127.0.0.1:" + std::to_string(hub.port()));
    enter(tty, "me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    tty.type("half typed");
    ASSERT_TRUE(tty.waitForLastRow(":half typed"));
    hub.send("$Hello me|" + crLfTextsAndARedirect(hub.port()));
    ASSERT_TRUE(tty.waitForText("* Disconnected from server."));
    EXPECT_TRUE(tty.waitForLastRow(":half typed")) << tty.lastNonEmptyRow();
    EXPECT_TRUE(hub.waitForClose());
    std::vector<std::string> rows = tty.screen();
    auto has = [&](const std::string& text) {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("<Verlihub> Welcome."));
    EXPECT_TRUE(has("The hub redirects you to 127.0.0.1:"));
    // The second lines start in the first column.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Second line."), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "1. none"), rows.end());
    enter(tty, "");
    enter(tty, "quit");
}

// In a terminal: the password typed once goes again without a prompt, the
// half-typed line stays through the wait and the new connection, and a
// redirect ends the retrying.
TEST_F(UnattendedTerminal, ReconnectsWithThePasswordAndLeavesTheInputLineAlone)
{
    ScriptedHub hub;
    TmuxSession tty(Velt + " -r " + addressOf(hub) + " me", 80, 50);
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(tty.waitForText("The username \"me\" is passworded."));
    tty.type("secret");
    ASSERT_TRUE(tty.waitForLastRow("[Password] ******"));
    tty.sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$MyPass secret|"));
    hub.send("$Hello me|Rules:\r\nbe nice\r\n|");
    ASSERT_TRUE(tty.waitForText("be nice"));
    hub.close();
    ASSERT_TRUE(tty.waitForText("* Reconnecting to " + addressOf(hub) + " in 10 s."));
    tty.type("half typed");
    ASSERT_TRUE(tty.waitForLastRow(":half typed"));

    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1, PastFirstWait));
    hub.send("$GetPass|", 1);
    ASSERT_TRUE(hub.waitFor("$MyPass secret|", 1));
    hub.send("$Hello me|$ForceMove 127.0.0.1:1|", 1);
    ASSERT_TRUE(tty.waitForText("The hub redirects you to 127.0.0.1:1."));
    EXPECT_TRUE(tty.waitForLastRow(":half typed")) << tty.lastNonEmptyRow();
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText("Unknown command \"half typed\""));

    std::vector<std::string> rows = tty.screen();
    auto count = [&](const std::string& text) {
        return std::count_if(rows.begin(), rows.end(),
            [&](const std::string& row) { return row.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("is passworded."), 2);
    EXPECT_EQ(count("Sent password."), 2);
    EXPECT_EQ(count("Reconnecting to"), 1);
    EXPECT_EQ(count("secret"), 0);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "be nice"), rows.end());
    EXPECT_EQ(hub.connectionCount(), 2u);
    tty.type("quit");
    tty.sendKeys("Enter");
}

// velt -r against a host that never answers: every attempt leaves the input
// line live, ends with its reason, and the next wait follows it.
TEST_F(UnattendedTerminal, RetriesAHostThatNeverAnswersWithTheInputLineLive)
{
    testsupport::UnansweringPort unanswering;
    const std::string address = "127.0.0.1:" + std::to_string(unanswering.port());
    const std::string failure = "* Could not connect to " + address + ": Timed out.";
    const std::chrono::milliseconds pastTimeLimit(15000);
    TmuxSession tty(Velt + " -r " + address + " me", 80, 30);
    ASSERT_TRUE(tty.waitForText("Connecting..."));
    tty.type("first");
    ASSERT_TRUE(tty.waitForLastRow(":first"));
    EXPECT_EQ(tty.rowsWith("Could not connect"), 0u);
    ASSERT_TRUE(tty.waitForText(failure, pastTimeLimit));
    ASSERT_TRUE(tty.waitForText("* Reconnecting to " + address + " in 10 s."));

    ASSERT_TRUE(tty.waitForRowsWith("Connecting...", 2, PastFirstWait));
    tty.type(" second");
    ASSERT_TRUE(tty.waitForLastRow(":first second"));
    EXPECT_EQ(tty.rowsWith("Could not connect"), 1u);
    ASSERT_TRUE(tty.waitForText("* Reconnecting to " + address + " in 20 s.", pastTimeLimit));
    EXPECT_TRUE(tty.waitForLastRow(":first second")) << tty.lastNonEmptyRow();

    std::vector<std::string> shown;
    for (const std::string& row : tty.screen()) {
        for (const char* text : { "Connecting...", "Could not connect", "Reconnecting" })
            if (row.find(text) != std::string::npos)
                shown.push_back(text);
    }
    const std::vector<std::string> expected = { "Connecting...", "Could not connect", "Reconnecting",
        "Connecting...", "Could not connect", "Reconnecting" };
    EXPECT_EQ(shown, expected);
    tty.sendKeys("Enter");
    enter(tty, "quit");
}

} // namespace
