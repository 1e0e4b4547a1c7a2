// The program in plain mode on a real ADC hub (Debian's uhub on loopback),
// with a second client the test drives: log-in as a guest and with a
// password, chat and private messages both ways, the user list, joins and
// parts, a nick already taken, the hooks and an example bot, reconnecting.

#include "tests/client/PlainSession.h"
#include "tests/support/AdcPeer.h"
#include "tests/support/UhubServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Runs Velt as a child process against a running uhub and checks both ends of the conversation:
// type and shows work the program's console, while AdcPeer is the other user on the hub. These
// processes run side by side, so a test waits for one to show a step before it has another act on
// it. A typical test logs bob in, calls logIn, exchanges messages and ends with quit, which also
// checks the exit code. AdcsSession further down does the same over TLS, with the known_hubs file
// as extra state.
class AdcSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hub.isRunning()) << "uhub did not start: " << hub.log();
        // The client id is kept per test, in the test's own folder.
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }

    void start(const std::vector<std::string>& arguments = {})
    {
        velt.reset(new ChildProcess(Velt, arguments, dir.path()));
    }

    void type(const std::string& line) { velt->write(line + "\n"); }
    bool shows(const std::string& text) { return velt->waitForOutput(text); }

    // Answers the prompts of "connect" in turn: address, then nick. A failed ASSERT leaves just
    // this function and the test goes on, so the checks after it may fail as well.
    void logIn(const std::string& nick = "me")
    {
        start();
        type("connect");
        type(hub.url());
        type(nick);
        ASSERT_TRUE(shows("* Joined the hub as '" + nick + "'.\n")) << velt->output();
    }

    void quit()
    {
        type("quit");
        EXPECT_EQ(velt->waitForExit(), 0);
    }

    // The output with its times replaced, so that a check can look for "[TS] " and the text behind
    // it.
    std::string transcript() { return stamped(velt->output()); }

    static UhubOptions options()
    {
        UhubOptions chosen;
        chosen.users = { "user reg s3cret", "op boss b0ss" };
        return chosen;
    }

    // The program is declared last and so is destroyed first, while the hub and the folder still
    // exist.
    TempDir dir;
    UhubServer hub { options() };
    std::unique_ptr<ChildProcess> velt;
};

TEST_F(AdcSession, GuestLogsInAndSeesTheHubAndItsUsers)
{
    // bob is on the hub before the program logs in, so he reaches it through the user list.
    AdcPeer bob(hub.port(), "bob", "a peer with a description", 123456789);
    ASSERT_TRUE(bob.loggedIn()) << bob.output();
    logIn();
    EXPECT_TRUE(shows("* Now talking on 'Velt test hub'.\n"));
    EXPECT_TRUE(shows("* Joins: bob\n"));
    EXPECT_TRUE(shows("* Joins: me\n"));
    EXPECT_TRUE(bob.sees("JOIN me"));
    type("users");
    EXPECT_TRUE(shows("* 2 users online.\nbob, me\n")) << velt->output();
    // Without an argument the command asks for the nick, which the next line gives.
    type("userinfo");
    type("bob");
    EXPECT_TRUE(shows("Nick:        bob\nShare:       123456789\nDescription: a peer with a description\n"))
        << velt->output();
    // The hub keeps the client id of the data folder, readable by the user alone.
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() + "/data/velt/adc-pid").c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    quit();
}

TEST_F(AdcSession, ChatAndPrivateMessagesGoBothWays)
{
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    logIn();
    // The hub relays bob's chat to me once it has told bob that I am there.
    ASSERT_TRUE(bob.sees("JOIN me"));
    // Spaces, a backslash and a line break travel escaped and come back whole.
    bob.say("hello there \\\\ back\\nslash");
    EXPECT_TRUE(shows("<bob> hello there \\ back\nslash\n")) << velt->output();
    // Without text on its line, "say" reads lines until an empty one, and so does "js" further
    // down.
    type("say");
    type("hi bob, all of you");
    type("");
    EXPECT_TRUE(bob.sees("PUBLIC me hi bob, all of you")) << bob.output();
    bob.sendPrivate("me", "just for you");
    EXPECT_TRUE(shows("[bob -> me] just for you\n")) << velt->output();
    type("js");
    type("sayPrivate(\"bob\", \"back to you\");");
    // Nobody has this nick, so the message ends in a notice on the program's own console.
    type("sayPrivate(\"nobody\", \"lost\");");
    type("");
    EXPECT_TRUE(bob.sees("PRIVATE me back to you")) << bob.output();
    EXPECT_TRUE(shows("* There is no user 'nobody' on the hub.\n"));
    quit();
}

