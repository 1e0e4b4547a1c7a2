// The TLS link against a real hub's TLS: Debian's uhub on loopback, plain
// and TLS on one port, with a certificate made for the run. Only the
// transport is judged here; what runs over it is the protocol's own test.

#include "common/Base32.h"
#include "hub/HubAddress.h"
#include "hub/HubConnectAttempt.h"
#include "net/StreamLink.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::ChildProcess;
using testsupport::TempDir;

// The shell's "command -v" exits with 0 if it finds the program, and its output is thrown away.
bool haveProgram(const char* name) { return std::system(("command -v " + std::string(name) + " >/dev/null").c_str()) == 0; }

// A loopback port nobody listens on just now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The zeroed address asks for port 0, which lets the system pick a free port; getsockname()
    // then tells which. If either call fails, 0 is returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// What `openssl x509 -fingerprint -sha256` prints, as a keyprint.
std::string keyprintOf(const std::string& certificate)
{
    // openssl works out the fingerprint, so the client's keyprint is checked against a second,
    // independent source.
    std::string command = "openssl x509 -noout -fingerprint -sha256 -in '" + certificate + "'";
    std::string printed;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            printed += buffer;
        ::pclose(pipe);
    }
    std::string digest;
    // The digest follows '=' as hex pairs with colons between, "AB:CD:...", so each step of 3
    // lands on the next pair. The line feed after the last pair ends the loop. With nothing
    // printed, find() gives npos, the start wraps to 0 and the loop does not run.
    for (size_t at = printed.find('=') + 1; at + 1 < printed.size(); at += 3)
        digest += char(std::stoi(printed.substr(at, 2), nullptr, 16));
    return "SHA256/" + base32Encode(digest);
}

// Each test runs its own uhub with a new key, certificate and port.
class UhubTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without these
        // programs reports a skip instead of a failure.
        if (!haveProgram("uhub") || !haveProgram("openssl"))
            GTEST_SKIP() << "uhub or openssl is not installed";
        const std::string& d = dir.path();
        // "-nodes" leaves the private key without a passphrase, as nobody is there to type one
        // when the hub starts.
        ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + d
                                  + "/hub.key' -out '" + d + "/hub.pem' -days 2 -subj /CN=uhub 2>/dev/null")
                                  .c_str()),
            0);
        keyprint = keyprintOf(d + "/hub.pem");
        port = freePort();
        // The config names both files, so they are made first, empty.
        dir.write("acl", "");
        dir.write("plugins", "");
        // "tls_require=no" keeps plain ADC open beside TLS on the same port. Both
        // waitForListening() and the plain half of the first test connect that way.
        const std::string config = dir.write("uhub.conf",
            "server_port=" + std::to_string(port) + "\nserver_bind_addr=127.0.0.1\n"
            "tls_enable=yes\ntls_require=no\ntls_certificate=" + d + "/hub.pem\ntls_private_key=" + d + "/hub.key\n"
            "file_acl=" + d + "/acl\nfile_plugins=" + d + "/plugins\n");
        // env looks uhub up on the PATH, just as haveProgram() did.
        uhub.reset(new ChildProcess("/usr/bin/env", { "uhub", "-c", config }));
        ASSERT_TRUE(waitForListening()) << uhub->output();
    }

    bool waitForListening()
    {
        // Tries plain connects, each within 1000 ms, until one ends without a failure. The path
        // for known hubs is empty because a plain connect has no certificate to remember.
        return testsupport::waitUntil([&] {
            HubAddress address;
            std::string error;
            parseHubAddress("adc://127.0.0.1:" + std::to_string(port), address, error);
            HubConnectAttempt attempt(address, "", 1000);
            attempt.runToEnd();
            return attempt.failure().empty();
        });
    }

    // The hub's answer to the client's first ADC command, over the link.
    static std::string answerTo(StreamLink& link, const std::string& command)
    {
        link.send(command.c_str());
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + testsupport::Patience;
        // An ADC message ends in a line feed and may come in pieces, so they are gathered until
        // one is seen. A closed link or the deadline ends the wait too.
        while (got.find('\n') == std::string::npos && link.isConnected()
            && std::chrono::steady_clock::now() < deadline) {
            pollfd watch { link.descriptor(), POLLIN, 0 };
            ::poll(&watch, 1, 100);
            link.receive();
            got += link.takeReceived();
        }
        // Without a line feed find() gives npos, and substr() then returns all that came, which
        // shows up in the failed comparison.
        return got.substr(0, got.find('\n'));
    }

    std::unique_ptr<HubConnectAttempt> attempt(const std::string& url)
    {
        // Hands back the finished attempt and not a client, so a test can read its failure and
        // notes and talk over the bare link. Attempts within one test share one known hubs file.
        HubAddress address;
        std::string error;
        EXPECT_TRUE(parseHubAddress(url, address, error)) << error;
        const int limitMs = static_cast<int>(testsupport::Patience.count());
        std::unique_ptr<HubConnectAttempt> started(new HubConnectAttempt(address, dir.path() + "/known_hubs", limitMs));
        started->runToEnd();
        return started;
    }

    // The folder comes before the process, so on the way down uhub is let go of first and its
    // files after it.
    TempDir dir;
    std::string keyprint;
    int port = 0;
    std::unique_ptr<ChildProcess> uhub;
};

TEST_F(UhubTls, TlsAndPlainShareThePortAndThePinIsChecked)
{
    const std::string where = "127.0.0.1:" + std::to_string(port);
    auto pinned = attempt("adcs://" + where + "/?kp=" + keyprint);
    ASSERT_EQ(pinned->failure(), "");
    // One note only: a pinned certificate brings no second note about remembering it.
    ASSERT_EQ(pinned->notes().size(), 1u);
    EXPECT_EQ(pinned->notes()[0].rfind("Connected over TLSv1.", 0), 0u) << pinned->notes()[0];
    EXPECT_NE(pinned->notes()[0].find("hub certificate " + keyprint + "."), std::string::npos);
    std::unique_ptr<StreamLink> secure = pinned->takeLink();
    EXPECT_EQ(answerTo(*secure, "HSUP ADBASE ADTIGR\n").rfind("ISUP ", 0), 0u);

    auto plain = attempt("adc://" + where);
    ASSERT_EQ(plain->failure(), "");
    // A plain link has no TLS version or certificate to report.
    EXPECT_TRUE(plain->notes().empty());
    std::unique_ptr<StreamLink> open = plain->takeLink();
    EXPECT_EQ(answerTo(*open, "HSUP ADBASE ADTIGR\n").rfind("ISUP ", 0), 0u);

    auto wrong = attempt("adcs://" + where + "/?kp=SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ");
    EXPECT_EQ(wrong->failure(),
        "Hub certificate " + keyprint + " is not the pinned SHA256/AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ");
    // A refused attempt still hands out a link object, but one that is not connected.
    EXPECT_FALSE(wrong->takeLink()->isConnected());
}

TEST_F(UhubTls, TheFirstKeyprintOfARealHubIsRemembered)
{
    auto first = attempt("adcs://127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(first->failure(), "");
    ASSERT_EQ(first->notes().size(), 2u);
    EXPECT_EQ(first->notes()[1], "New hub certificate " + keyprint + ", remembered.");
    EXPECT_EQ(testsupport::readFile(dir.path() + "/known_hubs"),
        "127.0.0.1:" + std::to_string(port) + " " + keyprint + "\n");
    // The keyprint is in the file by now, so the note about a new certificate is gone and one note
    // is left.
    auto again = attempt("adcs://127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(again->failure(), "");
    EXPECT_EQ(again->notes().size(), 1u);
}

} // namespace
