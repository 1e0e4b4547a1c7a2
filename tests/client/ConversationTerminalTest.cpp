// Conversations in a real terminal (tmux) against a scripted hub: mentions
// and private messages in bold with one bell, none of it with NO_COLOR,
// TERM=dumb or --no-bell, and Tab and Up in the private conversation.

#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using testsupport::ScriptedHub;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";
const std::string Bold = "\033[1m";

class TerminalConversation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
    }

    // velt with options under env with settings, logged in as me beside
    // alice and bob, every byte it writes from then on recorded afresh.
    void start(const std::string& settings, const std::string& options = "")
    {
        tty.reset();
        std::remove(recording().c_str());
        tty.reset(new TmuxSession("env -u NO_COLOR " + settings + " " + Velt + " " + options));
        ASSERT_TRUE(tty->waitForLastRow(":"));
        tty->recordOutput(recording());
        connection = hub.connectionCount();
        enter("connect 127.0.0.1:" + std::to_string(hub.port()) + " me");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|", connection));
        hub.send("$Hello me|$NickList alice$$bob$$me$$|", connection);
        ASSERT_TRUE(tty->waitForText("* Joins: me"));
        // The log-in is over once our own info has gone out.
        ASSERT_TRUE(hub.waitFor("$MyINFO $ALL me <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|", connection));
    }

    void enter(const std::string& line)
    {
        tty->type(line);
        tty->sendKeys("Enter");
    }

    std::string recording() const { return dir.path() + "/terminal.out"; }

    // The recorded bytes, once they hold text (the terminal shows a line
    // before tmux has handed it to the recorder).
    std::string recorded(const std::string& text)
    {
        std::string bytes;
        testsupport::waitUntil([&] {
            bytes = testsupport::readFile(recording());
            return bytes.find(text) != std::string::npos;
        });
        return bytes;
    }

    // The row that shows text, with its attributes.
    std::string rowWithAttributes(const std::string& text)
    {
        for (const std::string& row : tty->screenWithAttributes()) {
            if (row.find(text) != std::string::npos)
                return row;
        }
        return "";
    }

    // Sends mentions, a private message, a plain line and our own line, and
    // returns what the terminal got, up to the marker after them.
    std::string chatWithMentions()
    {
        hub.send("<bob> hey ME, look|<bob> me again|$To: me From: bob $<bob> psst|<alice> nothing here|"
                 "<me> me myself|* status|<bob> done|",
            connection);
        EXPECT_TRUE(tty->waitForText("<bob> done"));
        return recorded("<bob> done");
    }

    testsupport::TempDir dir;
    ScriptedHub hub;
    std::unique_ptr<TmuxSession> tty;
    size_t connection = 0;
};

TEST_F(TerminalConversation, MentionsAndPrivateMessagesAreBoldAndRingOnce)
{
    start("");
    const std::string out = chatWithMentions();
    EXPECT_NE(out.find(Bold + "<bob> hey ME, look"), std::string::npos) << out;
    EXPECT_NE(out.find(Bold + "<bob> me again"), std::string::npos) << out;
    EXPECT_NE(out.find(Bold + "[bob -> me] psst"), std::string::npos) << out;
    EXPECT_NE(out.find("\033[0m <alice> nothing here"), std::string::npos) << out;
    EXPECT_NE(out.find("\033[0m <me> me myself"), std::string::npos) << out;
    // Three lines that alert, well within ten seconds: one bell.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1) << out;
    // The time stamp and the status line dimmer, in the terminal's own
    // colours: no colour sequence at all.
    EXPECT_NE(out.find("\033[2m* * status"), std::string::npos) << out;
    EXPECT_EQ(out.find("\033[3"), std::string::npos) << out;
    EXPECT_EQ(out.find("38;"), std::string::npos) << out;
    // The terminal shows them so.
    EXPECT_NE(rowWithAttributes("hey ME, look").find("\033[1m"), std::string::npos)
        << rowWithAttributes("hey ME, look");
    EXPECT_EQ(rowWithAttributes("nothing here").find("\033[1m"), std::string::npos)
        << rowWithAttributes("nothing here");
}

