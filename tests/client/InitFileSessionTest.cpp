// The program's start-up file: run at every start before the -l scripts,
// found under $XDG_CONFIG_HOME or ~/.config, skipped with -n, its errors
// reported as loadjs reports them. In plain mode and in a terminal.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using testsupport::ChildProcess;
using testsupport::TempDir;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

class InitFileSession : public ::testing::Test {
protected:
    void SetUp() override { dir.write("after.js", "sayConsole(\"-l script after \" + order);"); }

    // Writes folder/velt/init.js, folder being a path under the test's directory.
    void writeInitFile(const std::string& folder, const std::string& text)
    {
        std::string path = dir.path();
        for (const std::string& part : { folder, std::string("velt") }) {
            path += "/" + part;
            ::mkdir(path.c_str(), 0700);
        }
        dir.write(folder + "/velt/init.js", text);
    }

    // Runs velt in plain mode with the arguments, in the test's directory,
    // until it has quit; its output.
    std::string run(const std::vector<std::string>& arguments)
    {
        ChildProcess velt(Velt, arguments, dir.path());
        velt.write("quit\n");
        EXPECT_EQ(velt.waitForExit(), 0);
        return velt.output();
    }

    TempDir dir;
};

TEST_F(InitFileSession, RunsBeforeTheScriptsOfTheCommandLine)
{
    writeInitFile("config", "sayConsole(\"init ran\"); order = \"init\";");
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    std::string out = run({ "-l", "after.js" });
    size_t loaded = out.find("] Loaded.\n");
    size_t init = out.find("] init ran\n");
    ASSERT_NE(init, std::string::npos) << out;
    EXPECT_LT(loaded, init) << out;
    EXPECT_LT(init, out.find("] -l script after init\n")) << out;

    for (const char* option : { "-n", "--no-init" }) {
        out = run({ option, "-l", "after.js" });
        EXPECT_EQ(out.find("init ran"), std::string::npos) << option << "\n" << out;
        EXPECT_NE(out.find("] -l script after undefined\n"), std::string::npos) << option << "\n" << out;
    }
}

TEST_F(InitFileSession, FoundUnderTheHomeConfigFolderWithoutXdgConfigHome)
{
    writeInitFile(".config", "sayConsole(\"home init ran\");");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_NE(run({}).find("] home init ran\n"), std::string::npos);
    // An empty variable counts as unset.
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_NE(run({}).find("] home init ran\n"), std::string::npos);
}

TEST_F(InitFileSession, NoneIsNothingToSay)
{
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/nowhere").c_str(), 1);
    std::string out = run({});
    EXPECT_EQ(out.find("Couldn't open"), std::string::npos) << out;
    EXPECT_EQ(out.find("init.js"), std::string::npos) << out;
}

// An error is the same line loadjs gives for it, and the client starts as
// usual: the -l scripts still run, and what the file did before the error
// stays.
TEST_F(InitFileSession, ErrorsAreReportedAsLoadjsReportsThem)
{
    const std::string broken = "order = \"half\"; sayConsole(\"before\"); var x = ;";
    writeInitFile("config", broken);
    dir.write("broken.js", broken);
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    std::string out = run({ "-l", "after.js" });
    std::string loadjs = run({ "-n", "-l", "broken.js" });
    size_t error = loadjs.find("] Script error: ");
    ASSERT_NE(error, std::string::npos) << loadjs;
    const std::string errorLine = loadjs.substr(error, loadjs.find('\n', error) - error + 1);
    EXPECT_NE(out.find("] before\n"), std::string::npos) << out;
    EXPECT_NE(out.find(errorLine), std::string::npos) << out;
    EXPECT_NE(out.find("] -l script after half\n"), std::string::npos) << out;

    // A folder where the file should be cannot be opened, and says so.
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/other").c_str(), 1);
    writeInitFile("other", "");
    std::string file = dir.path() + "/other/velt/init.js";
    ::unlink(file.c_str());
    ::mkdir(file.c_str(), 0700);
    out = run({ "-l", "after.js" });
    EXPECT_NE(out.find("] Couldn't open \"" + file + "\".\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] -l script after undefined\n"), std::string::npos) << out;
}

TEST_F(InitFileSession, RunsInATerminalToo)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    writeInitFile("config", "sayConsole(\"init ran\"); order = \"init\";");
    TmuxSession tty("cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + "/config " + Velt + " -l after.js");
    ASSERT_TRUE(tty.waitForText("] -l script after init"));
    EXPECT_TRUE(tty.waitForText("] init ran"));
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
