// The program with -e against hubs that speak windows-1251 and windows-1252:
// their text shows in UTF-8, what the user and the bots send reaches them in
// their own encoding, and the lock stays bytes. In plain mode and in a
// terminal.

#include "hub/HubClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::ChildProcess;
using testsupport::ScriptedHub;
using testsupport::TempDir;
using testsupport::TmuxSession;

const std::string Velt = VELT_BINARY_DIR "/bin/velt";

// "Борис", "Анна" and "Хаб" in windows-1251.
const std::string Boris1251 = "\xC1\xEE\xF0\xE8\xF1";
const std::string Anna1251 = "\xC0\xED\xED\xE0";

std::string address(const ScriptedHub& hub) { return "127.0.0.1:" + std::to_string(hub.port()); }

TEST(EncodingSession, PlainModeOnAWindows1251Hub)
{
    // Bytes that windows-1251 reads as letters, and one it has no character
    // for (0x98): the key is made of the bytes as they came.
    const std::string lock = "\xE0\xE1\x98\xFFlock";
    ScriptedHub hub(lock + " Pk=\xE4\xE0");
    TempDir dir;
    dir.write("bot.js", "_onPublic.push(function(nick, text) { sayPublic(\"эхо \" + nick + \": \" + text); });");
    ChildProcess velt(Velt, { "-e", "CP1251", "-l", "bot.js", address(hub), "Борис" }, dir.path());
    ASSERT_TRUE(hub.waitFor("$Key " + HubClient::lockToKey(lock) + "|$ValidateNick " + Boris1251 + "|"))
        << hub.received();
    hub.send("$Hello " + Boris1251 + "|$HubName \xD5\xE0\xE1|");
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'Борис'.\n")) << velt.output();
    ASSERT_TRUE(hub.waitFor("$MyINFO $ALL " + Boris1251 + " <"));

    // An invalid byte and NMDC's escapes in the chat; a private message; a part.
    hub.send("<" + Anna1251 + "> \xCF\xF0\xE8\x98 &#124;&#36;|$To: " + Boris1251 + " From: " + Anna1251 + " $<"
        + Anna1251 + "> \xE4\xE0|$Quit " + Anna1251 + "|");
    ASSERT_TRUE(velt.waitForOutput("* Parts: Анна\n")) << velt.output();
    const std::string out = velt.output();
    EXPECT_NE(out.find("] * Now talking on 'Хаб'.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] <Анна> При\uFFFD |$\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] [Анна -> Борис] да\n"), std::string::npos) << out;

    // The bot saw UTF-8 and answers in windows-1251: U+FFFD has no place
    // there and goes as '?', the escapes come back.
    ASSERT_TRUE(hub.waitFor("<" + Boris1251 + "> \xFD\xF5\xEE " + Anna1251 + ": \xCF\xF0\xE8? &#124;&#36;|"))
        << hub.received();
    velt.write("say\nZoë ☺ да|\n\nquit\n");
    EXPECT_TRUE(hub.waitFor("<" + Boris1251 + "> Zo? ? \xE4\xE0&#124;|")) << hub.received();
    EXPECT_EQ(velt.waitForExit(), 0);
}

TEST(EncodingSession, TerminalOnAWindows1252Hub)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    // The terminal tmux emulates is a UTF-8 one only under a UTF-8 locale.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ScriptedHub hub;
    TmuxSession tty(Velt + " --encoding=windows-1252 " + address(hub) + " André");
    ASSERT_TRUE(hub.waitFor("$ValidateNick Andr\xE9|")) << hub.received();
    hub.send("$Hello Andr\xE9|<J\xFCrgen> caf\xE9 \x80 5 \x81\x8D ok|");
    ASSERT_TRUE(tty.waitForText("* Joined the hub as 'André'."));
    ASSERT_TRUE(tty.waitForText("] <Jürgen> café € 5 \uFFFD\uFFFD ok")) << tty.lastNonEmptyRow();
    tty.type("say");
    tty.sendKeys("Enter");
    tty.type("naïve € Привет $");
    tty.sendKeys("Enter");
    EXPECT_TRUE(hub.waitFor("<Andr\xE9> na\xEFve \x80 ?????? &#36;|")) << hub.received();
    tty.sendKeys("Enter");
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