TEST_F(TerminalConversation, NoBellKeepsTheBoldAndDropsTheBell)
{
    start("", "--no-bell");
    const std::string out = chatWithMentions();
    EXPECT_NE(out.find(Bold + "<bob> hey ME, look"), std::string::npos) << out;
    EXPECT_NE(out.find(Bold + "[bob -> me] psst"), std::string::npos) << out;
    EXPECT_EQ(out.find('\a'), std::string::npos) << out;
}

TEST_F(TerminalConversation, NoColorAndADumbTerminalGetNoAttributesAndNoBell)
{
    for (const char* settings : { "NO_COLOR=1", "TERM=dumb" }) {
        SCOPED_TRACE(settings);
        start(settings);
        const std::string out = chatWithMentions();
        EXPECT_NE(out.find("<bob> hey ME, look"), std::string::npos) << out;
        EXPECT_EQ(out.find('\033'), std::string::npos) << out;
        EXPECT_EQ(out.find('\a'), std::string::npos) << out;
    }
}

TEST_F(TerminalConversation, PrivateMessagesGoOutAsTypedAndHubCommandsStayChat)
{
    start("");
    const size_t before = hub.received(connection).size();
    hub.send("$To: me From: alice $<alice> ping|", connection);
    ASSERT_TRUE(tty->waitForText("[alice -> me] ping"));
    enter("msg bob a|b & $c");
    ASSERT_TRUE(tty->waitForText("[me -> bob] a|b & $c"));
    enter("say");
    enter("/r pong");
    enter("/msg nobody hello");
    ASSERT_TRUE(tty->waitForText("* No user nobody on this hub."));
    enter("+help");
    enter("/me x");
    ASSERT_TRUE(hub.waitFor("<me> /me x|", connection));
    EXPECT_EQ(hub.received(connection).substr(before),
        "$To: bob From: me $<me> a&#124;b &amp; &#36;c|$To: alice From: me $<me> pong|<me> +help|<me> /me x|");
    EXPECT_TRUE(tty->waitForText("[me -> alice] pong"));
    EXPECT_TRUE(tty->waitForLastRow(": <me>"));
}

TEST_F(TerminalConversation, TabAndUpWorkInThePrivateConversation)
{
    start("");
    enter("say");
    tty->type("/msg al");
    tty->sendKeys("Tab");
    ASSERT_TRUE(tty->waitForLastRow(": <me> /msg alice"));
    tty->type("hi");
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$To: alice From: me $<me> hi|", connection));
    ASSERT_TRUE(tty->waitForText("[me -> alice] hi"));
    enter("");
    enter("msg");
    ASSERT_TRUE(tty->waitForLastRow("[Nick]"));
    tty->type("b");
    tty->sendKeys("Tab");
    ASSERT_TRUE(tty->waitForLastRow("[Nick] bob"));
    tty->sendKeys("Enter");
    ASSERT_TRUE(tty->waitForLastRow(": <me -> bob>"));
    enter("first");
    ASSERT_TRUE(hub.waitFor("$To: bob From: me $<me> first|", connection));
    tty->type("al");
    tty->sendKeys("Tab");
    ASSERT_TRUE(tty->waitForLastRow(": <me -> bob> alice:"));
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    tty->sendKeys("BSpace");
    ASSERT_TRUE(tty->waitForLastRow(": <me -> bob>"));
    tty->sendKeys("Up");
    ASSERT_TRUE(tty->waitForLastRow(": <me -> bob> first"));
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$To: bob From: me $<me> first|$To: bob From: me $<me> first|", connection));
    enter("");
    ASSERT_TRUE(tty->waitForLastRow(":"));
}

} // namespace
