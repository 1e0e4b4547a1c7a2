// A TLS hub whose certificate is not the one remembered for it, accepted in
// place: in plain mode through a TLS front to a scripted hub, on uhub over
// TLS, and in a terminal. accept names which keyprint replaced which, writes
// known_hubs and connects again; nothing else trusts a certificate.

#include "tests/client/PlainSession.h"
#include "tests/support/TlsFront.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/UhubServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace testsupport;

// A keyprint no test certificate has.
const std::string OldKeyprint = "SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";

// Whether text shows in the output past its first `from` bytes.
bool showsFrom(ChildProcess& velt, size_t from, const std::string& text)
{
    return waitUntil([&] { return velt.output().find(text, from) != std::string::npos; });
}

class ChangedCertificate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        ::mkdir((dir.path() + "/data").c_str(), 0700);
        ::mkdir((dir.path() + "/data/velt").c_str(), 0700);
    }

    std::string knownHubs() const { return dir.path() + "/data/velt/known_hubs"; }
    // known_hubs as a user had it: a comment, another hub, the old certificate.
    void rememberOld(const std::string& hubName)
    {
        dir.write("data/velt/known_hubs", "# mine\nother.example.org:411 " + OldKeyprint + "\n" + hubName + " "
                + OldKeyprint + "\n");
    }
    std::string refusal(const std::string& url, const std::string& hubName, const std::string& presented) const
    {
        return "* Could not connect to " + url + ": Hub certificate changed to " + presented + " from " + OldKeyprint
            + " remembered in " + knownHubs() + "; if the hub really changed it, remove the line of " + hubName
            + " there to accept the new one.\n";
    }
    std::string replaced(const std::string& hubName, const std::string& presented) const
    {
        return "* Hub certificate " + presented + " replaces " + OldKeyprint + " for " + hubName + " in "
            + knownHubs() + ".\n";
    }

    TempDir dir;
};

class ChangedCertificateFront : public ChangedCertificate {
protected:
    void SetUp() override
    {
        ChangedCertificate::SetUp();
        ASSERT_NE(front.port(), 0) << front.output();
    }
    std::string url() const { return "nmdcs://127.0.0.1:" + std::to_string(front.port()); }
    std::string hubName() const { return "127.0.0.1:" + std::to_string(front.port()); }

    ScriptedHub hub;
    TlsFront front { dir.path(), "hub", hub.port() };
};

TEST_F(ChangedCertificateFront, AcceptTrustsTheNewCertificateAndConnectsAgain)
{
    rememberOld(hubName());
    ChildProcess velt(Velt, { "-r", url(), "me" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput(refusal(url(), hubName(), front.keyprint())
        + "[" /* the time stamp */))
        << velt.output();
    ASSERT_TRUE(velt.waitForOutput("* \"accept\" trusts the certificate the hub presents now and connects again.\n"))
        << velt.output();
    // Nothing was trusted on its own: the file is as it was.
    EXPECT_EQ(readFile(knownHubs()), "# mine\nother.example.org:411 " + OldKeyprint + "\n" + hubName() + " "
            + OldKeyprint + "\n");
    velt.write("accept\n");
    ASSERT_TRUE(velt.waitForOutput(replaced(hubName(), front.keyprint()))) << velt.output();
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1)) << velt.output();
    hub.send("$Hello me|", 1);
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    EXPECT_EQ(readFile(knownHubs()), "# mine\nother.example.org:411 " + OldKeyprint + "\n" + hubName() + " "
            + front.keyprint() + "\n");
    velt.write("accept\n");
    ASSERT_TRUE(velt.waitForOutput("* No hub has refused a changed certificate.\n")) << velt.output();
    // -r goes on watching the hub accepted.
    const size_t before = velt.output().size();
    hub.close(1);
    ASSERT_TRUE(showsFrom(velt, before, "* Reconnecting to " + url() + " in 10 s.\n")) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);

    const std::string t = stamped(velt.output());
    EXPECT_NE(t.find(":accept\n[TS] " + replaced(hubName(), front.keyprint()) + "[TS] Connecting...\n[TS] * Connected over TLSv1."),
        std::string::npos)
        << t;
    EXPECT_EQ(t.find("New hub certificate"), std::string::npos) << t;
    EXPECT_EQ(hub.received(0), "");
}

