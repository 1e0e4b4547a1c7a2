// A script that takes all the memory it can, in the real program: it fails
// with "Out of memory", and the client, its hub connection and the other
// bots go on.

#include "tests/client/PlainSession.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ChildProcess;
using testsupport::ScriptedHub;
using testsupport::TempDir;

TEST(ScriptMemorySession, ARunawayScriptFailsAndTheClientGoesOn)
{
    ScriptedHub hub;
    TempDir dir;
    dir.write("echo.js", "function echo(nick, message) { sayPublic(\"echo \" + message); }\n_onPublic.push(echo);\n");
    ChildProcess velt(testsupport::Velt,
        { "-n", "--script-memory", "32", "-l", "echo.js", "127.0.0.1:" + std::to_string(hub.port()), "me" },
        dir.path());
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(velt.waitForOutput("Joined the hub as 'me'."));
    velt.write("js\na = []; for (i = 0; i < 8000; i++) for (j = 0; j < 8000; j++) a.push(j);\n");
    EXPECT_TRUE(velt.waitForOutput("Script error: Error Out of memory at ", std::chrono::milliseconds(20000)))
        << velt.output();
    velt.write("sayConsole(\"a is \" + a);\n\n");
    EXPECT_TRUE(velt.waitForOutput("a is undefined\n"));
    hub.send("<bob> still there?|");
    EXPECT_TRUE(hub.waitFor("<me> echo still there?|"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
}

TEST(ScriptMemorySession, TheLimitIsAWholeNumberOfMiB)
{
    for (const char* wrong : { "0", "-1", "12x", "", "2000000" }) {
        ChildProcess velt(testsupport::Velt, { "--script-memory", wrong });
        EXPECT_EQ(velt.waitForExit(), 2) << wrong;
        EXPECT_NE(velt.output().find(std::string("invalid memory size '") + wrong + "'"), std::string::npos)
            << velt.output();
    }
}

} // namespace
