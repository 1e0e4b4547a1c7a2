// Bodies framed well and badly by a real server on loopback (Python's
// http.server, plain and behind ssl): the client reads as far as the head
// says and no further, and what a hostile server sends gives a bounded,
// partial text.

#include "http/HttpClient.h"
#include "tests/support/FramedServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using testsupport::FramedServer;

namespace {

// A fetch that waited for a close that never comes would hang the test
// until CTest ends it, instead of passing late.
constexpr unsigned NoReadLimitMs = 3600 * 1000;

struct Row {
    const char* name;
    std::string path;
    std::string result;
};

std::vector<Row> rows()
{
    const std::string large = FramedServer::body(300000);
    const std::string small = FramedServer::body(5000);
    return {
        { "Content-Length, then close", "/length/300000", large },
        { "Content-Length, left open", "/length-open/300000", large },
        { "chunks", "/chunked/300000", large },
        { "chunks, left open after the last", "/chunked-open/300000", large },
        { "no framing: until close", "/close/300000", large },
        { "chunk cut off by the close", "/chunked-cut/5000", small },
        { "size line of no hex digits, left open", "/chunked-bad/5000", small },
        { "endless chunk-size line", "/endless-size-line/5000", small },
        { "chunk size past the response limit", "/huge-chunk/5000", small },
        { "huge Content-Length", "/huge-length/5000", small },
        { "negative Content-Length", "/negative-length/5000", small },
    };
}

class ServerFraming : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificates_ = new testsupport::TempDir;
        plain_ = new FramedServer;
        tls_ = new FramedServer(certificates_->path(), "loopback", "IP:127.0.0.1");
    }
    static void TearDownTestSuite()
    {
        delete plain_;
        delete tls_;
        delete certificates_;
    }
    void SetUp() override
    {
        ASSERT_NE(plain_->port(), 0) << plain_->output();
        ASSERT_NE(tls_->port(), 0) << tls_->output();
        setenv("SSL_CERT_FILE", (certificates_->path() + "/loopback.pem").c_str(), 1);
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    static std::string plainGet(const std::string& path)
    {
        return httpGetRequest("127.0.0.1", plain_->port(), path, "", "", NoReadLimitMs);
    }
    static std::string tlsGet(const std::string& path)
    {
        return httpGetUrl(tls_->url("127.0.0.1", path), pluginUrlRules, NoReadLimitMs);
    }

    static testsupport::TempDir* certificates_;
    static FramedServer* plain_;
    static FramedServer* tls_;
};

testsupport::TempDir* ServerFraming::certificates_ = nullptr;
FramedServer* ServerFraming::plain_ = nullptr;
FramedServer* ServerFraming::tls_ = nullptr;

} // namespace

TEST_F(ServerFraming, ReadsAsFarAsTheHeadSaysPlainAndOverTls)
{
    for (auto get : { plainGet, tlsGet }) {
        for (const Row& row : rows()) {
            SCOPED_TRACE(std::string(get == plainGet ? "plain: " : "tls: ") + row.name);
            const std::string body = get(row.path);
            EXPECT_EQ(body.size(), row.result.size());
            EXPECT_TRUE(body == row.result);
        }
    }
}

// Reading stops at the response limit, and a head is no body.
TEST_F(ServerFraming, HeadThatNeverEndsIsCutAtTheResponseLimitAndGivesNothing)
{
    const std::string results[] = { plainGet("/endless-head/0"), tlsGet("/endless-head/0") };
    for (const std::string& head : results)
        EXPECT_EQ(head, "");
}
