// The program with a saved hubs file, in plain mode and in a terminal, on
// scripted hubs and on uhub: connect NAME and velt NAME, the hubs opened at
// start before the start-up script, the saved password sent and never
// shown, a file others may read, wrong lines, the name and encoding in
// hubs, and reconnecting as saved.

#include "tests/client/PlainSession.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/UhubServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace testsupport;

// A plain session that starts once the test has saved its hubs.
class SavedHubsSession : public Session {
protected:
    // Takes the place of Session::SetUp() without calling it, so no client runs and velt is null
    // until start(). The folders are made parent first, as mkdir makes one level only. The
    // variables are set in the test's own process before the client starts, and point at this
    // test's temporary folder instead of the user's real one.
    void SetUp() override
    {
        ::mkdir((dir.path() + "/config").c_str(), 0700);
        ::mkdir((dir.path() + "/config/velt").c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }

    std::string hubsFile() const { return dir.path() + "/config/velt/hubs"; }

    // The default of 0600 is what lets the client use saved passwords; a test of a readable file
    // passes a wider mode. chmod sets the mode exactly, which creating the file would not, as the
    // umask applies there.
    void saveHubs(const std::string& text, unsigned permissions = 0600)
    {
        dir.write("config/velt/hubs", text);
        ::chmod(hubsFile().c_str(), permissions);
    }

    // Call it after saveHubs(), since the file is read at start. A test may start a second client,
    // but should quit() the first one before, because the new process is created before reset()
    // drops the old one.
    void start(const std::vector<std::string>& arguments = {})
    {
        velt.reset(new ChildProcess(Velt, arguments, dir.path()));
    }
};

// One saved entry supplies address, nick, password and encoding, so nothing but the name is typed.
// Afterwards the password is looked for in the transcript and in the log.
TEST_F(SavedHubsSession, ConnectByNameSendsThePasswordAndHubsShowsTheNameAndEncoding)
{
    saveHubs("# mine\n[work]\naddress = " + addressOf(hub)
        + "\nnick = me\npassword = s3cret\nencoding = CP1251\n");
    start({ "--log", dir.path() + "/logs" });
    type("connect work");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << velt->output();
    hub.send("$GetPass|");
    ASSERT_TRUE(hub.waitFor("$MyPass s3cret|")) << velt->output();
    // The six bytes are "привет" in CP1251. They come out as UTF-8 only if the saved encoding was
    // applied to this hub.
    hub.send("$Hello me|<bob> \xef\xf0\xe8\xe2\xe5\xf2|");
    ASSERT_TRUE(shows("<bob> привет\n")) << velt->output();
    type("hubs");
    // The saved name stands where an unnamed hub has its number, and the encoding follows the
    // address. The count is 0 because the scripted hub never sent a user list.
    ASSERT_TRUE(shows("* 1 hubs open:\n* [work] " + addressOf(hub) + " (CP1251) as me: connected, 0 users\n"))
        << velt->output();
    type("connect work");
    ASSERT_TRUE(shows("Already connected!\n"));
    quit();

    const std::string t = transcript();
    // The two lines have to follow each other directly, which leaves no room for a prompt between
    // them.
    EXPECT_NE(t.find(":connect work\n[TS] Connecting...\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] * The username \"me\" is passworded.\n[TS] Sent password.\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("-- Nick?"), std::string::npos) << t;
    EXPECT_EQ(t.find("[Password]"), std::string::npos) << t;
    EXPECT_EQ(t.find("s3cret"), std::string::npos) << t;
    const std::string log = readFile(dir.path() + "/logs/127.0.0.1_" + std::to_string(hub.port()) + ".log");
    // Shows that the log did record the password exchange; without that, the missing password
    // below would prove nothing.
    EXPECT_NE(log.find("is passworded."), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

// Covers the mixed cases: a name given at the address prompt, a nick typed over the saved one, and
// a word that isn't a saved name.
TEST_F(SavedHubsSession, TheAddressPromptTakesANameAndANickGivenWins)
{
    ScriptedHub other;
    saveHubs("[work]\naddress = " + addressOf(hub) + "\n[home]\naddress = " + addressOf(other) + "\nnick = me\n");
    start();
    // Without a saved nick the nick is asked for.
    type("connect");
    type("work");
    type("typed");
    ASSERT_TRUE(hub.waitFor("$ValidateNick typed|")) << velt->output();
    // home has me saved as its nick, yet the hub must be asked for other: the nick in the command
    // goes first.
    type("connect home other");
    ASSERT_TRUE(other.waitFor("$ValidateNick other|")) << velt->output();
    // A word no saved hub is named is a host's name, as always.
    type("connect localhost me");
    // The message names localhost, so the word was tried as a host. This counts on nothing
    // answering at the port the client uses when none is given.
    ASSERT_TRUE(shows("* Could not connect to localhost: ")) << velt->output();
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find(":connect\n-- Address? work\n-- Nick?    typed\n[TS] Connecting...\n"), std::string::npos) << t;
}

// Two runs on one file. In the first, early is opened because of autoconnect and b and c come from
// the command line; in the second, early is named on the command line itself.
TEST_F(SavedHubsSession, OpenedAtStartBeforeTheStartUpScriptAndFromTheCommandLine)
{
    ScriptedHub second;
    ScriptedHub third;
    saveHubs("[early]\naddress = " + addressOf(hub) + "\nnick = bot\nautoconnect = yes\n"
        + "[b]\naddress = " + addressOf(second) + "\nnick = me\n"
        + "[c]\naddress = " + addressOf(third) + "\n");
    // The script notes how many hubs are open at the moment it runs, which is how the test sees
    // what was opened before it and what after.
    dir.write("config/velt/init.js", "var open = hubList(); var first = \"\";"
                                     "if (open.length > 0) first = open[0].address;"
                                     "sayConsole(\"init sees \" + open.length + \" \" + first);");
    // c has no nick of its own: it takes the one before it, as a hub named
    // without one does; "c" is never taken for b's nick.
    start({ "b", "c" });
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|")) << velt->output();
    ASSERT_TRUE(second.waitFor("$ValidateNick me|")) << velt->output();
    ASSERT_TRUE(third.waitFor("$ValidateNick me|")) << velt->output();
    // Only early counts here: hubs marked autoconnect are opened before the script, those from the
    // command line after it.
    ASSERT_TRUE(shows("] init sees 1 " + addressOf(hub) + "\n")) << velt->output();
    type("hubs");
    // The list keeps the order of opening, early, b, c, and the last one opened is current. What
    // follows the nick is left out, as no hub has said hello yet.
    ASSERT_TRUE(shows("* 3 hubs open:\n  [early] " + addressOf(hub) + " as bot: ")) << velt->output();
    ASSERT_TRUE(shows("  [b] " + addressOf(second) + " as me: ")) << velt->output();
    ASSERT_TRUE(shows("* [c] " + addressOf(third) + " as me: ")) << velt->output();
    quit();
    EXPECT_EQ(transcript().find("-- Nick?"), std::string::npos) << transcript();

    // Named on the command line, a hub marked for the start opens once, in
    // its turn.
    start({ "early" });
    // Index 1, because the first run already made connection 0 to this hub.
    ASSERT_TRUE(hub.waitFor("$ValidateNick bot|", 1)) << velt->output();
    // Now 0: being named on the command line moved early out of the group opened before the
    // script.
    ASSERT_TRUE(shows("] init sees 0 ")) << velt->output();
    quit();
    // One connection for each run. A third would mean that early was opened both by autoconnect
    // and by its name.
    EXPECT_EQ(hub.connectionCount(), 2u);
}

// No hub stands before work on the command line to lend it a nick, so the client has to ask. The
// typed line answers that prompt.
TEST_F(SavedHubsSession, ANameWithoutASavedNickAsksForIt)
{
    saveHubs("[work]\naddress = " + addressOf(hub) + "\nencoding = CP1251\n");
    start({ "work" });
    type("me");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << velt->output();
    type("hubs");
    ASSERT_TRUE(shows("* [work] " + addressOf(hub) + " (CP1251) as me: ")) << velt->output();
    quit();
    EXPECT_NE(transcript().find("-- Nick?    me\n[TS] Connecting...\n"), std::string::npos) << transcript();
}

TEST_F(SavedHubsSession, AFileOthersMayReadGivesNoPasswordAndWrongLinesAreNamed)
{
    saveHubs("[work]\naddress = " + addressOf(hub) + "\nnick = me\npassword = s3cret\nreconect = yes\n"
        + "[bad name]\naddress = x\n[ok]\naddress = y\nencoding = \x1b]0;title\x07\n",
        0644);
    start();
    const std::string file = hubsFile();
    ASSERT_TRUE(shows("* Not using the passwords in " + file
        + ": others may read or change it (mode 644); chmod 600 it to use them.\n"))
        << velt->output();
    type("connect work");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << velt->output();
    hub.send("$GetPass|");
    ASSERT_TRUE(shows("* The username \"me\" is passworded.\n")) << velt->output();
    // Answers the password prompt, which appears because the saved password was dropped. The rest
    // of the entry, address and nick, is still used.
    type("typed");
    ASSERT_TRUE(hub.waitFor("$MyPass typed|")) << velt->output();
    quit();
    const std::string t = transcript();
    EXPECT_NE(t.find("chmod 600 it to use them.\n[TS] * " + file + ":5: unknown setting \"reconect\" (address, nick, password, encoding, "
                  "reconnect, autoconnect); line skipped.\n[TS] * " + file + ":6: bad hub name \"bad name\""),
        std::string::npos)
        << t;
    // What the file holds never drives the terminal.
    EXPECT_NE(t.find("[TS] * " + file + ":10: unknown encoding \"^[]0;title^G\"; line skipped.\n"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("s3cret"), std::string::npos) << t;
    // The hub got the typed password and not the saved one, so the file's password wasn't tried
    // first either.
    EXPECT_EQ(hub.received().find("s3cret"), std::string::npos);
}

// The client is started without -r, so the message about reconnecting can come only from the
// entry's own setting. The test quits while the 10 seconds still run.
TEST_F(SavedHubsSession, ASavedHubReconnectsWithoutDashR)
{
    saveHubs("[work]\naddress = " + addressOf(hub) + "\nnick = me\nreconnect = yes\n");
    start();
    type("connect work");
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << velt->output();
    hub.send("$Hello me|");
    ASSERT_TRUE(shows("* Joined the hub as 'me'.\n")) << velt->output();
    hub.close();
    ASSERT_TRUE(shows("* Reconnecting to " + addressOf(hub) + " in 10 s.\n")) << velt->output();
    quit();
}

// Nothing is typed before the join: autoconnect opens the hub, and the saved password has to
// answer for the registered nick.
TEST_F(SavedHubsSession, ARegisteredNickLogsInToUhubUnattended)
{
    UhubOptions options;
    // Registers reg with the same password that the saved entry holds; the two have to agree for
    // the log-in to succeed.
    options.users = { "user reg s3cret" };
    UhubServer uhub(options);
    ASSERT_TRUE(uhub.isRunning()) << uhub.log();
    saveHubs("[uhub]\naddress = " + uhub.url() + "\nnick = reg\npassword = s3cret\nautoconnect = yes\n");
    start();
    ASSERT_TRUE(shows("* Joined the hub as 'reg'.\n")) << velt->output();
    type("hubs");
    // ADC is UTF-8 whatever the file says: no encoding is shown.
    ASSERT_TRUE(shows("* [uhub] " + uhub.url() + " as reg: connected, 1 users\n")) << velt->output();
    quit();
    EXPECT_EQ(transcript().find("s3cret"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find("[Password]"), std::string::npos) << transcript();
}

// Repeats the saved log-in on a real screen, where a password or its prompt could show in a way
// that plain output doesn't.
TEST_F(SavedHubsSession, InATerminal)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    saveHubs("[work]\naddress = " + addressOf(hub) + "\nnick = me\npassword = s3cret\nautoconnect = yes\n");
    // Runs the program through tmux and not through start(), so velt stays null and quit() can't
    // be used here. The config folder is given on the command line, so it doesn't depend on the
    // environment tmux passes on.
    TmuxSession tty("cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + "/config " + Velt, 100, 30);
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|"));
    hub.send("$GetPass|");
    ASSERT_TRUE(hub.waitFor("$MyPass s3cret|"));
    hub.send("$Hello me|");
    ASSERT_TRUE(tty.waitForText("* Joined the hub as 'me'."));
    tty.type("hubs");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText("* [work] " + addressOf(hub) + " as me: connected, 0 users"));
    EXPECT_EQ(tty.rowsWith("s3cret"), 0u);
    EXPECT_EQ(tty.rowsWith("[Password]"), 0u);
    // The ordinary prompt is back in the last row, so no password prompt is left waiting.
    EXPECT_TRUE(tty.waitForLastRow(":"));
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
