// The join and part hooks of the real program in plain mode, against a
// scripted hub that lists users at log-in and lets others arrive later.

#include "tests/client/PlainSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Session;

std::string myInfo(const std::string& nick) { return "$MyINFO $ALL " + nick + " box$ $10 $$0$|"; }

// The text between two lines the script printed with sayConsole.
std::string between(const std::string& transcript, const std::string& from, const std::string& to)
{
    size_t start = transcript.find("[TS] " + from + "\n");
    size_t end = transcript.find("[TS] " + to + "\n");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(markers missing)";
    return transcript.substr(start, end - start);
}

// The outputs of trace() in order.
std::vector<std::string> traces(const std::string& transcript)
{
    std::vector<std::string> found;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "'' = '' OBJECT ")
            found.emplace_back();
        else if (found.empty() || line.compare(0, 2, " '") != 0)
            continue;
        found.back() += line + "\n";
    }
    return found;
}

TEST_F(Session, JoinAndPartHooksTellTheLogInListFromNewcomers)
{
    dir.write("hooks.js",
        "function joined(nick) { sayConsole(\"join \" + nick + \" atLogin=\" + _joinAtLogin); }\n"
        "function parted(nick) { sayConsole(\"part \" + nick); }\n"
        "function broken(nick) { undefinedFunction(); }\n"
        "function never(nick) { sayConsole(\"never\"); }\n"
        "_onJoin = []; _onJoin.push(joined);\n"
        "_onQuit = []; _onQuit.push(parted); _onQuit.push(broken); _onQuit.push(never);\n");
    type("loadjs");
    type("hooks.js");
    logIn();
    hub.send(myInfo("alice") + myInfo("bob"));
    ASSERT_TRUE(shows("join bob atLogin=1\n"));
    // Past the end of the list: a newcomer, who must be told apart.
    testsupport::waitForTheLogInListToEnd(*velt, std::chrono::steady_clock::now());
    // Hub text reaches the hooks unchanged, but for zero bytes, which would end the script text.
    hub.send(std::string("$Hello ca\"r\\ol|$Hello z\0ed|", 27));
    ASSERT_TRUE(shows("join ca\"r\\ol atLogin=0\n"));
    ASSERT_TRUE(shows("join zed atLogin=0\n"));
    hub.send("$Quit bob|");
    ASSERT_TRUE(shows("Script error: Error Expecting 'undefinedFunction' to be a function"));
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find("[TS] * Joins: alice\n[TS] join alice atLogin=1\n"
                     "[TS] * Joins: bob\n[TS] join bob atLogin=1\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("[TS] * Parts: bob\n[TS] part bob\n[TS] Script error: "), std::string::npos) << t;
    EXPECT_EQ(t.find("never"), std::string::npos) << t;
}

TEST_F(Session, WithoutJoinHooksNothingIsCreatedOrPrinted)
{
    logIn();
    type("js");
    type("trace(); sayConsole(\"joins\");");
    ASSERT_TRUE(shows("] joins\n"));
    hub.send(myInfo("alice") + "$Hello bob|$Quit bob|");
    ASSERT_TRUE(shows("* Parts: bob\n"));
    type("sayConsole(\"after\"); trace();");
    type("_onJoin = []; _onQuit = []; sayConsole(\"empty hooks\");");
    // carol comes once the empty hooks are there.
    ASSERT_TRUE(shows("] empty hooks\n"));
    hub.send("$Hello carol|$Quit carol|");
    ASSERT_TRUE(shows("* Parts: carol\n"));
    type("trace();");
    type("");
    quit();
    const std::string t = transcript();
    EXPECT_EQ(between(t, "joins", "after"), "[TS] joins\n[TS] * Joins: alice\n[TS] * Joins: bob\n[TS] * Parts: bob\n"
              "$sayConsole(\"after\"); trace();\n")
        << t;
    const std::vector<std::string> trace = traces(t);
    ASSERT_EQ(trace.size(), 3u) << t;
    EXPECT_EQ(trace[0], trace[1]);
    EXPECT_EQ(trace[1].find("_onJoin"), std::string::npos) << trace[1];
    EXPECT_NE(trace[2].find(" '_onJoin' = '' ARRAY \n '_onQuit' = '' ARRAY \n"), std::string::npos) << trace[2];
    EXPECT_EQ(t.find("_joinAtLogin"), std::string::npos) << t;
    EXPECT_EQ(t.find("Script error"), std::string::npos) << t;
}

} // namespace
