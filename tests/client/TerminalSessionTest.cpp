// The program in a real terminal (tmux) with a scripted hub: the input line
// stays on the bottom row while hub lines scroll above it.

#include "tests/support/ScriptedHub.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptedHub;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
        tty.reset(new TmuxSession(Velt));
        ASSERT_TRUE(tty->waitForLastRow(":"));
    }

    void enter(const std::string& line)
    {
        tty->type(line);
        tty->sendKeys("Enter");
    }

    void logIn()
    {
        enter("connect");
        enter("127.0.0.1:" + std::to_string(hub.port()));
        enter("me");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
        hub.send("$Hello me|");
        ASSERT_TRUE(tty->waitForText("Joined the hub as 'me'."));
    }

    ScriptedHub hub;
    std::unique_ptr<TmuxSession> tty;
};

TEST_F(TerminalSession, HubLinesScrollAboveAHalfTypedLine)
{
    logIn();
    tty->type("half typed");
    ASSERT_TRUE(tty->waitForLastRow(":half typed"));
    std::string burst;
    for (int i = 0; i < 40; ++i)
        burst += "<bob> line " + std::to_string(i) + "|";
    hub.send(burst);
    ASSERT_TRUE(tty->waitForText("<bob> line 39"));
    EXPECT_TRUE(tty->waitForLastRow(":half typed")) << tty->lastNonEmptyRow();
    std::vector<std::string> rows = tty->screen();
    // The newest hub line sits right above the input line, unbroken.
    int last = static_cast<int>(rows.size()) - 1;
    while (last > 0 && rows[last].empty())
        --last;
    ASSERT_GT(last, 0);
    EXPECT_NE(rows[last - 1].find("] <bob> line 39"), std::string::npos) << rows[last - 1];
    tty->type(" more");
    EXPECT_TRUE(tty->waitForLastRow(":half typed more"));
}

TEST_F(TerminalSession, PasswordShowsOnlyAsterisks)
{
    enter("connect");
    enter("127.0.0.1:" + std::to_string(hub.port()));
    enter("reguser");
    ASSERT_TRUE(hub.waitFor("$ValidateNick reguser|"));
    tty->type("sec");
    ASSERT_TRUE(tty->waitForLastRow(":sec"));
    hub.send("$GetPass|");
    // What was typed stays and is shown masked.
    ASSERT_TRUE(tty->waitForLastRow("[Password] ***"));
    tty->type("ret");
    ASSERT_TRUE(tty->waitForLastRow("[Password] ******"));
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$MyPass secret|"));
    ASSERT_TRUE(tty->waitForText("Sent password."));
    ASSERT_TRUE(tty->waitForLastRow(":"));
    for (const std::string& row : tty->screen())
        EXPECT_EQ(row.find("secret"), std::string::npos) << row;
    enter("quit");
}

} // namespace
