// Conversations from the keyboard in plain mode against a scripted hub:
// the exact bytes the hub receives for private messages, the lines the
// user sees for them, commands that take their arguments, and that hub
// commands and plain output stay as they were.

#include "tests/client/PlainSession.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ChildProcess;
using testsupport::Velt;

// velt sends this by itself while logging in. Waiting for it keeps it out of what the tests count
// as typed.
const char* const OwnInfo = "$MyINFO $ALL me <Ostrel V:1,M:A,H:1/0/0,S:5>$ $10  $$0$|";

class Conversation : public testsupport::Session {
protected:
    // Logged in as me with alice and bob on the hub; what the hub received
    // up to then is in loginBytes.
    void logInWithUsers()
    {
        logIn();
        ASSERT_TRUE(hub.waitFor(OwnInfo));
        hub.send("$NickList alice$$bob$$me$$|");
        // Private messages are refused for nicks that aren't on the hub, so the list must have
        // arrived before anything is typed.
        ASSERT_TRUE(shows("* Joins: bob\n"));
        // Marks where the log-in ends in the first connection's bytes. Taken before OwnInfo
        // arrived, it would let that line into the exact comparisons.
        loginBytes = hub.received().size();
    }

    // What the hub received since the log-in, once text has arrived.
    std::string sentAfterLogIn(const std::string& text)
    {
        // Pass the last thing expected, or the comparison may see only part of it. A timeout is
        // recorded as a failure but the bytes are still returned, so the comparison shows what did
        // arrive.
        EXPECT_TRUE(hub.waitFor(text)) << hub.received();
        return hub.received().substr(loginBytes);
    }

    // The transcript from the first line that starts with from.
    std::string transcriptFrom(const std::string& from)
    {
        std::string t = transcript();
        size_t at = t.find(from);
        // If the line is missing the whole transcript is returned, which makes the failed
        // comparison readable.
        return at == std::string::npos ? t : t.substr(at);
    }

    size_t loginBytes = 0;
};

TEST_F(Conversation, MsgAndPmInChatModeSendPrivatelyAndShowTheSentLine)
{
    logInWithUsers();
    type("say");
    type("/msg alice thanks | $5 & more");
    // The spaces between nick and text are dropped, while those inside and at the end of the text
    // are kept.
    type("/pm bob  two  spaces ");
    // An empty line leaves the chat mode. Without it, quit would be sent as chat.
    type("");
    quit();
    // In this protocol | ends a command and $ begins one, so both are sent as numeric entities and
    // & as &amp;. The user's own line still shows the text as typed.
    EXPECT_EQ(sentAfterLogIn("$To: bob"),
        "$To: alice From: me $<me> thanks &#124; &#36;5 &amp; more|"
        "$To: bob From: me $<me> two  spaces |");
    EXPECT_EQ(transcriptFrom(":say\n"),
        ":say\n"
        ": <me> /msg alice thanks | $5 & more\n"
        "[TS] [me -> alice] thanks | $5 & more\n"
        ": <me> /pm bob  two  spaces \n"
        "[TS] [me -> bob] two  spaces \n"
        ": <me> \n"
        ":quit\n");
}

TEST_F(Conversation, NothingReachesPublicChatWithoutANickOrText)
{
    logInWithUsers();
    type("say");
    // nobody isn't in the list that logInWithUsers sent, so velt refuses the message itself.
    type("/msg nobody hello");
    type("/msg");
    type("/msg alice");
    type("/pm ");
    type("/r");
    // With a text the usage check passes, and the next one fails: no private message has come in
    // yet.
    type("/r anyone there");
    // Hub commands and the rest go to the hub as chat, unchanged.
    type("+help");
    type("!help");
    type("/me x");
    // The commands are matched by case, so this one is ordinary chat. It is also the last line
    // sent, which makes it the one to wait for.
    type("/MSG alice hi");
    type("");
    quit();
    // The comparison is exact, so it also proves that none of the refused commands leaked into
    // public chat.
    EXPECT_EQ(sentAfterLogIn("<me> /MSG alice hi|"), "<me> +help|<me> !help|<me> /me x|<me> /MSG alice hi|");
    EXPECT_EQ(transcriptFrom(":say\n"),
        ":say\n"
        ": <me> /msg nobody hello\n"
        "[TS] * No user nobody on this hub.\n"
        ": <me> /msg\n"
        "[TS] * Usage: /msg NICK TEXT\n"
        ": <me> /msg alice\n"
        "[TS] * Usage: /msg NICK TEXT\n"
        ": <me> /pm \n"
        "[TS] * Usage: /msg NICK TEXT\n"
        ": <me> /r\n"
        "[TS] * Usage: /r TEXT\n"
        ": <me> /r anyone there\n"
        "[TS] * Nobody has sent you a private message here to reply to.\n"
        ": <me> +help\n"
        ": <me> !help\n"
        ": <me> /me x\n"
        ": <me> /MSG alice hi\n"
        ": <me> \n"
        ":quit\n");
}

