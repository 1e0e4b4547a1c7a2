// velt-host's stored texts, timers and web requests with callbacks as a
// bot uses them: texts that survive a restart and a kill -9 in the middle
// of a write, timers that fire, repeat, fail alone and end with the run,
// requests that leave the bot's loop going.

#include "common/FileStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <regex>
#include <thread>

namespace {

using testsupport::ChildProcess;
using testsupport::TempDir;

const std::string Host = VELT_BINARY_DIR "/bin/velt-host";
const std::string Lib = VELT_BINARY_DIR "/lib/";

// Writes 1 MiB texts back to back from a timer: "v" N ";" and 2^20 copies
// of the letter N picks, so that a torn text or a mix of two shows.
const char Writer[] =
    "var letters = 'abcdefghij'; var n = 0;\n"
    "function text(k) { var s = letters.charAt(k % 10); while (s.length < 1048576) s += s; return 'v' + k + ';' + s; }\n"
    "function write() { n++; filePut('big', text(n)); velt_console('wrote ' + n); }\n"
    "setInterval(function () { for (var k = 0; k < 5; k++) write(); }, 10);\n";

// The version the text is when it is one whole version, else 0.
int wholeVersion(const std::string& text)
{
    const size_t semicolon = text.find(';');
    if (text.compare(0, 1, "v") != 0 || semicolon == std::string::npos)
        return 0;
    const int version = std::atoi(text.substr(1, semicolon - 1).c_str());
    const std::string body = text.substr(semicolon + 1);
    if (version <= 0 || body != std::string(size_t(1) << 20, "abcdefghij"[version % 10]))
        return 0;
    return version;
}

int lastReported(const std::string& output)
{
    const size_t at = output.rfind("wrote ");
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 6);
}

TEST(HostStorage, AKillDuringAWriteLeavesTheOldTextOrTheNew)
{
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    const std::string bot = dir.write("writer.js", Writer);
    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 random(seedValue);
    std::uniform_int_distribution<int> pause(0, 30000);
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seedValue));
        ChildProcess host(Host, { "--data", folder, bot });
        ASSERT_TRUE(host.waitForOutput("wrote ", std::chrono::seconds(20))) << host.output();
        // A random moment among the writes that follow: the kill must strike
        // at points no condition names, mid-write among them, so this pause
        // is the test's subject, not a wait.
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(host.pid(), SIGKILL);
        host.waitForExit();
        const int reported = lastReported(host.output());
        const int version = wholeVersion(testsupport::readFile(folder + "/big"));
        EXPECT_TRUE(version == reported || version == reported + 1) << version << " after " << reported;
    }
    // The next start removes what the killed writers left.
    FileStore(folder, FileStoreLimits()).removeStaleTemporaries();
    std::vector<std::string> names;
    EXPECT_EQ(FileStore(folder, FileStoreLimits()).list(names), "");
    EXPECT_EQ(names, std::vector<std::string> { "big" });
    EXPECT_EQ(std::system(("test \"$(ls -A '" + folder + "')\" = big").c_str()), 0);
}

TEST(HostStorage, ATableSurvivesARestart)
{
    TempDir dir;
    const std::string folder = dir.path() + "/data";
    const std::string bot = dir.write("seen.js",
        "var seen = {}; var kept = fileGet('seen.json');\n"
        "if (kept != undefined) seen = eval(kept);\n"
        "velt_console('bob was ' + seen.bob);\n"
        "seen.bob = 'here';\n"
        "filePut('seen.json', JSON.stringify(seen, 0));\n"
        "host_quit();\n");
    ChildProcess first(Host, { "--data", folder, bot });
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_NE(first.output().find("bob was undefined\n"), std::string::npos) << first.output();
    ChildProcess second(Host, { "--data", folder, bot });
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_NE(second.output().find("bob was here\n"), std::string::npos) << second.output();
    EXPECT_NE(testsupport::readFile(dir.path() + "/data/seen.json").find("\"here\""), std::string::npos);
}

