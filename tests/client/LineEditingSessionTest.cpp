// Editing the input line as a user does it: keys sent to the program in a
// real terminal (tmux), the row and the cursor read back from the screen,
// and the lines edited that way arriving at a scripted hub whole. From a
// pipe the same bytes keep the meanings they always had.

#include "tests/client/PlainSession.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::ScriptedHub;
using testsupport::TmuxSession;

const std::string AUmlaut = "\xC3\xA4";
const std::string Han = "\xE6\xBC\xA2"; // two columns wide

std::string letters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

class LineEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
    }

    void start(int width = 80)
    {
        tty.reset(new TmuxSession(testsupport::Velt, width));
        ASSERT_TRUE(tty->waitForLastRow(":"));
    }

    void enter(const std::string& line)
    {
        tty->type(line);
        tty->sendKeys("Enter");
    }

    void joinAndSay()
    {
        enter("connect");
        enter("127.0.0.1:" + std::to_string(hub.port()));
        enter("me");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
        hub.send("$Hello me|");
        ASSERT_TRUE(tty->waitForText("Joined the hub as 'me'."));
        enter("say");
        ASSERT_TRUE(tty->waitForCursor(": <me>", 7));
    }

    struct Step {
        std::string keys; // tmux key names, or "=" and literal text
        std::string row;  // the input row, trailing blanks left off
        int cursor;
    };

    void run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.keys.compare(0, 1, "=") == 0)
                tty->type(step.keys.substr(1));
            else
                tty->sendKeys(step.keys);
            EXPECT_TRUE(tty->waitForCursor(step.row, step.cursor))
                << step.keys << " gave " << tty->lastNonEmptyRow() << " with the cursor in column "
                << tty->cursorColumn();
        }
    }

    ScriptedHub hub;
    std::unique_ptr<TmuxSession> tty;
};

TEST_F(LineEditing, KeysMoveAndDeleteAtTheCursor)
{
    start();
    run({
        { "=world", ":world", 6 },
        { "Home", ":world", 1 },
        { "=hello ", ":hello world", 7 },
        { "End", ":hello world", 12 },
        { "C-Left", ":hello world", 7 },
        { "M-b", ":hello world", 1 },
        { "M-f", ":hello world", 6 },
        { "C-Right", ":hello world", 12 },
        { "Left Left", ":hello world", 10 },
        { "DC", ":hello word", 10 },
        { "BSpace", ":hello wod", 9 },
        { "C-k", ":hello wo", 9 },
        { "C-w", ":hello", 7 },
        { "C-a", ":hello", 1 },
        { "C-e", ":hello", 7 },
        { "M-BSpace", ":", 1 },
        { "=xx help", ":xx help", 8 },
        { "Left Left Left Left", ":xx help", 4 },
        { "C-u", ":help", 1 },
        { "Right Right Right Right Right", ":help", 5 },
    });
    tty->sendKeys("Enter");
    EXPECT_TRUE(tty->waitForText("quit"));
    EXPECT_TRUE(tty->waitForCursor(":", 1));
}

TEST_F(LineEditing, CharactersAreWholeAndWideOnesTakeTwoColumns)
{
    start();
    joinAndSay();
    run({
        { "=a" + Han + "b", ": <me> a" + Han + "b", 11 },
        { "Left", ": <me> a" + Han + "b", 10 },
        { "Left", ": <me> a" + Han + "b", 8 },
        { "=" + AUmlaut, ": <me> a" + AUmlaut + Han + "b", 9 },
        { "Right DC", ": <me> a" + AUmlaut + Han, 11 },
        { "Home DC", ": <me> " + AUmlaut + Han, 7 },
        { "End", ": <me> " + AUmlaut + Han, 10 },
    });
    tty->sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<me> " + AUmlaut + Han + "|"));
}

// 130 characters at width 120: the end in view with its last character,
// the start when the cursor is there, and an insertion there reaching the
// hub with the whole line.
TEST_F(LineEditing, ALongLineScrollsToTheCursor)
{
    start(120);
    joinAndSay();
    const std::string line = letters(130 - 7);
    const std::string typed = "<me> " + line; // as the row holds it, after ": "
    tty->type(line);
    ASSERT_TRUE(tty->waitForCursor(": <me> (...)" + line.substr(line.size() - 107), 119))
        << tty->lastNonEmptyRow();
    run({
        { "Home", ": <me> " + line.substr(0, 107) + "(...)", 7 },
        { "=X", ": <me> X" + line.substr(0, 106) + "(...)", 8 },
        { "End", ": <me> (...)" + line.substr(line.size() - 107), 119 },
    });
    // Moving back from the end holds the view until the margin.
    for (int i = 0; i < 20; ++i)
        tty->sendKeys("Left");
    EXPECT_TRUE(tty->waitForCursor(": <me> (...)" + line.substr(line.size() - 107), 99));
    // Every redraw stayed on its row.
    for (const std::string& row : tty->rowsAboveLastRow())
        EXPECT_EQ(row.find("abcdefghij"), std::string::npos) << "wrapped: " << row;
    tty->sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<me> X" + line + "|"));
    EXPECT_TRUE(tty->waitForCursor(": <me>", 7));
}

