// The program in a real terminal (tmux) with a scripted hub: the input line
// stays on the bottom row while hub lines scroll above it.

#include "tests/support/LoopbackServer.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using testsupport::ScriptedHub;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

// Gives each test its own scripted hub and the program in a terminal of 80 columns. Tests send
// keys through tty and hub lines through hub, then wait on the screen or on the received bytes,
// because neither side reports when it has finished.
class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, and the test body does not run, so the tests may use tty
        // without checking it.
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
        start(80);
    }

    // Can be called again in a test to get a fresh program at another width.
    void start(int width)
    {
        // Ends the old session first. The reset below alone would create the new session while the
        // old one was still running.
        tty.reset();
        tty.reset(new TmuxSession(Velt, width));
        // Keys sent before the prompt is up could arrive before the program has set up its
        // terminal.
        ASSERT_TRUE(tty->waitForLastRow(":"));
    }

    // Returns as soon as the keys are sent. The caller has to wait for the effect it needs.
    void enter(const std::string& line)
    {
        tty->type(line);
        tty->sendKeys("Enter");
    }

    // Stops once the hub has been asked about the nick, so a test can go on with either a welcome
    // or a password request.
    void connectAs(const std::string& nick)
    {
        enter("connect");
        enter("127.0.0.1:" + std::to_string(hub.port()));
        enter(nick);
        // A failure here leaves this helper but not the calling test, which goes on and fails at
        // its next wait.
        ASSERT_TRUE(hub.waitFor("$ValidateNick " + nick + "|"));
    }

    void logIn()
    {
        connectAs("me");
        hub.send("$Hello me|");
        ASSERT_TRUE(tty->waitForText("Joined the hub as 'me'."));
    }

    std::vector<std::string> rowsAboveInput() { return tty->rowsAboveLastRow(); }

    // Declared before tty and so destroyed after it: the program's terminal goes first, while the
    // hub still exists.
    ScriptedHub hub;
    std::unique_ptr<TmuxSession> tty;
};

TEST_F(TerminalSession, HubLinesScrollAboveAHalfTypedLine)
{
    logIn();
    tty->type("half typed");
    ASSERT_TRUE(tty->waitForLastRow(":half typed"));
    // The forty lines go out in one send, so they arrive in quick succession and the input line
    // has to be restored below them.
    std::string burst;
    for (int i = 0; i < 40; ++i)
        burst += "<bob> line " + std::to_string(i) + "|";
    hub.send(burst);
    ASSERT_TRUE(tty->waitForText("<bob> line 39"));
    EXPECT_TRUE(tty->waitForLastRow(":half typed")) << tty->lastNonEmptyRow();
    std::vector<std::string> rows = tty->screen();
    // The newest hub line sits right above the input line, unbroken.
    int last = static_cast<int>(rows.size()) - 1;
    // Rows below the input line may be blank, so the search for it starts at the bottom and moves
    // up to the first row with text.
    while (last > 0 && rows[last].empty())
        --last;
    ASSERT_GT(last, 0);
    // The bracket closes the time stamp. Finding it directly before the nick shows that no typed
    // text got into the hub line.
    EXPECT_NE(rows[last - 1].find("] <bob> line 39"), std::string::npos) << rows[last - 1];
    // Typing on shows that the half-typed text is still in the edit buffer and was not merely left
    // on the screen.
    tty->type(" more");
    EXPECT_TRUE(tty->waitForLastRow(":half typed more"));
}

TEST_F(TerminalSession, PasswordShowsOnlyAsterisks)
{
    connectAs("reguser");
    // Typed as a command, before the hub asks. The prompt takes these three letters over, and the
    // hub later gets "sec" and "ret" as one password.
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
    // Waits for the prompt to be replaced, so that the scan below reads the final screen.
    ASSERT_TRUE(tty->waitForLastRow(":"));
    for (const std::string& row : tty->screen())
        EXPECT_EQ(row.find("secret"), std::string::npos) << row;
    enter("quit");
}

// Two bytes in UTF-8 but one column, so bytes, columns and characters can be told apart.
const std::string AUmlaut = "\xC3\xA4";
const std::string Han = "\xE6\xBC\xA2"; // two columns wide
const std::string Ji = "\xE5\xAD\x97";