// "/me" goes as ADC's action, from the keyboard and from a script, and
// comes back from the hub as the action line.
TEST_F(AdcSession, MeIsSentAsAnAction)
{
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    logIn();
    type("say /me waves");
    EXPECT_TRUE(bob.sees("ACTION me waves")) << bob.output();
    EXPECT_TRUE(shows("* me waves\n")) << velt->output();
    type("js");
    type("sayPublic(\"/me nods\");");
    type("");
    EXPECT_TRUE(bob.sees("ACTION me nods")) << bob.output();
    EXPECT_TRUE(shows("* me nods\n")) << velt->output();
    quit();
    // Looked at after both actions: neither reached bob as plain text with the "/me" still in it.
    EXPECT_EQ(bob.output().find("/me"), std::string::npos) << bob.output();
}

TEST_F(AdcSession, JoinsAndPartsOfOthers)
{
    logIn();
    {
        // carol lives in this block, and the user list is asked for after her part has been shown,
        // so it holds one name.
        AdcPeer carol(hub.port(), "carol");
        ASSERT_TRUE(carol.loggedIn());
        EXPECT_TRUE(shows("* Joins: carol\n"));
        carol.quit();
        EXPECT_TRUE(shows("* Parts: carol\n")) << velt->output();
    }
    type("users");
    EXPECT_TRUE(shows("* 1 users online.\nme\n"));
    quit();
}

TEST_F(AdcSession, RegisteredNickLogsInWithItsPassword)
{
    // logIn() cannot be used here: it waits for the join right after the nick, and a registered
    // nick is asked for its password first.
    start();
    type("connect");
    type(hub.url());
    type("reg");
    ASSERT_TRUE(shows("* The username \"reg\" is passworded.\n")) << velt->output();
    type("s3cret");
    EXPECT_TRUE(shows("* Joined the hub as 'reg'.\n")) << velt->output();
    EXPECT_TRUE(shows("* Joins: reg\n"));
    quit();
}

