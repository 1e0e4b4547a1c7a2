#pragma once
// The real program in plain mode against a scripted hub on loopback, for
// the session tests: a fresh working directory, typed lines, the transcript
// with its time stamps masked and a log-in helper.

#include "hub/LoginList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace testsupport {

inline const std::string Velt = VELT_BINARY_DIR "/bin/velt";

// The address a scripted hub is typed as.
inline std::string addressOf(const ScriptedHub& hub) { return "127.0.0.1:" + std::to_string(hub.port()); }

// How often piece occurs in text, overlapping ones counted.
inline size_t countOf(const std::string& text, const std::string& piece)
{
    size_t found = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++found;
    return found;
}

// Returns once the client in command mode takes the hub's log-in list as
// over, so that the next user to arrive is a newcomer. The client ends the
// list when the hub has been quiet for LoginList::QuietMs and a pass of its
// main loop then finds nothing from the hub. So the quiet time passes first,
// counted from lastEntrySeen (when the list's last entry was shown); then
// two lines go to the console, which takes one line per pass and looks at
// the hubs before the keyboard in each: once the second has printed, a pass
// after the quiet time has found the hub quiet.
inline void waitForTheLogInListToEnd(ChildProcess& velt, std::chrono::steady_clock::time_point lastEntrySeen)
{
    std::this_thread::sleep_until(lastEntrySeen + std::chrono::milliseconds(LoginList::QuietMs));
    const std::string marker = "] the log-in list is over\n";
    const size_t before = countOf(velt.output(), marker);
    velt.write("js\nsayConsole(\"the log-in list is over\");\n\n");
    ASSERT_TRUE(waitUntil([&] { return countOf(velt.output(), marker) > before; })) << velt.output();
}

// The transcript with every "[HH:MM]" replaced by "[TS]".
inline std::string stamped(const std::string& output)
{
    static const std::regex stamp("\\[[0-2][0-9]:[0-5][0-9]\\]");
    return std::regex_replace(output, stamp, "[TS]");
}

class Session : public ::testing::Test {
protected:
    void SetUp() override { velt.reset(new ChildProcess(Velt, {}, dir.path())); }

    void type(const std::string& line) { velt->write(line + "\n"); }

    bool shows(const std::string& text) { return velt->waitForOutput(text); }

    // Logs in as nick: the lock is answered, the hub says hello.
    void logIn(const std::string& nick = "me")
    {
        type("connect");
        type("127.0.0.1:" + std::to_string(hub.port()));
        type(nick);
        ASSERT_TRUE(hub.waitFor("$ValidateNick " + nick + "|"));
        hub.send("$Hello " + nick + "|");
        ASSERT_TRUE(shows("* Joined the hub as '" + nick + "'.\n"));
        ASSERT_TRUE(hub.waitFor("$GetNickList|"));
    }

    // Runs line in js mode and returns once it has run: a mark printed after
    // it is shown, so that what the test does next (the hub's data, another
    // client's chat) meets what the line set up.
    void runScript(const std::string& line)
    {
        const std::string mark = "ran " + std::to_string(++scriptsRun);
        type("js");
        type(line);
        type("sayConsole(\"" + mark + "\");");
        type("");
        ASSERT_TRUE(shows("] " + mark + "\n")) << velt->output();
    }

    std::string transcript() { return stamped(velt->output()); }

    void quit()
    {
        type("quit");
        EXPECT_EQ(velt->waitForExit(), 0);
    }

    TempDir dir;
    ScriptedHub hub;
    std::unique_ptr<ChildProcess> velt;
    int scriptsRun = 0;
};

} // namespace testsupport