TEST_F(TerminalSession, BackspaceRemovesAWholeCharacter)
{
    logIn();
    enter("say");
    ASSERT_TRUE(tty->waitForLastRow(": <me>"));
    // Backspace has to take both bytes of the umlaut. Removing one would leave half a character
    // between "x" and "y" in the line the hub gets.
    tty->type("x" + AUmlaut);
    tty->sendKeys("BSpace");
    tty->type("y");
    ASSERT_TRUE(tty->waitForLastRow(": <me> xy"));
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("<me> xy|"));
    tty->type(Han + Ji);
    ASSERT_TRUE(tty->waitForLastRow(": <me> " + Han + Ji));
    // Here one key has to remove three bytes and clear two columns.
    tty->sendKeys("BSpace");
    ASSERT_TRUE(tty->waitForLastRow(": <me> " + Han));
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("<me> " + Han + "|"));
}

TEST_F(TerminalSession, PasswordShowsOneStarPerCharacter)
{
    connectAs("reguser");
    hub.send("$GetPass|");
    ASSERT_TRUE(tty->waitForLastRow("[Password]"));
    // Three characters, but six bytes and four columns. Three stars therefore mean that characters
    // are counted.
    tty->type("p" + AUmlaut + Han);
    ASSERT_TRUE(tty->waitForLastRow("[Password] ***"));
    tty->sendKeys("BSpace");
    ASSERT_TRUE(tty->waitForLastRow("[Password] **"));
    tty->type(Ji);
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$MyPass p" + AUmlaut + Ji + "|"));
    // The entered line printed above the input line is masked as well: p, the umlaut and the new
    // character make three stars again.
    EXPECT_TRUE(tty->waitForText("[Password] ***"));
}

// ":" and a long line as a terminal of the width shows them: "(...)" and the
// end, in one column less than the width, with the cursor after it.
std::string longInputRow(const std::string& typed, size_t width)
{
    // The seven columns are one for ":", five for "(...)" and one for the cursor. At width 80 this
    // leaves the last 73 characters. The typed text must be at least that long, or the subtraction
    // below wraps round and substr throws.
    size_t tail = width - 7;
    return ":(...)" + typed.substr(typed.size() - tail);
}