TEST_F(AdcSession, WrongPasswordIsRefusedAndNotRetried)
{
    // "-r" switches reconnecting on. Without it, the missing "Reconnecting" line below would prove
    // nothing.
    start({ "-r" });
    type("connect");
    type(hub.url());
    type("reg");
    ASSERT_TRUE(shows("* The username \"reg\" is passworded.\n")) << velt->output();
    type("wrong");
    EXPECT_TRUE(shows("* Invalid password!\n")) << velt->output();
    EXPECT_TRUE(shows("* Disconnected from server.\n"));
    // The answer shows that the program is still taking commands and has stayed off the hub.
    type("users");
    EXPECT_TRUE(shows("Not connected!\n"));
    EXPECT_EQ(transcript().find("Reconnecting"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find("Password is wrong"), std::string::npos) << transcript();
    quit();
}

TEST_F(AdcSession, NickAlreadyTaken)
{
    // bob holds the nick before the program asks for the same one.
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    start();
    type("connect");
    type(hub.url());
    type("bob");
    EXPECT_TRUE(shows("* This nick is already in use!\n")) << velt->output();
    EXPECT_TRUE(shows("* Disconnected from server.\n"));
    quit();
}

TEST_F(AdcSession, HooksAndTheGreeterBot)
{
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    logIn();
    type("loadjs");
    // Answers the file prompt of "loadjs".
    type(VELT_SOURCE_DIR "/examples/greeter.js");
    ASSERT_TRUE(shows("greeter loaded\n"));
    ASSERT_TRUE(bob.sees("JOIN me"));
    // uhub keeps public chat that starts with '!' for its own commands, so
    // the greeter's private half is the one a hub relays.
    bob.sendPrivate("me", "ping");
    EXPECT_TRUE(bob.sees("PRIVATE me You said: ping")) << bob.output() << velt->output();
    type("js");
    // Hooks are kept in arrays: a function pushed onto _onPublic is called with the nick and the
    // message of public chat.
    type("function heard(nick, message) { sayPublic(\"heard \" + nick + \": \" + message); }");
    type("_onPublic.push(heard);");
    // Runs after the push, so its text on the console tells that the hook is in place.
    type("sayConsole(\"hook in place\");");
    type("");
    // bob speaks only once the hook is there to hear it.
    ASSERT_TRUE(shows("] hook in place\n")) << velt->output();
    bob.say("good morning");
    EXPECT_TRUE(bob.sees("PUBLIC me heard bob: good morning")) << bob.output();
    quit();
}

TEST_F(AdcSession, WelcomeBotGreetsNewcomersButNotTheUsersListedAtLogIn)
{
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    // The script is loaded and the connection made from the command line, so the bot is there
    // before the list of users arrives.
    start({ "-l", VELT_SOURCE_DIR "/examples/welcome.js", hub.url(), "me" });
    ASSERT_TRUE(shows("* Joins: bob\n")) << velt->output();
    ASSERT_TRUE(shows("* Joins: me\n")) << velt->output();
    const auto lastEntrySeen = std::chrono::steady_clock::now();
    ASSERT_TRUE(bob.sees("JOIN me"));
    // carol may come only after this wait. A join shown while the list is still arriving could be
    // taken for one of its entries, and then she would not be greeted.
    waitForTheLogInListToEnd(*velt, lastEntrySeen);
    AdcPeer carol(hub.port(), "carol");
    ASSERT_TRUE(carol.loggedIn());
    EXPECT_TRUE(bob.sees("PUBLIC me Welcome, carol!")) << bob.output() << velt->output();
    EXPECT_EQ(bob.output().find("Welcome, bob!"), std::string::npos) << bob.output();
    quit();
}

TEST_F(AdcSession, ReconnectsAfterTheHubComesBack)
{
    start({ "-r", hub.url(), "me" });
    ASSERT_TRUE(shows("* Joined the hub as 'me'.\n")) << velt->output();
    // The hub goes away under a logged-in client. It has to come back at the same address, since
    // the program tries again with the one it was given.
    hub.stop();
    EXPECT_TRUE(shows("* Disconnected from server.\n"));
    EXPECT_TRUE(shows("* Reconnecting to " + hub.url() + " in 10 s.\n")) << velt->output();
    ASSERT_TRUE(hub.start());
    // Within the ten seconds and the time the connect takes.
    const std::string joined = "* Joined the hub as 'me'.\n";
    // The line was already shown at the first log-in, so a second one is counted; waiting for the
    // text alone could be met by the old one.
    waitUntil([&] { return countOf(velt->output(), joined) >= 2; }, std::chrono::seconds(40));
    EXPECT_EQ(countOf(velt->output(), joined), 2u) << velt->output();
    quit();
}

TEST_F(AdcSession, EncodingDoesNotApplyAndTheLogIsNamedAfterTheHub)
{
    start({ "-e", "CP1251", "--log", dir.path() + "/logs", hub.url(), "me" });
    ASSERT_TRUE(shows("* Joined the hub as 'me'.\n")) << velt->output();
    EXPECT_TRUE(shows("* ADC hubs speak UTF-8: the encoding CP1251 does not apply.\n"));
    // The program has ended before its log is read, so nothing is still being written.
    quit();
    // The name is the hub's host, an underscore and the port.
    const std::string log = readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(hub.port()) + ".log");
    EXPECT_NE(log.find("* Joined the hub as 'me'."), std::string::npos) << log;
}

