// The program joining a scripted hub through a TLS front, in plain mode:
// addresses from the command line, from connect and for -r, the keyprint
// pinned or trusted on first use, the chat log, and addresses that name no
// hub.

#include "tests/client/PlainSession.h"
#include "tests/support/TlsFront.h"
#include "tests/support/TmuxSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::ScriptedHub;
using testsupport::stamped;
using testsupport::TempDir;
using testsupport::TlsFront;
using testsupport::TmuxSession;
using testsupport::Velt;

// The first reconnect comes after 10 s; this leaves room for a loaded machine.
constexpr std::chrono::milliseconds PastFirstWait(20000);

// Each test gets its own folder, a scripted hub that speaks plain text, and a TLS front that
// passes connections on to it. Velt connects to the front, so what the hub receives has been
// through TLS, and the tests drive both ends: commands to velt's input, protocol text from the
// hub.
class TlsSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 means the front did not start. The fatal assertion in SetUp keeps the test body
        // from running, and the front's output says why.
        ASSERT_NE(front.port(), 0) << front.output();
        // The programs started here keep their known hubs in the test's folder.
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }

    std::string url(const std::string& query = "") const
    {
        return "nmdcs://127.0.0.1:" + std::to_string(front.port()) + "/" + query;
    }
    // HOST:PORT without scheme or slash, the form that starts a line in known_hubs.
    std::string hubName() const { return "127.0.0.1:" + std::to_string(front.port()); }
    // Follows from the XDG_DATA_HOME set in SetUp; the two must change together.
    std::string knownHubs() const { return dir.path() + "/data/velt/known_hubs"; }

    // connect, the address, the nick: the lock is answered over TLS.
    void join(ChildProcess& velt, const std::string& address, size_t connection)
    {
        // The three lines answer connect's prompts in turn. The connection number counts from 0
        // over the life of the hub, so a second join in one test must pass 1.
        velt.write("connect\n" + address + "\nme\n");
        ASSERT_TRUE(hub.waitFor("$ValidateNick me|", connection)) << velt.output();
    }

    // The order matters: the front is built from the folder's path and the hub's port, so both
    // must be declared before it, and it is destroyed first.
    TempDir dir;
    ScriptedHub hub;
    TlsFront front { dir.path(), "hub", hub.port() };
};