TEST(HostStorage, LimitsComeFromTheOptions)
{
    TempDir dir;
    const std::string bot = dir.write("big.js",
        "var s = 'x'; while (s.length < 1048576) s += s;\n"
        "filePut('one', s);\n"
        "velt_console('one stored');\n"
        "filePut('two', s + 'y');\n"
        "velt_console('not reached');\n");
    ChildProcess host(Host, { "--data", dir.path() + "/data", "--file-limit", "1", "--run-for", "0", bot });
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string out = host.output();
    EXPECT_NE(out.find("one stored\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: Error filePut: the text is larger than 1 MiB (1048577 bytes)"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
}

TEST(HostTimers, FireRepeatFailAloneAndStayOutOfTrace)
{
    TempDir dir;
    const std::string bot = dir.write("timers.js",
        "var n = 0;\n"
        "var every = setInterval(function () { n++; velt_console('interval ' + n); if (n == 3) clearInterval(every); }, 20);\n"
        "setTimeout(function () { velt_console('late'); }, 200);\n"
        "setTimeout(function () { velt_console('soon'); }, 5);\n"
        "setTimeout(function () { missing(); }, 5);\n"
        "var never = setTimeout(function () { velt_console('cleared ran'); }, 50); clearTimeout(never);\n"
        "setTimeout(function () { host_quit(); }, 300);\n"
        "trace();\n");
    ChildProcess host(Host, { "--data", dir.path() + "/data", bot });
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string out = host.output();
    std::regex order("soon\n(.|\n)*interval 1\n(.|\n)*interval 2\n(.|\n)*interval 3\n(.|\n)*late\n");
    EXPECT_TRUE(std::regex_search(out, order)) << out;
    EXPECT_NE(out.find("ERROR: Expecting 'missing' to be a function"), std::string::npos) << out;
    EXPECT_EQ(out.find("interval 4"), std::string::npos) << out;
    EXPECT_EQ(out.find("cleared ran"), std::string::npos) << out;
    EXPECT_EQ(out.find("setTimeout"), std::string::npos) << out;
    EXPECT_EQ(out.find("file"), std::string::npos) << out;
}

TEST(HostRequests, CallbacksRunFromTheLoopWhileTheBotGoesOn)
{
    TempDir dir;
    testsupport::LoopbackServer server;
    server.onAccept([](testsupport::LoopbackConnection& connection) { connection.waitFor("\r\n\r\n"); });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string bot = dir.write("fetch.js",
        "http_get('" + base + "/slow', function (body, status) { velt_console('get ' + body + ' ' + status); });\n"
        "http_post('" + base + "/form', 'a=1', function (body, status) { velt_console('post ' + body + ' ' + status); missing(); });\n"
        "http_get('http://127.0.0.1:1/', function (body, why) { velt_console('refused [' + body + '] ' + why); });\n"
        "var ticks = 0; setInterval(function () { ticks++; if (ticks == 3) velt_console('the bot goes on'); }, 20);\n"
        "setTimeout(function () { host_quit(); }, 60000);\n"
        "velt_console('sync ' + http_get('http://127.0.0.1:1/'));\n"
        "trace();\n");
    ChildProcess host(Host, { "--data", dir.path() + "/data", Lib + "libwebfetch.so", bot });
    ASSERT_TRUE(host.waitForOutput("the bot goes on\n")) << host.output();
    ASSERT_TRUE(host.waitForOutput("refused [] Connection refused\n")) << host.output();
    auto first = server.connection(0);
    auto second = server.connection(1);
    ASSERT_TRUE(first && second);
    // Whichever came first, each gets its own answer.
    for (auto& connection : { first, second }) {
        const bool posted = connection->received().rfind("POST ", 0) == 0;
        connection->send(posted ? "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\na=1"
                                : "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow");
    }
    ASSERT_TRUE(host.waitForOutput("get slow 200\n")) << host.output();
    ASSERT_TRUE(host.waitForOutput("post a=1 201\n")) << host.output();
    ASSERT_TRUE(host.waitForOutput("ERROR: Expecting 'missing' to be a function")) << host.output();
    ::kill(host.pid(), SIGTERM);
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string out = host.output();
    EXPECT_NE(out.find("sync \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 'http_get' = '' FUNCTION NATIVE \n  'url' = 'undefined' \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 'http_post' = '' FUNCTION NATIVE \n  'url' = 'undefined' \n  'data' = 'undefined' \n"),
        std::string::npos)
        << out;
}

TEST(HostIdentity, TheHubPlugInKeepsAnAdcIdBesideTheDataFolder)
{
    TempDir dir;
    // Nothing listens there: the id is made when the client is, connected
    // or not.
    const std::string bot = dir.write("adc.js", "nmdc_connect('adc://127.0.0.1:1', 0, 'bot', '', 0); host_quit();\n");
    ChildProcess host("/usr/bin/env", { "XDG_DATA_HOME=" + dir.path() + "/xdg", Host, "--data",
        dir.path() + "/bot/data/", Lib + "libchatlink.so", bot });
    EXPECT_EQ(host.waitForExit(), 0) << host.output();
    EXPECT_EQ(testsupport::readFile(dir.path() + "/bot/data.adc-pid").size(), 40u) << host.output();
    EXPECT_EQ(testsupport::readFile(dir.path() + "/xdg/velt/adc-pid"), "") << "the console's stays the console's";
}

} // namespace
