#pragma once
// The real program in plain mode against a scripted hub on loopback, for
// the session tests: a fresh working directory, typed lines, the transcript
// with its time stamps masked and a log-in helper.

#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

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

    std::string transcript() { return stamped(velt->output()); }

    void quit()
    {
        type("quit");
        EXPECT_EQ(velt->waitForExit(), 0);
    }

    TempDir dir;
    ScriptedHub hub;
    std::unique_ptr<ChildProcess> velt;
};

} // namespace testsupport