TEST_F(TlsSession, APinnedHubFromTheCommandLineChatsAndIsLogged)
{
    const std::string logs = dir.path() + "/logs";
    ChildProcess velt(Velt, { "--log=" + logs, url("?kp=" + front.keyprint()), "me" });
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|")) << velt.output();
    hub.send("$Hello me|<bob> hi over TLS|");
    ASSERT_TRUE(velt.waitForOutput("<bob> hi over TLS\n")) << velt.output();
    // say takes lines until an empty one, so the second newline is what sends the message.
    velt.write("say\nand back\n\n");
    ASSERT_TRUE(hub.waitFor("<me> and back|"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);

    const std::string t = stamped(velt.output());
    // Stops after "TLSv1." so that the minor version the two sides agree on does not matter.
    const std::string connected = "[TS] Connecting...\n[TS] * Connected over TLSv1.";
    EXPECT_NE(t.find(connected), std::string::npos) << t;
    EXPECT_NE(t.find("), hub certificate " + front.keyprint() + ".\n[TS] * Found a hub.\n"), std::string::npos) << t;
    // A pinned certificate is checked against the address alone, so nothing is announced as new.
    EXPECT_EQ(t.find("New hub certificate"), std::string::npos) << t;
    // The log is the one of HOST:PORT, however the hub was typed.
    const std::string log = readFile(logs + "/127.0.0.1_" + std::to_string(front.port()) + ".log");
    EXPECT_NE(log.find("* Connected over TLSv1."), std::string::npos) << log;
    EXPECT_NE(log.find("<bob> hi over TLS\n"), std::string::npos) << log;
}

TEST_F(TlsSession, TrustOnFirstUseThenTheSameCertificateThenAChangedOne)
{
    ChildProcess velt(Velt);
    join(velt, url(), 0);
    ASSERT_TRUE(velt.waitForOutput("* New hub certificate " + front.keyprint() + ", remembered.\n")) << velt.output();
    // Compares the whole file: one line, HOST:PORT, a space and the keyprint.
    EXPECT_EQ(readFile(knownHubs()), hubName() + " " + front.keyprint() + "\n");

    velt.write("close\n");
    join(velt, url(), 1);
    velt.write("close\n");
    // Opening the stream truncates the file, so this replaces the remembered line. The temporary
    // closes at the end of the statement, which puts the text on disk before velt is told to
    // connect.
    std::ofstream(knownHubs()) << hubName() << " SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ\n";
    // Not join(), which waits for a nick that must not arrive this time.
    velt.write("connect\n" + url() + "\nme\n");
    const std::string refusal = "* Could not connect to " + url() + ": Hub certificate changed to " + front.keyprint()
        + " from SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ remembered in " + knownHubs()
        + "; if the hub really changed it, remove the line of " + hubName() + " there to accept the new one.\n";
    ASSERT_TRUE(velt.waitForOutput(refusal)) << velt.output();
    // Nothing reached the hub behind the front on that connection.
    ASSERT_TRUE(hub.connection(2));
    // Wait for the close first: only then is the empty text below final, not just early.
    EXPECT_TRUE(hub.waitForClose(2));
    EXPECT_EQ(hub.received(2), "");
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    const std::string t = stamped(velt.output());
    size_t remembered = 0;
    for (size_t at = t.find("New hub certificate"); at != std::string::npos; at = t.find("New hub certificate", at + 1))
        ++remembered;
    // One for the first join. The second met the same certificate and the third was refused, so
    // neither adds a line.
    EXPECT_EQ(remembered, 1u) << t;
}

TEST_F(TlsSession, AHubThatSpeaksNoTlsIsAFailedConnect)
{
    ChildProcess velt(Velt);
    // The hub's own port, past the front, so the client's handshake meets plain NMDC.
    const std::string plain = "nmdcs://127.0.0.1:" + std::to_string(hub.port());
    velt.write("connect\n" + plain + "\nme\n");
    ASSERT_TRUE(velt.waitForOutput("* Could not connect to " + plain + ": TLS handshake failed: ")) << velt.output();
    velt.write("say\n");
    ASSERT_TRUE(velt.waitForOutput("Not connected!\n"));
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    // Searched, not compared with empty text, because the handshake's own bytes may have reached
    // the hub. The nick must not go out unencrypted.
    EXPECT_EQ(hub.received(0).find("$ValidateNick"), std::string::npos);
}

TEST_F(TlsSession, ReconnectsOverTlsWhenTheHubCloses)
{
    const std::string address = url("?kp=" + front.keyprint());
    ChildProcess velt(Velt, { "-r", address, "me" });
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 0)) << velt.output();
    hub.send("$Hello me|");
    ASSERT_TRUE(velt.waitForOutput("* Joined the hub as 'me'.\n")) << velt.output();
    hub.close();
    ASSERT_TRUE(velt.waitForOutput("* Reconnecting to " + address + " in 10 s.\n")) << velt.output();
    // Connection 1 is the retry; the longer limit is needed because the 10 s wait comes first.
    ASSERT_TRUE(hub.waitFor("$ValidateNick me|", 1, PastFirstWait)) << velt.output();
    velt.write("quit\n");
    EXPECT_EQ(velt.waitForExit(), 0);
    const std::string t = stamped(velt.output());
    size_t lines = 0;
    for (size_t at = t.find("* Connected over TLSv1."); at != std::string::npos; at = t.find("* Connected over", at + 1))
        ++lines;
    // One line for each connection, so the retry went over TLS too.
    EXPECT_EQ(lines, 2u) << t;
}

