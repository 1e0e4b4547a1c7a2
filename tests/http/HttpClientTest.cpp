// The HTTP client with the plug-in's URL rules, and the console program's
// rules passed explicitly: URL splitting, base64, the request bytes on the
// wire, head stripping and the end of the read loop, against scripted
// loopback peers.

#include "http/HttpClient.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::HttpPeerScript;
using testsupport::HttpTestServer;

namespace {

const std::string OkHead = "HTTP/1.1 200 OK\r\nA: b\r\n\r\n";

std::string local(int port, const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

// The marks are compared as text, since == on two char pointers would compare addresses.
bool sameRules(const UrlRules& a, const UrlRules& b)
{
    return std::string(a.authorityMark) == b.authorityMark && a.targetIsWholeUrl == b.targetIsWholeUrl
        && a.zeroPortIsDefault == b.zeroPortIsDefault;
}

} // namespace

TEST(HttpClient, ThePluginRulesAndTheReadLimit)
{
    // The host starts after this mark. In a URL without it the host starts at the first character.
    EXPECT_STREQ(pluginUrlRules.authorityMark, "://");
    EXPECT_FALSE(pluginUrlRules.targetIsWholeUrl);
    // Applies to any port that reads as 0, so text such as "abc" gives the default as well.
    EXPECT_TRUE(pluginUrlRules.zeroPortIsDefault);
    EXPECT_FALSE(sameRules(pluginUrlRules, consoleUrlRules));
    EXPECT_EQ(HttpReadLimitMs, 10000u);
}

TEST(HttpClient, SplitsUrls)
{
    struct Row {
        const char* name;
        std::string url;
        const UrlRules& rules;
        // Ends at the first colon or slash, so a query with no slash before it stays in the host,
        // and "user:pw@host" gives "user".
        std::string host;
        // Read from the digits that follow the colon, up to the first other character, and held to
        // the range of int: 99999999999 gives 2147483647.
        int port;
        // Under the plug-in's rules the target starts at the first slash after the host. With no
        // such slash, or under the console's rules, it is the whole URL.
        std::string target;
    };
    const Row rows[] = {
        { "port and path", "http://host:81/a/b", pluginUrlRules, "host", 81, "/a/b" },
        { "default port", "http://host/a", pluginUrlRules, "host", 80, "/a" },
        { "no path: whole URL", "http://host", pluginUrlRules, "host", 80, "http://host" },
        { "port, no path", "http://host:81", pluginUrlRules, "host", 81, "http://host:81" },
        { "no scheme", "host/a", pluginUrlRules, "host", 80, "/a" },
        { "port text not a number", "http://host:abc/", pluginUrlRules, "host", 80, "/" },
        { "port zero", "http://host:0/x", pluginUrlRules, "host", 80, "/x" },
        { "port digits then junk", "http://host:81x/", pluginUrlRules, "host", 81, "/" },
        { "port past int range", "http://host:99999999999/", pluginUrlRules, "host", 2147483647, "/" },
        { "negative port past int range", "http://host:-99999999999/", pluginUrlRules, "host", -2147483647 - 1, "/" },
        { "colon only in path", "http://host/a:b", pluginUrlRules, "host", 80, "/a:b" },
        { "query before slash stays in host", "http://host?q=1", pluginUrlRules, "host?q=1", 80, "http://host?q=1" },
        { "user information read as host and port", "http://user:pw@host/", pluginUrlRules, "user", 80, "/" },
        { "cut at a zero byte", std::string("http://host/a\0/b", 16), pluginUrlRules, "host", 80, "/a" },
        { "empty", "", pluginUrlRules, "", 80, "" },
        { "console: whole URL as target", "http://host:81/a/b", consoleUrlRules, "host", 81, "http://host:81/a/b" },
        { "console: default port", "http://host/a", consoleUrlRules, "host", 80, "http://host/a" },
        { "console: port text not a number", "http://host:abc/", consoleUrlRules, "host", 0, "http://host:abc/" },
        { "console: port zero kept", "http://host:0/", consoleUrlRules, "host", 0, "http://host:0/" },
        { "console: starts after //", "//host:82/x", consoleUrlRules, "host", 82, "//host:82/x" },
        { "plugin: // without colon", "//host:82/x", pluginUrlRules, "", 80, "//host:82/x" },
        { "console: no scheme", "host/a", consoleUrlRules, "host", 80, "host/a" },
        { "https: default port 443", "https://host/a", pluginUrlRules, "host", 443, "/a" },
        { "https: port named", "https://host:8443/a", pluginUrlRules, "host", 8443, "/a" },
        { "https in capitals", "HTTPS://host/a", pluginUrlRules, "host", 443, "/a" },
        { "https: port zero", "https://host:0/a", pluginUrlRules, "host", 443, "/a" },
        { "console: https default port", "https://host/a", consoleUrlRules, "host", 443, "https://host/a" },
        { "console: https port zero kept", "https://host:0/a", consoleUrlRules, "host", 0, "https://host:0/a" },
        { "https not at the start", "x https://host/a", pluginUrlRules, "host", 80, "/a" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(urlHost(row.url, row.rules), row.host);
        EXPECT_EQ(urlPort(row.url, row.rules), row.port);
        EXPECT_EQ(urlRequestTarget(row.url, row.rules), row.target);
    }
}

TEST(HttpClient, EncodesBase64)
{
    // One byte left over after the groups of three ends in "==", two end in "=". The last row
    // reaches the two signs of the alphabet: its bits 000000 001111 111111 111110 are 0, 15, 63
    // and 62, which give A, P, / and +.
    const struct {
        std::string bytes;
        std::string encoded;
    } rows[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "foobar", "Zm9vYmFy" },
        { "user:secret", "dXNlcjpzZWNyZXQ=" },
        { std::string("\0\xff\xfe", 3), "AP/+" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size()), row.encoded);
    }
}

