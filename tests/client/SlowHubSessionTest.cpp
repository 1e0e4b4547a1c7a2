// The program against a hub that reads slowly: a long line is kept and sent
// as the hub drains it, every byte in order, while the client goes on.

#include "tests/client/PlainSession.h"
#include "tests/support/ScriptServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptServer;
using testsupport::TempDir;

TEST(SlowHub, ALongLineReachesAHubThatReadsSlowlyWhole)
{
    TempDir dir;
    const std::string received = dir.path() + "/received";
    ScriptServer hub(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_dragging.py",
        { "hub", "--greeting", "$Hello me|", "--read-hold", "1500", "--rate", "2097152", "--out", received });
    ASSERT_NE(hub.port(), 0) << hub.output();
    ChildProcess velt(testsupport::Velt, { "-n", "127.0.0.1:" + std::to_string(hub.port()), "me" });
    ASSERT_TRUE(velt.waitForOutput("Joined the hub as 'me'."));
    // 8 MiB: more than the kernel holds for a peer that does not read.
    velt.write("js\ns = \"0123456789abcdef\"; for (i = 0; i < 19; i++) s += s; sayPublic(s + \"end\");\n"
               "sayConsole(\"sent\");\n");
    // The client is not held up meanwhile: it goes on while the hub has
    // yet to read the end of the line (it holds off 1.5 s, then takes the
    // 8 MiB at 2 MiB a second).
    ASSERT_TRUE(velt.waitForOutput("sent\n"));
    EXPECT_EQ(readFile(received).find("end|"), std::string::npos) << "the hub had the whole line first";
    std::string line = "<me> ";
    for (int i = 0; i < (1 << 19); ++i)
        line += "0123456789abcdef";
    line += "end|";
    testsupport::waitUntil([&] { return readFile(received).find(line) != std::string::npos; },
        std::chrono::seconds(40));
    const std::string got = readFile(received);
    EXPECT_NE(got.find(line), std::string::npos) << got.size() << " bytes arrived";
    velt.write("\nquit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
}

} // namespace
