// What hubs send that used to show as noise or a wrong line, in the program
// in plain mode against scripted hubs: PtokaX's $BadPass, Verlihub's
// keep-alive, a lookup of a nick that is not there.

#include "tests/client/PlainSession.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class HubNoise : public Session {
protected:
    // In place of the program the fixture started, one with arguments.
    void start(const std::vector<std::string>& arguments)
    {
        velt.reset(new ChildProcess(Velt, arguments, dir.path()));
    }
};

// Both refusals of a typed password read alike, and end the retrying.
TEST_F(HubNoise, BadPassIsAWrongPassword)
{
    for (const char* refusal : { "$BadPass|", "$ValidateDenide reguser|" }) {
        ScriptedHub refusing;
        start({ "-r", addressOf(refusing), "reguser" });
        ASSERT_TRUE(refusing.waitFor("$ValidateNick reguser|"));
        refusing.send("$GetPass|");
        ASSERT_TRUE(shows("is passworded.\n"));
        type("wrong");
        ASSERT_TRUE(refusing.waitFor("$MyPass wrong|"));
        refusing.send(refusal);
        refusing.close();
        ASSERT_TRUE(shows("* Disconnected from server.\n")) << refusal;
        quit();
        const std::string t = transcript();
        EXPECT_NE(t.find("[TS] Sent password.\n[TS] * Invalid password!\n[TS] * Disconnected from server.\n"),
            std::string::npos)
            << refusal << "\n" << t;
        EXPECT_EQ(t.find("unknown command"), std::string::npos) << t;
        EXPECT_EQ(t.find("Reconnecting"), std::string::npos) << t;
    }
}

// Verlihub's empty command every minute is neither shown nor logged.
TEST_F(HubNoise, KeepAlivesShowNothing)
{
    start({ "--log", dir.path() + "/logs", addressOf(hub), "me" });
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("|$Hello me|||<bob> hi|");
    ASSERT_TRUE(shows("<bob> hi\n"));
    hub.send("|");
    hub.send("<bob> after|");
    ASSERT_TRUE(shows("<bob> after\n"));
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find("[TS] * Joined the hub as 'me'.\n[TS] <bob> hi\n[TS] <bob> after\n"), std::string::npos) << t;
    const std::string log = readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(hub.port()) + ".log");
    EXPECT_NE(log.find("<bob> after\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("] *\n"), std::string::npos) << log;
}

// A nick the hub does not list is said so, as /msg says it, at once and at
// the prompt alike.
TEST_F(HubNoise, UserInfoForANickNotOnTheHub)
{
    logIn();
    hub.send("$MyINFO $ALL bob box$ $10 $$7$|");
    ASSERT_TRUE(shows("* Joins: bob\n"));
    type("userinfo nobody");
    type("userinfo");
    type("Bob");
    type("msg nobody hi");
    type("userinfo bob");
    ASSERT_TRUE(shows("Description: box\n"));
    quit();
    EXPECT_NE(transcript().find(":userinfo nobody\n[TS] * No user nobody on this hub.\n"
                                ":userinfo\n[Nick] Bob\n[TS] * No user Bob on this hub.\n"
                                ":msg nobody hi\n[TS] * No user nobody on this hub.\n"
                                ":userinfo bob\n[TS] User details:\nNick:        bob\nShare:       7\n"),
        std::string::npos)
        << transcript();
}

} // namespace