TEST(HttpClient, SendsRequestBytes)
{
    struct Row {
        const char* name;
        // The port is known only once the server exists, so a row holds functions of it. The
        // lambdas capture nothing, which lets them convert to plain function pointers.
        std::string (*call)(int port);
        // Tells the server where the request ends. For a post it includes the data, because the
        // blank line comes before that.
        std::string requestEnd;
        std::string (*expected)(int port);
    };
    const Row rows[] = {
        { "GET by URL", [](int port) { return httpGetUrl(local(port, "/a/b?c=1"), pluginUrlRules); }, "\r\n\r\n",
            [](int port) {
                return "GET /a/b?c=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
            } },
        { "GET by URL, console rules: the whole URL as target",
            [](int port) { return httpGetUrl(local(port, "/a"), consoleUrlRules); }, "\r\n\r\n",
            [](int port) {
                return "GET " + local(port, "/a") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                    + "\r\nConnection: close\r\n\r\n";
            } },
        { "GET with Basic authorisation",
            [](int port) { return httpGetRequest("127.0.0.1", port, "/status", "user", "secret"); }, "\r\n\r\n",
            [](int port) {
                return "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                    + "\r\nConnection: close\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n";
            } },
        { "GET, user without password", [](int port) { return httpGetRequest("127.0.0.1", port, "/s", "user", ""); },
            "\r\n\r\n",
            [](int port) {
                // With either the user or the password empty, the Authorization line is left out
                // altogether.
                return "GET /s HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
            } },
        { "GET, password without user", [](int port) { return httpGetRequest("127.0.0.1", port, "/s", "", "pw"); },
            "\r\n\r\n",
            [](int port) {
                return "GET /s HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
            } },
        { "POST: no port in Host, length of the data", [](int port) { return httpPostForm(local(port, "/form"), "a=1&b=2", pluginUrlRules); },
            "\r\n\r\na=1&b=2",
            [](int) {
                return std::string("POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\na=1&b=2");
            } },
        { "POST of data cut at a zero byte",
            [](int port) { return httpPostForm(local(port, "/f"), std::string("a=1\0b=2", 7), pluginUrlRules); }, "\r\n\r\na=1",
            [](int) {
                // Of the 7 bytes passed, the 3 before the zero byte are sent. Content-Length has
                // to count those 3, or the peer would wait for data that never comes.
                return std::string("POST /f HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1");
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpTestServer server({ OkHead + "body", row.requestEnd });
        EXPECT_EQ(row.call(server.port()), "body");
        // The whole request is compared, so the order and spelling of the header lines count too.
        EXPECT_EQ(server.request(), row.expected(server.port()));
    }
}

TEST(HttpClient, StripsTheHead)
{
    const struct {
        const char* name;
        // The binary row gives its length, 19 bytes of head and 4 of body. The two line feeds
        // inside that body must not be taken for the end of the head.
        std::string response;
        // A GET ends the head at the first blank line, whether its line ends are bare LF or CR LF.
        std::string getBody;
        // A post looks only for CR LF CR LF. In the row that starts with H it passes over the bare
        // blank line and returns "y", where the GET returns everything after that line.
        std::string postBody;
    } rows[] = {
        { "CR LF", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nhello", "hello", "hello" },
        { "bare LF: GET only, for a post the head never ends", "HTTP/1.1 200 OK\nA: b\n\nhello", "hello", "" },
        { "no blank line: the head never ends", "HTTP/1.1 200 OK\r\nA: b\r\nhello", "", "" },
        { "bare LF blank line before CR LF one", "H\n\nx\r\n\r\ny", "x\r\n\r\ny", "y" },
        { "chunked body decoded", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
            "hello", "hello" },
        { "error page like any other", "HTTP/1.1 404 Not Found\r\n\r\nnope", "nope", "nope" },
        { "head only", "HTTP/1.1 204 No Content\r\n\r\n", "", "" },
        { "binary body", std::string("HTTP/1.1 200 OK\r\n\r\n\0\n\n\xff", 23), std::string("\0\n\n\xff", 4),
            std::string("\0\n\n\xff", 4) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            HttpTestServer server({ row.response });
            EXPECT_EQ(httpGetUrl(local(server.port(), "/"), pluginUrlRules), row.getBody);
        }
        {
            HttpTestServer server({ row.response, "\r\n\r\nd=1" });
            EXPECT_EQ(httpPostForm(local(server.port(), "/"), "d=1", pluginUrlRules), row.postBody);
        }
    }
}

// A refused connection and one closed without a byte give the same empty text as a response
// without a body, so a caller cannot tell these apart by the result.
TEST(HttpClient, NothingReceivedGivesTheEmptyText)
{
    testsupport::RefusingPort refusing;
    EXPECT_EQ(httpGetUrl(local(refusing.port(), "/"), pluginUrlRules), "");
    EXPECT_EQ(httpPostForm(local(refusing.port(), "/"), "a=1", pluginUrlRules), "");
    HttpTestServer closesAtOnce({ "" });
    EXPECT_EQ(httpGetUrl(local(closesAtOnce.port(), "/"), pluginUrlRules), "");
}

TEST(HttpClient, ServerThatNeverClosesEndsAtTheReadLimit)
{
    // The false keeps the connection open, so only the limit of 500 ms passed below ends the read.
    HttpTestServer silent({ "", "\r\n\r\n", false });
    EXPECT_EQ(httpGetRequest("127.0.0.1", silent.port(), "/", "", "", 500), "");
    // The request did go out, so the empty text comes from the server's silence and not from a
    // failed connection.
    EXPECT_NE(silent.request().find("GET / HTTP/1.1\r\n"), std::string::npos);

    // The head promises 100 bytes but 9 follow, so the body is never complete.
    const std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf a bo";
    HttpTestServer stalling({ partial, "\r\n\r\n", false });
    // httpExchange hands back the raw bytes, head included. httpGetRequest below strips the head
    // and still returns the 9 bytes that came before the limit, with nothing to mark them as cut
    // short.
    EXPECT_EQ(httpExchange("127.0.0.1", stalling.port(), "GET / HTTP/1.1\r\n\r\n", 500), partial);
    EXPECT_EQ(httpGetRequest("127.0.0.1", stalling.port(), "/", "", "", 500), "half a bo");
}

TEST(HttpClient, ResponseIsCappedAtWhatTheReadLoopCouldEverGather)
{
    // 4096 bytes for each of the 10000 ms make 40960000 bytes.
    const size_t cap = size_t(4096) * HttpReadLimitMs;
    // The server offers 100000 bytes more than the cap, so a read without one could return a
    // longer text.
    HttpTestServer flooding({ std::string(cap + 100000, 'x') });
    EXPECT_EQ(httpExchange("127.0.0.1", flooding.port(), "GET / HTTP/1.1\r\n\r\n").size(), cap);
}