// Counts 1, 2, ... 9, 0, 1 and so on, so "1234" recurs every ten characters and a piece of wrapped
// input is easy to find.
std::string digits(size_t count)
{
    std::string text;
    for (size_t i = 1; i <= count; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

TEST_F(TerminalSession, InputLineFitsNarrowAndWideTerminals)
{
    // Longer than both terminals, so at either width the line ends up in its shortened form.
    const std::string typed = digits(250);
    for (int width : { 40, 200 }) {
        start(width);
        // With the colon this takes 31 columns and fits into 40, so the line is first shown whole
        // and then has to switch form as it grows.
        tty->type(typed.substr(0, 30));
        ASSERT_TRUE(tty->waitForLastRow(":" + typed.substr(0, 30))) << width;
        tty->type(typed.substr(30));
        EXPECT_TRUE(tty->waitForLastRow(longInputRow(typed, width))) << width << ": " << tty->lastNonEmptyRow();
        // Every redraw stayed on its row: nothing wrapped onto the rows above.
        for (const std::string& row : rowsAboveInput())
            EXPECT_EQ(row.find("1234"), std::string::npos) << width << ": " << row;
        // Comes after the scan, because entering the line prints its digits above the input line.
        // The added x makes sure that it is no command.
        enter("x");
        EXPECT_TRUE(tty->waitForText("Unknown command")) << width;
        EXPECT_TRUE(tty->waitForLastRow(":")) << width;
    }
}

TEST_F(TerminalSession, InputLineFollowsTheTerminalWhenItChangesSize)
{
    const std::string typed = digits(100);
    tty->type(typed);
    ASSERT_TRUE(tty->waitForLastRow(longInputRow(typed, 80)));
    // The row drawn at 80 takes 79 columns and does not fit into 40. What is left of it would turn
    // up in the rows checked below.
    tty->resize(40);
    EXPECT_TRUE(tty->waitForLastRow(longInputRow(typed, 40))) << tty->lastNonEmptyRow();
    for (const std::string& row : rowsAboveInput())
        EXPECT_EQ(row.find("1234"), std::string::npos) << row;
    tty->resize(120);
    // At 120 columns the colon and 100 digits fit again. The whole text must return, so narrowing
    // may shorten the display but not the line itself.
    EXPECT_TRUE(tty->waitForLastRow(":" + typed)) << tty->lastNonEmptyRow();
}

TEST_F(TerminalSession, ScriptOutputPrintsAboveTheInputLine)
{
    enter("js");
    ASSERT_TRUE(tty->waitForLastRow("$"));
    enter("var x = 5; x.dump();");
    ASSERT_TRUE(tty->waitForText("> '' = '5' INTEGER"));
    // A message without a line break of its own still gets its row.
    enter("var f = function g() {};");
    ASSERT_TRUE(tty->waitForText("Functions not defined at statement-level are not meant to have a name"));
    tty->type("half");
    // Once this is drawn, the output of both scripts is above it and the rows can be read.
    ASSERT_TRUE(tty->waitForLastRow("$half"));
    std::vector<std::string> rows = rowsAboveInput();
    // The rows are indexed from the end. With fewer than four, the unsigned subtraction would wrap
    // round.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[rows.size() - 4], "$var x = 5; x.dump();");
    EXPECT_EQ(rows[rows.size() - 3], "> '' = '5' INTEGER");
    EXPECT_EQ(rows[rows.size() - 2], "$var f = function g() {};");
    EXPECT_EQ(rows[rows.size() - 1], "Functions not defined at statement-level are not meant to have a name");
}

// Lines are remembered separately for command and JS mode, and each list survives a switch to the
// other.
TEST_F(TerminalSession, UpAndDownRecallTheLinesOfTheMode)
{
    enter("help");
    enter("users");
    enter("js");
    enter("1 + 1;");
    tty->sendKeys("Up");
    ASSERT_TRUE(tty->waitForLastRow("$1 + 1;"));
    tty->sendKeys("Down");
    ASSERT_TRUE(tty->waitForLastRow("$"));
    // Down has just emptied the line, so this Enter leaves JS mode instead of running the recalled
    // script again.
    tty->sendKeys("Enter");
    ASSERT_TRUE(tty->waitForLastRow(":"));
    // Each step starts from where the one before left off. The history holds help, users and js:
    // the fourth Up stays on the oldest, and Down past the newest gives an empty line where a
    // further Down changes nothing.
    struct {
        const char* key;
        const char* row;
    } const steps[] = {
        { "Up", ":js" }, { "Up", ":users" }, { "Up", ":help" }, { "Up", ":help" }, { "Down", ":users" },
        { "Down", ":js" }, { "Down", ":" }, { "Down", ":" }, { "Left", ":" }, { "F5", ":" },
    };
    for (const auto& step : steps) {
        tty->sendKeys(step.key);
        EXPECT_TRUE(tty->waitForLastRow(step.row)) << step.key << " gave " << tty->lastNonEmptyRow();
    }
    enter("js");
    tty->sendKeys("Up");
    EXPECT_TRUE(tty->waitForLastRow("$1 + 1;"));
}

TEST_F(TerminalSession, HistoryNeverKeepsThePassword)
{
    connectAs("reguser");
    hub.send("$GetPass|");
    ASSERT_TRUE(tty->waitForLastRow("[Password]"));
    // Nothing may be recalled at the password prompt. A recalled line would end up in front of
    // "secret" in what the hub receives.
    tty->sendKeys("Up");
    tty->type("secret");
    tty->sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$MyPass secret|"));
    ASSERT_TRUE(tty->waitForText("Sent password."));
    // Up stops at the oldest line, which is the "connect" that began the session, so surplus
    // presses do not matter.
    for (const char* key : { "Up", "Up", "Up" })
        tty->sendKeys(key);
    EXPECT_TRUE(tty->waitForLastRow(":connect")) << tty->lastNonEmptyRow();
}

TEST_F(TerminalSession, TabCompletesNicksInSayMode)
{
    logIn();
    hub.send("$NickList me$$albert$$Alice$$bob$$|");
    // Tab completes from the users the client knows by then.
    ASSERT_TRUE(tty->waitForText("* Joins: bob"));
    enter("say");
    ASSERT_TRUE(tty->waitForLastRow(": <me>"));
    // Matching ignores case and puts in the nick as the user spells it. At the start of the line a
    // colon follows. Several matches take turns: "al" gives Alice, then albert, then Alice again.
    struct {
        const char* typed;
        const char* tabs;
        const char* row;
    } const cases[] = {
        { "BO", "1", ": <me> bob:" },
        { "hi al", "1", ": <me> hi Alice" },
        { "hi al", "2", ": <me> hi albert" },
        { "hi al", "3", ": <me> hi Alice" },
        { "hi zed", "1", ": <me> hi zed" },
    };
    for (const auto& c : cases) {
        tty->type(c.typed);
        // The count is held as a digit character, so '3' - '0' gives three presses.
        for (int i = 0; i < c.tabs[0] - '0'; ++i)
            tty->sendKeys("Tab");
        EXPECT_TRUE(tty->waitForLastRow(c.row)) << c.typed << " gave " << tty->lastNonEmptyRow();
        // More than the longest row needs. On an empty line Backspace does nothing, and the next
        // case starts from an empty one.
        for (size_t i = 0; i < 20; ++i)
            tty->sendKeys("BSpace");
        ASSERT_TRUE(tty->waitForLastRow(": <me>"));
    }
    tty->type("ye");
    tty->sendKeys("Tab");
    tty->type("ok");
    tty->sendKeys("Enter");
    // With no nick to complete, Tab adds nothing.
    EXPECT_TRUE(hub.waitFor("<me> yeok|"));
    tty->type("b");
    tty->sendKeys("Tab");
    tty->type("hello");
    tty->sendKeys("Enter");
    // The space after the colon comes from the completion, since the test typed just "b" and
    // "hello".
    EXPECT_TRUE(hub.waitFor("<me> bob: hello|"));
}

TEST_F(TerminalSession, FailedConnectSaysWhyAboveTheInputLine)
{
    testsupport::RefusingPort refusing;
    const std::string address = "127.0.0.1:" + std::to_string(refusing.port());
    enter("connect");
    enter(address);
    enter("me");
    ASSERT_TRUE(tty->waitForText("* Could not connect to " + address + ": Connection refused."));
    EXPECT_TRUE(tty->waitForLastRow(":"));
    std::vector<std::string> rows = rowsAboveInput();
    // back() on an empty list is undefined, so the test has to stop here if there are no rows.
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find("] * Could not connect to " + address + ": Connection refused."), std::string::npos)
        << rows.back();
}

// The rows that contain each text, bottom-most first found; npos for one
// that is missing.
std::vector<size_t> rowsOf(const std::vector<std::string>& rows, const std::vector<std::string>& texts)
{
    std::vector<size_t> found;
    for (const std::string& text : texts) {
        // A later match overwrites an earlier one: in rows a, b, a the text "a" gives 2. Each text
        // adds one entry, so the result has the order of the texts, and sorted positions mean that
        // they appear in that order on the screen.
        size_t at = std::string::npos;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].find(text) != std::string::npos)
                at = i;
        found.push_back(at);
    }
    return found;
}

