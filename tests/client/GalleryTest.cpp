// The example bots of examples/, loaded into the real program in plain mode
// against a scripted hub on loopback.

#include "tests/client/PlainSession.h"
#include "tests/support/ScriptServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace {

using testsupport::countOf;
using testsupport::readFile;
using testsupport::Session;

// A user's entry as the hub sends it, with "box" as the description and a share of 0. lastNick()
// relies on this shape: the nick stands between "$ALL " and the next space.
std::string myInfo(const std::string& nick) { return "$MyINFO $ALL " + nick + " box$ $10 $$0$|"; }


// Adds to the session fixture what the bot tests share: loading an example, logging in among
// listed users, and waiting for an answer at the hub.
class Gallery : public Session {
protected:
    // Copies examples/name into the working directory and loads it.
    void load(const std::string& name)
    {
        const std::string text = readFile(VELT_SOURCE_DIR "/examples/" + name);
        // An empty text fails here, with the example's name, rather than later as a bot that never
        // answers.
        ASSERT_FALSE(text.empty()) << name;
        dir.write(name, text);
        // The command asks for the file's name, so the name goes in as a line of its own.
        type("loadjs");
        type(name);
        // The file has run once its name is shown: the hub's next data
        // meets the bot.
        ASSERT_TRUE(shows("-- File? " + name + "\n"));
    }

    // Logs in and lets the hub list users; returns once the client takes
    // the list as over.
    void logInWithList(const std::string& users)
    {
        logIn();
        hub.send(users);
        ASSERT_TRUE(shows("* Joins: " + lastNick(users) + "\n"));
        // Joins that come while the log-in list is still running count as part of it. Without this
        // wait a user sent next by a test could be taken for a listed one, and the bot would not
        // greet them.
        testsupport::waitForTheLogInListToEnd(*velt, std::chrono::steady_clock::now());
    }

    static std::string lastNick(const std::string& users)
    {
        // The 5 is the length of "$ALL ". For bob's entry alone the marker is at 8, the nick
        // starts at 13 and the space at 16 ends it. The search runs from the back, so of several
        // users the last is found; users must hold at least one entry.
        size_t start = users.rfind("$ALL ") + 5;
        return users.substr(start, users.find(' ', start) - start);
    }

    // What the hub received after waiting for text.
    std::string receivedAfter(const std::string& text)
    {
        // EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value. The
        // result is all the hub has received so far, not just what came after text, so callers can
        // also check that something was never sent.
        EXPECT_TRUE(hub.waitFor(text)) << hub.received() << transcript();
        return hub.received();
    }
};

