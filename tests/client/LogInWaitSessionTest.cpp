// Nothing reaches a hub before it has let us in: the program in plain mode
// and in a terminal against scripted hubs that accept and then wait, NMDC
// and ADC, with chat typed at the keyboard, sent by a script and relayed by
// the bridge bot. Each refusal is one line, and the hub gets nothing.

#include "tests/client/PlainSession.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testsupport;

// What the hub's chat and private messages look like on the wire.
bool holdsChat(const std::string& received)
{
    return received.find("<me>") != std::string::npos || received.find("$To:") != std::string::npos
        || received.find("MSG ") != std::string::npos;
}

// The keyboard's and a script's ways to chat, tried before the log-in and
// again after it; the script shows what the functions gave back.
const char* const ChatTries[] = { "say", "say typed at once", "msg bob psst",
    "js", "sayConsole(\"gave \" + sayPublic(\"from a script\") + \" \" + sayPrivate(\"bob\", \"psst\"));", "" };

class LogInWait : public Session {
protected:
    void SetUp() override
    {
        // An ADC client id of the test's own.
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        Session::SetUp();
    }

    void tryEveryWayToChat()
    {
        for (const char* line : ChatTries)
            type(line);
    }

    // The same once logged in: each goes out, and say mode opens.
    void chatEveryWay()
    {
        for (const char* line : ChatTries)
            if (std::string(line) != "say")
                type(line);
        ASSERT_TRUE(shows("gave 1 1\n")) << velt->output();
        type("say");
        type("in say mode");
        type("");
        ASSERT_TRUE(shows(": <me> in say mode\n")) << velt->output();
    }

    // The lines the tries give before the log-in, in order.
    static std::string refusals(const std::string& address)
    {
        const std::string line = "[TS] * Not logged in to " + address + " yet.\n";
        return ":say\n" + line + ":say typed at once\n" + line + ":msg bob psst\n" + line;
    }
    static std::string scriptRefusals(const std::string& address)
    {
        return "[TS] Error sending public message: Not logged in to " + address + " yet.\n"
               "[TS] Error sending private message: Not logged in to " + address + " yet.\n"
               "[TS] gave 0 0\n";
    }
};

TEST_F(LogInWait, NmdcChatWaitsForTheOwnHello)
{
    type("connect " + addressOf(hub) + " me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    ASSERT_TRUE(shows("* Found a hub.\n"));
    tryEveryWayToChat();
    ASSERT_TRUE(shows("gave 0 0\n")) << velt->output();
    // Someone else's hello is not ours.
    hub.send("$Hello bob|");
    ASSERT_TRUE(shows("* Joins: bob\n"));
    type("say still waiting");
    ASSERT_TRUE(shows(":say still waiting\n"));
    EXPECT_FALSE(holdsChat(hub.received())) << hub.received();

    hub.send("$Hello me|");
    ASSERT_TRUE(shows("* Joined the hub as 'me'.\n"));
    chatEveryWay();
    ASSERT_TRUE(hub.waitFor("<me> typed at once|$To: bob From: me $<me> psst|<me> from a script|"
                            "$To: bob From: me $<me> psst|<me> in say mode|"))
        << hub.received();
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find(refusals(addressOf(hub))), std::string::npos) << t;
    EXPECT_NE(t.find(scriptRefusals(addressOf(hub))), std::string::npos) << t;
    EXPECT_EQ(countOf(t, "Not logged in"), 6u) << t;
}

TEST_F(LogInWait, AdcChatWaitsForTheUserList)
{
    ScriptedHub adc("");
    const std::string address = "adc://" + addressOf(adc);
    type("connect " + address + " me");
    ASSERT_TRUE(adc.waitFor("HSUP ADBASE ADTIGR\n"));
    adc.send("ISUP ADBASE ADTIGR\nISID AAAB\nIINF CT32 NIhub\n");
    ASSERT_TRUE(adc.waitFor("BINF AAAB "));
    ASSERT_TRUE(shows("* Now talking on 'hub'.\n"));
    tryEveryWayToChat();
    ASSERT_TRUE(shows("gave 0 0\n")) << velt->output();
    EXPECT_FALSE(holdsChat(adc.received())) << adc.received();

    adc.send("BINF AAAC IDY NIbob\nBINF AAAB IDX NIme\n");
    ASSERT_TRUE(shows("* Joined the hub as 'me'.\n"));
    chatEveryWay();
    ASSERT_TRUE(adc.waitFor("BMSG AAAB typed\\sat\\sonce\nEMSG AAAB AAAC psst PMAAAB\n"
                            "BMSG AAAB from\\sa\\sscript\nEMSG AAAB AAAC psst PMAAAB\nBMSG AAAB in\\ssay\\smode\n"))
        << adc.received();
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find(refusals(address)), std::string::npos) << t;
    EXPECT_NE(t.find(scriptRefusals(address)), std::string::npos) << t;
    EXPECT_EQ(countOf(t, "Not logged in"), 5u) << t;
}

TEST_F(LogInWait, TheBridgeRelaysOnlyToAHubThatLetUsIn)
{
    ScriptedHub second;
    logIn();
    type("connect " + addressOf(second) + " me");
    ASSERT_TRUE(second.waitFor("$ValidateNick me|"));
    dir.write("bridge.js", readFile(VELT_SOURCE_DIR "/examples/bridge.js"));
    type("loadjs bridge.js");
    ASSERT_TRUE(shows("bridge loaded: hubs 1 and 2\n"));
    hub.send("<Verlihub> Software: a hub|");
    ASSERT_TRUE(shows("Error sending public message: Not logged in to " + addressOf(second) + " yet.\n"))
        << velt->output();
    second.send("$Hello me|");
    ASSERT_TRUE(shows("[2] * Joined the hub as 'me'.\n"));
    hub.send("<bob> now it goes|");
    ASSERT_TRUE(second.waitFor("<me> [relay] <bob> now it goes|"));
    quit();
    EXPECT_EQ(countOf(second.received(), "Software"), 0u) << second.received();
}

TEST(LogInWaitTerminal, SayModeOpensOnceTheHubIsJoined)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    ScriptedHub hub;
    TmuxSession tty(VELT_BINARY_DIR "/bin/velt");
    ASSERT_TRUE(tty.waitForLastRow(":"));
    tty.type("connect " + addressOf(hub) + " me");
    tty.sendKeys("Enter");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    ASSERT_TRUE(tty.waitForText("* Found a hub."));
    tty.type("say");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText("* Not logged in to " + addressOf(hub) + " yet."));
    EXPECT_TRUE(tty.waitForLastRow(":"));
    hub.send("$Hello me|");
    ASSERT_TRUE(tty.waitForText("* Joined the hub as 'me'."));
    tty.type("say");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForLastRow(": <me>"));
    tty.type("hello");
    tty.sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<me> hello|"));
    EXPECT_EQ(hub.received().find("<me> say"), std::string::npos) << hub.received();
}

} // namespace