TEST_F(Conversation, ReplyGoesToTheLastSender)
{
    logInWithUsers();
    // bob writes after alice, so the reply must go to him. His &amp; is shown as a plain &.
    hub.send("$To: me From: alice $<alice> first|$To: me From: bob $<bob> second &amp; last|");
    // The reply target is set by the incoming message, so /r may be typed only after it has been
    // shown.
    ASSERT_TRUE(shows("[bob -> me] second & last\n"));
    type("say");
    type("/r got it");
    type("");
    quit();
    EXPECT_EQ(sentAfterLogIn("$To: bob"), "$To: bob From: me $<me> got it|");
    EXPECT_NE(transcript().find(": <me> /r got it\n[TS] [me -> bob] got it\n"), std::string::npos) << transcript();
}

TEST_F(Conversation, ReplyTargetIsForgottenWithANewHub)
{
    logInWithUsers();
    hub.send("$To: me From: alice $<alice> hi|");
    ASSERT_TRUE(shows("[alice -> me] hi\n"));
    type("close");
    // While the old connection is open, connect only answers "Already connected!".
    ASSERT_TRUE(shows("Closed the hub.\n"));
    type("connect 127.0.0.1:" + std::to_string(hub.port()) + " me");
    // Index 1 is the second connection. The first one's bytes hold the earlier log-in and would
    // match at once.
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1));
    hub.send("$Hello me|$NickList alice$$me$$|", 1);
    // alice is online again, so the refusal below comes from the forgotten target and not from a
    // missing user.
    ASSERT_TRUE(shows("* Joins: alice\n"));
    type("say /r hello again");
    ASSERT_TRUE(shows("* Nobody has sent you a private message here to reply to.\n"));
    quit();
    EXPECT_EQ(hub.received(1).find("$To:"), std::string::npos) << hub.received(1);
}

TEST_F(Conversation, MsgOpensAPrivateConversationMode)
{
    logInWithUsers();
    // Without arguments msg asks for the nick, then sends each line to that user until an empty
    // one.
    type("msg");
    type("alice");
    type("hello");
    // In this mode a line starting with /me is plain text and goes to alice as it is.
    type("/me is here");
    type("");
    type("msg bob");
    type("one more");
    type("");
    // With a text on the line a single message is sent and the command prompt stays, so the next
    // line is a command again.
    type("msg bob quick word");
    type("msg");
    type("nobody");
    type("msg");
    // An empty nick cancels the command without a message.
    type("");
    type("msg nobody hi");
    quit();
    EXPECT_EQ(sentAfterLogIn("$To: bob From: me $<me> quick word|"),
        "$To: alice From: me $<me> hello|"
        "$To: alice From: me $<me> /me is here|"
        "$To: bob From: me $<me> one more|"
        "$To: bob From: me $<me> quick word|");
    EXPECT_EQ(transcriptFrom(":msg\n"),
        ":msg\n"
        "[Nick] alice\n"
        ": <me -> alice> hello\n"
        "[TS] [me -> alice] hello\n"
        ": <me -> alice> /me is here\n"
        "[TS] [me -> alice] /me is here\n"
        ": <me -> alice> \n"
        ":msg bob\n"
        ": <me -> bob> one more\n"
        "[TS] [me -> bob] one more\n"
        ": <me -> bob> \n"
        ":msg bob quick word\n"
        "[TS] [me -> bob] quick word\n"
        ":msg\n"
        "[Nick] nobody\n"
        "[TS] * No user nobody on this hub.\n"
        ":msg\n"
        "[Nick] \n"
        ":msg nobody hi\n"
        "[TS] * No user nobody on this hub.\n"
        ":quit\n");
}

