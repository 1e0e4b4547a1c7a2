// What bots get beside chat, as a user sees it in plain mode: texts kept in
// the data folder across runs, timers, and web requests with a callback
// that leave the console live.

#include "tests/client/PlainSession.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScriptedHub.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testsupport::ChildProcess;
using testsupport::stamped;
using testsupport::TempDir;

// The client with a data folder of the test's own and no start-up file.
std::unique_ptr<ChildProcess> startVelt(const TempDir& dir)
{
    // env sets the variable for the child alone and leaves the test's own environment as it was.
    // Two starts with the same folder share their data, which is how the tests below play a
    // restart.
    return std::unique_ptr<ChildProcess>(new ChildProcess(
        "/usr/bin/env", { "XDG_DATA_HOME=" + dir.path() + "/data", testsupport::Velt, "-n" }, dir.path()));
}

TEST(BotServicesSession, StoredTextsSurviveARestart)
{
    TempDir dir;
    auto first = startVelt(dir);
    // The whole session is written ahead: "js" reads script lines up to the empty one, then "quit"
    // ends the program. The line with the bad name fails, and the one after it still has to run.
    first->write("js\n"
                 "sayConsole('before: ' + fileGet('seen.json'));\n"
                 "filePut('seen.json', '{bob: 5}');\n"
                 "fileGet('../seen.json');\n"
                 "sayConsole('stored');\n"
                 "\nquit\n");
    // After the exit the output is complete, so it can be searched without waiting.
    EXPECT_EQ(first->waitForExit(), 0);
    std::string t = stamped(first->output());
    EXPECT_NE(t.find("[TS] before: undefined\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] Script error: Error fileGet: a file name is letters, digits, '.', '-' and '_', at most "
                     "100 bytes, not starting with '.'"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("[TS] stored\n"), std::string::npos) << t;

    auto second = startVelt(dir);
    // The stored text has an unquoted key, and eval turns it back into an object. The list then
    // holds one name, since the bad one stored nothing.
    second->write("js\n"
                  "var seen = eval(fileGet('seen.json')); sayConsole('bob: ' + seen.bob + ', files: ' + fileList().join(','));\n"
                  "sayConsole('removed: ' + fileRemove('seen.json') + ' ' + fileRemove('seen.json'));\n"
                  "\nquit\n");
    EXPECT_EQ(second->waitForExit(), 0);
    t = stamped(second->output());
    EXPECT_NE(t.find("[TS] bob: 5, files: seen.json\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] removed: 1 0\n"), std::string::npos) << t;
}

TEST(BotServicesSession, TimersRunFromTheLoopAndResetjsDropsThem)
{
    TempDir dir;
    auto velt = startVelt(dir);
    // The interval speaks on its second round alone, so its line comes once. The 10 ms timer fails
    // on purpose, before the others have spoken, and must not stop them.
    velt->write("js\n"
                "var n = 0; setInterval(function () { n++; if (n == 2) sayConsole('interval twice'); }, 20);\n"
                "setTimeout(function () { nothing(); }, 10);\n"
                "setTimeout(function () { sayConsole('once'); }, 30);\n"
                "setTimeout(function () { sayConsole('dropped by resetjs'); }, 60000);\n"
                "\n");
    ASSERT_TRUE(velt->waitForOutput("interval twice\n"));
    ASSERT_TRUE(velt->waitForOutput("once\n"));
    // n belonged to the old engine, so the new one prints it as undefined. The same line shows
    // that timers work again after the reset.
    velt->write("resetjs\njs\nsetTimeout(function () { sayConsole('after reset ' + n); }, 30);\n\n");
    ASSERT_TRUE(velt->waitForOutput("after reset undefined\n"));
    velt->write("quit\n");
    EXPECT_EQ(velt->waitForExit(), 0);
    const std::string t = stamped(velt->output());
    EXPECT_NE(t.find("[TS] Script error: Expecting 'nothing' to be a function"), std::string::npos) << t;
    EXPECT_EQ(t.find("[TS] dropped by resetjs"), std::string::npos) << t;
    // The interval ended with its engine: nothing of it after the reset.
    EXPECT_EQ(t.find("[TS] interval twice", t.find("[TS] after reset")), std::string::npos) << t;
}

TEST(BotServicesSession, AFetchWithACallbackLeavesTheConsoleLive)
{
    TempDir dir;
    testsupport::LoopbackServer server;
    // Reads the request up to its blank line and sends nothing, so the answer stays open until the
    // test sends it.
    server.onAccept([](testsupport::LoopbackConnection& connection) { connection.waitFor("\r\n\r\n"); });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/page";
    auto velt = startVelt(dir);
    velt->write("js\nhttpGet('" + url + "', function (body, status) { sayConsole('got ' + body + ' ' + status); });\n"
                "sayConsole('returned at once');\n\n");
    ASSERT_TRUE(velt->waitForOutput("returned at once\n"));
    auto connection = server.connection(0);
    ASSERT_TRUE(connection);
    // The server has not answered, and the keyboard still works.
    velt->write("js\nsayConsole('still typing');\n\n");
    ASSERT_TRUE(velt->waitForOutput("still typing\n"));
    // The length matches the 5 bytes of "hello", so the body ends there; the callback gets it
    // together with the status 200.
    connection->send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    ASSERT_TRUE(velt->waitForOutput("got hello 200\n"));

    // resetjs cancels a request under way: its connection closes and its
    // callback never runs.
    velt->write("js\nhttpGet('" + url + "', function (body, status) { sayConsole('cancelled ran'); });\n\n");
    // Connections are numbered from 0, so this is the second request. Waiting for it makes sure
    // that the request is under way when resetjs comes.
    auto second = server.connection(1);
    ASSERT_TRUE(second);
    velt->write("resetjs\n");
    EXPECT_TRUE(second->waitForClose());
    // Nothing is expected to listen on port 1. A failed request calls back with an empty body and
    // the reason in place of the status.
    velt->write("js\nhttpGet('http://127.0.0.1:1/', function (body, why) { sayConsole('refused [' + body + '] ' + why); });\n\n");
    ASSERT_TRUE(velt->waitForOutput("refused [] Connection refused\n"));
    velt->write("js\nhttpGet('" + url + "', 5);\n\nquit\n");
    EXPECT_EQ(velt->waitForExit(), 0);
    const std::string t = stamped(velt->output());
    EXPECT_EQ(t.find("[TS] cancelled ran"), std::string::npos) << t;
    EXPECT_NE(t.find("Script error: Error httpGet: the callback is not a function"), std::string::npos) << t;
}

// The example bots that use them, against a scripted hub.
class ExampleBot {
public:
    // Gets the bot to the point where it is on the hub and its script has run. The checks are
    // EXPECT because gtest's ASSERT returns from the function and cannot be used in a constructor;
    // after a failure the test carries on.
    explicit ExampleBot(const TempDir& dir, const std::string& settings, const std::string& example) : dir_(dir)
    {
        // The settings go in front of the example's source, so they are assigned before its own
        // code runs.
        dir.write(example, settings + testsupport::readFile(VELT_SOURCE_DIR "/examples/" + example));
        velt = startVelt(dir);
        velt->write("connect 127.0.0.1:" + std::to_string(hub.port()) + " me\n");
        // The scripted hub answers as the test tells it: it waits for the nick and then accepts it
        // with $Hello, which makes the program report the join.
        EXPECT_TRUE(hub.waitFor("$ValidateNick me|"));
        hub.send("$Hello me|");
        EXPECT_TRUE(velt->waitForOutput("* Joined the hub as 'me'.\n"));
        // Loaded once the hub is there, so that a timer that fires at once
        // has a hub to speak to; the file has run once its name is shown.
        velt->write("loadjs\n" + example + "\n");
        EXPECT_TRUE(velt->waitForOutput("-- File? " + example + "\n")) << velt->output();
    }
    void quit()
    {
        velt->write("quit\n");
        EXPECT_EQ(velt->waitForExit(), 0);
        // Covers the whole session, so a script error anywhere in it fails the test, even if the
        // bot went on.
        EXPECT_EQ(velt->output().find("Script error"), std::string::npos) << velt->output();
    }

    // A reference: the folder must outlive the bot. Two bots made one after the other can share
    // it.
    const TempDir& dir_;
    testsupport::ScriptedHub hub;
    std::unique_ptr<ChildProcess> velt;
};

TEST(BotServicesSession, TheSeenBotRemembersAcrossARestart)
{
    TempDir dir;
    {
        // The block ends the first program before the second starts on the same folder.
        ExampleBot first(dir, "seenSaveEveryMs = 20;\n", "seen.js");
        // '|' ends a message, so these are two, and bob's comes first for alice's question to find
        // him.
        first.hub.send("<bob> hello|<alice> !seen bob|");
        // The check stops at the first digits of the time, as the rest differs from run to run.
        EXPECT_TRUE(first.hub.waitFor("<me> bob was last seen talking at 20"));
        // Saved from its timer a moment after the change.
        testsupport::waitUntil([&] {
            // alice spoke last, so once her entry is in the file, bob's earlier one should be too.
            // Quitting sooner could come before the save.
            return testsupport::readFile(dir.path() + "/data/velt/files/seen.txt").find(" talking alice\n")
                != std::string::npos;
        });
        first.quit();
    }
    // No settings this time: the bot runs with the example's own values and answers from the saved
    // file.
    ExampleBot second(dir, "", "seen.js");
    second.hub.send("<carol> !seen bob|<carol> !seen alice|<carol> !seen dave|");
    EXPECT_TRUE(second.hub.waitFor("<me> bob was last seen talking at 20"));
    EXPECT_TRUE(second.hub.waitFor("<me> alice was last seen talking at 20"));
    EXPECT_TRUE(second.hub.waitFor("<me> I have not seen dave.|"));
    second.quit();
}

TEST(BotServicesSession, TheQuizBotAsksOnATimer)
{
    TempDir dir;
    // Questions come quickly, every 50 ms, while an answer may take a minute, so the question is
    // still open when bob replies.
    ExampleBot quiz(dir, "quizEveryMs = 50; quizAnswerMs = 60000;\n", "quiz.js");
    ASSERT_TRUE(quiz.hub.waitFor("<me> Quiz: What is the capital of France?|"));
    // The wrong answer comes first; the point is for the second.
    quiz.hub.send("<bob> Lyon|<bob> Paris|");
    EXPECT_TRUE(quiz.hub.waitFor("<me> bob is right: Paris! bob has 1 points.|"));
    EXPECT_TRUE(quiz.hub.waitFor("<me> Quiz: How many legs has a spider?|"));
    quiz.hub.send("<bob> !score|");
    EXPECT_TRUE(quiz.hub.waitFor("<me> bob, you have 1 points.|"));
    quiz.quit();
    // received() holds what the program sent. "Lyon" went the other way, so finding it here would
    // mean that the bot had commented on the wrong answer.
    EXPECT_EQ(quiz.hub.received().find("Lyon"), std::string::npos);
}

} // namespace