// A host that never answers: the input line stays live through the whole
// attempt, commands meanwhile find no connection, and the attempt still ends
// with its reason above the line being typed.
TEST_F(TerminalSession, TypingGoesOnWhileAHostNeverAnswers)
{
    testsupport::UnansweringPort unanswering;
    const std::string address = "127.0.0.1:" + std::to_string(unanswering.port());
    enter("connect");
    enter(address);
    enter("me");
    ASSERT_TRUE(tty->waitForText("Connecting..."));
    tty->type("users");
    ASSERT_TRUE(tty->waitForLastRow(":users"));
    tty->sendKeys("Enter");
    ASSERT_TRUE(tty->waitForText("Not connected!"));
    // Left unfinished on purpose, so that the failure message arrives while there is text it could
    // disturb.
    tty->type("half typed");
    ASSERT_TRUE(tty->waitForLastRow(":half typed"));
    // All of that while the attempt was under way.
    EXPECT_EQ(tty->rowsWith("Could not connect"), 0u);
    const std::string failure = "] * Could not connect to " + address + ": Timed out.";
    ASSERT_TRUE(tty->waitForText(failure, std::chrono::milliseconds(15000)));
    EXPECT_TRUE(tty->waitForLastRow(":half typed")) << tty->lastNonEmptyRow();
    std::vector<size_t> at = rowsOf(tty->screen(), { "Connecting...", ":users", "Not connected!", failure });
    // npos is the largest value, so a missing text sorts to the end. If one is missing and the
    // list is still sorted, its last entry is npos too, which the second condition rejects.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos);
}