// A certificate that its keyprint refuses, pinned or remembered, is the
// user's to judge: -r does not try again.
TEST_F(TlsSession, ARefusedCertificateEndsTheRetrying)
{
    const std::string other = "SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";
    struct Row {
        const char* name;
        std::string address;
        bool remembersOther;
        std::string refusal;
    };
    const std::vector<Row> rows = {
        { "pinned", url("?kp=" + other), false, "is not the pinned " + other + ".\n" },
        { "remembered", url(), true, "remove the line of " + hubName() + " there to accept the new one.\n" },
    };
    for (const Row& row : rows) {
        // The file must be there before velt starts, and a stream creates no folders, so both
        // levels are made first.
        if (row.remembersOther) {
            ::mkdir((dir.path() + "/data").c_str(), 0700);
            ::mkdir((dir.path() + "/data/velt").c_str(), 0700);
            std::ofstream(knownHubs()) << hubName() << " " << other << "\n";
        }
        ChildProcess velt(Velt, { "-r", row.address, "me" });
        ASSERT_TRUE(velt.waitForOutput(row.refusal)) << row.name << "\n" << velt.output();
        // The answer to help comes after whatever followed the refusal, so a wait line would
        // already be in the output when it is searched.
        velt.write("help\n");
        ASSERT_TRUE(velt.waitForOutput(" quit         Exits Velt\n")) << row.name;
        velt.write("quit\n");
        EXPECT_EQ(velt.waitForExit(), 0) << row.name;
        EXPECT_EQ(velt.output().find("Reconnecting"), std::string::npos) << row.name << "\n" << velt.output();
    }
}

// Needs no fixture, since neither address may lead to a connection. The first has a bad scheme,
// the second a good scheme with port 0, just below the range.
TEST(TlsSessionAddress, AnAddressThatNamesNoHubIsOneLineAndNoConnection)
{
    const char* const line = "* Unknown hub address scheme \"http://\": use dchub://, nmdcs://, adc:// or adcs://.\n";
    ChildProcess started(Velt, { "-r", "http://127.0.0.1:1", "me" });
    ASSERT_TRUE(started.waitForOutput(line)) << started.output();
    started.write("connect\nadc://127.0.0.1:0\nme\n");
    ASSERT_TRUE(started.waitForOutput("* Bad port \"0\" in the hub address (1 to 65535).\n")) << started.output();
    started.write("quit\n");
    EXPECT_EQ(started.waitForExit(), 0);
    const std::string t = stamped(started.output());
    // "Connecting..." would show that an attempt had begun; the address has to be turned down
    // before that, and -r must not retry it.
    EXPECT_EQ(t.find("Connecting..."), std::string::npos) << t;
    EXPECT_EQ(t.find("Reconnecting"), std::string::npos) << t;
    EXPECT_NE(t.find("[TS] " + std::string(line)), std::string::npos) << t;
}

// A hub that takes the connection and never answers the handshake: the
// input line stays live until the attempt's time limit ends it.
TEST(TlsSessionTerminal, AHandshakeThatNeverEndsLeavesTheInputLineLive)
{
    if (!TmuxSession::available())
        GTEST_SKIP() << "tmux is not installed";
    ScriptedHub silent("");
    const std::string address = "nmdcs://127.0.0.1:" + std::to_string(silent.port());
    // 100 columns keep the failure on one row: with a five-digit port it has 79 characters, before
    // the time stamp is added.
    TmuxSession tty(Velt + " " + address + " me", 100, 30);
    ASSERT_TRUE(tty.waitForText("Connecting..."));
    // The hub has taken the connection, so what velt waits for from here on is the handshake.
    ASSERT_TRUE(silent.connection(0));
    tty.type("say");
    tty.sendKeys("Enter");
    ASSERT_TRUE(tty.waitForText("Not connected!"));
    tty.type("half");
    ASSERT_TRUE(tty.waitForLastRow(":half"));
    // No failure yet, so the say and the typing above were handled while the attempt was still
    // running.
    EXPECT_EQ(tty.rowsWith("Could not connect"), 0u);
    ASSERT_TRUE(tty.waitForText("* Could not connect to " + address + ": Timed out in the TLS handshake.",
        std::chrono::milliseconds(15000)));
    // The failure was printed above the unfinished line, which must be back in the last row
    // unchanged.
    EXPECT_TRUE(tty.waitForLastRow(":half")) << tty.lastNonEmptyRow();
    // Enters the leftover "half" so that quit starts on an empty line.
    tty.sendKeys("Enter");
    tty.type("quit");
    tty.sendKeys("Enter");
}

} // namespace