TEST_F(LineEditing, LinesArrivingAboveLeaveTheCursorWhereItWas)
{
    start();
    joinAndSay();
    run({ { "=hello world", ": <me> hello world", 18 }, { "M-b", ": <me> hello world", 13 } });
    hub.send("<bob> hi there|");
    ASSERT_TRUE(tty->waitForText("<bob> hi there"));
    EXPECT_TRUE(tty->waitForCursor(": <me> hello world", 13)) << tty->cursorColumn();
    run({ { "=big ", ": <me> hello big world", 17 } });
    tty->sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<me> hello big world|"));
}

TEST_F(LineEditing, PasswordsEditAsStars)
{
    start();
    enter("connect");
    enter("127.0.0.1:" + std::to_string(hub.port()));
    enter("reguser");
    ASSERT_TRUE(hub.waitFor("$ValidateNick reguser|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(tty->waitForCursor("[Password]", 11));
    run({
        { "=sec" + AUmlaut + "et", "[Password] ******", 17 },
        { "Left Left", "[Password] ******", 15 },
        { "BSpace", "[Password] *****", 14 },
        { "=r", "[Password] ******", 15 },
    });
    tty->sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("$MyPass secret|"));
}

TEST_F(LineEditing, TabCompletesTheNickAtTheCursor)
{
    start();
    joinAndSay();
    hub.send("$NickList me$$albert$$Alice$$|");
    run({
        { "=hi al, bye", ": <me> hi al, bye", 17 },
        { "Left Left Left Left Left", ": <me> hi al, bye", 12 },
        { "Tab", ": <me> hi Alice, bye", 15 },
        { "Tab", ": <me> hi albert, bye", 16 },
    });
    tty->sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<me> hi albert, bye|"));
    // At the end of the line, as before.
    run({ { "=al", ": <me> al", 9 }, { "Tab", ": <me> Alice:", 14 } });
}

TEST_F(LineEditing, HistoryRecallsWithTheCursorAtTheEnd)
{
    start();
    enter("help");
    ASSERT_TRUE(tty->waitForCursor(":", 1));
    run({
        { "Up", ":help", 5 },
        { "Home", ":help", 1 },
        { "Down", ":", 1 },
        { "Up", ":help", 5 },
    });
}

// The cursor in the middle of a long line when the terminal narrows: the row
// that the terminal wrapped is blanked and drawn again at the new width.
TEST_F(LineEditing, ACursorInsideALongLineSurvivesANarrowerTerminal)
{
    start();
    const std::string line = letters(70);
    tty->type(line);
    ASSERT_TRUE(tty->waitForCursor(":" + line, 71));
    for (int i = 0; i < 30; ++i)
        tty->sendKeys("Left");
    ASSERT_TRUE(tty->waitForCursor(":" + line, 41));
    tty->resize(40);
    EXPECT_TRUE(tty->waitForCursor(":(...)" + line.substr(17, 28) + "(...)", 29)) << tty->lastNonEmptyRow();
    std::vector<std::string> rows = tty->rowsAboveLastRow();
    for (const std::string& row : rows)
        EXPECT_EQ(row.find("abcdefghij"), std::string::npos) << "left over: " << row;
}

using PlainLineEditing = testsupport::Session;

// From a pipe, control bytes are added to the line, a key without a
// character changes nothing, Escape is dropped and Backspace removes the
// last character: the editing keys of a terminal have no meaning there.
TEST_F(PlainLineEditing, PipedBytesKeepTheirMeanings)
{
    logIn();
    type("say");
    velt->write("a\x01" "b\x1b[Dc\x1b" "bd\x15\x17" "e\x0b\x1b[3~\x1b[H\x7f\n");
    EXPECT_TRUE(hub.waitFor("<me> a\x01" "bcbd\x15\x17" "e|")) << hub.received();
    type("");
    quit();
}

} // namespace