// close, connect and quit during an attempt drop it: it never reports, the
// retrying stops, and the program ends cleanly (a sanitizer's report at exit
// would show in the exit status).
TEST_F(TerminalSession, CloseConnectAndQuitDropAnAttemptUnderWay)
{
    testsupport::UnansweringPort unanswering;
    const std::string nowhere = "127.0.0.1:" + std::to_string(unanswering.port());
    // The outer shell prints the program's exit status, and its sleep keeps the window open to
    // read it. This test leaves the fixture's own program idle.
    TmuxSession shell("sh -c '" + Velt + " -r " + nowhere + " me; echo velt ended $?; sleep 30'", 80, 40);
    auto enterInShell = [&](const std::string& line) {
        shell.type(line);
        shell.sendKeys("Enter");
    };
    ASSERT_TRUE(shell.waitForText("Connecting..."));
    enterInShell("close");
    ASSERT_TRUE(shell.waitForText("Closed the hub."));
    for (const std::string& line : { std::string("connect"), nowhere, std::string("me") })
        enterInShell(line);
    // The first row comes from the address on the command line, the second from the connect just
    // typed.
    ASSERT_TRUE(shell.waitForRowsWith("Connecting...", 2));
    enterInShell("connect");
    // An attempt under way does not count as a connection. The question for an address appears
    // instead of "Already connected!".
    ASSERT_TRUE(shell.waitForLastRow("-- Address?"));
    enterInShell("127.0.0.1:" + std::to_string(hub.port()));
    enterInShell("me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(shell.waitForText("Joined the hub as 'me'."));
    // Past the time limit of both dropped attempts, neither has spoken.
    EXPECT_FALSE(shell.waitForText("Could not connect", std::chrono::milliseconds(9000)));
    EXPECT_EQ(shell.rowsWith("Reconnecting"), 0u);
    // The dropped attempts must not have been redirected or repeated towards this hub.
    EXPECT_EQ(hub.connectionCount(), 1u);
    enterInShell("close");
    ASSERT_TRUE(shell.waitForRowsWith("Closed the hub.", 2));
    for (const std::string& line : { std::string("connect"), nowhere, std::string("me") })
        enterInShell(line);
    // Four attempts by now: the one at the start, the second to the silent address, the one to the
    // hub and this last one.
    ASSERT_TRUE(shell.waitForRowsWith("Connecting...", 4));
    // Sent while the fourth attempt is still open, so the program has to give it up in order to
    // exit.
    enterInShell("quit");
    EXPECT_TRUE(shell.waitForText("velt ended 0"));
}

TEST_F(TerminalSession, CtrlCEndsTheWaitForAHostThatNeverAnswers)
{
    testsupport::UnansweringPort unanswering;
    // The shell outlives the interrupt and says when the program has ended.
    TmuxSession shell("sh -c 'trap true INT; " + Velt + "; echo velt ended; sleep 30'");
    ASSERT_TRUE(shell.waitForLastRow(":"));
    for (const std::string& line : { std::string("connect"), "127.0.0.1:" + std::to_string(unanswering.port()),
             std::string("me") }) {
        shell.type(line);
        shell.sendKeys("Enter");
    }
    ASSERT_TRUE(shell.waitForText("Connecting..."));
    shell.sendKeys("C-c");
    EXPECT_TRUE(shell.waitForText("velt ended"));
    // A timeout of zero is enough, because the program has ended and can print nothing more.
    EXPECT_FALSE(shell.waitForText("Could not connect", std::chrono::milliseconds(0)));
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool processRuns(pid_t pid)
{
    // Reads the state from a line such as "412 (velt) S 1". The bracket closes at index 9, and the
    // state letter is two further on, at 11.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // For a process that is gone there is no such file, so the read fails.
    if (!std::getline(stat, line))
        return false;
    // The name in brackets may itself contain brackets or spaces, so the last one marks its end.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A bot started with setsid keeps no controlling terminal: when its window
// goes, the terminal only reads as ended, and that must end the client.
TEST_F(TerminalSession, ClientInItsOwnSessionEndsWhenTheTerminalGoes)
{
    testsupport::TempDir dir;
    const std::string pidFile = dir.path() + "/velt.pid";
    // The inner shell writes its own process id and is then replaced by the program, which keeps
    // that id. setsid returns at once, and the sleep holds the window open.
    std::unique_ptr<TmuxSession> window(
        new TmuxSession("setsid -f sh -c 'echo $$ > " + pidFile + "; exec " + Velt + "'; sleep 60"));
    // The id is written before the program starts, so once the prompt is up the file can be read.
    ASSERT_TRUE(window->waitForLastRow(":"));
    const pid_t pid = static_cast<pid_t>(std::atoi(testsupport::readFile(pidFile).c_str()));
    // atoi gives 0 for an empty or unreadable file, and that must not be taken for a process.
    ASSERT_GT(pid, 0);
    // Without this check, a program that had ended early would pass the final wait.
    ASSERT_TRUE(processRuns(pid));
    window.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !processRuns(pid); }));
}

} // namespace
