// Hubs over TLS: a scripted hub behind a TLS front with a certificate made
// for the run, joined by keyprint, pinned or trusted on first use.

#include "hub/HubAddress.h"
#include "hub/HubClient.h"
#include "hub/HubConnectAttempt.h"
#include "hub/KnownHubs.h"
#include "tests/hub/HubDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsFront.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

namespace {

using namespace hubtest;
using testsupport::ScriptedHub;
using testsupport::TempDir;
using testsupport::TlsFront;

// A valid keyprint no certificate of the run has.
const char OtherKeyprint[] = "SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";

// The client joins the front, which passes the decrypted bytes on to a plain ScriptedHub, so what
// hub.received() holds came through the TLS session. Each test gets its own folder, hub and front,
// so no keyprint is remembered from one test to the next.
class HubTls : public ::testing::Test {
protected:
    // Port 0 means the front did not start. A fatal failure in SetUp keeps the test body from
    // running, and the front's output says why.
    void SetUp() override { ASSERT_NE(front.port(), 0) << front.output(); }

    // With a query of "?kp=..." the address carries a pin. Without one it has none, and the known
    // hubs file decides.
    std::string url(const std::string& query = "") const
    {
        return "nmdcs://127.0.0.1:" + std::to_string(front.port()) + "/" + query;
    }
    // The form a hub has in the known hubs file: host and port, without scheme or query.
    std::string hubName() const { return "127.0.0.1:" + std::to_string(front.port()); }

    // Connects as "me", the whole attempt within limitMs.
    std::unique_ptr<HubClient> join(const std::string& text, int limitMs = static_cast<int>(testsupport::Patience.count()))
    {
        // runToEnd() comes before the client is built, so the client takes over a finished
        // attempt. A failed attempt still gives a client, one with isConnected() false and the
        // reason in connectFailure().
        HubAddress address;
        std::string error;
        EXPECT_TRUE(parseHubAddress(text, address, error)) << error;
        HubConnectAttempt attempt(address, knownHubs, limitMs);
        attempt.runToEnd();
        return std::unique_ptr<HubClient>(new HubClient(attempt, "me", 0, TestSoftware));
    }

    // The lock came through the TLS session and was answered through it.
    void expectLogIn(HubClient& client, size_t connection)
    {
        // Connections count from 0 in the order the hub got them, so a test's second join is
        // connection 1. The events pumped here are dropped on return: a test that wants the status
        // lines must drain them before this call.
        ASSERT_TRUE(client.isConnected()) << client.connectFailure();
        Events events;
        ASSERT_TRUE(pumpUntil(client, events, [&](const Events&) {
            return hub.received(connection).find("$ValidateNick me|") != std::string::npos;
        })) << hub.received(connection);
    }

    // Nothing reached the hub on that connection: it was closed unheard.
    void expectNothingSent(size_t connection)
    {
        // The close is awaited before the bytes are looked at. Checked earlier, an empty string
        // could just mean that the data was still on its way.
        ASSERT_TRUE(hub.connection(connection));
        EXPECT_TRUE(hub.waitForClose(connection));
        EXPECT_EQ(hub.received(connection), "");
    }

    static std::string statusTexts(const Events& events)
    {
        // Each text ends in a line feed, so a test can search for "\nNew hub certificate" to show
        // that another status line came before it.
        std::string texts;
        for (const HubEvent& e : ofKind(events, Kind::Status))
            texts += e.text + "\n";
        return texts;
    }