TEST_F(Gallery, WelcomeGreetsNewcomersButNotTheUsersListedAtLogIn)
{
    // Loaded before the log-in, so that the bot is already there when the list arrives and has the
    // chance to greet alice and bob wrongly.
    load("welcome.js");
    logInWithList(myInfo("alice") + myInfo("bob"));
    hub.send(myInfo("carol"));
    std::string received = receivedAfter("<me> Welcome, carol!|");
    EXPECT_EQ(received.find("Welcome, alice"), std::string::npos) << received;
    EXPECT_EQ(received.find("Welcome, bob"), std::string::npos) << received;

    // Scripts run in the same global scope as the bot, so a test can change its settings by
    // assignment.
    runScript("welcomePrivately = 1;");
    hub.send("$Hello dave|");
    receivedAfter("$To: dave From: me $<me> Welcome to the hub, dave! Type !help in the chat for the bot's commands.|");
    quit();
    // Looked up after quitting, so that an error raised by a late hook is caught too.
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

TEST_F(Gallery, CommandsAnswerHelpTimeAndSeen)
{
    load("commands.js");
    logInWithList(myInfo("alice"));
    hub.send("<bob> !help|");
    receivedAfter("<me> Commands: !help, !time, !seen NICK|");
    hub.send("<bob> !time|");
    std::string received = receivedAfter("<me> It is ");
    // The time differs from run to run, so only its form is checked.
    EXPECT_TRUE(std::regex_search(received, std::regex("<me> It is 20[0-9][0-9]-[01][0-9]-[0-3][0-9] "
                                                       "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.\\|")))
        << received;

    hub.send("$Hello carol|$Quit carol|$Hello dave|");
    // Once dave's join shows, carol's join and leaving before it have been handled, and the
    // questions below can rely on them.
    ASSERT_TRUE(shows("* Joins: dave\n"));
    // Answers with a time stop at the "20" that begins the year. "length" is a property that
    // JavaScript arrays and functions have anyway; asked for as a nick, it must still come out as
    // unknown.
    const struct {
        const char* ask;
        const char* answer;
    } rows[] = {
        { "!seen carol", "<me> carol was last seen leaving at 20" },
        { "!seen dave", "<me> dave was last seen joining at 20" },
        { "!seen bob", "<me> bob was last seen talking at 20" },
        { "!seen alice", "<me> I have not seen alice.|" }, // listed at log-in only
        { "!seen length", "<me> I have not seen length.|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ask);
        hub.send(std::string("<bob> ") + row.ask + "|");
        receivedAfter(row.answer);
    }
    hub.send("$To: me From: eve $<eve> !help|");
    receivedAfter("$To: eve From: me $<me> Commands: !help, !time, !seen NICK|");
    // A private message is not seen talking; public chat is.
    hub.send("<bob> !seen eve|<eve> hello|<bob> !seen eve|");
    // Both answers are awaited as one piece of text, which also fixes their order: the first
    // question is answered before eve's public line counts.
    receivedAfter("<me> I have not seen eve.|<me> eve was last seen talking at 20");
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

TEST_F(Gallery, AnnounceRepeatsItsMessageFromTheTick)
{
    logIn();
    load("announce.js");
    // Due now, and then at every tick.
    runScript("announceNext = 0; announceEveryMinutes = 0;");
    const std::string line = "<me> Please read the hub rules: type +rules in the chat.|";
    ASSERT_TRUE(hub.waitFor(line));
    // The wait only gives the second announcement time to arrive; the check after it decides. More
    // than two may have come by then, hence at least 2.
    testsupport::waitUntil([&] { return countOf(hub.received(), line) >= 2; });
    EXPECT_GE(countOf(hub.received(), line), 2u) << hub.received();
    quit();
}

TEST_F(Gallery, AnnounceWaitsItsMinutesFirst)
{
    logIn();
    load("announce.js");
    runScript("sayConsole(\"due in \" + (announceNext - Clock.seconds()) + \" s\");");
    ASSERT_TRUE(shows("] due in "));
    quit();
    const std::string t = transcript();
    // 1800 s are the 30 minutes the bot waits by default. One second less is accepted because the
    // clock may move on between loading the bot and running the script.
    EXPECT_TRUE(t.find("] due in 1800 s\n") != std::string::npos || t.find("] due in 1799 s\n") != std::string::npos)
        << t;
    EXPECT_EQ(countOf(hub.received(), "Please read"), 0u);
}

TEST_F(Gallery, LookupAnswersWithThePageTitle)
{
    testsupport::TempDir served;
    // An upper-case tag with an attribute and a title broken over two lines: the title must be
    // found all the same, and the line break must not reach the chat.
    served.write("page.html", "<html><head><TITLE lang=\"en\">Velt\r\n test | page</TITLE></head><body/></html>");
    served.write("bare.html", "<html><body>no title here</body></html>");
    served.write("long.html", "<title>" + std::string(300, 'x') + "</title>");
    testsupport::ScriptServer server(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_directory.py", { served.path() });
    ASSERT_NE(server.port(), 0) << server.output();
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());

    logIn();
    load("lookup.js");
    // A "|" in a title goes out as &#124; because a bare one would end the hub command. The title
    // of 300 letters is cut to 200 and marked with "...".
    const struct {
        std::string ask;
        std::string answer;
    } rows[] = {
        { "!title " + site + "/page.html", "<me> bob: Velt  test &#124; page|" },
        { "!title " + site + "/bare.html", "<me> bob: no title found at " + site + "/bare.html|" },
        { "!title " + site + "/missing.html", "<me> bob: Error response|" }, // the server's 404 page
        { "!title " + site + "/long.html", "<me> bob: " + std::string(200, 'x') + "...|" },
        { "!title ftp://example.org/", "<me> bob: !title takes an http:// or https:// address.|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ask);
        hub.send("<bob> " + row.ask + "|");
        receivedAfter(row.answer);
    }
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

// The dispatcher: a switch over the command word, a flood guard per user in
// a closure, try around what the web server sends.
TEST_F(Gallery, DispatcherAnswersCommandsGuardsFloodsAndSurvivesBadPages)
{
    testsupport::TempDir served;
    served.write("seven.txt", "7\n");
    served.write("words.txt", "seven\n");
    testsupport::ScriptServer server(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_directory.py", { served.path() });
    ASSERT_NE(server.port(), 0) << server.output();
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());

    logIn();
    load("dispatcher.js");
    // The rows build on each other: !count is bob's third command, so it answers 3, and the five
    // together use up what the flood guard lets him send. A roll of 1 has a single outcome, which
    // keeps that answer fixed.
    const struct {
        std::string ask;
        std::string answer;
    } rows[] = {
        { "!help", "<me> Commands: !help, !roll N, !count, !number URL|" },
        { "!roll 1", "<me> bob rolls 1 of 1.|" },
        { "!count", "<me> bob: that is your command number 3.|" },
        { "!number " + site + "/seven.txt", "<me> bob: 7 (7 in all)|" },
        { "!number " + site + "/words.txt", "<me> bob: not a number at " + site + "/words.txt|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ask);
        hub.send("<bob> " + row.ask + "|");
        receivedAfter(row.answer);
    }
    // A sixth command within the minute gets no answer; another user's does.
    hub.send("<bob> !help|<carol> !count|");
    // Carol's answer marks the point where bob's extra !help, sent before hers, has been dealt
    // with. The one "Commands:" counted next is then the answer to the first row.
    std::string received = receivedAfter("<me> carol: that is your command number 1.|");
    EXPECT_EQ(countOf(received, "<me> Commands:"), 1u) << received;
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

TEST_F(Gallery, StatsCountsTalkersSortsATopTenAndReadsAWebAnswer)
{
    testsupport::TempDir served;
    served.write("fact.json", "{\"fact\": \"  Hubs came before the web.  \", \"source\": \"history\"}");
    served.write("broken.json", "<html>not JSON</html>");
    testsupport::ScriptServer server(VELT_PYTHON, VELT_SOURCE_DIR "/tests/support/serve_directory.py", { served.path() });
    ASSERT_NE(server.port(), 0) << server.output();
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());

    logIn();
    load("stats.js");
    runScript("statsFactUrl = \"" + site + "/fact.json\";");
    // Three spellings of bob count as one talker, shown in the latest: BOB 3, carol 2, alice 1.
    hub.send("<bob> hi|<alice> hello|<Bob> again|<carol> hey|<carol> there|<BOB> third|");
    // Commands are taken in either case and with spaces around them. Dave's own commands do not
    // put him among the talkers, and the spaces around the fact are trimmed.
    const struct {
        std::string ask;
        std::string answer;
    } rows[] = {
        { "<dave>   !TOP ", "<me> Top talkers: BOB 3, carol 2, alice 1|" },
        { "<dave> !Lines bob", "<me> BOB has said 3 lines, the last 0 minutes ago (" },
        { "<dave> !lines zed", "<me> I have not seen zed talking.|" },
        { "<dave> !fact", "<me> Hubs came before the web. (history)|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ask);
        hub.send(row.ask + "|");
        receivedAfter(row.answer);
    }
    // The same command now meets a page that is not JSON, and must answer with a message instead
    // of a script error.
    runScript("statsFactUrl = \"" + site + "/broken.json\";");
    hub.send("<dave> !fact|");
    receivedAfter("<me> The fact service did not answer in JSON.|");
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

TEST_F(Gallery, ModerateWarnsWithWhatItsPatternsCaught)
{
    logIn();
    load("moderate.js");
    // The order matters, as warnings add up: bob's third offence is the first answer to give a
    // number, and !warnings BOB then finds 3 whatever the case. The broken pattern is reported and
    // not added; the good one catches eve's line and ends the list of rules.
    const struct {
        std::string say;
        std::string answer;
    } rows[] = {
        { "<bob> SELL 40 gold, cheap", "<me> bob: please, no trading in the main chat (SELL 40 gold).|" },
        { "<bob> see http://Spam.example.com/x", "<me> bob: please, links to Spam.example.com are not allowed.|" },
        { "<alice> the list is at https://www.example.org/page", "" },
        { "<bob> CASINO tonight", "<me> bob: please, no spam (CASINO). That is warning 3.|" },
        { "<dave> !rule (free", "<me> Not a pattern: Invalid regular expression /(free/i: missing closing parenthesis at "
                                "offset 5|" },
        { "<dave> !rule free\\s+money", "<me> Rule added: /free\\s+money/i|" },
        { "<eve> get FREE   money here", "<me> eve: please, no free\\s+money (FREE   money).|" },
        { "<dave>  !warnings BOB ", "<me> BOB was warned 3 times.|" },
        { "<dave> !warnings alice", "<me> alice was warned 0 times.|" },
        { "<dave> !rules", "<me> Rules: /^(buy&#124;sell&#124;trade)\\s+(\\d+)\\s+(\\w+)/i "
                           "/\\b(viagra&#124;casino&#124;lottery)\\b/i /(\\S)\\1{7,}/ /\\b[A-Z]{12,}\\b/ /free\\s+money/i|" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.say);
        hub.send(row.say + "|");
        // An empty answer means the bot should stay silent, so there is nothing to wait for. That
        // alice's link passed is confirmed later, when !warnings alice gives 0.
        if (!row.answer.empty())
            receivedAfter(row.answer);
    }
    quit();
    EXPECT_EQ(transcript().find("Script error"), std::string::npos) << transcript();
}

} // namespace

