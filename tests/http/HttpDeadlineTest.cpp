// One time limit for the whole exchange, against loopback peers that drag
// each phase out: the connect, the TLS handshake, sending the request, the
// head and the body. And a request is sent whole to a server slow to read.

#include "http/HttpClient.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScriptServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ScriptServer;

const char* const Dragging = VELT_SOURCE_DIR "/tests/support/serve_dragging.py";

std::unique_ptr<ScriptServer> dragging(const std::vector<std::string>& arguments)
{
    return std::unique_ptr<ScriptServer>(new ScriptServer(VELT_PYTHON, Dragging, arguments));
}

std::string url(const char* scheme, const ScriptServer& server, const std::string& path)
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port()) + path;
}

struct Timed {
    std::string result;
    long long ms;
};

Timed timed(const std::function<std::string()>& exchange)
{
    const auto start = std::chrono::steady_clock::now();
    std::string result = exchange();
    const auto took = std::chrono::steady_clock::now() - start;
    return { result, std::chrono::duration_cast<std::chrono::milliseconds>(took).count() };
}

class HttpDeadline : public ::testing::Test {
protected:
    void SetUp() override
    {
        plain = dragging({ "http" });
        // Each phase of these alone stays within the limit; together they pass it.
        tls = dragging({ "http", "--tls", certificates.path(), "drag", "IP:127.0.0.1", "--handshake-delay", "1200" });
        ASSERT_NE(plain->port(), 0) << plain->output();
        ASSERT_NE(tls->port(), 0) << tls->output();
        setenv("SSL_CERT_FILE", (certificates.path() + "/drag.pem").c_str(), 1);
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    testsupport::TempDir certificates;
    std::unique_ptr<ScriptServer> plain;
    std::unique_ptr<ScriptServer> tls;
};

constexpr unsigned LimitMs = 2000;
// Room for a loaded machine (or a sanitizer build) to start and end the
// exchange. The slow peers below take at least twice as long beyond the
// limit, so that an exchange the limit did not end still shows.
constexpr long long SlackMs = 1000;

TEST_F(HttpDeadline, TheLimitHoldsForTheWholeExchange)
{
    testsupport::UnansweringPort unanswering;
    const struct {
        const char* name;
        std::string url;
        std::string result;
    } rows[] = {
        { "a connect that is never answered", "http://127.0.0.1:" + std::to_string(unanswering.port()) + "/", "" },
        { "a head cut in its status line", url("http", *plain, "/slow-head/4000"), "" },
        { "a body that stalls", url("http", *plain, "/slow-body/4000"), "hello" },
        { "a slow handshake, then a slow head", url("https", *tls, "/slow-head/1200"), "" },
        { "a slow handshake, then a slow body", url("https", *tls, "/slow-body/1200"), "hello" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Timed got = timed([&] { return httpGetUrl(row.url, pluginUrlRules, LimitMs); });
        EXPECT_EQ(got.result, row.result);
        EXPECT_LT(got.ms, LimitMs + SlackMs);
    }
}

TEST_F(HttpDeadline, ExchangesWithinTheLimitAreWhole)
{
    EXPECT_EQ(httpGetUrl(url("http", *plain, "/slow-head/200"), pluginUrlRules, LimitMs), "ok");
    EXPECT_EQ(httpGetUrl(url("http", *plain, "/slow-body/200"), pluginUrlRules, LimitMs), "helloworld");
    EXPECT_EQ(httpGetUrl(url("https", *tls, "/slow-body/100"), pluginUrlRules, LimitMs), "helloworld");
}

// Far more than the socket takes at once: the rest goes as the server reads.
TEST(HttpSend, ALargePostToASlowReaderArrivesWhole)
{
    std::unique_ptr<ScriptServer> slow = dragging({ "http", "--read-hold", "500" });
    ASSERT_NE(slow->port(), 0) << slow->output();
    const std::string data(8 << 20, 'd');
    EXPECT_EQ(httpPostForm(url("http", *slow, "/"), data, pluginUrlRules), std::to_string(data.size()));
}

TEST(HttpSend, APostThatCannotLeaveInTimeFails)
{
    std::unique_ptr<ScriptServer> stuck = dragging({ "http", "--read-hold", "5000" });
    ASSERT_NE(stuck->port(), 0) << stuck->output();
    const Timed got = timed([&] { return httpPostForm(url("http", *stuck, "/"), std::string(8 << 20, 'd'), pluginUrlRules, LimitMs); });
    EXPECT_EQ(got.result, "");
    EXPECT_LT(got.ms, LimitMs + SlackMs);
}

} // namespace