    // The order of these members matters: front's initializer uses dir.path() and hub.port(), so
    // both must be built before it, and they outlive it on the way down.
    TempDir dir;
    ScriptedHub hub;
    TlsFront front { dir.path(), "hub", hub.port() };
    // Neither the file nor its folders exist at the start. A test that wants old entries, or a
    // path that cannot be made, writes into dir before it joins.
    std::string knownHubs = dir.path() + "/data/velt/known_hubs";
};

TEST_F(HubTls, APinnedHubIsJoinedAndChatsOverTls)
{
    auto client = join(url("?kp=" + front.keyprint()));
    Events events = drain(*client);
    const std::string status = statusTexts(events);
    // rfind(text, 0) == 0 asks whether the string starts with text. The digit after "TLSv1." stays
    // open, as it depends on what both ends agree on.
    EXPECT_EQ(status.rfind("Connected over TLSv1.", 0), 0u) << status;
    EXPECT_NE(status.find("), hub certificate " + front.keyprint() + ".\n"), std::string::npos) << status;
    expectLogIn(*client, 0);

    hub.send("$Hello me|<bob> hi over TLS|");
    EXPECT_TRUE(pumpUntilEvent(*client, events, event(Kind::Public, "bob", "hi over TLS")));
    // A bar ends a command in this protocol, so the one inside the message has to travel as
    // "&#124;". The bar at the end of the expected text is the real end of the command.
    client->say("and back|again");
    EXPECT_TRUE(hub.waitFor("<me> and back&#124;again|"));
    // A pin is no first use: nothing is remembered.
    struct stat info {};
    EXPECT_NE(::stat(knownHubs.c_str(), &info), 0);
}

TEST_F(HubTls, AnotherCertificateThanThePinnedOneIsRefusedUnheard)
{
    // The pin is well formed, so the address parses and the refusal comes from comparing
    // certificates.
    auto client = join(url(std::string("?kp=") + OtherKeyprint));
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->connectFailure(),
        "Hub certificate " + front.keyprint() + " is not the pinned " + OtherKeyprint);
    EXPECT_EQ(statusTexts(drain(*client)), "");
    expectNothingSent(0);
}