TEST_F(AdcSession, UnknownSchemeIsOneLineAndNoConnection)
{
    start();
    type("connect");
    type("gopher://127.0.0.1:" + std::to_string(hub.port()));
    type("me");
    // The reply to this command comes after the address was dealt with, so the transcript can be
    // searched for "Connecting..." once it is shown.
    type("users");
    EXPECT_TRUE(shows("Not connected!\n"));
    quit();
    const std::string shown = transcript();
    EXPECT_NE(shown.find("[TS] * Unknown hub address scheme \"gopher"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Connecting..."), std::string::npos) << shown;
}

// The fixture's TLS hub takes plain clients on the same port, as uhub
// hubs that offer TLS without requiring it do.
TEST(AdcTlsHub, TakesPlainClientsBesideTls)
{
    TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    UhubOptions options;
    options.tls = true;
    UhubServer hub(options);
    ASSERT_TRUE(hub.isRunning()) << hub.log();
    // Shows that TLS is really on; otherwise a plain log-in would say nothing about the two side
    // by side.
    EXPECT_TRUE(hub.logShows("Enabling TLS")) << hub.log();
    ChildProcess velt(Velt, { hub.url(), "me" }, dir.path());
    EXPECT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
}

// adcs:// on the same uhub: the keyprint pinned in the address, trusted on
// first use, and a changed certificate refused before anything is sent.
class AdcsSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hub.isRunning()) << hub.log();
        // With an empty keyprint the checks below would search for less than they seem to, so the
        // test stops here.
        ASSERT_FALSE(hub.keyprint().empty());
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }

    static UhubOptions options()
    {
        UhubOptions chosen;
        chosen.tls = true;
        return chosen;
    }

    std::string knownHubs() const { return dir.path() + "/data/velt/known_hubs"; }
    // The name under which known_hubs keeps this hub: host, colon, port.
    std::string hubName() const { return "127.0.0.1:" + std::to_string(hub.port()); }

    TempDir dir;
    UhubServer hub { options() };
};

TEST_F(AdcsSession, PinnedKeyprintJoinsAndChatsWithAPlainClient)
{
    AdcPeer bob(hub.port(), "bob");
    ASSERT_TRUE(bob.loggedIn());
    ChildProcess velt(Velt, { hub.url(true) + "/?kp=" + hub.keyprint(), "me" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    EXPECT_NE(velt.output().find("), hub certificate " + hub.keyprint() + ".\n"), std::string::npos) << velt.output();
    // A pinned keyprint is compared with the address, so the message about remembering a new
    // certificate does not appear.
    EXPECT_EQ(velt.output().find("remembered"), std::string::npos) << velt.output();
    ASSERT_TRUE(bob.sees("JOIN me"));
    bob.say("over plain");
    EXPECT_TRUE(velt.waitForOutput("<bob> over plain\n")) << velt.output();
    velt.write("say\nover TLS\n\n");
    EXPECT_TRUE(bob.sees("PUBLIC me over TLS")) << bob.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
}

TEST_F(AdcsSession, TrustOnFirstUseThenAChangedCertificateIsRefused)
{
    ChildProcess velt(Velt, { hub.url(true), "me" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput("* New hub certificate " + hub.keyprint() + ", remembered.\n")) << velt.output();
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    // One line per hub: its name, a space and the keyprint.
    EXPECT_EQ(readFile(knownHubs()), hubName() + " " + hub.keyprint() + "\n");
    // Ends the connection but not the program, which is to meet the changed entry in the same run.
    velt.write("close\n");
    const std::string other = "SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";
    // The hub keeps its certificate and the remembered one is swapped, which gives the same
    // mismatch. Opening the stream empties the file, and the temporary is closed at the end of the
    // statement, so the new entry is complete before "connect" is sent.
    std::ofstream(knownHubs()) << hubName() << " " << other << "\n";
    velt.write("connect\n" + hub.url(true) + "\nme\n");
    EXPECT_TRUE(velt.waitForOutput("* Could not connect to " + hub.url(true) + ": Hub certificate changed to "
        + hub.keyprint() + " from " + other))
        << velt.output();
    velt.write("users\n");
    EXPECT_TRUE(velt.waitForOutput("Not connected!\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    // One join in the whole output: the first connection. The second attempt never got that far.
    EXPECT_EQ(countOf(velt.output(), "* Joined the hub as 'me'."), 1u) << velt.output();
}

} // namespace
