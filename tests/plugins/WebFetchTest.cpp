// The HTTP plug-in loaded into a host, against loopback HTTP peers.

#include "http/PercentEscape.h"
#include "tests/plugins/PluginHarness.h"
#include "tests/support/FramedServer.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::HttpPeerScript;
using testsupport::HttpTestServer;

const char* const WebFetch = "libwebfetch.so";
const char* const Hello = "HTTP/1.1 200 OK\r\nA: b\r\n\r\nhello";

TEST(PercentEscape, KeepsOnlyLettersAndDigits)
{
    struct {
        std::string text;
        std::string escaped;
    } const cases[] = {
        { "a b&c", "a%20b%26c" },
        { "Hello-World_1.0", "Hello%2DWorld%5F1%2E0" },
        { "", "" },
        { "\n", "%0A" },
        { "\xE9", "%E9" },
        { "~+%", "%7E%2B%25" },
        { std::string("ab\0cd", 5), "ab" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEscape(c.text), c.escaped) << c.text;
}

TEST(WebFetch, EscapesThroughTheScriptFunction)
{
    PluginHarness host(WebFetch);
    EXPECT_EQ(host.eval("http_escape(\"a b&c\")"), "a%20b%26c");
    EXPECT_EQ(host.eval("http_escape(\"\\n\")"), "%0A");
    // Loading adds functions only, no variables; tick and exit do nothing.
    EXPECT_EQ(host.eval("_onPublic"), "undefined");
    host.tick();
    host.tick();
}

TEST(WebFetch, GetSendsTheRequestAndReturnsTheBody)
{
    HttpTestServer server(HttpPeerScript { Hello });
    PluginHarness host(WebFetch);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/a/b";
    EXPECT_EQ(host.eval("http_get(\"" + url + "\")"), "hello");
    EXPECT_EQ(server.request(),
        "GET /a/b HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n");
}

TEST(WebFetch, GetAuthSendsAuthorisationOnlyWithUserAndPassword)
{
    struct {
        const char* user;
        const char* pass;
        const char* line;
    } const cases[] = {
        { "Aladdin", "open sesame", "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n" },
        { "Aladdin", "", nullptr },
        { "", "open sesame", nullptr },
    };
    for (const auto& c : cases) {
        HttpTestServer server(HttpPeerScript { Hello });
        PluginHarness host(WebFetch);
        std::string call = "http_getAuth(\"127.0.0.1\", " + std::to_string(server.port()) + ", \"/status\", \""
            + c.user + "\", \"" + c.pass + "\")";
        EXPECT_EQ(host.eval(call), "hello");
        std::string request = server.request();
        EXPECT_EQ(request.rfind("GET /status HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u) << request;
        if (c.line)
            EXPECT_NE(request.find(c.line), std::string::npos) << request;
        else
            EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
    }
}

TEST(WebFetch, PostSendsLengthAndData)
{
    HttpPeerScript script { Hello };
    script.requestEnd = "\r\n\r\na=1";
    HttpTestServer server(script);
    PluginHarness host(WebFetch);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/form";
    EXPECT_EQ(host.eval("http_post(\"" + url + "\", \"a=1\")"), "hello");
    std::string request = server.request();
    EXPECT_EQ(request.rfind("POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nContent-Length: 3\r\n\r\na=1"), std::string::npos) << request;
}

TEST(WebFetch, GetAndPostTakeHttpsAndGetAuthStaysPlain)
{
    testsupport::TempDir certificates;
    testsupport::FramedServer server(certificates.path(), "loopback", "DNS:localhost");
    ASSERT_NE(server.port(), 0) << server.output();
    setenv("SSL_CERT_FILE", (certificates.path() + "/loopback.pem").c_str(), 1);
    PluginHarness host(WebFetch);
    PluginHarness::reportedErrors.clear();
    const auto get = [&](const std::string& name) { return "http_get(\"" + server.url(name, "/chunked/30.txt") + "\")"; };
    const auto post = [&](const std::string& name) { return "http_post(\"" + server.url(name, "/form") + "\", \"a=1\")"; };
    EXPECT_EQ(host.eval(get("localhost")), testsupport::FramedServer::text(30));
    EXPECT_EQ(host.eval(post("localhost")), "a=1");
    // The certificate names localhost only, so the address is another host.
    EXPECT_EQ(host.eval(get("127.0.0.1")), "");
    EXPECT_EQ(host.eval(post("127.0.0.1")), "");
    // Plain text to a TLS server: it answers nothing.
    EXPECT_EQ(host.eval("http_getAuth(\"localhost\", " + std::to_string(server.port()) + ", \"/length/10.txt\", \"u\", \"p\")"), "");
    EXPECT_TRUE(PluginHarness::reportedErrors.empty());
    unsetenv("SSL_CERT_FILE");
}

TEST(WebFetch, FailuresGiveTheEmptyText)
{
    PluginHarness host(WebFetch);
    const std::string unresolvable = std::string(64, 'a') + ".invalid";
    EXPECT_EQ(host.eval("http_get(\"http://" + unresolvable + "/\")"), "");
    EXPECT_EQ(host.eval("http_getAuth(\"127.0.0.1\", \"80\", \"/\", \"u\", \"p\")"), "");
}

} // namespace
