// What hubs send that used to show as noise or a wrong line, in the program
// in plain mode against scripted hubs and uhub: PtokaX's $BadPass,
// Verlihub's keep-alive, a lookup of a nick that is not there, and an
// address of the other protocol.

#include "tests/client/PlainSession.h"
#include "tests/support/UhubServer.h"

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

// An address of the other protocol gives up within the connect's time
// limit with one line that names the likely cause, and -r tries again as
// after any failed connect. An NMDC hub greets at once, so an ADC client
// knows it from the first bytes; an ADC hub waits for the client to speak.
TEST_F(HubNoise, AnAddressOfTheOtherProtocolSaysSo)
{
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    UhubServer adcHub;
    ASSERT_TRUE(adcHub.isRunning()) << adcHub.log();
    struct Row {
        std::string address;
        std::string line;
    };
    const std::vector<Row> rows = {
        { "adc://" + addressOf(hub), "The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address." },
        { "127.0.0.1:" + std::to_string(adcHub.port()), "The hub did not answer as NMDC; an ADC hub takes adc://." },
    };
    for (const Row& row : rows) {
        start({ "-r", row.address, "me" });
        const std::string retry = "[TS] * Reconnecting to " + row.address + " in 10 s.\n";
        ASSERT_TRUE(velt->waitForOutput("* Reconnecting to", std::chrono::milliseconds(20000)))
            << row.address << "\n" << velt->output();
        quit();
        const std::string t = transcript();
        EXPECT_NE(t.find("[TS] Connecting...\n[TS] * " + row.line + "\n" + retry), std::string::npos)
            << row.address << "\n" << t;
        EXPECT_EQ(t.find("Disconnected"), std::string::npos) << t;
    }
    // The ADC client said only what ADC says first.
    EXPECT_EQ(hub.received(), "HSUP ADBASE ADTIGR\n");
}

// What a real NMDC hub (Verlihub) sent a client, in its TCP chunks, to an
// adc:// address: one line, at its first bytes.
TEST_F(HubNoise, ARecordedNmdcHubToAnAdcAddress)
{
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    const RecordedStream stream = loadRecordedStream(VELT_FIXTURE_DIR "/real-hub-verlihub/login-chat-pm", 1);
    ASSERT_TRUE(stream.valid);
    ScriptedHub verlihub("");
    start({ "adc://" + addressOf(verlihub), "alice" });
    ASSERT_TRUE(verlihub.waitFor("HSUP ADBASE ADTIGR\n"));
    verlihub.play(stream, true);
    ASSERT_TRUE(shows("* The hub did not answer as ADC; an NMDC hub takes dchub:// or a bare address.\n"))
        << velt->output();
    type("say hi");
    ASSERT_TRUE(shows("Not connected!\n"));
    quit();
    const std::string t = transcript();
    EXPECT_EQ(countOf(t, "[TS] *"), 1u) << t;
}

} // namespace
