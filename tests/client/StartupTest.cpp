// The real program, driven as a user would: through pipes in plain mode and
// in a real terminal under tmux.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

// Waits for a file that a shell command writes.
void waitForFile(const std::string& path)
{
    testsupport::waitUntil([&] { return !readFile(path).empty(); });
}

TEST(PlainMode, QuitPrintsBannerLoadedAndEchoOnly)
{
    ChildProcess velt(Velt);
    velt.write("quit\n");
    velt.closeInput();
    EXPECT_EQ(velt.waitForExit(), 0);
    std::regex expected("Velt [0-9.]+[^\n]*\n\n\\[[0-2][0-9]:[0-5][0-9]\\] Loaded\\.\n:quit\n");
    EXPECT_TRUE(std::regex_match(velt.output(), expected)) << velt.output();
}

TEST(PlainMode, EndOfInputQuitsOnceEveryLineIsCarriedOut)
{
    struct Row {
        const char* name;
        std::string input;
        std::string afterLoaded; // the whole transcript after "Loaded.\n", time stamps as [TS]
    };
    // Nothing is echoed for the quit that nobody typed.
    const std::vector<Row> rows = {
        { "no input at all", "", "" },
        { "every line runs first", "js\nsayConsole(\"still here\");\n\nclose\n",
            ":js\n$sayConsole(\"still here\");\n[TS] still here\n$\n:close\n[TS] Closed the hub.\n" },
        { "a last line without its line break", "js\nsayConsole(\"last\");", ":js\n$sayConsole(\"last\");\n[TS] last\n" },
        { "in chat mode the end is no chat line", "say\n", ":say\n[TS] Not connected!\n" },
    };
    static const std::regex stamp("\\[[0-2][0-9]:[0-5][0-9]\\]");
    for (const Row& row : rows) {
        ChildProcess velt(Velt);
        velt.write(row.input);
        velt.closeInput();
        EXPECT_EQ(velt.waitForExit(), 0) << row.name;
        std::string t = std::regex_replace(velt.output(), stamp, "[TS]");
        size_t loaded = t.find("Loaded.\n");
        ASSERT_NE(loaded, std::string::npos) << row.name;
        EXPECT_EQ(t.substr(loaded + 8), row.afterLoaded) << row.name;
    }
}

TEST(PlainMode, CrLfLinesAndEditingKeys)
{
    ChildProcess velt(Velt);
    // Backspace edits, an arrow key changes nothing, CR LF is one Enter.
    velt.write("quiz\x7ft\x1b[D\r\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    EXPECT_NE(velt.output().find("\n:quit\n"), std::string::npos) << velt.output();
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TmuxSession::available())
            GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(temp.path().empty());
        dir = temp.path();
    }
    testsupport::TempDir temp;
    std::string dir;
};

TEST_F(TerminalTest, InputLineStaysAtTheBottomAndSettingsComeBack)
{
    std::string command = "stty -g > " + dir + "/before; " + Velt + "; stty -g > " + dir
        + "/after; echo done > " + dir + "/finished; sleep 30";
    TmuxSession tty("sh -c '" + command + "'");
    ASSERT_TRUE(tty.waitForText("Loaded."));
    ASSERT_TRUE(tty.waitForLastRow(":"));

    tty.type("hello");
    EXPECT_TRUE(tty.waitForLastRow(":hello"));
    tty.sendKeys("BSpace");
    EXPECT_TRUE(tty.waitForLastRow(":hell"));
    // Left and Right go there and back; F5 changes nothing, and neither
    // does Up while there is no history yet.
    tty.sendKeys("Left");
    tty.sendKeys("Up");
    tty.sendKeys("F5");
    tty.sendKeys("Right");
    tty.type("o");
    EXPECT_TRUE(tty.waitForLastRow(":hello"));
    tty.sendKeys("Escape");
    tty.sendKeys("BSpace BSpace BSpace BSpace BSpace BSpace");
    EXPECT_TRUE(tty.waitForLastRow(":"));

    std::string hundred;
    for (int i = 1; i <= 100; ++i)
        hundred += static_cast<char>('a' + i % 26);
    tty.type(hundred);
    // The end of the line is in view, the last character typed included.
    EXPECT_TRUE(tty.waitForLastRow(":(...)" + hundred.substr(27))) << tty.lastNonEmptyRow();
    for (int i = 0; i < 100; ++i)
        tty.sendKeys("BSpace");
    EXPECT_TRUE(tty.waitForLastRow(":"));

    tty.type("quit");
    tty.sendKeys("Enter");
    waitForFile(dir + "/finished");
    ASSERT_EQ(readFile(dir + "/finished"), "done\n");
    EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after"));
    EXPECT_TRUE(tty.waitForText(":quit"));
}

TEST_F(TerminalTest, CtrlCEndsTheProgramAndRestoresTheTerminal)
{
    // The shell keeps running after the interrupt, so it can record the
    // settings the program left behind.
    std::string command = "trap true INT; stty -g > " + dir + "/before; " + Velt + "; stty -g > " + dir
        + "/after; echo done > " + dir + "/finished; sleep 30";
    TmuxSession tty("sh -c '" + command + "'");
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.type("abc");
    ASSERT_TRUE(tty.waitForLastRow(":abc"));
    tty.sendKeys("C-c");
    waitForFile(dir + "/finished");
    ASSERT_EQ(readFile(dir + "/finished"), "done\n");
    EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after"));
}

} // namespace

namespace {

TEST_F(TerminalTest, CtrlZGivesTheShellItsTerminalBackUntilFg)
{
    TmuxSession tty("bash --norc --noprofile -i");
    ASSERT_TRUE(tty.waitForText("bash-"));
    tty.type("stty -g > " + dir + "/before; " + Velt);
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.sendKeys("C-z");
    ASSERT_TRUE(tty.waitForText("Stopped"));
    tty.type("stty -g > " + dir + "/stopped; fg");
    tty.sendKeys("Enter");
    waitForFile(dir + "/stopped");
    EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/stopped"));
    // The input line comes back by itself, and raw mode with it.
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.type("abc");
    ASSERT_TRUE(tty.waitForLastRow(":abc"));
    tty.sendKeys("BSpace");
    ASSERT_TRUE(tty.waitForLastRow(":ab"));
    tty.sendKeys("BSpace BSpace");
    tty.type("quit");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText(":quit"));
}

} // namespace
