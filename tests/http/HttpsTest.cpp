// https against Python's ssl server on loopback, with self-signed
// certificates made by `openssl req` for the run: one trusted for the
// loopback names, one trusted for another name, one trusted by nobody.
// Trust comes from SSL_CERT_FILE or SSL_CERT_DIR, as a user would set them.

#include "http/HttpClient.h"
#include "http/HttpRequestQueue.h"
#include "platform/Wait.h"
#include "net/TlsStream.h"
#include "tests/support/FramedServer.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

using testsupport::FramedServer;
using testsupport::readFile;

namespace {

const char* const LoopbackNames = "DNS:localhost,IP:127.0.0.1";


// Starts three TLS servers once for the whole suite and sets the trust variables anew for each
// test. A test may therefore change the environment freely, but must leave the servers and their
// certificates as they are.
class Https : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directories come first because the servers are given their paths for the
        // certificates. The stranger's lies in a directory of its own, apart from all that the
        // trust variables name.
        trusted_ = new testsupport::TempDir;
        untrustedDir_ = new testsupport::TempDir;
        good_ = new FramedServer(trusted_->path(), "good", LoopbackNames);
        wrongHost_ = new FramedServer(trusted_->path(), "wrong", "DNS:wrong.invalid");
        untrusted_ = new FramedServer(untrustedDir_->path(), "stranger", LoopbackNames);
        // Runs after both servers are made, since it reads their certificates. Joined PEM texts
        // form one trust file, so the wrong host's certificate is trusted too and can fail on its
        // name alone.
        trusted_->write("trust.pem", readFile(trusted_->path() + "/good.pem") + readFile(trusted_->path() + "/wrong.pem"));
    }
    static void TearDownTestSuite()
    {
        // The servers go before the directories that hold their certificates.
        delete good_;
        delete wrongHost_;
        delete untrusted_;
        delete trusted_;
        delete untrustedDir_;
    }
    void SetUp() override
    {
        // A port of 0 means that the server did not come up. Its output is printed, and the fatal
        // failure keeps the test body from running against nothing.
        ASSERT_NE(good_->port(), 0) << good_->output();
        ASSERT_NE(wrongHost_->port(), 0) << wrongHost_->output();
        ASSERT_NE(untrusted_->port(), 0) << untrusted_->output();
        // Repeated for every test, because some switch to the directory or unset both variables.
        trustFile();
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
    }

    // Only the test's own certificates count, not the system's store.
    static void trustFile()
    {
        // Both variables are set, as one left unset would leave the default place for it in force.
        // The directory named here is not meant to exist.
        setenv("SSL_CERT_FILE", (trusted_->path() + "/trust.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (trusted_->path() + "/none").c_str(), 1);
    }
    // The mirror image of trustFile(): the file named is not meant to exist, so whatever is
    // trusted must have come from the directory.
    static void trustDirectory()
    {
        setenv("SSL_CERT_FILE", (trusted_->path() + "/none.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (trusted_->path() + "/hashed").c_str(), 1);
    }
    static std::string url(const std::string& host, const FramedServer* server, const std::string& path)
    {
        return server->url(host, path);
    }

    static testsupport::TempDir* trusted_;
    static testsupport::TempDir* untrustedDir_;
    static FramedServer* good_;
    static FramedServer* wrongHost_;
    static FramedServer* untrusted_;
};

// Plain pointers, filled by SetUpTestSuite() and deleted by TearDownTestSuite(), so that no server
// starts while statics are being initialised.
testsupport::TempDir* Https::trusted_ = nullptr;
testsupport::TempDir* Https::untrustedDir_ = nullptr;
FramedServer* Https::good_ = nullptr;
FramedServer* Https::wrongHost_ = nullptr;
FramedServer* Https::untrusted_ = nullptr;

} // namespace

TEST_F(Https, FetchesByNameOrAddressUnderBothUrlRules)
{
    // `size` is both the length expected and the argument of FramedServer::body(), which gives the
    // bytes to compare with.
    const struct {
        const char* name;
        std::string url;
        UrlRules rules;
        size_t size;
    } rows[] = {
        { "Content-Length", url("localhost", good_, "/length/300000"), pluginUrlRules, 300000 },
        { "address checked against the certificate", url("127.0.0.1", good_, "/length/1000"), pluginUrlRules, 1000 },
        { "console rules: the whole URL as target", url("localhost", good_, "/chunked/5000"), consoleUrlRules, 5000 },
        { "scheme in capitals", "HTTPS://localhost:" + std::to_string(good_->port()) + "/length/10", pluginUrlRules, 10 },
        { "empty body", url("localhost", good_, "/length/0"), pluginUrlRules, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body = httpGetUrl(row.url, row.rules);
        // The size is checked on its own so that a mismatch shows two numbers, as the comparison
        // of the bytes below prints neither text.
        EXPECT_EQ(body.size(), row.size);
        EXPECT_TRUE(body == FramedServer::body(row.size));
    }
    // The form comes back as it was given: "%20" is neither decoded nor encoded a second time on
    // the way.
    EXPECT_EQ(httpPostForm(url("localhost", good_, "/form"), "a=1&b=%20", pluginUrlRules), "a=1&b=%20");
}

TEST_F(Https, SendsThePlainRequestBytesAndTheNameForSni)
{
    const std::string host = "localhost:" + std::to_string(good_->port());
    // This path returns the request as the server received it. Host must carry the port, and the
    // target is the path alone under these rules.
    EXPECT_EQ(httpGetUrl(url("localhost", good_, "/request"), pluginUrlRules),
        "GET /request HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(httpGetUrl(url("localhost", good_, "/sni"), pluginUrlRules), "localhost");
    // SNI carries names only.
    EXPECT_EQ(httpGetUrl(url("127.0.0.1", good_, "/sni"), pluginUrlRules), "");
}

TEST_F(Https, CertificatesThatDoNotCheckOutGiveTheEmptyText)
{
    const struct {
        const char* name;
        std::string url;
    } rows[] = {
        { "trusted, for another host", url("localhost", wrongHost_, "/length/10") },
        { "right host, trusted by nobody", url("localhost", untrusted_, "/length/10") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The client gives no reason, only the empty text. Both URL rules and the form post are
        // tried, so that no way in skips the check.
        EXPECT_EQ(httpGetUrl(row.url, pluginUrlRules), "");
        EXPECT_EQ(httpGetUrl(row.url, consoleUrlRules), "");
        EXPECT_EQ(httpPostForm(row.url, "a=1", pluginUrlRules), "");
    }
    // The same fetch from the good server works, so the empty texts above come from the
    // certificates and not from a broken setup.
    EXPECT_EQ(httpGetUrl(url("localhost", good_, "/length/10"), pluginUrlRules), FramedServer::body(10));
}

// The same checks when the exchange runs without waiting: a certificate
// that does not check out is a failed handshake, never a plain request.
TEST_F(Https, RequestsThatDoNotWaitCheckTheCertificateAlike)
{
    HttpRequestQueue queue;
    const int good = queue.add(httpGetUrlRequest(url("localhost", good_, "/length/70000"), pluginUrlRules));
    const int posted = queue.add(httpPostFormRequest(url("127.0.0.1", good_, "/form"), "a=1", pluginUrlRules));
    const int wrong = queue.add(httpGetUrlRequest(url("localhost", wrongHost_, "/length/10"), pluginUrlRules));
    const int stranger = queue.add(httpGetUrlRequest(url("localhost", untrusted_, "/length/10"), pluginUrlRules));
    // Keyed by ticket, since the refused handshakes may well end before the 70000 bytes have come.
    std::map<int, HttpRequestQueue::Ended> ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (queue.size() > 0 && std::chrono::steady_clock::now() < deadline) {
        HttpRequestQueue::Waits waits;
        queue.addWaits(waits);
        platform::waitForAny(waits.readable, waits.writable, std::min(waits.timeoutMs, 50));
        for (HttpRequestQueue::Ended& one : queue.advance())
            ended[one.ticket] = one;
    }
    // The failure text is printed with it, as an empty body alone would not tell why the exchange
    // failed.
    EXPECT_TRUE(ended[good].body == FramedServer::body(70000)) << ended[good].failure;
    EXPECT_EQ(ended[good].status, 200);
    EXPECT_EQ(ended[posted].body, "a=1");
    for (int refused : { wrong, stranger }) {
        EXPECT_EQ(ended[refused].body, "");
        // rfind() with position 0 matches only at the start, so this tests the prefix. The detail
        // after it depends on the TLS library and is left open.
        EXPECT_EQ(ended[refused].failure.rfind("TLS handshake failed: ", 0), 0u) << ended[refused].failure;
    }
}

TEST_F(Https, TrustIsTakenFromSslCertDir)
{
    // Replaces what SetUp() chose for this test only; the next SetUp() goes back to the file.
    trustDirectory();
    EXPECT_EQ(httpGetUrl(url("localhost", good_, "/length/10"), pluginUrlRules), FramedServer::body(10));
    // The directory changes where trust comes from, not what is checked: another host's name and
    // the stranger's certificate still give nothing.
    EXPECT_EQ(httpGetUrl(url("localhost", wrongHost_, "/length/10"), pluginUrlRules), "");
    EXPECT_EQ(httpGetUrl(url("localhost", untrusted_, "/length/10"), pluginUrlRules), "");
}

TEST_F(Https, SystemStoreAloneDoesNotTrustTheTestCertificates)
{
    // Undoes what SetUp() set, which leaves the system's store. It cannot hold certificates that
    // were made for this run.
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    EXPECT_EQ(httpGetUrl(url("localhost", good_, "/length/10"), pluginUrlRules), "");
}

TEST_F(Https, PlainServerIsNeverSpokenToInPlainText)
{
    // Answers the first bytes of a TLS hello with plain HTTP.
    testsupport::HttpTestServer plain({ "HTTP/1.1 200 OK\r\n\r\nplain", "\x16\x03" });
    // An https URL that points at a server which speaks no TLS.
    const std::string target = "https://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    EXPECT_EQ(httpGetUrl(target, pluginUrlRules), "");
    EXPECT_EQ(httpPostForm(target, "secret=1", pluginUrlRules), "");
    // Request 0 is that of the GET and request 1 that of the post. An empty result is not enough
    // here: the server's record shows that the client did not fall back to sending the request in
    // the clear.
    EXPECT_EQ(plain.request(0).find("GET"), std::string::npos);
    EXPECT_EQ(plain.request(1).find("secret"), std::string::npos);
}

TEST_F(Https, GetWithAuthorisationStaysPlain)
{
    testsupport::HttpTestServer plain({ "HTTP/1.1 200 OK\r\n\r\nplain" });
    EXPECT_EQ(httpGetRequest("127.0.0.1", plain.port(), "https://127.0.0.1/x", "u", "p"), "plain");
    // The other way round: a plain request to a TLS port gets no HTTP answer, which gives the
    // empty text.
    EXPECT_EQ(httpGetRequest("localhost", good_->port(), "/length/10", "u", "p"), "");
}

TEST(TlsStream, ServerThatNeverShakesHandsEndsAtTheLimit)
{
    // Takes the start of the hello, sends nothing and stays open, so neither an error nor a close
    // can end the handshake; only the limit of 300 ms does.
    testsupport::HttpTestServer silent({ "", "\x16\x03", false });
    TlsStream stream("127.0.0.1", silent.port(), 300);
    EXPECT_FALSE(stream.isConnected());
    // A stream that failed to connect keeps no descriptor, so a caller has nothing to wait on.
    EXPECT_EQ(stream.descriptor(), -1);
}

TEST(TlsStream, NameThatDoesNotResolveIsNotConnected)
{
    // The top-level name "invalid" is reserved and does not resolve, so port 443 is never tried.
    TlsStream stream("no-such-host.invalid", 443, 300);
    EXPECT_FALSE(stream.isConnected());
}
