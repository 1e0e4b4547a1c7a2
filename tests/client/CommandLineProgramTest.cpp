// The program's command line as a user meets it: help, version, mistakes,
// and scripts and a hub given at start, in plain mode and in a terminal.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::TempDir;
using testsupport::TmuxSession;

// Runs the built velt binary as a child process and checks its exit status, what it prints and
// what reaches a hub. The first tests go through runVelt, which gives a shell one command line and
// returns the status and both streams once the process has ended. The StartFromCommandLine tests
// run velt in the fixture's temporary directory, where the scripts lie, and wait for the expected
// output or hub message before typing on, so that quit can't overtake what is being tested.
const std::string Velt = VELT_BINARY_DIR "/bin/velt";

// The status is the shell's, which is velt's own because velt is the last command the shell runs.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs velt with the arguments (already quoted for the shell), standard
// output and standard error kept apart.
Outcome runVelt(const std::string& arguments)
{
    TempDir dir;
    // The shell splits the arguments, so "-e no-such-charset hub" reaches velt as three words.
    ChildProcess shell("/bin/sh", { "-c", Velt + " " + arguments + " >" + dir.path() + "/out 2>" + dir.path() + "/err" });
    // With its input closed, a velt that started a session instead of exiting would meet end of
    // file rather than wait for a typed line.
    shell.closeInput();
    int status = shell.waitForExit();
    return { status, readFile(dir.path() + "/out"), readFile(dir.path() + "/err") };
}

TEST(CommandLineProgram, HelpAndVersionPrintAndExit)
{
    for (const char* option : { "--help", "-h" }) {
        Outcome run = runVelt(option);
        EXPECT_EQ(run.status, 0) << option;
        // rfind from position 0 can match only at the very start, so this means "begins with".
        EXPECT_EQ(run.out.rfind("Usage: velt [OPTION]... [HUB [NICK]]...\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--load=SCRIPT"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
    Outcome version = runVelt("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("velt 1.", 0), 0u) << version.out;
    // The first newline is also the last character, so there is exactly one line; empty output
    // would slip through here but fails the check above.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;
    EXPECT_EQ(version.err, "");
}

TEST(CommandLineProgram, MistakesGiveOneLineAndTheUsageOnStandardError)
{
    Outcome help = runVelt("--help");
    // In order: an unknown option, two options lacking their value, a value for an option that
    // takes none, and an unknown character set.
    for (const char* arguments : { "--bogus", "-l", "hub --log", "--help=1 hub", "-e no-such-charset hub" }) {
        Outcome run = runVelt(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        ASSERT_EQ(run.err.rfind("velt: ", 0), 0u) << run.err;
        // One line, then the usage.
        EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), help.out) << arguments;
    }
}

TEST(CommandLineProgram, ManualPageIsInstalledWithTheProgram)
{
    std::string page = readFile(VELT_SOURCE_DIR "/client/velt.1");
    ASSERT_FALSE(page.empty());
    // Every option of the help is documented there.
    std::istringstream rows(runVelt("--help").out);
    std::string row;
    while (std::getline(rows, row)) {
        size_t dashes = row.find("--");
        if (dashes == std::string::npos || row.compare(0, 2, "  ") != 0)
            continue;
        // From "--load=SCRIPT" this takes "load": it starts after the dashes and stops at the
        // first '=' or space, or at the end of the row if neither follows.
        std::string name = row.substr(dashes + 2, row.find_first_of("= ", dashes) - dashes - 2);
        // The manual's source writes each dash as \-, so the search is for \-\-load.
        EXPECT_NE(page.find("\\-\\-" + name), std::string::npos) << name;
    }
    std::string cmake = readFile(VELT_SOURCE_DIR "/client/CMakeLists.txt");
    EXPECT_NE(cmake.find("install(FILES velt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)"), std::string::npos);
}

class StartFromCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("one.js", "sayConsole(\"one ran\"); order = \"one\";");
        // Prints "one" only if one.js ran earlier and shares its globals; otherwise order is
        // undefined.
        dir.write("two.js", "sayConsole(\"two ran after \" + order);");
    }
    std::string address() { return "127.0.0.1:" + std::to_string(hub.port()); }

    TempDir dir;
    ScriptedHub hub;
};

TEST_F(StartFromCommandLine, PlainModeLoadsScriptsInOrderThenConnects)
{
    // Three spellings of the option, with a missing file in the middle to show that a failed load
    // doesn't stop the next one.
    ChildProcess velt(Velt, { "-l", "one.js", "--load=missing.js", "--load", "two.js", address(), "me" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    std::string out = velt.output();
    size_t one = out.find("] one ran\n");
    size_t missing = out.find("] Couldn't open \"missing.js\".\n");
    size_t two = out.find("] two ran after one\n");
    size_t connecting = out.find("] Connecting...\n");
    ASSERT_NE(one, std::string::npos) << out;
    // If "Loaded." is absent, find gives npos, the largest size_t, and the comparison fails.
    EXPECT_LT(out.find("Loaded.\n"), one);
    EXPECT_LT(one, missing) << out;
    EXPECT_LT(missing, two) << out;
    EXPECT_LT(two, connecting) << out;
    // No echo lines: nothing was typed.
    EXPECT_EQ(out.find("-- "), std::string::npos) << out;
}

// A syntax error in a function body shows when the file loads, as one line
// naming the file and the place in it; the file then runs as always.
TEST_F(StartFromCommandLine, LoadingWarnsOfSyntaxErrorsInFunctionBodies)
{
    // Nothing calls later(), so only a check at load time can report the error; eight characters
    // stand before the stray z.
    dir.write("typo.js", "x = 1;\nfunction later() {\n  y = 2 z;\n}\nsayConsole(\"typo ran\");");
    ChildProcess velt(Velt, { "-l", "typo.js" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput("] typo ran\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    std::string out = velt.output();
    size_t warning = out.find("] Syntax error in typo.js at (line: 3, col: 8): Got ID expected ';'\n");
    ASSERT_NE(warning, std::string::npos) << out;
    EXPECT_LT(warning, out.find("] typo ran\n"));
}

TEST_F(StartFromCommandLine, TerminalAsksForTheNickWhenOnlyTheHubIsGiven)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    TmuxSession tty("cd " + dir.path() + " && " + Velt + " -l two.js " + address());
    ASSERT_TRUE(tty.waitForText("two ran after undefined"));
    ASSERT_TRUE(tty.waitForLastRow("-- Nick?")) << tty.lastNonEmptyRow();
    tty.type("me");
    tty.sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(tty.waitForText("* Joined the hub as 'me'."));
    // quit is a command only at the ':' prompt, so wait until it is back.
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
