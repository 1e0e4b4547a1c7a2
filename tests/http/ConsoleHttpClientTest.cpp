// The HTTP client under the console program's URL rules: its GET sends the
// whole URL and keeps a port of 0.

#include "http/HttpClient.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

TEST(ConsoleHttpClient, TheConsoleRules)
{
    EXPECT_STREQ(consoleUrlRules.authorityMark, "//");
    EXPECT_TRUE(consoleUrlRules.targetIsWholeUrl);
    EXPECT_FALSE(consoleUrlRules.zeroPortIsDefault);
}

TEST(ConsoleHttpClient, GetSendsTheWholeUrl)
{
    testsupport::HttpTestServer server({ "HTTP/1.1 200 OK\n\nhello" });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/a/b";
    EXPECT_EQ(httpGetUrl(url, consoleUrlRules), "hello");
    EXPECT_EQ(server.request(),
        "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n");
}

TEST(ConsoleHttpClient, PortTextThatIsNoNumberFails)
{
    EXPECT_EQ(urlPort("http://127.0.0.1:abc/", consoleUrlRules), 0);
    EXPECT_EQ(httpGetUrl("http://127.0.0.1:abc/", consoleUrlRules), "");
}