TEST_F(Conversation, CommandsTakeTheirArgumentsAtOnce)
{
    dir.write("hello.js", "sayConsole(\"hello ran\");");
    // Not logged in yet: the nick is still asked for, and only then comes "Not connected!". The
    // forms with arguments fail the same way.
    type("msg");
    type("alice");
    type("msg alice hi");
    type("say hi");
    type("userinfo bob");
    type("loadjs hello.js");
    type("loadjs missing.js");
    // An argument too many makes the whole line unknown and it is quoted back, as is "connect "
    // with nothing but a space after it.
    type("users everyone");
    type("connect ");
    type("connect a b c");
    type("userinfo bob alice");
    type("help me");
    // Only the nick is missing, so only the nick is asked for; the next line answers.
    type("connect 127.0.0.1:" + std::to_string(hub.port()));
    type("me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    // bob's share is above 4294967295, so it would come out wrong if it were kept in 32 bits.
    hub.send("$Hello me|$NickList bob$$me$$|$MyINFO $ALL bob bob's box$ $10 $$5000000000$|");
    ASSERT_TRUE(shows("* Joins: bob\n"));
    // The log-in has to be over before more is typed, or its lines could mix with the commands in
    // the transcript compared below.
    ASSERT_TRUE(hub.waitFor(OwnInfo));
    type("userinfo bob");
    type("say hello all");
    // say with a text understands the chat-mode commands too, so this goes to bob and not to the
    // public chat.
    type("say /msg bob psst");
    type("users");
    quit();
    EXPECT_TRUE(hub.waitFor("<me> hello all|$To: bob From: me $<me> psst|"));
    EXPECT_EQ(transcriptFrom(":msg\n"),
        ":msg\n"
        "[Nick] alice\n"
        "[TS] Not connected!\n"
        ":msg alice hi\n"
        "[TS] Not connected!\n"
        ":say hi\n"
        "[TS] Not connected!\n"
        ":userinfo bob\n"
        "[TS] Not connected!\n"
        ":loadjs hello.js\n"
        "[TS] hello ran\n"
        ":loadjs missing.js\n"
        "[TS] Couldn't open \"missing.js\".\n"
        ":users everyone\n"
        "[TS] Unknown command \"users everyone\"\n"
        ":connect \n"
        "[TS] Unknown command \"connect \"\n"
        ":connect a b c\n"
        "[TS] Unknown command \"connect a b c\"\n"
        ":userinfo bob alice\n"
        "[TS] Unknown command \"userinfo bob alice\"\n"
        ":help me\n"
        "[TS] Unknown command \"help me\"\n"
        ":connect 127.0.0.1:" + std::to_string(hub.port()) + "\n"
        "-- Nick?    me\n"
        "[TS] Connecting...\n"
        "[TS] * Found a hub.\n"
        "[TS] * Joined the hub as 'me'.\n"
        "[TS] * Joins: bob\n"
        "[TS] * Joins: me\n"
        ":userinfo bob\n"
        "[TS] User details:\nNick:        bob\nShare:       5000000000\nDescription: bob's box\n"
        ":say hello all\n"
        ":say /msg bob psst\n"
        "[TS] [me -> bob] psst\n"
        ":users\n"
        "[TS] * 2 users online.\nbob, me\n"
        ":quit\n");
}

TEST_F(Conversation, ConnectWithAddressAndNickLogsInAtOnce)
{
    type("connect 127.0.0.1:" + std::to_string(hub.port()) + " alice");
    ASSERT_TRUE(hub.waitFor("$ValidateNick alice|"));
    hub.send("$Hello alice|");
    ASSERT_TRUE(shows("* Joined the hub as 'alice'.\n"));
    // A second connect is refused even with another nick, and the count at the end shows that the
    // hub was never contacted again.
    type("connect 127.0.0.1:" + std::to_string(hub.port()) + " bob");
    ASSERT_TRUE(shows("Already connected!\n"));
    quit();
    EXPECT_EQ(hub.connectionCount(), 1u);
}

TEST(ConversationLog, SentPrivateMessagesAreLogged)
{
    testsupport::TempDir dir;
    testsupport::ScriptedHub hub;
    // The log directory has to be given at the start, so this test runs its own velt instead of
    // using the fixture.
    ChildProcess velt(Velt, { "--log", dir.path() + "/logs" }, dir.path());
    velt.write("connect 127.0.0.1:" + std::to_string(hub.port()) + " me\n");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$Hello me|$NickList alice$$me$$|$To: me From: alice $<alice> hi|");
    // alice must be known to velt before the message to her is typed.
    ASSERT_TRUE(velt.waitForOutput("[alice -> me] hi\n"));
    velt.write("msg alice hello back\nquit\n");
    ASSERT_EQ(velt.waitForExit(), 0);
    // The file is named after the address with its colon replaced, and read only after velt has
    // exited.
    std::string log = testsupport::readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(hub.port()) + ".log");
    // The "[" after the line feed shows that another stamped line follows, so the message is a
    // whole line.
    EXPECT_NE(log.find("] [alice -> me] hi\n["), std::string::npos) << log;
    EXPECT_NE(log.find("] [me -> alice] hello back\n"), std::string::npos) << log;
}

TEST_F(Conversation, PlainOutputGetsNoAttributesAndNoBell)
{
    logInWithUsers();
    // A mention, one in capitals, a private message and a status line: the kinds of line that a
    // terminal would show with attributes or a bell.
    hub.send("<bob> hey me, look|<bob> ME too|$To: me From: bob $<bob> psst|* bob waves|");
    ASSERT_TRUE(shows("[bob -> me] psst\n"));
    quit();
    // The raw output is searched, since \033 starts a terminal sequence and \a is the bell.
    const std::string out = velt->output();
    EXPECT_EQ(out.find('\033'), std::string::npos);
    EXPECT_EQ(out.find('\a'), std::string::npos);
    // The comparison stops at psst, the line waited for above; the status line is sent after it.
    EXPECT_NE(transcript().find("[TS] <bob> hey me, look\n[TS] <bob> ME too\n[TS] [bob -> me] psst\n"),
        std::string::npos);
}

} // namespace