TEST_F(HubTls, TheFirstKeyprintIsRememberedAndAChangedOneRefused)
{
    // First use: remembered, in a file only the user may read.
    auto first = join(url());
    const std::string status = statusTexts(drain(*first));
    EXPECT_NE(status.find("\nNew hub certificate " + front.keyprint() + ", remembered.\n"), std::string::npos)
        << status;
    expectLogIn(*first, 0);
    // The first client is gone before the file is read and the hub is joined again as connection
    // 1.
    first.reset();
    EXPECT_EQ(testsupport::readFile(knownHubs), hubName() + " " + front.keyprint() + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(knownHubs.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The same certificate again: joined without a word about it.
    auto again = join(url());
    EXPECT_EQ(statusTexts(drain(*again)).find("New hub certificate"), std::string::npos);
    expectLogIn(*again, 1);
    again.reset();
    // Comparing the whole file shows that a known hub gets no second line.
    EXPECT_EQ(testsupport::readFile(knownHubs), hubName() + " " + front.keyprint() + "\n");

    // Another certificate than the remembered one: refused, both shown, and
    // the way to accept it said.
    const std::string remembered = "# my hubs\n" + hubName() + " " + OtherKeyprint + "\n";
    // The comment line is there to show that a refusal leaves the user's file as it was, down to
    // the last byte.
    dir.write("data/velt/known_hubs", remembered);
    auto changed = join(url());
    EXPECT_FALSE(changed->isConnected());
    EXPECT_EQ(changed->connectFailure(),
        "Hub certificate changed to " + front.keyprint() + " from " + OtherKeyprint + " remembered in " + knownHubs
            + "; if the hub really changed it, remove the line of " + hubName() + " there to accept the new one");
    expectNothingSent(2);
    EXPECT_EQ(testsupport::readFile(knownHubs), remembered);
}

TEST_F(HubTls, KeyprintsAreKeptPerHostAndPort)
{
    std::string error;
    // Same host, other port, other keyprint. If entries were matched by host alone, the join below
    // would be refused as a changed certificate.
    ASSERT_TRUE(KnownHubs(knownHubs).remember("127.0.0.1:1", OtherKeyprint, error)) << error;
    auto client = join(url());
    EXPECT_TRUE(client->isConnected()) << client->connectFailure();
    EXPECT_EQ(testsupport::readFile(knownHubs),
        "127.0.0.1:1 " + std::string(OtherKeyprint) + "\n" + hubName() + " " + front.keyprint() + "\n");
}

TEST_F(HubTls, AKnownHubsFileThatCannotBeWrittenOnlyCostsTheMemory)
{
    // A plain file where the folder should be.
    dir.write("data", "");
    // The path needs "data" to be a folder, so making the file fails. That failure ends up in the
    // status text, while the join itself goes on.
    auto client = join(url());
    const std::string status = statusTexts(drain(*client));
    EXPECT_NE(status.find("New hub certificate " + front.keyprint() + ", not remembered: Not a directory."),
        std::string::npos)
        << status;
    expectLogIn(*client, 0);
}

TEST_F(HubTls, AFailedHandshakeIsAFailedConnectWithoutPlainText)
{
    // A plain hub that greets at once, and one that never says a word.
    ScriptedHub silent("");
    // The greeting is no TLS, so the first handshake breaks by itself, and 5000 ms leaves it room
    // to do so. The silent hub gives nothing to fail on: the limit alone ends that attempt, so it
    // is kept at 300 ms.
    const struct {
        int port;
        int limitMs;
        const char* failure;
    } cases[] = {
        { hub.port(), 5000, "TLS handshake failed: " },
        { silent.port(), 300, "Timed out in the TLS handshake" },
    };
    for (const auto& c : cases) {
        auto client = join("nmdcs://127.0.0.1:" + std::to_string(c.port), c.limitMs);
        EXPECT_FALSE(client->isConnected());
        EXPECT_EQ(client->connectFailure().rfind(c.failure, 0), 0u) << client->connectFailure();
        drain(*client);
    }
    // The client's opening handshake bytes do reach this plain hub, so the test can't ask for an
    // empty string. It asks that neither the nick nor the key went out in the clear.
    EXPECT_TRUE(hub.waitForClose(0));
    EXPECT_EQ(hub.received(0).find("$ValidateNick"), std::string::npos);
    EXPECT_EQ(hub.received(0).find("$Key"), std::string::npos);
}

TEST_F(HubTls, ALongSendToAHubThatFallsBehindIsNeverCutShort)
{
    ScriptedHub slowHub;
    TlsFront slow(dir.path(), "slow", slowHub.port(), 1);
    ASSERT_NE(slow.port(), 0) << slow.output();
    // Here "?kp=" follows the port without the slash that url() puts in; both forms carry the pin.
    auto client = join("nmdcs://127.0.0.1:" + std::to_string(slow.port()) + "?kp=" + slow.keyprint());
    ASSERT_TRUE(client->isConnected()) << client->connectFailure();
    Events events;
    ASSERT_TRUE(pumpUntil(*client, events, [&](const Events&) {
        return slowHub.received().find("$ValidateNick me|") != std::string::npos;
    })) << slowHub.received();
    slowHub.send("$Hello me|");
    // 6 MiB of 'x', more than the sockets on the way are expected to hold while the hub is not
    // reading. "end" marks the tail, and with no '$', '|' or '&' in it the message arrives exactly
    // as written.
    std::string message(6 << 20, 'x');
    message += "end";
    client->say(message);
    // The hub reads nothing for a second: what the socket cannot take waits,
    // and goes out as it turns writable.
    EXPECT_TRUE(client->hasUnsent());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // poll() waits at most 100 ms a round, so the 20 second deadline is checked even if the socket
    // never turns writable.
    while (client->hasUnsent() && std::chrono::steady_clock::now() < deadline) {
        pollfd watch { client->descriptor(), POLLOUT, 0 };
        ::poll(&watch, 1, 100);
        // The answer is not used; the call gives the client its turn after the poll.
        client->isConnected();
    }
    EXPECT_FALSE(client->hasUnsent());
    EXPECT_TRUE(slowHub.waitFor("<me> " + message + "|", 0, std::chrono::seconds(20)));
    EXPECT_TRUE(client->isConnected());
}

TEST_F(HubTls, ABurstLargerThanOneReceiveArrivesWholeAndInOrder)
{
    auto client = join(url("?kp=" + front.keyprint()));
    expectLogIn(*client, 0);
    std::string burst = "$Hello me|";
    // The lines come to 328,890 bytes. A TLS record carries at most 16,384, so the burst takes at
    // least 21 records and has commands split across their borders.
    const int lines = 20000;
    for (int i = 0; i < lines; ++i)
        burst += "<bob> line " + std::to_string(i) + "|";
    hub.send(burst);
    Events events;
    // The last line is awaited first. After that the count must be exact, as a lost or doubled
    // line would change it.
    ASSERT_TRUE(pumpUntilEvent(*client, events, event(Kind::Public, "bob", "line " + std::to_string(lines - 1))));
    const Events chat = ofKind(events, Kind::Public);
    ASSERT_EQ(chat.size(), size_t(lines));
    // Samples 21 lines, 0, 997, 1994 and so on up to 19940; text out of place at one of them shows
    // a wrong order.
    for (int i = 0; i < lines; i += 997)
        EXPECT_EQ(chat[size_t(i)].text, "line " + std::to_string(i));
}

TEST(HubAddressConnect, AnAddressThatNamesNoHubConnectsNowhere)
{
    HubAddress address;
    std::string error;
    // The scheme is refused while parsing, so no connect attempt is built at all.
    EXPECT_FALSE(parseHubAddress("http://127.0.0.1:1", address, error));
    EXPECT_EQ(error, "Unknown hub address scheme \"http://\": use dchub://, nmdcs://, adc:// or adcs://.");
}

} // namespace