TEST_F(ChangedCertificateFront, AcceptNamesTheHubAmongSeveral)
{
    rememberOld(hubName());
    ScriptedHub plain;
    ChildProcess velt(Velt, { "127.0.0.1:" + std::to_string(plain.port()), "me", url() }, dir.path());
    ASSERT_TRUE(velt.waitForOutput("[2] * \"accept 2\" trusts the certificate the hub presents now and connects again.\n"))
        << velt.output();
    velt.write("hub 1\naccept 1\n");
    ASSERT_TRUE(velt.waitForOutput("* Hub [1] has no changed certificate to accept.\n")) << velt.output();
    // The current hub refused nothing; the one that did is taken.
    velt.write("accept\n");
    ASSERT_TRUE(velt.waitForOutput("[2] " + replaced(hubName(), front.keyprint()))) << velt.output();
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1)) << velt.output();
    velt.write("accept 2\nquit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    EXPECT_NE(velt.output().find("* Hub [2] has no changed certificate to accept.\n"), std::string::npos);
}

TEST_F(ChangedCertificateFront, AKeyprintPinnedInTheAddressIsNotAccepted)
{
    // The address is the user's word: it is changed where it was written.
    const std::string pinned = url() + "/?kp=" + OldKeyprint;
    ChildProcess velt(Velt, { pinned, "me" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput("is not the pinned " + OldKeyprint + ".\n")) << velt.output();
    velt.write("accept\naccept 1\nquit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    const std::string t = stamped(velt.output());
    EXPECT_NE(t.find(":accept\n[TS] * No hub has refused a changed certificate.\n"
                     ":accept 1\n[TS] * Hub [1] has no changed certificate to accept.\n"),
        std::string::npos)
        << t;
    EXPECT_EQ(t.find("trusts the certificate"), std::string::npos) << t;
    // Nor was the hub tried again.
    EXPECT_EQ(t.find("Connecting..."), t.rfind("Connecting...")) << t;
}

TEST_F(ChangedCertificate, OnUhubOverTls)
{
    UhubOptions options;
    options.tls = true;
    UhubServer uhub(options);
    ASSERT_TRUE(uhub.isRunning()) << uhub.log();
    ASSERT_FALSE(uhub.keyprint().empty());
    const std::string hubName = "127.0.0.1:" + std::to_string(uhub.port());
    rememberOld(hubName);
    ChildProcess velt(Velt, { uhub.url(true), "me" }, dir.path());
    ASSERT_TRUE(velt.waitForOutput(refusal(uhub.url(true), hubName, uhub.keyprint()))) << velt.output();
    velt.write("accept\n");
    ASSERT_TRUE(velt.waitForOutput(replaced(hubName, uhub.keyprint()))) << velt.output();
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
}

TEST_F(ChangedCertificateFront, InATerminal)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    rememberOld(hubName());
    TmuxSession tty("cd " + dir.path() + " && XDG_DATA_HOME=" + dir.path() + "/data " + Velt + " " + url() + " me", 200, 30);
    ASSERT_TRUE(tty.waitForText("* \"accept\" trusts the certificate the hub presents now and connects again."));
    // The TLS front passes the refused connection on to the hub in its own time.
    ASSERT_TRUE(hub.connection(0));
    EXPECT_EQ(hub.connectionCount(), 1u);
    tty.type("accept");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText("* Hub certificate " + front.keyprint() + " replaces " + OldKeyprint));
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1));
    hub.send("$Hello me|", 1);
    ASSERT_TRUE(tty.waitForText("* Joined the hub as 'me'."));
    EXPECT_TRUE(tty.waitForLastRow(":"));
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
